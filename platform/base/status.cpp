#include "platform/base/status.h"

namespace plat {

Status Status::Error(WinError code, std::string context) {
  Status status;
  status.m_code = code == kErrorSuccess ? kErrorGenFailure : code;
  status.m_context = std::make_shared<const std::string>(std::move(context));
  return status;
}

const std::string& Status::context() const {
  static const std::string kEmpty;
  return m_context ? *m_context : kEmpty;
}

std::string Status::ToString() const {
  if (ok()) {
    return "OK";
  }
  std::string text = context();
  if (!text.empty()) {
    text += ": ";
  }
  text += WinErrorText(m_code);
  text += " (" + std::to_string(m_code) + ")";
  return text;
}

}  // namespace plat
