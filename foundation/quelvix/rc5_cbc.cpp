// RC5-32 in CBC mode over libtomcrypt; Debian's OpenSSL is built without RC5. Only the RC5 key
// table is kept in the schedule area: libtomcrypt's generic key union is far larger, so each
// call lends the table to a local union and wipes it afterwards.
#include <cstring>

#include <tomcrypt.h>

#include "foundation/quelvix/cipher_internal.h"
#include "foundation/quelvix/cipher_object.h"
#include "platform/base/secret_bytes.h"

namespace vexa {
namespace detail {

static_assert(sizeof(rc5_key) <= kCipherScheduleBytes, "RC5 key table must fit");

namespace {

// A libtomcrypt key union holding a copy of the area's RC5 table, wiped when it goes.
class LentKey {
 public:
  explicit LentKey(const unsigned char* schedule_area) {
    std::memcpy(&m_key.rc5, schedule_area, sizeof(rc5_key));
  }
  ~LentKey() { plat::SecureWipe(&m_key.rc5, sizeof(rc5_key)); }
  LentKey(const LentKey&) = delete;
  LentKey& operator=(const LentKey&) = delete;
  symmetric_key* get() { return &m_key; }

 private:
  symmetric_key m_key;
};

}  // namespace

bool Rc5SetKey(const unsigned char* key, std::size_t size, int rounds,
               unsigned char* schedule_area) {
  if (size > 255) {
    return false;
  }
  symmetric_key built;
  const bool ok = rc5_setup(key, static_cast<int>(size), rounds, &built) == CRYPT_OK;
  if (ok) {
    std::memcpy(schedule_area, &built.rc5, sizeof(rc5_key));
  }
  plat::SecureWipe(&built.rc5, sizeof(rc5_key));
  return ok;
}

void Rc5CbcEncrypt(const unsigned char* schedule_area, const unsigned char* iv8,
                   unsigned char* data, std::size_t len) {
  LentKey key(schedule_area);
  unsigned char chain[8];
  std::memcpy(chain, iv8, sizeof(chain));
  for (std::size_t at = 0; at + 8 <= len; at += 8) {
    for (int i = 0; i < 8; ++i) {
      data[at + i] ^= chain[i];
    }
    rc5_ecb_encrypt(data + at, data + at, key.get());
    std::memcpy(chain, data + at, sizeof(chain));
  }
}

void Rc5CbcDecrypt(const unsigned char* schedule_area, const unsigned char* iv8,
                   unsigned char* data, std::size_t len) {
  LentKey key(schedule_area);
  unsigned char chain[8];
  unsigned char next_chain[8];
  std::memcpy(chain, iv8, sizeof(chain));
  for (std::size_t at = 0; at + 8 <= len; at += 8) {
    std::memcpy(next_chain, data + at, sizeof(next_chain));
    rc5_ecb_decrypt(data + at, data + at, key.get());
    for (int i = 0; i < 8; ++i) {
      data[at + i] ^= chain[i];
    }
    std::memcpy(chain, next_chain, sizeof(chain));
  }
  plat::SecureWipe(chain, sizeof(chain));
}

}  // namespace detail
}  // namespace vexa
