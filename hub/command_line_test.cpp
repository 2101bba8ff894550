/*
 * Checks that ScanCommandLine registers or unregisters only when a switch runs to the very end of
 * the line, and that lines joined from argv scan the same way.
 */
#include "hub/command_line.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(CommandLineTest, OnlyASwitchThatEndsTheLineRegisters) {
  struct Case {
    const char* line;
    KestrinCommand expected;
  };
  // In "--RegServer" the second "-" starts a switch whose rest is "RegServer". In "-Embedding
  // -RegServer" the first switch's rest fails and the later one matches. A trailing blank makes
  // the rest differ from "RegServer", so the line serves.
  const Case cases[] = {
      {"C:\\WINDOWS\\system32\\Kestrin.exe -RegServer", KestrinCommand::RegServer},
      {"/opt/vexa/Kestrin.exe /regserver", KestrinCommand::RegServer},
      {"/opt/vexa/Kestrin.exe -UNREGSERVER", KestrinCommand::UnregServer},
      {"Kestrin.exe --RegServer", KestrinCommand::RegServer},
      {"Kestrin.exe -Embedding -RegServer", KestrinCommand::RegServer},
      // Trailing text, unknown switches and bare words run the server.
      {"Kestrin.exe -RegServer now", KestrinCommand::Serve},
      {"Kestrin.exe -RegServer ", KestrinCommand::Serve},
      {"Kestrin.exe -Embedding", KestrinCommand::Serve},
      {"Kestrin.exe -Reg", KestrinCommand::Serve},
      {"Kestrin.exe RegServer", KestrinCommand::Serve},
      {"Kestrin.exe -", KestrinCommand::Serve},
      {"", KestrinCommand::Serve},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanCommandLine(c.line), c.expected) << c.line;
  }
}

TEST(CommandLineTest, ArgumentsAreJoinedWithSingleBlanks) {
  const char* argv[] = {"/opt/vexa/Kestrin.exe", "-RegServer", "now"};
  EXPECT_EQ(JoinCommandLine(3, argv), "/opt/vexa/Kestrin.exe -RegServer now");
  // Two arguments join to a line ending in "-RegServer". The third adds " now", so nothing
  // matches.
  EXPECT_EQ(ScanCommandLine(JoinCommandLine(2, argv)), KestrinCommand::RegServer);
  EXPECT_EQ(ScanCommandLine(JoinCommandLine(3, argv)), KestrinCommand::Serve);
}

}  // namespace
}  // namespace kestrin
