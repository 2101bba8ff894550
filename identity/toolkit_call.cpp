#include "identity/toolkit_call.h"

#include "foundation/app_exception.h"
#include "identity/command_records.h"

namespace vexa {
namespace {

int Failed(int code, const char* text, std::string* message) {
  if (message != nullptr) {
    try {
      *message = text;
    } catch (...) {
      message->clear();
    }
  }
  return code;
}

}  // namespace

int RunCatchingToolkitExceptions(const std::function<int()>& body, std::string* message) {
  try {
    return body();
  } catch (const CAppIOException& e) {
    return Failed(kResultIoException, e.what(), message);
  } catch (const CAppException& e) {
    return Failed(kResultAppException, e.what(), message);
  } catch (...) {
    return Failed(kResultUnexpectedException, kUnexpectedExceptionMessage, message);
  }
}

}  // namespace vexa
