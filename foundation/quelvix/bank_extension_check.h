// The check of the private value that the system's certificates carry in their
// subject-alternative-name extension (the certificate field "bankExtension"): Base64 text of a
// 48-byte record holding a kind letter, a four-digit code and digest prefixes of two texts.
#pragma once

namespace vexa {

// Tests the record in the first 64 characters of value against what the caller expects. Every
// argument but value may be null; a null or empty code, md5Text or sha1Text is not tested.
// Record: [0] kind letter "A" or "B"; [1..2] the code, four decimal digits two per byte, high
// nibble first; [3..6] the first 4 bytes of MD5(md5Text); [7..10] the first 4 bytes of
// SHA-1(sha1Text); [11..47] "%" fill. Checks run in this order and the first failure answers:
//   -9  value null, shorter than 64 characters, or not 48 bytes of Base64 in those 64;
//   kind given: -1 empty or longer than one character; 1 a letter other than record[0];
//       -1 a letter other than "A" or "B"; kind "B" stops after the code test (or at once with
//       no code);
//   -2  code not 4 characters, or a stored nibble above 10 (10 shows as ":"); 2 a different code;
//    3  MD5 prefix different;
//   -4  sha1Text of 1 character; 4 SHA-1 prefix different;
//    5  a fill byte other than "%";
//    0  every requested test passed.
int CheckBankExtension(const char* value, const char* code, const char* md5Text,
                       const char* sha1Text, const char* kind);

}  // namespace vexa
