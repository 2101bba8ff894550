// The hub's command line: a switch after "-" or "/", compared without regard to case, must be
// the whole rest of the line ("RegServer" or "UnregServer"); anything else runs the server.
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

enum class KestrinCommand { Serve, RegServer, UnregServer };

// argv joined with single blanks, the program path first.
std::string JoinCommandLine(int argc, const char* const* argv);

// Scans the whole line, program path included, for "-" and "/"; the first one whose rest of the
// line is "UnregServer" or "RegServer" decides. A switch followed by more text matches nothing,
// so "-RegServer now" serves, as does COM's "-Embedding".
KestrinCommand ScanCommandLine(std::string_view line);

}  // namespace kestrin
