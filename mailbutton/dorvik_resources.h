// The dialog templates of the mail button library: the edit-attachments dialog (201) and the
// download wait window (204), with the ids of the controls its code addresses.
#pragma once

#include "platform/ui/dialog_template.h"

namespace dorvik {

constexpr int kEditAttachDialogId = 201;
constexpr int kDownloadWaitDialogId = 204;

constexpr int kAttachListBox = 204;
constexpr int kChooseButton = 202;
constexpr int kAddButton = 203;
constexpr int kTotalLabel = 205;
constexpr int kDeleteButton = 206;
constexpr int kCheckVirusButton = 207;
constexpr int kPendingCombo = 211;
constexpr int kRemoveButton = 212;
constexpr int kNoteLabel = 213;

// The library's resource module, made once.
const plat::ResourceModule& DorvikResources();

}  // namespace dorvik
