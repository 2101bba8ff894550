// The records of the identity library's internal commands: command types and ids (the result
// codes every command shares are in result_codes.h), and one plain structure per input and output
// record. Callers fill an input record, zero an output record and hand both to DispatchCommand
// (dispatcher.h); every result comes back in the output record, which always begins with a 32-bit
// code and a GBK message field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "identity/store/cert_summary.h"
#include "identity/store/result_codes.h"

namespace vexa {

// Command types.
constexpr std::int32_t CMD_USER_MANAGE = 1;
constexpr std::int32_t CMD_LOGIN = 2;

// Command ids of CMD_USER_MANAGE.
constexpr std::int32_t kCmdDeleteUser = 1;
constexpr std::int32_t kCmdGetCurrentUser = 2;
constexpr std::int32_t kCmdSetCurrentUser = 3;
constexpr std::int32_t kCmdGetUserCount = 4;
constexpr std::int32_t kCmdGetAllUser = 5;
constexpr std::int32_t kCmdChangePasswd = 6;
constexpr std::int32_t kCmdCertImport = 7;
constexpr std::int32_t kCmdCertExport = 8;
constexpr std::int32_t kCmdCertQuery = 9;
// Command ids of CMD_LOGIN: they go on from the numbering of type 1 rather than restarting.
constexpr std::int32_t kCmdLogin = 33;
constexpr std::int32_t kCmdLogout = 34;
constexpr std::int32_t kCmdFreeBuffer = 35;
constexpr std::int32_t kCmdCreateLoginUserInfo = 36;
constexpr std::int32_t kCmdSignature = 37;
constexpr std::int32_t kCmdVerifySignature = 38;
constexpr std::int32_t kCmdGetPublicKey = 39;

// Widths of the text fields, their NUL included. A longer text is cut to the width minus one
// byte: names and messages at a GBK character boundary, passwords at exactly 16 bytes (stored
// keys were derived from the cut bytes). record_fields.h does the copying.
constexpr std::size_t kMessageBytes = 260;
// The message field of the records whose result fields follow at once: (1,9), (2,36), (2,39).
constexpr std::size_t kShortMessageBytes = 257;
constexpr std::size_t kUserNameBytes = 65;
constexpr std::size_t kUserNoBytes = 7;
constexpr std::size_t kUserIdBytes = 7;
constexpr std::size_t kPasswordBytes = 17;
// Backup paths: room for any path the machine can resolve (MAX_PATH), so a long path is refused
// instead of being cut into the name of some other file.
constexpr std::size_t kBackupPathBytes = 260;
constexpr std::size_t kTokenPrefixBytes = 17;
constexpr std::size_t kSignedDataBytes = 257;
// Base64 of an RSA-4096 signature (684 characters) and of a 2048-byte certificate (2732).
constexpr std::size_t kSignatureBytes = 685;
constexpr std::size_t kCertificateBytes = 2733;
// Base64 of a public key's DER of up to 768 bytes (RSA up to 4096 bits).
constexpr std::size_t kPublicKeyBytes = 1025;

// Output of the commands with no result fields: (1,1), (1,3), (1,6), (1,7), (1,8), (2,33),
// (2,34), (2,38).
struct PlainOutput {
  std::int32_t code;
  char message[kMessageBytes];
};

// One local user, as (1,2) and (1,5) hand it out.
struct UserSummary {
  char user_no[kUserNoBytes];
  char user_id[kUserIdBytes];
  char user_name[kUserNameBytes];
  // The store's current-certificate-valid flag for the user when made current: 0 or 1.
  std::uint8_t cert_valid;
};

// (1,1) DeleteUser.
struct DeleteUserInput {
  char user_name[kUserNameBytes];
};

// (1,2) GetCurrentUser: no input (null). The summary is held in the record itself.
struct GetCurrentUserOutput {
  std::int32_t code;
  char message[kMessageBytes];
  UserSummary user;
};

// (1,3) SetCurrentUser: the first non-empty of user_no, user_name and user_id picks the user.
struct SetCurrentUserInput {
  char user_name[kUserNameBytes];
  char user_no[kUserNoBytes];
  char user_id[kUserIdBytes];
};

// (1,4) GetUserCount: no input (null).
struct GetUserCountOutput {
  std::int32_t code;
  char message[kMessageBytes];
  std::int32_t count;
};

// (1,5) GetAllUser. The input must be given; it carries the number of summaries the caller's
// array has room for, so that users added since the caller counted are not written past it.
struct GetAllUserInput {
  std::int32_t capacity;
};
struct GetAllUserOutput {
  std::int32_t code;
  char message[kMessageBytes];
  // The caller's array (capacity entries), filled in store order.
  UserSummary* users;
};

// (1,6) ChangePasswd.
struct ChangePasswdInput {
  char user_name[kUserNameBytes];
  char old_password[kPasswordBytes];
  char new_password[kPasswordBytes];
};

// (1,7) CertImport: restore a user from a backup file.
struct CertImportInput {
  char backup_path[kBackupPathBytes];
  // The login password at backup time; the file's password is derived from it.
  char backup_password[kPasswordBytes];
  char new_password[kPasswordBytes];
  char user_name[kUserNameBytes];
};

// (1,8) CertExport: write the current user's backup file.
struct CertExportInput {
  char backup_path[kBackupPathBytes];
  char password[kPasswordBytes];
};

// (1,9) CertQuery: no input (null); the output is CERTSUMMARY (cert_summary.h), filled by the
// user store.

// (2,33) Login.
struct LoginInput {
  char user_name[kUserNameBytes];
  char password[kPasswordBytes];
};

// (2,34) Logout: no input; PlainOutput.
// (2,35) FreeBuffer: the input is the block to free (null does nothing); no output.

// (2,36) CreateLoginUserInfo: the login token.
struct CreateLoginUserInfoInput {
  char token_prefix[kTokenPrefixBytes];
  char user_name[kUserNameBytes];
};
struct CreateLoginUserInfoOutput {
  std::int32_t code;
  char message[kShortMessageBytes];
  char signed_data[kSignedDataBytes];  // Base64
  char signature[kSignatureBytes];     // Base64
  char certificate[kCertificateBytes];  // Base64 of the DER
};

// (2,37) Signature: signs text_length bytes at text.
struct SignatureInput {
  std::int32_t text_length;
  const char* text;
};
struct SignatureOutput {
  std::int32_t code;
  char message[kMessageBytes];
  // Where the command stores the address of a block from AllocateCommandBlock holding the
  // Base64 signed data and its NUL; the caller frees it with FreeCommandBlock or (2,35).
  char** signed_data;
  char signature[kSignatureBytes];  // Base64
  std::int64_t time_stamp;          // the server clock's milliseconds that were signed
};

// (2,38) VerifySignature; output PlainOutput. The time stamp is not used.
struct VerifySignatureInput {
  const char* signed_data;  // Base64, NUL-terminated
  char signature[kSignatureBytes];
  char certificate[kCertificateBytes];
  std::int64_t time_stamp;
};

// (2,39) GetPublicKey: no input (null).
struct GetPublicKeyOutput {
  std::int32_t code;
  char message[kShortMessageBytes];
  char public_key[kPublicKeyBytes];  // Base64 of the DER
};

// The library's allocator for blocks a command hands out (the signed data of (2,37)).
// AllocateCommandBlock gives null when the block cannot be had; FreeCommandBlock(null) does
// nothing.
char* AllocateCommandBlock(std::size_t size_bytes);
void FreeCommandBlock(void* block);

// The dispatcher writes the code and the message of any output record at these offsets, with
// the message width of the command, so every output record must start this way.
constexpr std::size_t kOutputCodeOffset = 0;
constexpr std::size_t kOutputMessageOffset = sizeof(std::int32_t);
template <typename Record>
constexpr bool StartsLikeAnOutputRecord() {
  return std::is_standard_layout<Record>::value && offsetof(Record, code) == kOutputCodeOffset &&
         offsetof(Record, message) == kOutputMessageOffset;
}
static_assert(StartsLikeAnOutputRecord<PlainOutput>(), "output head");
static_assert(StartsLikeAnOutputRecord<GetCurrentUserOutput>(), "output head");
static_assert(StartsLikeAnOutputRecord<GetUserCountOutput>(), "output head");
static_assert(StartsLikeAnOutputRecord<GetAllUserOutput>(), "output head");
static_assert(StartsLikeAnOutputRecord<CERTSUMMARY>(), "output head");
static_assert(StartsLikeAnOutputRecord<CreateLoginUserInfoOutput>(), "output head");
static_assert(StartsLikeAnOutputRecord<SignatureOutput>(), "output head");
static_assert(StartsLikeAnOutputRecord<GetPublicKeyOutput>(), "output head");

// Field widths that callers and stored layouts rely on.
static_assert(sizeof(PlainOutput::message) == 260, "message field");
static_assert(sizeof(CERTSUMMARY::message) == 257 && sizeof(GetPublicKeyOutput::message) == 257 &&
                  sizeof(CreateLoginUserInfoOutput::message) == 257,
              "short message fields");
static_assert(sizeof(UserSummary) == 7 + 7 + 65 + 1, "user summary has no padding");
static_assert(sizeof(LoginInput::user_name) == 65 && sizeof(LoginInput::password) == 17,
              "login fields");
static_assert(sizeof(ChangePasswdInput) == 65 + 17 + 17, "password change fields");
static_assert(sizeof(CertImportInput::backup_password) == 17 &&
                  sizeof(CertImportInput::new_password) == 17 &&
                  sizeof(CertImportInput::user_name) == 65,
              "import fields");
static_assert(sizeof(SetCurrentUserInput) == 65 + 7 + 7, "set-current-user fields");
static_assert(sizeof(CreateLoginUserInfoInput) == 17 + 65, "token input fields");
static_assert(offsetof(CERTSUMMARY, userId) == 4 + 257 &&
                  offsetof(CERTSUMMARY, certValid) ==
                      4 + 257 + 7 + 7 + 2 * (65 + 17 + 7 + 41 + 25 + 65) + 129 + 17 + 17,
              "certificate summary fields in order, no padding");

}  // namespace vexa
