// The trust anchors of the personal security environment, read from the file that the machine
// setting "pse_trust_anchor" names. Which root certificates a machine trusts is its owner's
// choice, so no anchor is built in; with the setting empty the environment has none.
#pragma once

#include <string>

#include "foundation/quelvix/cert_chain.h"

namespace vexa {

enum class TrustAnchorState {
  NotConfigured,  // the setting is empty; anchors untouched
  Loaded,         // anchors hold the file's certificates
  Unreadable,     // configured, but the file is missing or holds something else; anchors empty
};

// Replaces the certificates of anchors by those of the configured file: DER certificates one
// after another, or PEM "CERTIFICATE" blocks (text between them is ignored). A file holding
// anything else, or no certificate at all, is Unreadable, and the log says why: a configured
// anchor that cannot be had must never read as "no anchor configured". Requires: anchors not
// null.
TrustAnchorState LoadTrustAnchors(CertChain* anchors);
// The same for the file at windows_path (GBK); "" is NotConfigured. Other services that keep
// anchors of their own name them in their own setting. Log lines start with log_tag. Requires:
// anchors not null.
TrustAnchorState LoadTrustAnchorFile(const std::string& windows_path, const std::string& log_tag,
                                     CertChain* anchors);

}  // namespace vexa
