// Reading the known-answer files beside the tests.
#include "foundation/quelvix/testing/known_answer_file.h"

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

namespace vexa {
namespace testing {

std::string TestDataPath(const std::string& name) {
  return std::string(QUELVIX_TESTDATA_DIR "/") + name;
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

}  // namespace testing
}  // namespace vexa
