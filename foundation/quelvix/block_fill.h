// The block fill of the RC5-CBC pair. It is not PKCS #5: each fill byte holds one less than the
// number of fill bytes, and only the last byte is read back, as the stored format expects.
#pragma once

namespace vexa {

// Copies len bytes from in to out (they may overlap or be the same buffer) and appends
// p = blockSize - (len mod blockSize) bytes (1 to blockSize), each of value p - 1. Returns
// len + p; out must have room for it. Returns -1, writing nothing, when len is negative or
// blockSize is not 1 to 256.
int PadBlock(const unsigned char* in, int len, unsigned char* out, int blockSize);

// When len is a multiple of blockSize and at least blockSize: len - (last byte mod blockSize)
// - 1. Otherwise len unchanged. Only the last byte is read. blockSize must be positive.
int UnpadLength(const unsigned char* data, int len, int blockSize);

}  // namespace vexa
