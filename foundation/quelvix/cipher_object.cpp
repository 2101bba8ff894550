// The cipher object and its four encrypt and decrypt functions over the DES and RC5 engines.
#include "foundation/quelvix/cipher_object.h"

#include <climits>
#include <cstring>

#include "foundation/quelvix/block_fill.h"
#include "foundation/quelvix/cipher_internal.h"

namespace vexa {
namespace {

constexpr int kRc5Rounds = 16;
constexpr int kRc5BlockBytes = 8;
constexpr std::size_t kDesKeyBytes = 8;

enum class Pair { Unsupported, DesOfb, Rc5Cbc };

// The pair a call may run, or Unsupported also when the object has no key.
Pair UsablePair(const CipherObject* cipher, int mode) {
  if (cipher == nullptr || !cipher->HasKey()) {
    return Pair::Unsupported;
  }
  if (cipher->GetAlg() == CIPHER_DES && mode == CIPHER_MODE_OFB) {
    return Pair::DesOfb;
  }
  if (cipher->GetAlg() == CIPHER_RC5 && mode == CIPHER_MODE_CBC) {
    return Pair::Rc5Cbc;
  }
  return Pair::Unsupported;
}

}  // namespace

CipherObject::CipherObject(int alg, const std::string& key) : m_alg(alg) {
  std::memcpy(m_iv, kCipherDefaultIv, kCipherIvBytes);
  plat::SecureWipe(m_schedule, sizeof(m_schedule));
  SetKey(key);
}

CipherObject::CipherObject(int alg, const plat::SecretBytes& key) : m_alg(alg) {
  std::memcpy(m_iv, kCipherDefaultIv, kCipherIvBytes);
  plat::SecureWipe(m_schedule, sizeof(m_schedule));
  SetKey(key);
}

CipherObject::~CipherObject() {
  ClearSchedule();
}

int CipherObject::SetKey(const std::string& key) {
  return SetKeyBytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
}

int CipherObject::SetKey(const plat::SecretBytes& key) {
  return SetKeyBytes(key.data(), key.size());
}

int CipherObject::SetKeyBytes(const std::uint8_t* key, std::size_t size) {
  if (m_alg == CIPHER_NONE) {
    return 1;
  }
  if (m_alg != CIPHER_DES && m_alg != CIPHER_RC5) {
    return -1;
  }
  // Whatever happens next, the old key is no longer in force.
  ClearSchedule();
  m_key.clear();
  bool built = false;
  if (m_alg == CIPHER_DES) {
    if (size >= kDesKeyBytes) {
      detail::DesSetKey(key, m_schedule);
      built = true;
    }
  } else {
    built = detail::Rc5SetKey(key, size, kRc5Rounds, m_schedule);
  }
  if (!built) {
    ClearSchedule();
    return -1;
  }
  m_key.assign(key, key + size);
  m_has_schedule = true;
  return 1;
}

int CipherObject::SetIv(const std::string& iv) {
  if (iv.size() != kCipherIvBytes) {
    return -1;
  }
  std::memcpy(m_iv, iv.data(), kCipherIvBytes);
  return 1;
}

void CipherObject::ClearSchedule() {
  plat::SecureWipe(m_schedule, sizeof(m_schedule));
  m_has_schedule = false;
}

int CipherEncryptBuf(CipherObject* cipher, const unsigned char* in, unsigned char* out, int len,
                     int mode) {
  const Pair pair = UsablePair(cipher, mode);
  if (pair == Pair::Unsupported || len < 0 || (len > 0 && (in == nullptr || out == nullptr))) {
    return -1;
  }
  if (pair == Pair::DesOfb) {
    if (len > 0) {
      detail::DesOfb8(cipher->GetSchedule(), cipher->GetIv(), in, out,
                      static_cast<std::size_t>(len));
    }
    return len;
  }
  if (out == nullptr || len > INT_MAX - kRc5BlockBytes) {
    return -1;
  }
  const int filled = PadBlock(in, len, out, kRc5BlockBytes);
  detail::Rc5CbcEncrypt(cipher->GetSchedule(), cipher->GetIv(), out,
                        static_cast<std::size_t>(filled));
  return filled;
}

int CipherDecryptBuf(CipherObject* cipher, const unsigned char* in, unsigned char* out, int len,
                     int mode) {
  const Pair pair = UsablePair(cipher, mode);
  if (pair == Pair::Unsupported || len < 0 || (len > 0 && (in == nullptr || out == nullptr))) {
    return -1;
  }
  if (pair == Pair::DesOfb) {
    if (len > 0) {
      detail::DesOfb8(cipher->GetSchedule(), cipher->GetIv(), in, out,
                      static_cast<std::size_t>(len));
    }
    return len;
  }
  // A cipher text that is not whole blocks was not made here; decrypting it would leave a
  // partial block that no fill describes.
  if (len % kRc5BlockBytes != 0) {
    return -1;
  }
  if (len == 0) {
    return 0;
  }
  if (in != out) {
    std::memmove(out, in, static_cast<std::size_t>(len));
  }
  detail::Rc5CbcDecrypt(cipher->GetSchedule(), cipher->GetIv(), out,
                        static_cast<std::size_t>(len));
  return UnpadLength(out, len, kRc5BlockBytes);
}

int CipherEncrypt(CipherObject* cipher, const std::string& in, std::string* out, int mode) {
  const Pair pair = UsablePair(cipher, mode);
  if (pair == Pair::Unsupported || out == nullptr ||
      in.size() > static_cast<std::size_t>(INT_MAX - kRc5BlockBytes)) {
    return -1;
  }
  const int len = static_cast<int>(in.size());
  std::string result(in.size() + (pair == Pair::Rc5Cbc ? kRc5BlockBytes : 0), '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(&result[0]);
  const auto* input = reinterpret_cast<const unsigned char*>(in.data());
  const int written = CipherEncryptBuf(cipher, input, buffer, len, mode);
  if (written < 0) {
    return -1;
  }
  result.resize(static_cast<std::size_t>(written));
  out->swap(result);
  // The swapped-out string held the caller's previous content, which may have been a secret.
  plat::SecureWipe(&result[0], result.size());
  return 1;
}

int CipherDecrypt(CipherObject* cipher, const std::string& in, std::string* out, int mode) {
  const Pair pair = UsablePair(cipher, mode);
  if (pair == Pair::Unsupported || out == nullptr ||
      in.size() > static_cast<std::size_t>(INT_MAX)) {
    return -1;
  }
  const int len = static_cast<int>(in.size());
  std::string result(in.size(), '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(&result[0]);
  const auto* input = reinterpret_cast<const unsigned char*>(in.data());
  const int plain = CipherDecryptBuf(cipher, input, buffer, len, mode);
  if (plain < 0) {
    return -1;
  }
  // The cut-off fill is wiped along with the rest when the string goes, but not the bytes a
  // resize leaves behind in its buffer.
  plat::SecureWipe(buffer + plain, static_cast<std::size_t>(len - plain));
  result.resize(static_cast<std::size_t>(plain));
  out->swap(result);
  plat::SecureWipe(&result[0], result.size());
  return plain;
}

}  // namespace vexa
