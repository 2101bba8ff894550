// The exceptions of the address-book libraries, one set per library (each library defines its
// own CAppException, unrelated to the identity library's class of the same name). The directory
// helper's failures carry a code: 1 the answer could not be held, 2 a status other than 200,
// 3 a proxy asking for credentials. Thrown by value, caught by const reference.
#pragma once

#include <exception>
#include <string>

namespace vexaaddress {

// The first generation's class: made from a code only; its message always stays empty. The
// fields are read directly, as the library has no accessors for them.
class CAppException : public std::exception {
 public:
  explicit CAppException(int code) : m_code(code) {}
  const char* what() const noexcept override { return m_message.c_str(); }

  int m_code;
  std::string m_message;
};

}  // namespace vexaaddress

namespace tivaddress {

// The second generation's class: a code (0 unless given) and a message ("" unless given).
class CAppException : public std::exception {
 public:
  CAppException() = default;
  explicit CAppException(int code) : m_code(code) {}
  explicit CAppException(const std::string& message) : m_message(message) {}
  CAppException(const CAppException& other) = default;
  CAppException& operator=(const CAppException& other) = default;

  std::string GetMsg() const { return m_message; }
  int GetCode() const { return m_code; }
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  int m_code = 0;
  std::string m_message;
};

// An input/output failure of the second generation; nothing raises it today. A handler for
// CAppException catches it too.
class CAppIOException : public CAppException {
 public:
  CAppIOException() = default;
  explicit CAppIOException(int code) : CAppException(code) {}
  explicit CAppIOException(const std::string& message) : CAppException(message) {}
};

}  // namespace tivaddress
