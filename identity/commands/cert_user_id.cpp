/*
 * Decodes a Base64 certificate and reads its subject's serialNumber. The part before the first "."
 * is kept as the user identifier. GuardCall turns toolkit exceptions into codes.
 */
#include "identity/commands/cert_user_id.h"

#include "foundation/quelvix/cert_object.h"
#include "identity/commands/base64_text.h"
#include "identity/store/call_guard.h"

namespace vexa {
namespace {

// The first part of the certificate's serialNumber; "" when there is none. May throw.
std::string FirstSerialPart(const std::string& certificate) {
  CertObject cert;
  if (cert.Load(DecodeBase64Text(certificate)) < 0) {
    return "";
  }
  const std::string serial = cert.Subject().GetEntry("SN");
  // With no ".", find gives npos and substr keeps the whole serial. "123.4.5" gives "123", and a
  // serial that starts with "." gives "".
  return serial.substr(0, serial.find('.'));
}

}  // namespace

int GetUserIdFromCert(const std::string& certificate, std::string* user_id,
                      std::string* message) {
  return GuardCall(
      [&] {
        const std::string found = FirstSerialPart(certificate);
        // A certificate that fails to load, a missing SN and an empty first part all reach this
        // single branch.
        if (found.empty()) {
          if (message != nullptr) {
            *message = kCertUserIdMissingMessage;
          }
          return kCertUserIdMissing;
        }
        *user_id = found;
        return kCertUserIdFound;
      },
      message);
}

}  // namespace vexa
