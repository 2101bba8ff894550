// The exception convention of the checks that hosts call directly, outside the dispatcher: a
// toolkit exception becomes a code and a text, as the dispatcher turns them.
#pragma once

#include <functional>
#include <string>

namespace vexa {

// body's code; when body throws, -110 with the text of a CAppIOException, -111 with that of a
// CAppException, -112 "Something unexception" for anything else, the text in *message (when not
// null). Never throws.
int RunCatchingToolkitExceptions(const std::function<int()>& body, std::string* message);

}  // namespace vexa
