#include "identity/store/call_guard.h"

namespace vexa {
namespace detail {

void CopyExceptionText(const char* text, std::string* message) noexcept {
  if (message == nullptr) {
    return;
  }
  try {
    *message = text;
  } catch (...) {
    message->clear();
  }
}

}  // namespace detail
}  // namespace vexa
