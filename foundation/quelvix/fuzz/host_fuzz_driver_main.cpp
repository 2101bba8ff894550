// A plain driver for the fuzz target, for builds without a fuzzing engine: it runs the target
// over every file of the corpus folders given and of the folders below them, then over deterministic mutations of each file
// (truncations at spread-out lengths and seeded bit flips). The seed is printed, and given back
// with --seed, so a failing mutation can be replayed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Options {
  std::uint32_t seed = 20240611;
  int flips_per_file = 48;
  std::vector<std::string> paths;
};

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Prefix lengths: the first 16, the last 4, and 24 spread over the rest.
std::vector<std::size_t> TruncationLengths(std::size_t size) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n < size && n < 16; ++n) {
    lengths.push_back(n);
  }
  for (std::size_t step = 1; step <= 24 && size > 16; ++step) {
    lengths.push_back(16 + (size - 16) * step / 25);
  }
  for (std::size_t back = 4; back >= 1; --back) {
    if (size >= back) {
      lengths.push_back(size - back);
    }
  }
  return lengths;
}

int RunFile(const std::filesystem::path& path, const Options& options, std::mt19937* random) {
  const std::string input = ReadFile(path);
  std::printf("%s (%zu bytes)\n", path.string().c_str(), input.size());
  std::fflush(stdout);
  int runs = 0;
  Run(input);
  ++runs;
  for (std::size_t length : TruncationLengths(input.size())) {
    Run(input.substr(0, length));
    ++runs;
  }
  if (input.empty()) {
    return runs;
  }
  for (int i = 0; i < options.flips_per_file; ++i) {
    std::string mutated = input;
    const int bits = 1 + static_cast<int>((*random)() % 3);
    for (int b = 0; b < bits; ++b) {
      const std::size_t offset = (*random)() % mutated.size();
      mutated[offset] = static_cast<char>(mutated[offset] ^ (1u << ((*random)() % 8)));
    }
    Run(mutated);
    ++runs;
  }
  return runs;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seed" && i + 1 < argc) {
      options->seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (argument == "--flips" && i + 1 < argc) {
      options->flips_per_file = std::atoi(argv[++i]);
    } else if (!argument.empty() && argument[0] == '-') {
      return false;
    } else {
      options->paths.push_back(argument);
    }
  }
  return !options->paths.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s [--seed N] [--flips N] corpus-folder-or-file...\n", argv[0]);
    return 2;
  }
  std::printf("seed %u, %d bit-flip mutations per file\n", options.seed, options.flips_per_file);
  std::mt19937 random(options.seed);
  int files = 0;
  int runs = 0;
  for (const std::string& path : options.paths) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> entries;
      // The generator puts backups and chains in subfolders; they are inputs like the rest.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
          entries.push_back(entry.path());
        }
      }
      std::sort(entries.begin(), entries.end());
      for (const auto& entry : entries) {
        runs += RunFile(entry, options, &random);
        ++files;
      }
    } else if (std::filesystem::is_regular_file(path, error)) {
      runs += RunFile(path, options, &random);
      ++files;
    } else {
      std::fprintf(stderr, "no such corpus file or folder: %s\n", path.c_str());
      return 2;
    }
  }
  if (files == 0) {
    std::fprintf(stderr, "the corpus is empty\n");
    return 2;
  }
  std::printf("%d files, %d inputs, no crash\n", files, runs);
  return 0;
}
