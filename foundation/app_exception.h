// The exceptions through which the crypto toolkit and the stores report failures. They are thrown
// by value and caught by const reference; the command layer catches CAppIOException first, then
// CAppException, then anything else, and turns each into its own result code.
#pragma once

#include <exception>
#include <string>

namespace vexa {

// A failure with a short message text (GBK or ASCII) that the command layer copies into its
// output record.
class CAppException : public std::exception {
 public:
  explicit CAppException(const std::string& message) : m_message(message) {}
  std::string GetMsg() const { return m_message; }
  const char* what() const noexcept override;

 private:
  std::string m_message;
};

// An input/output failure; same shape as CAppException but a separate type, so a handler for one
// never catches the other.
class CAppIOException : public std::exception {
 public:
  explicit CAppIOException(const std::string& message) : m_message(message) {}
  std::string GetMsg() const { return m_message; }
  const char* what() const noexcept override;

 private:
  std::string m_message;
};

}  // namespace vexa
