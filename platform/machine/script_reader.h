// The lines of a front-end script: which lines count, and how one line splits into its verb, its
// fixed field and its free text. Parsing works on the UTF-8 line as written (ASCII separators
// never occur inside a UTF-8 character); the fields come out in GBK. Not for code outside
// platform/ui.
#pragma once

#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {
namespace ui_internal {

// What a script line answers.
enum class ScriptLineKind { Dialog, Wizard, MessageBox, File, Folder, Action, Unknown };

struct ScriptLine {
  int number = 0;      // 1-based line number in the file
  std::string source;  // the line as written (UTF-8, leading blanks removed)
  std::string verb;
  ScriptLineKind kind = ScriptLineKind::Unknown;
  // Dialog: the template id; MessageBox: the answer; actions: the control id or sheet button.
  std::string target;
  // The free text (GBK): a caption, a typed text, an item, a path. MessageBox texts have their
  // escapes (\n, \r, \t, \\) resolved.
  std::string text;
  bool has_text = false;
};

// The lines of a script file, CR of CRLF removed.
std::vector<std::string> SplitScriptLines(const std::string& text);

// False for blank lines and comment lines ("#" as the first non-blank character).
bool IsScriptContentLine(const std::string& line);

// The kind of line a verb starts; Unknown for a verb the script format does not have.
ScriptLineKind KindOfVerb(const std::string& verb);

// Parses a content line. An error (kErrorInvalidData, GBK context naming the line) when the verb
// is unknown or a field is missing or malformed; the line's kind is still set in *kind.
Result<ScriptLine> ParseScriptLine(const std::string& line, int number, ScriptLineKind* kind);

// "script line N (\"<line>\")" in GBK, for error texts.
std::string DescribeScriptLine(int number, const std::string& source);

}  // namespace ui_internal
}  // namespace plat
