#include "platform/base/status.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

Status::Status(const Status& other)
    : m_state(other.m_state ? std::make_unique<const State>(*other.m_state) : nullptr) {}

Status& Status::operator=(const Status& other) {
  if (this != &other) {
    m_state = other.m_state ? std::make_unique<const State>(*other.m_state) : nullptr;
  }
  return *this;
}

Status Status::Error(WinError code, std::string context) {
  Status status;
  status.m_state = std::make_unique<const State>(
      State{code == kErrorSuccess ? kErrorGenFailure : code, std::move(context)});
  return status;
}

WinError Status::code() const { return m_state ? m_state->code : kErrorSuccess; }

const std::string& Status::context() const {
  static const std::string kEmpty;
  return m_state ? m_state->context : kEmpty;
}

std::string Status::ToString() const {
  if (ok()) {
    return "OK";
  }
  std::string text = context();
  if (!text.empty()) {
    text += ": ";
  }
  text += WinErrorText(code());
  text += " (" + std::to_string(code()) + ")";
  return text;
}

namespace detail {

void ResultFromOkStatus() {
  std::fputs("internal error: a Result was made from an OK status (a success without a value)\n",
             stderr);
  std::abort();
}

}  // namespace detail
}  // namespace plat
