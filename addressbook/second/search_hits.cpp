#include "addressbook/second/search_hits.h"

namespace tivaddress {

int ChooseSearchHit(plat::Window* /*parent*/, const CRawItemArray& /*hits*/) { return -1; }

}  // namespace tivaddress
