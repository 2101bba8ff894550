// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) for every byte string that crosses the
// COM boundary: signatures, certificates, PKCS#12 files, password digests.
#pragma once

namespace vexa {

// Encodes len bytes of data into out, which holds out_size bytes. Returns the number of
// characters written, 4 * ceil(len / 3); 0 (nothing written) for null or empty data, a null out,
// or an out too small for the whole text. A NUL follows the text whenever out has room for it.
int Base64Encode(const char* data, int len, char* out, int out_size);

// 0-63 for a character of the alphabet, 65 for any other.
int Base64CharValue(char c);

// Decodes len characters of text into out (out_size bytes). Characters outside the alphabet are
// skipped; "=" ends the data. Returns the number of bytes written:
//   - complete groups of four characters give three bytes each, while they fit;
//   - a final group of three characters gives two more bytes (with or without its "="), a final
//     group of two gives one more byte only when the data ended with "==", whenever they fit;
//   - a final group of one character, or of two without "==", makes the result 0, unless out was
//     already too full for another complete group (then the bytes written so far stand).
// 0 for a null or empty text or a null out. out is not NUL-terminated.
int Base64Decode(const char* text, int len, char* out, int out_size);

}  // namespace vexa
