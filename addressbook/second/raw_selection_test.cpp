// The result and preset lists' bar handling, lead-byte aware.
#include "addressbook/second/raw_selection.h"

#include <gtest/gtest.h>

namespace tivaddress {
namespace {

TEST(RawSelectionTest, TrailingBarsGoButATrailByteBarStays) {
  struct Case {
    const char* text;
    const char* stripped;
  } cases[] = {
      {"a|b|", "a|b"},
      {"a|||", "a"},
      {"|", ""},
      {"", ""},
      {"USID=1:TEXT=\x83\x7c|", "USID=1:TEXT=\x83\x7c"},  // ends in a character whose second byte is "|"
      {"\x83\x7c", "\x83\x7c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stripped, StripTrailingBars(c.text)) << c.text;
  }
}

TEST(RawSelectionTest, PresetPiecesEndAtEveryBar) {
  struct Case {
    const char* preset;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a|b|a", {"a", "b", "a"}},
      {"a|", {"a", ""}},
      {"a", {"a"}},
      {"TEXT=\x83\x7c:USID=1|b", {"TEXT=\x83\x7c:USID=1", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pieces, PresetPieces(c.preset)) << c.preset;
  }
}

}  // namespace
}  // namespace tivaddress
