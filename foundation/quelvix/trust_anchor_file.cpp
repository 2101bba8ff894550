#include "foundation/quelvix/trust_anchor_file.h"

#include <string>

#include "foundation/base64.h"
#include "foundation/quelvix/toolkit_settings.h"
#include "foundation/write_log.h"
#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace {

constexpr char kPemBegin[] = "-----BEGIN CERTIFICATE-----";
constexpr char kPemEnd[] = "-----END CERTIFICATE-----";

// The DER of every PEM certificate block one after another; "" when a block is unterminated or
// does not decode.
std::string DerFromPem(const std::string& text) {
  std::string der;
  std::size_t at = text.find(kPemBegin);
  while (at != std::string::npos) {
    const std::size_t body = at + sizeof(kPemBegin) - 1;
    const std::size_t end = text.find(kPemEnd, body);
    if (end == std::string::npos) {
      return "";
    }
    const int length = static_cast<int>(end - body);
    std::string block(static_cast<std::size_t>(length) / 4 * 3 + 3, '\0');
    const int decoded =
        Base64Decode(text.data() + body, length, &block[0], static_cast<int>(block.size()));
    if (decoded <= 0) {
      return "";
    }
    der.append(block, 0, static_cast<std::size_t>(decoded));
    at = text.find(kPemBegin, end);
  }
  return der;
}

TrustAnchorState Unreadable(CertChain* anchors, const std::string& path, const std::string& why,
                            const std::string& log_tag) {
  anchors->Clear();
  WriteLog(log_tag + " trust anchor file " + path + ": " + why + "; no certificate is trusted");
  return TrustAnchorState::Unreadable;
}

}  // namespace

TrustAnchorState LoadTrustAnchors(CertChain* anchors) {
  return LoadTrustAnchorFile(TrustAnchorFile(), "[PSE]", anchors);
}

TrustAnchorState LoadTrustAnchorFile(const std::string& path, const std::string& log_tag,
                                     CertChain* anchors) {
  if (path.empty()) {
    return TrustAnchorState::NotConfigured;
  }
  plat::Machine& machine = plat::CurrentMachine();
  plat::Result<std::string> host = machine.ResolvePath(path);
  if (!host.ok()) {
    return Unreadable(anchors, path, host.status().ToString(), log_tag);
  }
  plat::Result<std::string> bytes = plat::ReadWholeFile(machine.fs(), *host);
  if (!bytes.ok()) {
    return Unreadable(anchors, path, bytes.status().ToString(), log_tag);
  }
  std::string der = *bytes;
  if (der.find(kPemBegin) != std::string::npos) {
    der = DerFromPem(der);
  }
  if (anchors->SetFromDer(der) == -1 || anchors->GetCount() == 0) {
    return Unreadable(anchors, path, "not certificates", log_tag);
  }
  return TrustAnchorState::Loaded;
}

}  // namespace vexa
