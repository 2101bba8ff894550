// The identity service's fixed inputs that an installation may configure, read from the current
// machine's settings (machine.ini, section "vexa", beside the toolkit's own in
// foundation/quelvix/toolkit_settings.h, which holds the other two key-derivation labels and the
// cipher IV, and the two the channel library reads too, in
// foundation/identity_common/shared_settings.h). Every default is part of a stored format or of
// what a peer expects.
#pragma once

#include <string>

#include "foundation/identity_common/shared_settings.h"
#include "foundation/quelvix/toolkit_settings.h"
#include "identity/store/user_key_scheme.h"

namespace vexa {

// Setting names (section kToolkitSettingsSection) and their defaults.

// The fixed 11 decimal digits that end every Global Key. Only new keys use it.
constexpr char kGlobalKeySuffixSetting[] = "global_key_suffix";
constexpr char kDefaultGlobalKeySuffix[] = "48207519364";
// The data under which the store key is the HMAC of the Global Key. Every stored record was
// encrypted under the key it gives, so it must never change for an existing store.
constexpr char kStoreConstantSetting[] = "store_constant";
constexpr char kDefaultStoreConstant[] = "27318826";
// The label of a user's password key (K1); USERNOHASH and PRVKEY of every stored user were made
// under keys derived with it. Default: kDefaultUserKeyLabel ("bowl hat", user_key_scheme.h).
constexpr char kUserKeyLabelSetting[] = "user_key_label";
// A Windows path (in machine.ini as UTF-8) of the CA certificates whose users' signatures the
// signature check accepts: DER certificates one after another or PEM "CERTIFICATE" blocks. Kept
// apart from the toolkit's pse_trust_anchor, which governs what the local environment accepts
// and takes any certificate when empty; a verifying host with no anchors verifies nothing.
constexpr char kVerifyTrustAnchorsSetting[] = "verify_trust_anchors";

// Each call reads the current machine's settings afresh, as CheckedSetting does.

// Exactly 11 ASCII digits.
std::string GlobalKeySuffix();
// A non-empty run of ASCII digits.
std::string StoreConstant();
// Non-empty.
std::string UserKeyLabel();
// The verification anchors' file as a GBK Windows path; "" when none is configured.
std::string VerifyTrustAnchorFile();

// The other labels and the IV, as the toolkit reads them (key-protection label "map calibrated
// thread", memory-protection label "garden overturned clover", IV "vokemra "):
// KeyProtectionLabel(), MemoryProtectionLabel(), CipherIv() of toolkit_settings.h. The messaging
// password's suffix and the server host: MessagingPasswordSuffix(), ServerHost() of
// shared_settings.h.

}  // namespace vexa
