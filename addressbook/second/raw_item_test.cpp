// Reading raw strings, and the image and label rules the pickers draw items with.
#include "addressbook/second/raw_item.h"

#include <gtest/gtest.h>

namespace tivaddress {
namespace {

TEST(RawItemTest, GetReadsTheFirstKeyMatchCutAtColonAndTrimmed) {
  struct Case {
    const char* raw;
    const char* key;
    const char* value;
  } cases[] = {
      {"NAME=a:PATH=b", "NAME", "a"},
      {"NAME= a :PATH=b", "NAME", "a"},
      {"PATH=b", "NAME", ""},
      {"USERNAME=x:NAME=y", "NAME", "x"},  // a plain substring search, as the service expects
      {"PATH=a:b", "PATH", "a"},
      {"PATH=", "PATH", ""},
      {"no pairs at all", "TEXT", ""},
      {"", "USID", ""},
      // A key that sits across a GBK character is not found: 0xC1 0x4E ("罰"-like pair)
      // ends in the letter N's byte.
      {"TEXT=\xc1NAME=z", "NAME", ""},
      // A trail byte 0x7C is not a bar, and ":" ends the value after a GBK character.
      {"NAME=\x83\x7c:USID=1", "NAME", "\x83\x7c"},
  };
  for (const Case& c : cases) {
    CRawItem item;
    item.SetRaw(c.raw);
    EXPECT_EQ(c.value, item.Get(c.key)) << c.raw << " " << c.key;
  }
}

TEST(RawItemTest, SetRawKeepsAGivenTextAndOtherwiseTakesTextValue) {
  struct Case {
    const char* before;
    const char* raw;
    const char* text;
  } cases[] = {
      {"", "TEXT=Sales:ORGID=7", "Sales"},
      {"X", "TEXT=Sales:ORGID=7", "X"},
      {"   ", "TEXT=Sales:ORGID=7", "Sales"},
      {"", "ORGID=7:TEXT= padded ", " padded "},  // not trimmed
      {" Y ", "ORGID=7", "Y"},
  };
  for (const Case& c : cases) {
    CRawItem item(c.before, "");
    item.SetRaw(c.raw);
    EXPECT_EQ(c.text, item.GetText()) << c.raw;
    EXPECT_EQ(c.raw, item.GetRaw());
  }
}

TEST(RawItemTest, LeafAndImageRules) {
  struct Case {
    const char* raw;
    bool leaf;
    int image;
  } cases[] = {
      {"LEAF=Y:ORGID=1", true, 2},  {"LEAF=1", true, 2},       {"LEAF=y", false, 2},
      {"LEAF=0", false, 2},         {"ORGID=1:TEXT=b", false, 2}, {"USID=9:TEXT=a", false, 3},
      {"USID=:TEXT=a", false, 2},   {"", false, 0},
  };
  for (const Case& c : cases) {
    CRawItem item;
    item.SetRaw(c.raw);
    EXPECT_EQ(c.leaf, item.IsLeaf()) << c.raw;
    EXPECT_EQ(c.image, ImageForRecord(item)) << c.raw;
  }
}

TEST(RawItemTest, SelectionLabelEndsInTheSpaceWhenThereIsNoPath) {
  CRawItem item("Zhang", "USID=1:PATH=HQ/IT");
  EXPECT_EQ("Zhang HQ/IT", SelectionLabel(item));
  EXPECT_EQ("Zhang ", SelectionLabel(CRawItem("Zhang", "USID=1")));
}

TEST(RawItemTest, CopiesAreIndependentAndTrimAndClearTouchBothFields) {
  CRawItem original(" a ", " USID=1 ");
  CRawItem copy = original;
  copy.Trim();
  EXPECT_EQ("a", copy.GetText());
  EXPECT_EQ("USID=1", copy.GetRaw());
  EXPECT_EQ(" a ", original.GetText());
  original.Clear();
  EXPECT_EQ("", original.GetText());
  EXPECT_EQ("", original.GetRaw());
  EXPECT_EQ("1", copy.GetUsid());
}

}  // namespace
}  // namespace tivaddress
