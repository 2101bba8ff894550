// Status and Result: how the platform layer reports success or a Windows error code with a
// message that names the operation and the object ("rename a.tmp -> a.dat: access denied (5)").
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/base/win_error.h"

namespace plat {

class [[nodiscard]] Status {
 public:
  // OK; costs one word and no allocation.
  Status() = default;

  static Status Ok() { return Status(); }
  // Requires: code != kErrorSuccess.
  static Status Error(WinError code, std::string context);

  bool ok() const { return m_code == kErrorSuccess; }
  WinError code() const { return m_code; }
  // "context: text (code)"; "OK" for success.
  std::string ToString() const;
  // The context given at construction ("" for OK).
  const std::string& context() const;

  bool Is(WinError code) const { return m_code == code; }

 private:
  WinError m_code = kErrorSuccess;
  std::shared_ptr<const std::string> m_context;
};

// A value or an error Status. C++17 has no std::expected.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : m_status(std::move(status)) {}  // NOLINT: implicit by design

  bool ok() const { return m_status.ok(); }
  const Status& status() const { return m_status; }
  // Requires: ok().
  T& value() & { return m_value; }
  const T& value() const& { return m_value; }
  T&& value() && { return std::move(m_value); }
  T* operator->() { return &m_value; }
  const T* operator->() const { return &m_value; }
  T& operator*() { return m_value; }

 private:
  Status m_status;
  T m_value{};
};

}  // namespace plat

// Returns the status from the enclosing function when it is an error.
#define PLAT_RETURN_IF_ERROR(expr)          \
  do {                                      \
    ::plat::Status plat_status_ = (expr);   \
    if (!plat_status_.ok()) {               \
      return plat_status_;                  \
    }                                       \
  } while (false)
