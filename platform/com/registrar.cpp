// The registrar: a tokenizer and parser for registry scripts that build a tree of keys, and a
// runner that applies the tree to the registry. Parsing finishes before anything is written, so
// a malformed script changes nothing.
#include "platform/com/registrar.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/com_registry_internal.h"
#include "platform/com/guid.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

enum class TokenKind { Word, Quoted, Open, Close, Equals };

struct Token {
  TokenKind kind;
  std::string text;
  int line;
};

struct ScriptValue {
  DWORD type = REG_SZ;
  std::string bytes;  // as stored
};

struct ScriptKey {
  enum class Flag { None, NoRemove, ForceRemove, Delete };
  Flag flag = Flag::None;
  std::string name;
  bool has_default = false;
  ScriptValue default_value;
  std::vector<std::pair<std::string, ScriptValue>> values;
  std::vector<ScriptKey> children;
};

struct ScriptRoot {
  HKEY root;
  std::vector<ScriptKey> keys;
};

class ParseError {
 public:
  ParseError(int line, std::string what) : m_text("line " + std::to_string(line) + ": " + what) {}
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualsNoCase(const std::string& a, const char* b) { return GbkEqualsNoCase(a, b); }

std::string Substitute(const std::string& text, const RegistrarReplacements& replacements,
                       int line) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
    if (text[i] != '%') {
      out.append(text, i, GbkCharLength(text, i));
      continue;
    }
    std::size_t end = text.find('%', i + 1);
    if (end == std::string::npos) {
      throw ParseError(line, "unmatched '%'");
    }
    std::string name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out.push_back('%');
    } else {
      bool found = false;
      for (const auto& entry : replacements) {
        if (GbkEqualsNoCase(entry.first, name)) {
          out += entry.second;
          found = true;
          break;
        }
      }
      if (!found) {
        throw ParseError(line, "unknown replacement %" + name + "%");
      }
    }
    i = end;
    // The loop's step moves past the closing '%'.
  }
  return out;
}

