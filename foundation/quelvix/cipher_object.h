// The symmetric cipher layer through which every stored secret is encrypted: a cipher object
// holding an algorithm, a key and its key schedule, and four functions that encrypt and decrypt
// with it. DES in 8-bit output feedback is the pair the stores use; RC5-32/16 in CBC mode is
// kept for completeness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/secret_bytes.h"

namespace vexa {

// Algorithm ids.
constexpr int CIPHER_DES = 513;  // single DES, keyed with the first 8 key bytes
constexpr int CIPHER_RC5 = 515;  // RC5-32 with 16 rounds, keyed with the whole key
constexpr int CIPHER_NONE = 516;  // accepted by SetKey; no encryption pair exists for it

// Mode ids.
constexpr int CIPHER_MODE_CBC = 1;  // CIPHER_RC5 only, with the PadBlock fill
constexpr int CIPHER_MODE_OFB = 3;  // CIPHER_DES only, 8-bit feedback, no fill

// The initialisation vector every call starts from. Stored records were encrypted from it, so
// it must not change for existing stores.
constexpr char kCipherDefaultIv[] = "vokemra ";
constexpr std::size_t kCipherIvBytes = 8;
constexpr std::size_t kCipherScheduleBytes = 256;

// Holds an algorithm id, the key last accepted and its key schedule, all key material in
// storage that is wiped when released. Not copyable.
// Thread safety: the encrypt and decrypt functions only read the object, so calls from several
// threads are safe as long as no SetKey, SetIv or ClearSchedule runs at the same time.
class CipherObject {
 public:
  // Stores alg and calls SetKey(key); if the key is refused the object has no key and every
  // encrypt or decrypt call returns -1.
  CipherObject(int alg, const std::string& key);
  CipherObject(int alg, const plat::SecretBytes& key);
  ~CipherObject();
  CipherObject(const CipherObject&) = delete;
  CipherObject& operator=(const CipherObject&) = delete;

  // Builds the key schedule for the object's algorithm. Returns 1 on success, -1 when refused.
  // - CIPHER_DES: keys of fewer than 8 bytes are refused. Only the first 8 bytes make the
  //   schedule, with no parity or weak-key test, so keys that agree in their first 8 bytes
  //   are the same cipher and the low bit of each byte plays no part.
  // - CIPHER_RC5: the whole key makes an RC5-32/16 schedule; keys of fewer than 8 or more
  //   than 128 bytes are refused (the RC5 engine takes no others).
  // - CIPHER_NONE: returns 1 and changes nothing.
  // - any other id: -1.
  // A refused key drops the previous key and schedule: the object then has no key, so it can
  // never go on encrypting under a key its caller meant to replace.
  int SetKey(const std::string& key);
  int SetKey(const plat::SecretBytes& key);

  // Replaces the initialisation vector (default kCipherDefaultIv) for later calls, for
  // installations configured with another one. Returns 1, or -1 (nothing changes) unless iv
  // has exactly 8 bytes.
  int SetIv(const std::string& iv);

  // Wipes the schedule area; the object then has no key.
  void ClearSchedule();

  int GetAlg() const { return m_alg; }
  // The schedule area (kCipherScheduleBytes bytes), owned by the object.
  const unsigned char* GetSchedule() const { return m_schedule; }
  // True while a key schedule is in force.
  bool HasKey() const { return m_has_schedule; }
  const unsigned char* GetIv() const { return m_iv; }

 private:
  int SetKeyBytes(const std::uint8_t* key, std::size_t size);

  int m_alg;
  plat::SecretBytes m_key;
  bool m_has_schedule = false;
  unsigned char m_iv[kCipherIvBytes];
  alignas(16) unsigned char m_schedule[kCipherScheduleBytes];
};

// The four functions below return -1, touching nothing, when cipher is null, holds no key, or
// the algorithm and mode are not one of the two pairs (DES with OFB, RC5 with CBC). Every call
// starts afresh from the object's IV, so one key always turns one plain text into the same
// cipher text.

// Replaces *out by the cipher text of in and returns 1. DES-OFB: as long as in. RC5-CBC: in
// extended by PadBlock to a multiple of 8 bytes, then encrypted.
int CipherEncrypt(CipherObject* cipher, const std::string& in, std::string* out, int mode);

// Replaces *out by the plain text of in and returns its length. RC5-CBC: in must be a multiple
// of 8 bytes (else -1); the result is cut to UnpadLength.
int CipherDecrypt(CipherObject* cipher, const std::string& in, std::string* out, int mode);

// The same over caller buffers; in and out may be the same buffer. len must not be negative.
// DES-OFB writes len bytes and returns len. RC5-CBC copies in to out, fills it by PadBlock and
// encrypts it there, returning the filled length: out must have room for len + 8 bytes.
int CipherEncryptBuf(CipherObject* cipher, const unsigned char* in, unsigned char* out, int len,
                     int mode);
// DES-OFB writes len bytes and returns len. RC5-CBC decrypts len bytes (a multiple of 8, else
// -1) and returns UnpadLength(out, len, 8).
int CipherDecryptBuf(CipherObject* cipher, const unsigned char* in, unsigned char* out, int len,
                     int mode);

}  // namespace vexa
