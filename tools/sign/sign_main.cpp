// vexa-sign CERT KEY FILE...: signs each file in place for publication on the update server.
#include <cstdio>
#include <string>

#include "tools/sign/file_signer.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vexa-sign CERT.pem KEY.pem FILE...\n");
    return 2;
  }
  int failures = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string error = signing::AppendSignature(argv[i], argv[1], argv[2]);
    if (!error.empty()) {
      std::fprintf(stderr, "vexa-sign: %s\n", error.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
