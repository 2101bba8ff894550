// The block-cipher engines under the cipher object: DES in 8-bit output feedback over
// OpenSSL's low-level DES API, and RC5-32 in CBC mode over libtomcrypt. Each keeps its key
// schedule in the caller's schedule area (kCipherScheduleBytes, 16-byte aligned).
#pragma once

#include <cstddef>

namespace vexa {
namespace detail {

// Builds the DES key schedule of the 8 key bytes, with no parity or weak-key test.
void DesSetKey(const unsigned char* key8, unsigned char* schedule_area);

// FIPS 81 output feedback with an 8-bit feedback: one DES block operation per byte, whose first
// output byte is the key-stream byte. Starts from a copy of iv8, so no state survives the
// call. in and out may be the same buffer.
void DesOfb8(const unsigned char* schedule_area, const unsigned char* iv8,
             const unsigned char* in, unsigned char* out, std::size_t len);

// Builds an RC5-32 key table of the given rounds from size key bytes. False when the engine
// refuses the key (fewer than 8 or more than 128 bytes) or the rounds (12 to 24 are taken).
bool Rc5SetKey(const unsigned char* key, std::size_t size, int rounds,
               unsigned char* schedule_area);

// RC5-32 CBC over len bytes (a multiple of 8) in place, starting from a copy of iv8.
void Rc5CbcEncrypt(const unsigned char* schedule_area, const unsigned char* iv8,
                   unsigned char* data, std::size_t len);
void Rc5CbcDecrypt(const unsigned char* schedule_area, const unsigned char* iv8,
                   unsigned char* data, std::size_t len);

}  // namespace detail
}  // namespace vexa
