// The signature check of downloaded programs, standing in for WinVerifyTrust with Authenticode:
// a file carries a CMS signature (detached, DER) of its content appended to it, followed by a
// trailer, and is trusted when the signature verifies and its signer chains to one of the
// publisher certificates the machine trusts ("[trust] publishers" in machine.ini: the Windows
// path of a PEM file of certificates; none configured trusts nothing).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/status.h"

namespace plat {

// The trailer after the signature: this magic, then the signature's length as 8 bytes little
// endian.
constexpr char kSignatureMagic[8] = {'V', 'X', 'S', 'I', 'G', 'N', '0', '1'};
constexpr std::size_t kSignatureTrailerBytes = 16;
constexpr std::size_t kMaxSignatureBytes = 64 * 1024;

constexpr char kTrustSection[] = "trust";
constexpr char kTrustedPublishersSetting[] = "publishers";

// What a trusted file holds before its signature.
struct SignedFile {
  std::uint64_t content_bytes = 0;
  std::string signer;  // the signer's subject, one line, for logs
};

// Checks the file at host_path on the current machine. Errors: kErrorInvalidData when the file
// carries no signature or a malformed one (too short, bad trailer, a length past the file),
// kErrorAccessDenied (TRUST_E_SUBJECT_NOT_TRUSTED in spirit) when the signature does not verify
// over the content or its signer is not a trusted publisher, the file error when it cannot be
// read. The content is read in blocks, never held whole.
Result<SignedFile> VerifyFileTrust(const std::string& host_path);

}  // namespace plat
