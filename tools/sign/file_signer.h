// Signing files for the update server: appends a detached CMS signature of the file's content,
// made with a publisher's certificate and key, and the trailer that the machine's trust check
// (platform/trust/file_trust.h) reads.
#pragma once

#include <string>

namespace signing {

// Signs the host file at path in place. cert_file and key_file are PEM files of the publisher
// (the key unencrypted). Returns "" on success, else what failed; the file is unchanged then.
std::string AppendSignature(const std::string& path, const std::string& cert_file,
                            const std::string& key_file);

}  // namespace signing
