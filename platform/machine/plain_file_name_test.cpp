#include "platform/machine/plain_file_name.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(PlainFileNameTest, RefusesEverythingButAPlainName) {
  for (const char* good : {"VEXA.dll", "Nuvabe.mdb", "a b.dll", "说明.txt", "x", ".profile",
                           "console.txt", "COM10", "nul_a.txt"}) {
    EXPECT_TRUE(IsPlainFileName(good)) << good;
  }
  const std::string gbk_trail_backslash = "\x81\x5c.dll";  // 0x5C as a trail byte: one character
  EXPECT_TRUE(IsPlainFileName(gbk_trail_backslash));
  for (const char* bad : {"", ".", "..", "...", ".. ", " ", "..\\VEXA.dll", "a/b.dll",
                          "C:VEXA.dll", "\\\\server\\x.dll", "x.dll /i:http://evil scrobj.dll",
                          "a..b.dll", "NUL", "nul.txt", "con.dll", "CON .txt", "Con.tar.gz",
                          "COM1", "LPT1.dll", "aux", "PRN.doc", "x.dll.", "x.dll ", "a*.dll",
                          "tab\t.dll", "a<b", "a|b", "a\"b"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
  EXPECT_FALSE(IsPlainFileName(std::string(201, 'n')));
  EXPECT_TRUE(IsPlainFileName(std::string(200, 'n')));
}

}  // namespace
}  // namespace plat
