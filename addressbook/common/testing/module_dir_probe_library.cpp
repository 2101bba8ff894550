// A library file that links the address books' common code as each address-book library does
// (privately, with hidden symbols), so a test can ask GetModuleDir from inside a library.
#include <string>

#include "addressbook/common/module_dir.h"

extern "C" __attribute__((visibility("default"))) const char* ProbeModuleDir() {
  static std::string answer;
  answer = addressbook::GetModuleDir();
  return answer.c_str();
}
