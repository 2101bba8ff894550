// The reusable DES-OFB key stream: the cipher's output for an all-zero input.
#include "foundation/quelvix/key_stream.h"

#include <climits>

namespace vexa {

KeyStream::KeyStream(CipherObject* cipher, std::size_t length_bytes) {
  if (cipher == nullptr || cipher->GetAlg() != CIPHER_DES || !cipher->HasKey() ||
      length_bytes > static_cast<std::size_t>(INT_MAX)) {
    return;
  }
  m_stream.assign(length_bytes, 0);
  const int made = CipherEncryptBuf(cipher, m_stream.data(), m_stream.data(),
                                    static_cast<int>(length_bytes), CIPHER_MODE_OFB);
  if (made != static_cast<int>(length_bytes)) {
    Clear();
    return;
  }
  m_valid = true;
}

int KeyStream::Apply(const unsigned char* in, unsigned char* out, std::size_t len) const {
  return ApplyAt(0, in, out, len);
}

void KeyStream::Clear() {
  // Swapping hands the buffer to a temporary whose allocator wipes it on release.
  plat::SecretBytes().swap(m_stream);
  m_valid = false;
}

}  // namespace vexa
