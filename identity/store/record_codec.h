// The record codec shared by the identity service's encrypted stores (User.db and the per-user
// ConfigLocal.db): every record is encrypted alone, in place, with the store cipher (single DES,
// 8-bit output feedback) restarted from the fixed IV. Every record of a store is therefore the
// XOR of its plain text with one key stream, which is made once and applied to each record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/key_stream.h"

namespace vexa {

// Base of the stores whose records go through the store cipher. Not copyable; used by one
// thread at a time (the owning store's).
class RecordCodec {
 public:
  // cipher: the store cipher (CIPHER_DES keyed with the store key, IV as configured), owned by
  // the caller and outliving this object; may be null (every record operation then fails).
  // record_bytes: the size of one record. The key stream is made on first use, so the cipher
  // may be keyed after this object is built, but its key must not change afterwards.
  RecordCodec(CipherObject* cipher, std::size_t record_bytes);
  virtual ~RecordCodec();
  RecordCodec(const RecordCodec&) = delete;
  RecordCodec& operator=(const RecordCodec&) = delete;

  // Decrypt or encrypt one record of record_bytes() bytes in place. False, with the record
  // untouched, when there is no cipher or it has no key (encryption and decryption are the same
  // XOR; both names are kept for the stores' callers).
  virtual bool DecryptRecord(void* record);
  virtual bool EncryptRecord(void* record);
  // Decrypts, in place, length bytes that stood at offset within a stored record (one field,
  // copied out alone), so a scan need not decrypt whole records. False, with the bytes
  // untouched, when there is no stream or the bytes do not lie within a record.
  bool DecryptPart(std::size_t offset, void* bytes, std::size_t length);

  // One part of a record: length bytes from offset.
  struct Part {
    std::size_t offset;
    std::size_t length;
  };
  // Decrypts the parts of the stored record at stored (record_bytes() bytes, left untouched)
  // into the same places of plain, in one pass over the record, so a scan reads the fields it
  // tests without copying the record first. False, with plain untouched, when there is no stream
  // or a part does not lie within a record.
  bool DecryptParts(const void* stored, void* plain, std::initializer_list<Part> parts);

  // What a scan of a large store reads of every record, decrypted on the way: the stream is
  // fetched once, and each place is decrypted in registers and tested there rather than
  // copied into a record first and compared byte by byte, which costs more than the few bytes.
  // Valid while the codec lives and its cipher keeps its key.
  class PartReader {
   public:
    // False when there was no stream, or a record is shorter than one word.
    bool IsValid() const { return m_stream != nullptr; }
    // The plain byte at offset of the stored record. Requires: IsValid(), offset <
    // record_bytes().
    unsigned char Byte(const void* stored, std::size_t offset) const {
      return static_cast<unsigned char>(static_cast<const unsigned char*>(stored)[offset] ^
                                        m_stream[offset]);
    }
    // The eight plain bytes from offset into out. Requires: IsValid(), offset + 8 <=
    // record_bytes().
    void Read8(const void* stored, std::size_t offset, unsigned char* out) const {
      const std::uint64_t word = Load(static_cast<const unsigned char*>(stored) + offset) ^
                                 Load(m_stream + offset);
      std::memcpy(out, &word, sizeof(word));
    }
    // Whether the length plain bytes from offset equal expected's. Requires: IsValid(), the
    // bytes lie within a record.
    bool Equals(const void* stored, std::size_t offset, const void* expected,
                std::size_t length) const {
      const auto* in = static_cast<const unsigned char*>(stored) + offset;
      const unsigned char* stream = m_stream + offset;
      const auto* want = static_cast<const unsigned char*>(expected);
      std::size_t i = 0;
      for (; i + 8 <= length; i += 8) {
        if ((Load(in + i) ^ Load(stream + i)) != Load(want + i)) {
          return false;
        }
      }
      for (; i < length; ++i) {
        if ((in[i] ^ stream[i]) != want[i]) {
          return false;
        }
      }
      return true;
    }

   private:
    friend class RecordCodec;
    static std::uint64_t Load(const unsigned char* bytes) {
      std::uint64_t word;
      std::memcpy(&word, bytes, sizeof(word));
      return word;
    }
    const unsigned char* m_stream = nullptr;  // record_bytes() of the codec's key stream
  };
  PartReader Reader();

  std::size_t record_bytes() const { return m_record_bytes; }

 protected:
  // The key stream for one record; null when no stream can be made.
  const KeyStream* Stream();

 private:
  CipherObject* m_cipher;
  std::size_t m_record_bytes;
  std::unique_ptr<KeyStream> m_stream;
};

}  // namespace vexa
