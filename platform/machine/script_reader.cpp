// Splitting front-end script lines into fields. Fixed fields are separated by runs of spaces; the
// free text begins right after the single space that follows the last fixed field and runs to the
// end of the line, spaces included, because message-box texts end in spaces that must match.
#include "platform/machine/script_reader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "platform/base/win_error.h"
#include "platform/text/gbk.h"
#include "platform/machine/front_end.h"

namespace plat {
namespace ui_internal {
namespace {

// The line seen as a cursor over its fields.
class Fields {
 public:
  explicit Fields(const std::string& line) : m_line(line) {}

  // The next space-delimited word; empty at the end.
  std::string Word() {
    while (m_at < m_line.size() && m_line[m_at] == ' ') {
      ++m_at;
    }
    std::size_t start = m_at;
    while (m_at < m_line.size() && m_line[m_at] != ' ') {
      ++m_at;
    }
    return m_line.substr(start, m_at - start);
  }

  // The rest after the one space that ends the last field; false when the line ends there.
  bool Rest(std::string* rest) const {
    if (m_at >= m_line.size()) {
      return false;
    }
    *rest = m_line.substr(m_at + 1);
    return true;
  }

 private:
  const std::string& m_line;
  std::size_t m_at = 0;
};

bool IsControlId(const std::string& text) {
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (i >= text.size() || text.size() - i > 9) {
    return false;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

bool IsSheetButton(const std::string& text) {
  return text == "Next" || text == "Back" || text == "Finish" || text == "Cancel";
}

std::string UnescapeUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 'n' || next == 'r' || next == 't' || next == '\\') {
        out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// What follows a verb: its fixed field, and whether a free text follows that.
enum class TargetRule { None, ControlId, ControlIdOrSheetButton, BoxAnswer };
enum class TextRule { None, Optional, Required };

// Lines whose fields follow a layout of their own (Wait, Drag) are parsed by their own function;
// the rest by the rules of their row.
using FieldParser = Status (*)(Fields& fields, ScriptLine* parsed);

struct VerbRule {
  const char* verb;
  ScriptLineKind kind;
  TargetRule target;
  TextRule text;
  FieldParser parse_own;  // nullptr: the target and text rules apply
};

Status Refuse(const std::string& why) { return Status::Error(kErrorInvalidData, why); }

// Nothing, or a number of milliseconds; without it the person waits for the dialog's end.
Status ParseWaitFields(Fields& fields, ScriptLine* parsed) {
  parsed->target = fields.Word();
  std::string rest;
  if ((!parsed->target.empty() && (!IsControlId(parsed->target) || parsed->target[0] == '-')) ||
      (fields.Rest(&rest) && !GbkTrim(rest).empty())) {
    return Refuse("Wait takes a number of milliseconds or nothing");
  }
  return Status::Ok();
}

// Four numbers: the client point pressed (the target) and the distance moved (the text, written
// back with single spaces, "Y DX DY").
Status ParseDragFields(Fields& fields, ScriptLine* parsed) {
  std::string numbers[4];
  for (std::string& word : numbers) {
    word = fields.Word();
  }
  std::string rest;
  const bool numeric = std::all_of(std::begin(numbers), std::end(numbers), IsControlId);
  if (!numeric || (fields.Rest(&rest) && !GbkTrim(rest).empty())) {
    return Refuse("Drag takes a client point and a distance: X Y DX DY");
  }
  parsed->target = numbers[0];
  parsed->text = numbers[1] + " " + numbers[2] + " " + numbers[3];
  parsed->has_text = true;
  return Status::Ok();
}

constexpr VerbRule kVerbs[] = {
    {"Dialog", ScriptLineKind::Dialog, TargetRule::ControlId, TextRule::Optional, nullptr},
    {"Wizard", ScriptLineKind::Wizard, TargetRule::None, TextRule::Required, nullptr},
    {"MessageBox", ScriptLineKind::MessageBox, TargetRule::BoxAnswer, TextRule::Optional,
     nullptr},
    {"File", ScriptLineKind::File, TargetRule::None, TextRule::Required, nullptr},
    {"Folder", ScriptLineKind::Folder, TargetRule::None, TextRule::Required, nullptr},
    {"Type", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Optional, nullptr},
    {"Click", ScriptLineKind::Action, TargetRule::ControlIdOrSheetButton, TextRule::None,
     nullptr},
    {"Tick", ScriptLineKind::Action, TargetRule::ControlId, TextRule::None, nullptr},
    {"Untick", ScriptLineKind::Action, TargetRule::ControlId, TextRule::None, nullptr},
    {"Pick", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Required, nullptr},
    {"PickAlso", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Required, nullptr},
    {"DoubleClick", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Required, nullptr},
    {"Expand", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Required, nullptr},
    {"Collapse", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Required, nullptr},
    {"Key", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Required, nullptr},
    {"Expect", ScriptLineKind::Action, TargetRule::ControlId, TextRule::Optional, nullptr},
    {"Close", ScriptLineKind::Action, TargetRule::None, TextRule::None, nullptr},
    {"Wait", ScriptLineKind::Action, TargetRule::None, TextRule::None, ParseWaitFields},
    {"Drag", ScriptLineKind::Action, TargetRule::None, TextRule::None, ParseDragFields},
    {"Focus", ScriptLineKind::Action, TargetRule::ControlId, TextRule::None, nullptr},
};

const VerbRule* FindVerb(const std::string& verb) {
  for (const VerbRule& rule : kVerbs) {
    if (verb == rule.verb) {
      return &rule;
    }
  }
  return nullptr;
}

Status ParseTarget(const VerbRule& rule, Fields& fields, ScriptLine* parsed) {
  if (rule.target == TargetRule::None) {
    return Status::Ok();
  }
  parsed->target = fields.Word();
  const bool answer = rule.target == TargetRule::BoxAnswer;
  if (parsed->target.empty()) {
    return Refuse(parsed->verb + " needs " + (answer ? "an answer" : "a control id"));
  }
  if (answer) {
    return MessageBoxResultFromName(parsed->target) != 0
               ? Status::Ok()
               : Refuse("\"" + Utf8ToGbk(parsed->target) + "\" is not a message-box answer");
  }
  if (IsControlId(parsed->target) ||
      (rule.target == TargetRule::ControlIdOrSheetButton && IsSheetButton(parsed->target))) {
    return Status::Ok();
  }
  return Refuse("\"" + Utf8ToGbk(parsed->target) + "\" is not a control id");
}

Status ParseText(const VerbRule& rule, Fields& fields, ScriptLine* parsed) {
  std::string rest;
  parsed->has_text = fields.Rest(&rest);
  if (rule.text == TextRule::None) {
    if (parsed->has_text && !GbkTrim(rest).empty()) {
      return Refuse(parsed->verb + " takes no text");
    }
    parsed->has_text = false;
    return Status::Ok();
  }
  if (rule.text == TextRule::Required && (!parsed->has_text || rest.empty())) {
    return Refuse(parsed->verb + " needs a text");
  }
  if (rule.kind == ScriptLineKind::MessageBox) {
    rest = UnescapeUtf8(rest);
  }
  parsed->text = Utf8ToGbk(rest);
  return Status::Ok();
}

Status ParseFields(const VerbRule& rule, Fields& fields, ScriptLine* parsed) {
  if (rule.parse_own != nullptr) {
    return rule.parse_own(fields, parsed);
  }
  Status target = ParseTarget(rule, fields, parsed);
  return target.ok() ? ParseText(rule, fields, parsed) : target;
}

}  // namespace

std::vector<std::string> SplitScriptLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsScriptContentLine(const std::string& line) {
  std::string trimmed = GbkTrim(line);
  return !trimmed.empty() && trimmed[0] != '#';
}

ScriptLineKind KindOfVerb(const std::string& verb) {
  const VerbRule* rule = FindVerb(verb);
  return rule != nullptr ? rule->kind : ScriptLineKind::Unknown;
}

std::string DescribeScriptLine(int number, const std::string& source) {
  return "script line " + std::to_string(number) + " (\"" + Utf8ToGbk(source) + "\")";
}

Result<ScriptLine> ParseScriptLine(const std::string& line, int number, ScriptLineKind* kind) {
  std::size_t first = line.find_first_not_of(" \t");
  ScriptLine parsed;
  parsed.number = number;
  parsed.source = first == std::string::npos ? std::string() : line.substr(first);
  Fields fields(parsed.source);
  parsed.verb = fields.Word();
  const VerbRule* rule = FindVerb(parsed.verb);
  parsed.kind = rule != nullptr ? rule->kind : ScriptLineKind::Unknown;
  *kind = parsed.kind;
  Status status = rule != nullptr
                      ? ParseFields(*rule, fields, &parsed)
                      : Refuse("\"" + Utf8ToGbk(parsed.verb) + "\" is not a verb of the script");
  if (!status.ok()) {
    return Status::Error(kErrorInvalidData,
                         DescribeScriptLine(number, parsed.source) + ": " + status.context());
  }
  return parsed;
}

}  // namespace ui_internal
}  // namespace plat
