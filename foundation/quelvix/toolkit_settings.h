// The toolkit's fixed inputs that an installation may configure: the key-derivation labels of the
// personal security environment, the IV of the store cipher and the trust anchor of certificate
// checks. They are read from the current machine's settings, section "vexa", in this one place.
#pragma once

#include <string>

namespace vexa {

constexpr char kToolkitSettingsSection[] = "vexa";

// Setting names and their defaults. Every stored private key was wrapped under keys derived
// from these labels and encrypted from this IV, so the defaults are part of the stored format:
// a machine that changes one can no longer read what was stored before.
constexpr char kKeyProtectionLabelSetting[] = "key_protection_label";
constexpr char kDefaultKeyProtectionLabel[] = "map calibrated thread";
constexpr char kMemoryProtectionLabelSetting[] = "memory_protection_label";
constexpr char kDefaultMemoryProtectionLabel[] = "garden overturned clover";
constexpr char kCipherIvSetting[] = "cipher_iv";
// The default IV is kCipherDefaultIv ("vokemra ").
// A Windows path (in machine.ini as UTF-8) of a file holding the trust anchors as DER
// certificates one after another or as PEM "CERTIFICATE" blocks. Empty by default: no anchor.
constexpr char kTrustAnchorFileSetting[] = "pse_trust_anchor";

// Each call reads the current machine's settings afresh. A value written in double quotes is
// taken without them, since machine.ini trims the spaces around a value and the default IV ends
// with one. Values are taken as the bytes machine.ini holds (ASCII is expected).

// The label of the key that protects stored private keys. Missing or empty: the default.
std::string KeyProtectionLabel();
// The label of the key under which the personal security environment keeps the private key in
// memory. Missing or empty: the default.
std::string MemoryProtectionLabel();
// The 8-byte IV of the DES cipher. Missing: the default; a value that is not 8 bytes is not
// used (the default is, and the log says so), since no cipher takes it.
std::string CipherIv();
// The trust-anchor file as a GBK Windows path; "" when none is configured.
std::string TrustAnchorFile();

}  // namespace vexa
