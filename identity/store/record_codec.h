// The record codec shared by the identity service's encrypted stores (User.db and the per-user
// ConfigLocal.db): every record is encrypted alone, in place, with the store cipher (single DES,
// 8-bit output feedback) restarted from the fixed IV. Every record of a store is therefore the
// XOR of its plain text with one key stream, which is made once and applied to each record.
#pragma once

#include <cstddef>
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
