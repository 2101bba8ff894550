// Resource and control ids of the login dialog and the three small dialogs, shared by their
// templates, their classes and their tests.
#pragma once

namespace vexa {

// Login dialog.
constexpr int kLoginDialogId = 201;
constexpr int kLoginNameCombo = 201;
constexpr int kLoginPasswordEdit = 202;
constexpr int kLoginShowNameCheck = 222;
constexpr int kLoginBannerBitmap = 215;

// Explanation dialog.
constexpr int kExplainDialogId = 105;
constexpr int kExplainTextStatic = 224;

// Change-password dialog.
constexpr int kChangePasswordDialogId = 212;
constexpr int kOldPasswordEdit = 217;
constexpr int kNewPasswordEdit = 218;
constexpr int kConfirmPasswordEdit = 219;
constexpr int kChangePasswordButton = 220;
constexpr int kChangePasswordIcon = 230;

// Certificate-information dialog: the eight edits 213 to 220 show owner, country, province,
// address, organisation, department, e-mail and validity, in that order.
constexpr int kCertInfoDialogId = 213;
constexpr int kFirstCertSummaryEdit = 213;
constexpr int kCertInfoFieldCount = 8;
constexpr int kCertInfoBannerBitmap = 220;

}  // namespace vexa