std::vector<Token> Tokenize(std::string_view script, const RegistrarReplacements& replacements) {
  std::vector<Token> tokens;
  int line = 1;
  std::size_t i = 0;
  while (i < script.size()) {
    char c = script[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (c == '\'') {
      std::string text;
      int start_line = line;
      ++i;
      bool closed = false;
      while (i < script.size()) {
        std::size_t step = GbkCharLength(script, i);
        if (script[i] == '\'' && step == 1) {
          if (i + 1 < script.size() && script[i + 1] == '\'') {
            text.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (script[i] == '\n') {
          ++line;
        }
        text.append(script.substr(i, step));
        i += step;
      }
      if (!closed) {
        throw ParseError(start_line, "unterminated quoted text");
      }
      tokens.push_back(Token{TokenKind::Quoted, Substitute(text, replacements, start_line), start_line});
      continue;
    }
    if (c == '}') {
      tokens.push_back(Token{TokenKind::Close, "}", line});
      ++i;
      continue;
    }
    if (c == '=') {
      tokens.push_back(Token{TokenKind::Equals, "=", line});
      ++i;
      continue;
    }
    if (c == '{' && (i + 1 == script.size() || IsSpace(script[i + 1]))) {
      tokens.push_back(Token{TokenKind::Open, "{", line});
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < script.size() && !IsSpace(script[i]) && script[i] != '=' && script[i] != '\'') {
      if (script[i] == '}' && script[start] != '{') {
        break;  // "name}" closes a block; "{guid}" keeps its brace
      }
      bool closes_guid = script[i] == '}' && script[start] == '{';
      i += GbkCharLength(script, i);
      if (closes_guid) {
        break;
      }
    }
    tokens.push_back(Token{TokenKind::Word,
                           Substitute(std::string(script.substr(start, i - start)), replacements, line),
                           line});
  }
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

  std::vector<ScriptRoot> ParseScript() {
    std::vector<ScriptRoot> roots;
    while (!AtEnd()) {
      const Token& name = Next();
      if (name.kind != TokenKind::Word) {
        throw ParseError(name.line, "expected a root key, found '" + name.text + "'");
      }
      ScriptRoot root{RootKey(name), {}};
      Expect(TokenKind::Open, "'{' after the root key");
      while (!Peek(TokenKind::Close)) {
        root.keys.push_back(ParseKey());
      }
      Next();
      roots.push_back(std::move(root));
    }
    return roots;
  }

 private:
  bool AtEnd() const { return m_position >= m_tokens.size(); }
  int Line() const { return AtEnd() ? (m_tokens.empty() ? 1 : m_tokens.back().line) : m_tokens[m_position].line; }
  bool Peek(TokenKind kind) const {
    if (AtEnd()) {
      throw ParseError(Line(), "unexpected end of script");
    }
    return m_tokens[m_position].kind == kind;
  }
  const Token& Next() {
    if (AtEnd()) {
      throw ParseError(Line(), "unexpected end of script");
    }
    return m_tokens[m_position++];
  }
  const Token& Expect(TokenKind kind, const char* what) {
    const Token& token = Next();
    if (token.kind != kind) {
      throw ParseError(token.line, std::string("expected ") + what + ", found '" + token.text + "'");
    }
    return token;
  }

  static HKEY RootKey(const Token& name) {
    if (EqualsNoCase(name.text, "HKCR") || EqualsNoCase(name.text, "HKEY_CLASSES_ROOT")) {
      return HKEY_CLASSES_ROOT;
    }
    if (EqualsNoCase(name.text, "HKCU") || EqualsNoCase(name.text, "HKEY_CURRENT_USER")) {
      return HKEY_CURRENT_USER;
    }
    if (EqualsNoCase(name.text, "HKLM") || EqualsNoCase(name.text, "HKEY_LOCAL_MACHINE")) {
      return HKEY_LOCAL_MACHINE;
    }
    throw ParseError(name.line, "unknown root key '" + name.text + "'");
  }

  std::string KeyName(const char* what) {
    const Token& token = Next();
    if (token.kind != TokenKind::Word && token.kind != TokenKind::Quoted) {
      throw ParseError(token.line, std::string("expected ") + what + ", found '" + token.text + "'");
    }
    if (token.text.empty() || GbkFind(token.text, '\\') != std::string::npos) {
      throw ParseError(token.line, "a key or value name may not be empty or hold '\\'");
    }
    return token.text;
  }

  ScriptValue ParseValue() {
    const Token& type = Expect(TokenKind::Word, "a value type (s, e, d or b)");
    const Token& data = Next();
    if (data.kind != TokenKind::Word && data.kind != TokenKind::Quoted) {
      throw ParseError(data.line, "expected the value after '" + type.text + "'");
    }
    ScriptValue value;
    if (EqualsNoCase(type.text, "s") || EqualsNoCase(type.text, "e")) {
      if (data.kind != TokenKind::Quoted) {
        throw ParseError(data.line, "a text value must be quoted");
      }
      value.type = EqualsNoCase(type.text, "s") ? REG_SZ : REG_EXPAND_SZ;
      value.bytes = data.text;
      value.bytes.push_back('\0');
    } else if (EqualsNoCase(type.text, "d")) {
      value.type = REG_DWORD;
      std::uint32_t number = ParseDword(data);
      value.bytes.assign({static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                          static_cast<char>((number >> 16) & 0xFF),
                          static_cast<char>((number >> 24) & 0xFF)});
    } else if (EqualsNoCase(type.text, "b")) {
      value.type = REG_BINARY;
      value.bytes = ParseBinary(data);
    } else {
      throw ParseError(type.line, "unknown value type '" + type.text + "'");
    }
    return value;
  }

  static std::uint32_t ParseDword(const Token& data) {
    const std::string& text = data.text;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::size_t start = hex ? 2 : 0;
    if (start >= text.size() || text.size() - start > (hex ? 8u : 10u)) {
      throw ParseError(data.line, "bad number '" + text + "'");
    }
    std::uint64_t number = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
      int digit = plat::detail::HexDigit(text[i]);
      if (digit < 0 || (!hex && digit > 9)) {
        throw ParseError(data.line, "bad number '" + text + "'");
      }
      number = number * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (number > 0xFFFFFFFFull) {
      throw ParseError(data.line, "number out of range '" + text + "'");
    }
    return static_cast<std::uint32_t>(number);
  }

  static std::string ParseBinary(const Token& data) {
    const std::string& text = data.text;
    if (text.size() % 2 != 0) {
      throw ParseError(data.line, "binary value needs pairs of hex digits");
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      int high = plat::detail::HexDigit(text[i]);
      int low = plat::detail::HexDigit(text[i + 1]);
      if (high < 0 || low < 0) {
        throw ParseError(data.line, "bad hex digits in binary value");
      }
      bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
  }

  ScriptKey ParseKey() {
    ScriptKey key;
    while (Peek(TokenKind::Word)) {
      const std::string& word = m_tokens[m_position].text;
      ScriptKey::Flag flag = ScriptKey::Flag::None;
      if (EqualsNoCase(word, "NoRemove")) {
        flag = ScriptKey::Flag::NoRemove;
      } else if (EqualsNoCase(word, "ForceRemove")) {
        flag = ScriptKey::Flag::ForceRemove;
      } else if (EqualsNoCase(word, "Delete")) {
        flag = ScriptKey::Flag::Delete;
      } else {
        break;
      }
      if (key.flag != ScriptKey::Flag::None) {
        throw ParseError(Line(), "more than one of NoRemove, ForceRemove, Delete");
      }
      key.flag = flag;
      Next();
    }
    if (Peek(TokenKind::Word) && EqualsNoCase(m_tokens[m_position].text, "val")) {
      throw ParseError(Line(), "'val' outside a key's block");
    }
    key.name = KeyName("a key name");
    if (!AtEnd() && Peek(TokenKind::Equals)) {
      Next();
      key.has_default = true;
      key.default_value = ParseValue();
    }
    if (!AtEnd() && Peek(TokenKind::Open)) {
      Next();
      while (!Peek(TokenKind::Close)) {
        if (Peek(TokenKind::Word) && EqualsNoCase(m_tokens[m_position].text, "val")) {
          Next();
          std::string name = KeyName("a value name");
          Expect(TokenKind::Equals, "'=' after the value name");
          key.values.emplace_back(name, ParseValue());
        } else {
          key.children.push_back(ParseKey());
        }
      }
      Next();
    }
    return key;
  }

  std::vector<Token> m_tokens;
  std::size_t m_position = 0;
};

std::vector<ScriptRoot> Parse(std::string_view script, const RegistrarReplacements& replacements) {
  return Parser(Tokenize(script, replacements)).ParseScript();
}

HRESULT RegisterKey(HKEY root, const std::string& parent, const ScriptKey& key) {
  std::string path = parent.empty() ? key.name : parent + "\\" + key.name;
  if (key.flag == ScriptKey::Flag::Delete) {
    return detail::DeleteRegistryTree(root, path);
  }
  HRESULT hr = S_OK;
  if (key.flag == ScriptKey::Flag::ForceRemove) {
    hr = detail::DeleteRegistryTree(root, path);
    if (FAILED(hr)) {
      return hr;
    }
  }
  hr = detail::CreateRegistryKey(root, path);
  if (FAILED(hr)) {
    return hr;
  }
  if (key.has_default) {
    hr = detail::SetRegistryValue(root, path, "", key.default_value.type, key.default_value.bytes);
    if (FAILED(hr)) {
      return hr;
    }
  }
  for (const auto& value : key.values) {
    hr = detail::SetRegistryValue(root, path, value.first, value.second.type, value.second.bytes);
    if (FAILED(hr)) {
      return hr;
    }
  }
  for (const ScriptKey& child : key.children) {
    hr = RegisterKey(root, path, child);
    if (FAILED(hr)) {
      return hr;
    }
  }
  return S_OK;
}

// A ForceRemove key goes with its whole subtree. A plain key goes once its own children are
// gone and nothing else was registered below it; a NoRemove key stays, losing only the values
// the script gave it.
HRESULT UnregisterKey(HKEY root, const std::string& parent, const ScriptKey& key) {
  std::string path = parent.empty() ? key.name : parent + "\\" + key.name;
  if (key.flag == ScriptKey::Flag::Delete || !detail::RegistryKeyExists(root, path)) {
    return S_OK;
  }
  if (key.flag == ScriptKey::Flag::ForceRemove) {
    return detail::DeleteRegistryTree(root, path);
  }
  for (const ScriptKey& child : key.children) {
    HRESULT hr = UnregisterKey(root, path, child);
    if (FAILED(hr)) {
      return hr;
    }
  }
  if (key.flag == ScriptKey::Flag::NoRemove) {
    for (const auto& value : key.values) {
      HRESULT hr = detail::DeleteRegistryValue(root, path, value.first);
      if (FAILED(hr)) {
        return hr;
      }
    }
    return S_OK;
  }
  if (detail::RegistryKeyHasSubkeys(root, path)) {
    return S_OK;
  }
  return detail::DeleteRegistryTree(root, path);
}

}  // namespace

HRESULT CheckRegistrarScript(std::string_view script, std::string* error) {
  RegistrarReplacements any;
  try {
    // Replacements are checked when the script runs; here every %NAME% is accepted.
    std::string text(script);
    for (std::size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
      std::size_t end = text.find('%', i + 1);
      if (end == std::string::npos) {
        break;
      }
      any[text.substr(i + 1, end - i - 1)] = "";
      i = end;
    }
    Parse(script, any);
    return S_OK;
  } catch (const ParseError& failure) {
    if (error != nullptr) {
      *error = failure.text();
    }
    return DISP_E_EXCEPTION;
  }
}

HRESULT RunRegistrarScript(std::string_view script, RegistrarAction action,
                           const RegistrarReplacements& replacements) {
  std::vector<ScriptRoot> roots;
  try {
    roots = Parse(script, replacements);
  } catch (const ParseError&) {
    return DISP_E_EXCEPTION;
  }
  for (const ScriptRoot& root : roots) {
    for (const ScriptKey& key : root.keys) {
      HRESULT hr = action == RegistrarAction::Register ? RegisterKey(root.root, "", key)
                                                       : UnregisterKey(root.root, "", key);
      if (FAILED(hr)) {
        return hr;
      }
    }
  }
  return S_OK;
}

}  // namespace plat
