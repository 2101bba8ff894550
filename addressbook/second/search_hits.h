// The choice among several users a search found: the search result dialog over the hits,
// showing each one's display text and PATH.
#pragma once

#include "addressbook/second/raw_item.h"
#include "platform/ui/window.h"

namespace tivaddress {

// The index of the hit the person chose, or -1 (Cancel, or OK with no row selected).
int ChooseSearchHit(plat::Window* parent, const CRawItemArray& hits);

}  // namespace tivaddress
