// The result codes every command of the identity service shares, with their texts. They sit
// below the command records because the guard that turns exceptions into three of them runs in
// the user store too (the backup export), not only around the commands.
#pragma once

#include <cstdint>

namespace vexa {

// Result codes shared by the commands; each command adds its own (0 is always success).
constexpr std::int32_t kResultOk = 0;
// No global state: before a successful initialisation or after the uninitialisation.
constexpr std::int32_t kResultNoGlobalState = -91;
// A signing command while nobody is logged in.
constexpr std::int32_t kResultNotLoggedIn = -92;
// An exception inside a command: CAppIOException, CAppException, anything else.
constexpr std::int32_t kResultIoException = -110;
constexpr std::int32_t kResultAppException = -111;
constexpr std::int32_t kResultUnexpectedException = -112;

// Their texts (GBK). The -91 text is followed by the command's check number.
constexpr char kNoGlobalStateMessage[] = "g_GlobalVar为空#";
constexpr char kNotLoggedInMessage[] = "请先登录";
constexpr char kUnexpectedExceptionMessage[] = "Something unexception";

}  // namespace vexa
