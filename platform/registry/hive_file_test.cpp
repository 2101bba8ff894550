// The hive file format: what is written reads back the same, and no damaged or crafted file is
// accepted or makes the reader crash (the sanitizer build runs these too).
#include "platform/registry/hive_file_internal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry_api.h"

namespace plat {
namespace detail {
namespace {

std::string U32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  return out;
}

std::string Bytes(const std::string& text) { return U32(static_cast<std::uint32_t>(text.size())) + text; }

// A file around body, with a correct header, so only the body's own checks can refuse it.
std::string WithHeader(const std::string& body) {
  std::string file = "VEXAHIVE" + U32(1) + U32(7) + U32(0) +
                     U32(static_cast<std::uint32_t>(body.size())) + U32(Crc32(body));
  return file + body;
}

std::string SampleFile() {
  HiveTree tree(RegistryHive::LocalMachine);
  EXPECT_TRUE(tree.CreateKey("SOFTWARE\\QRN\\VEXA\\servers").ok());
  EXPECT_TRUE(tree.SetValue("SOFTWARE\\QRN\\VEXA", "Install Path", REG_SZ,
                            std::string("C:\\x\0", 5)).ok());
  EXPECT_TRUE(tree.SetValue("SOFTWARE\\QRN\\VEXA\\servers", "ca", REG_BINARY,
                            std::string("\0\1\2\3\4\5\6\7", 8)).ok());
  EXPECT_TRUE(tree.SetValue("SOFTWARE\\QRN\\VEXA\\servers", "", REG_DWORD, "1234").ok());
  return FormatHiveFile(tree.root(), 42);
}

TEST(HiveFileTest, ReadsBackWhatWasWritten) {
  std::string file = SampleFile();
  auto root = ParseHiveFile(file, "test");
  ASSERT_TRUE(root.ok()) << root.status().ToString();
  EXPECT_EQ(FormatHiveFile(**root, 42), file);
  auto header = ParseHiveHeader(file, "test");
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->generation, 42u);

  HiveTree tree(RegistryHive::LocalMachine, std::move(root.value()));
  auto value = tree.GetValue("software\\qrn\\vexa", "INSTALL PATH");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->data, std::string("C:\\x\0", 5));
}

TEST(HiveFileTest, RefusesEveryTruncationAndEveryFlippedBit) {
  std::string file = SampleFile();
  for (std::size_t length = 0; length < file.size(); ++length) {
    auto root = ParseHiveFile(std::string_view(file).substr(0, length), "test");
    EXPECT_EQ(root.status().code(), kErrorRegistryCorrupt) << "cut at " << length;
  }
  for (std::size_t bit = 0; bit < file.size() * 8; ++bit) {
    std::string damaged = file;
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    auto root = ParseHiveFile(damaged, "test");
    // A flip in the generation field is the one change that still reads as a valid file.
    bool in_generation = bit / 8 >= 12 && bit / 8 < 20;
    EXPECT_EQ(root.ok(), in_generation) << "bit " << bit;
  }
}

TEST(HiveFileTest, RefusesCraftedBodiesWithValidChecksums) {
  const std::string empty_key_tail = U32(0) + U32(0);  // no values, no subkeys
  // A chain of levels keys below the root, each well formed.
  auto chain = [&](int levels) {
    std::string body = Bytes("") + U32(0) + U32(1);
    for (int i = 0; i < levels; ++i) {
      body += Bytes("k") + U32(0) + U32(i + 1 < levels ? 1 : 0);
    }
    return body;
  };
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"empty body", ""},
      {"root with a name", Bytes("root") + empty_key_tail},
      {"huge value count", Bytes("") + U32(0xFFFFFFFFu) + U32(0)},
      {"huge subkey count", Bytes("") + U32(0) + U32(0x40000000u)},
      {"value name past the end", Bytes("") + U32(1) + U32(1000) + "ab" + U32(0)},
      {"value data past the end",
       Bytes("") + U32(1) + Bytes("v") + U32(REG_SZ) + U32(0x7FFFFFFFu) + "x" + U32(0)},
      {"repeated value name",
       Bytes("") + U32(2) + Bytes("Name") + U32(1) + Bytes("") + Bytes("NAME") + U32(1) +
           Bytes("") + U32(0)},
      {"empty subkey name", Bytes("") + U32(0) + U32(1) + Bytes("") + empty_key_tail},
      {"separator in a key name", Bytes("") + U32(0) + U32(1) + Bytes("a\\b") + empty_key_tail},
      {"repeated key name",
       Bytes("") + U32(0) + U32(2) + Bytes("Key") + empty_key_tail + Bytes("KEY") +
           empty_key_tail},
      {"key name of 256 bytes",
       Bytes("") + U32(0) + U32(1) + Bytes(std::string(256, 'k')) + empty_key_tail},
      {"nested 513 deep", chain(513)},
      {"bytes after the root", Bytes("") + empty_key_tail + "x"},
  };
  for (const Case& c : cases) {
    auto root = ParseHiveFile(WithHeader(c.body), "test");
    EXPECT_EQ(root.status().code(), kErrorRegistryCorrupt) << c.what;
  }
  // The smallest valid body (an empty root) and the deepest nesting Windows allows.
  EXPECT_TRUE(ParseHiveFile(WithHeader(Bytes("") + empty_key_tail), "test").ok());
  EXPECT_TRUE(ParseHiveFile(WithHeader(chain(512)), "test").ok());
}

TEST(HiveFileTest, RefusesForeignHeaders) {
  std::string file = SampleFile();
  std::string wrong_magic = file;
  wrong_magic[0] = 'X';
  std::string wrong_version = file;
  wrong_version[8] = 2;
  std::string absurd_length = file;
  absurd_length.replace(20, 4, U32(0xFFFFFFF0u));
  for (const std::string& damaged : {wrong_magic, wrong_version, absurd_length,
                                     std::string("REGEDIT4\r\n[HKEY_CURRENT_USER]\r\n")}) {
    auto header = ParseHiveHeader(damaged, "hive.file");
    ASSERT_EQ(header.status().code(), kErrorRegistryCorrupt);
    EXPECT_NE(header.status().context().find("hive.file"), std::string::npos);
  }
}

}  // namespace
}  // namespace detail
}  // namespace plat
