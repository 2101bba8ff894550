// DES in 8-bit output feedback. The only user of OpenSSL's low-level DES API, which 3.0 marks
// deprecated: EVP offers single DES only through the legacy provider and only with 64-bit
// feedback, so the stored records' cipher cannot be had through it.
#define OPENSSL_API_COMPAT 0x10100000L

#include <cstring>
#include <new>

#include <openssl/crypto.h>
#include <openssl/des.h>

#include "foundation/quelvix/cipher_internal.h"
#include "foundation/quelvix/cipher_object.h"

namespace vexa {
namespace detail {

static_assert(sizeof(DES_key_schedule) <= kCipherScheduleBytes, "DES schedule must fit");
static_assert(alignof(DES_key_schedule) <= 16, "schedule area alignment");

namespace {

const DES_key_schedule* ScheduleIn(const unsigned char* schedule_area) {
  return std::launder(reinterpret_cast<const DES_key_schedule*>(schedule_area));
}

}  // namespace

void DesSetKey(const unsigned char* key8, unsigned char* schedule_area) {
  DES_cblock key;
  std::memcpy(key, key8, sizeof(key));
  auto* schedule = new (schedule_area) DES_key_schedule;
  DES_set_key_unchecked(&key, schedule);
  OPENSSL_cleanse(key, sizeof(key));
}

void DesOfb8(const unsigned char* schedule_area, const unsigned char* iv8,
             const unsigned char* in, unsigned char* out, std::size_t len) {
  DES_cblock register_bytes;
  std::memcpy(register_bytes, iv8, sizeof(register_bytes));
  // DES_ofb_encrypt reads the schedule only; its prototype predates const.
  auto* schedule = const_cast<DES_key_schedule*>(ScheduleIn(schedule_area));
  static_assert(sizeof(long) == sizeof(std::size_t), "DES_ofb_encrypt takes the length as a long");
  if (len > 0) {
    DES_ofb_encrypt(in, out, 8, static_cast<long>(len), schedule, &register_bytes);
  }
  OPENSSL_cleanse(register_bytes, sizeof(register_bytes));
}

}  // namespace detail
}  // namespace vexa
