// The smallest setting of a benchmark program that takes no Google Benchmark flags: CTest runs
// every benchmark once at its smallest setting so that a broken benchmark fails the suite; the
// figures of such a run mean nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace bench {

// Whether the arguments hold --smallest. Takes it out of argv, so what is left parses as before.
inline bool TakeSmallest(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--smallest") == 0) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  argv[kept] = nullptr;
  return found;
}

// "200 MB", "1 MB", "64 KB": a size for the report lines.
inline std::string SizeText(std::uint64_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB"
                             : std::to_string(bytes >> 10) + " KB";
}

}  // namespace bench
