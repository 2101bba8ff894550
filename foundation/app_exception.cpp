#include "foundation/app_exception.h"

namespace vexa {

const char* CAppException::what() const noexcept { return m_message.c_str(); }

const char* CAppIOException::what() const noexcept { return m_message.c_str(); }

}  // namespace vexa
