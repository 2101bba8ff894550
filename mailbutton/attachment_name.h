// The name a downloaded attachment is saved under, from the server's Content-Disposition answer
// or the URL: the server is a peer like any other, so what it names is reduced to a plain file
// name of the chosen folder or refused before anyone is asked about it.
#pragma once

#include <string>

namespace dorvik {

// A parameter's value of a Content-Disposition header value: every parameter after the first
// ";" is examined, and its name (before its "=", blanks around it ignored) must be name whole,
// in any case ("filename" is not "myfilename"); a quoted value is taken between its quotes.
// "" when none matches.
std::string ParseHeaderParam(const std::string& header, const std::string& name);

// The name a saved file may take: the file-name part of text when that is a plain file name
// (the suite's rule: no device name, no name of dots and blanks), else "".
std::string PlainFileName(const std::string& text);

// The server's name for the attachment as a plain file name: "filename*" (RFC 6266, 4.3: it
// wins where it can be read) when it decodes (RFC 5987, 3.2: UTF-8 or ISO-8859-1) to a GBK
// text, else "filename"; "" when neither gives a plain name.
std::string ServerFileName(const std::string& content_disposition);

}  // namespace dorvik
