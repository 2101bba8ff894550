// Reading the known-answer files beside the tests.
#include "foundation/quelvix/known_answer_file.h"

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

namespace vexa {
namespace testing {

std::string TestDataPath(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "testdata/" + name;
}

std::vector<std::vector<std::string>> ReadKnownAnswers(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  FILE* file = std::fopen(TestDataPath(name).c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << TestDataPath(name);
    return rows;
  }
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    text.append(buffer, got);
  }
  std::fclose(file);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> row;
    std::string field;
    while (fields >> field) {
      row.push_back(field);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string FromHex(const std::string& hex) {
  if (hex == "-") {
    return std::string();
  }
  if (hex.size() % 2 != 0) {
    ADD_FAILURE() << "odd hex length: " << hex;
    return std::string();
  }
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

}  // namespace testing
}  // namespace vexa
