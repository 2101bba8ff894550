#include "hub/command_line.h"

#include "platform/text/gbk.h"

namespace kestrin {

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) {
      line += ' ';
    }
    line += argv[i] == nullptr ? "" : argv[i];
  }
  return line;
}

KestrinCommand ScanCommandLine(std::string_view line) {
  // "-" and "/" are below 0x40, so they are never the trail byte of a GBK character.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '-' && line[i] != '/') {
      continue;
    }
    const std::string_view rest = line.substr(i + 1);
    if (plat::GbkEqualsNoCase(rest, "UnregServer")) {
      return KestrinCommand::UnregServer;
    }
    if (plat::GbkEqualsNoCase(rest, "RegServer")) {
      return KestrinCommand::RegServer;
    }
  }
  return KestrinCommand::Serve;
}

}  // namespace kestrin
