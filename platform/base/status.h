// Status and Result: how the platform layer reports success or a Windows error code with a
// message that names the operation and the object ("rename a.tmp -> a.dat: access denied (5)").
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/base/win_error.h"

namespace plat {

// What Status::Ok() gives: it becomes an OK Status wherever a Status is wanted, and a Result
// cannot be made from it, so "return Status::Ok();" from a function that returns a value does
// not compile.
struct OkStatus {};

class [[nodiscard]] Status {
 public:
  // OK; costs one word (a null pointer) and no allocation.
  Status() noexcept = default;
  Status(OkStatus) noexcept {}  // NOLINT: implicit by design
  // Copying an error copies its code and context (errors are rare; OK copies nothing).
  Status(const Status& other);
  Status& operator=(const Status& other);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;
  ~Status() = default;

  static OkStatus Ok() { return OkStatus{}; }
  // Requires: code != kErrorSuccess (a zero code is taken as ERROR_GEN_FAILURE).
  static Status Error(WinError code, std::string context);

  bool ok() const { return m_state == nullptr; }
  WinError code() const;
  // "context: text (code)"; "OK" for success.
  std::string ToString() const;
  // The context given at construction ("" for OK).
  const std::string& context() const;

  bool Is(WinError code) const { return this->code() == code; }

 private:
  struct State {
    WinError code;
    std::string context;
  };
  // Null when OK.
  std::unique_ptr<const State> m_state;
};

namespace detail {
// Ends the process: a Result was made from an OK status, which would read as a success that
// holds no value.
[[noreturn]] void ResultFromOkStatus();
}  // namespace detail

// A value or an error Status. C++17 has no std::expected.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit by design
  // Requires: !status.ok(). Made from an OK status the Result would read as a success holding
  // a default value, so that ends the process at the faulty call instead.
  Result(Status status) : m_status(std::move(status)) {  // NOLINT: implicit by design
    if (m_status.ok()) {
      detail::ResultFromOkStatus();
    }
  }
  Result(OkStatus) = delete;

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
