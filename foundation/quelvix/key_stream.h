// The key stream of a DES-OFB cipher object, made once and applied to many records. Every
// record of a store is encrypted under one key from one fixed IV, so every record is the XOR of
// its plain text with the same stream; making the stream once saves one DES operation per byte.
#pragma once

#include <cstddef>

#include "foundation/quelvix/cipher_object.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

// Holds the first size() bytes of a cipher's 8-bit OFB key stream, in wiping storage.
// Applying it gives exactly what CipherEncryptBuf / CipherDecryptBuf give with
// CIPHER_MODE_OFB for inputs of up to size() bytes. It is a copy: a later SetKey or SetIv on
// the cipher does not change it. Not copyable; Apply is safe from several threads.
class KeyStream {
 public:
  // Makes length_bytes of stream from cipher (CIPHER_DES with a key). Otherwise, or when
  // length_bytes exceeds INT_MAX, the stream is empty and IsValid() is false.
  KeyStream(CipherObject* cipher, std::size_t length_bytes);
  KeyStream(const KeyStream&) = delete;
  KeyStream& operator=(const KeyStream&) = delete;

  bool IsValid() const { return m_valid; }
  std::size_t size() const { return m_stream.size(); }
  // The stream's size() bytes, for a reader that decrypts in registers; null when not valid.
  // Valid until Clear or destruction.
  const unsigned char* data() const { return m_valid ? m_stream.data() : nullptr; }

  // out = in XOR the first len stream bytes; in and out may be the same buffer. Returns len,
  // or -1 (nothing written) when the stream is not valid or shorter than len.
  int Apply(const unsigned char* in, unsigned char* out, std::size_t len) const;
  // The same for bytes that start offset bytes into a record: out = in XOR stream bytes offset
  // to offset + len - 1, so a field can be decrypted alone. Returns len, or -1 (nothing
  // written) when the stream is not valid or ends before offset + len.
  // Inline: a store scan applies it to a few bytes of every record.
  int ApplyAt(std::size_t offset, const unsigned char* in, unsigned char* out,
              std::size_t len) const {
    if (!m_valid || offset > m_stream.size() || len > m_stream.size() - offset ||
        (len > 0 && (in == nullptr || out == nullptr))) {
      return -1;
    }
    const unsigned char* stream = m_stream.data() + offset;
    for (std::size_t i = 0; i < len; ++i) {
      out[i] = static_cast<unsigned char>(in[i] ^ stream[i]);
    }
    return static_cast<int>(len);
  }

  // Wipes the stream; IsValid() is then false.
  void Clear();

 private:
  plat::SecretBytes m_stream;
  bool m_valid = false;
};

}  // namespace vexa
