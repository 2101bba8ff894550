// The record codec: one key stream per store, applied to each record.
#include "identity/store/record_codec.h"

namespace vexa {

// Borrows the cipher without owning it; nothing is computed here because the key stream is built
// only on first use by Stream().
RecordCodec::RecordCodec(CipherObject* cipher, std::size_t record_bytes)
    : m_cipher(cipher), m_record_bytes(record_bytes) {}

RecordCodec::~RecordCodec() = default;

// Keeps the cached stream while it reports valid; otherwise builds a new one of m_record_bytes
// from the cipher, which must exist and have a key. A stream that is invalid right after
// construction is dropped, so the next call tries again instead of reusing it.
const KeyStream* RecordCodec::Stream() {
  if (m_stream == nullptr || !m_stream->IsValid()) {
    if (m_cipher == nullptr || !m_cipher->HasKey()) {
      return nullptr;
    }
    m_stream = std::make_unique<KeyStream>(m_cipher, m_record_bytes);
    if (!m_stream->IsValid()) {
      m_stream.reset();
      return nullptr;
    }
  }
  return m_stream.get();
}

bool RecordCodec::DecryptRecord(void* record) {
  const KeyStream* stream = Stream();
  if (stream == nullptr || record == nullptr) {
    return false;
  }
  auto* bytes = static_cast<unsigned char*>(record);
  // Input and output are the same buffer because the stream is only XORed in; success needs the
  // full record size back.
  return stream->Apply(bytes, bytes, m_record_bytes) == static_cast<int>(m_record_bytes);
}

bool RecordCodec::DecryptPart(std::size_t offset, void* bytes, std::size_t length) {
  const KeyStream* stream = Stream();
  if (stream == nullptr || (bytes == nullptr && length > 0)) {
    return false;
  }
  auto* data = static_cast<unsigned char*>(bytes);
  // The offset is checked first so that m_record_bytes - offset cannot wrap. For example, with a
  // 3720-byte record, offset 3716 and length 8, 8 > 4 is rejected.
  return offset <= m_record_bytes && length <= m_record_bytes - offset &&
         stream->ApplyAt(offset, data, data, length) == static_cast<int>(length);
}

bool RecordCodec::DecryptParts(const void* stored, void* plain, std::initializer_list<Part> parts) {
  const KeyStream* stream = Stream();
  if (stream == nullptr || stored == nullptr || plain == nullptr) {
    return false;
  }
  // Every part is checked before any byte is written, so a bad part leaves plain wholly untouched.
  for (const Part& part : parts) {
    if (part.offset > m_record_bytes || part.length > m_record_bytes - part.offset) {
      return false;
    }
  }
  const auto* in = static_cast<const unsigned char*>(stored);
  auto* out = static_cast<unsigned char*>(plain);
  for (const Part& part : parts) {
    // Only the listed ranges of plain are written; bytes between parts keep whatever plain held.
    stream->ApplyAt(part.offset, in + part.offset, out + part.offset, part.length);
  }
  return true;
}

RecordCodec::PartReader RecordCodec::Reader() {
  PartReader reader;
  const KeyStream* stream = Stream();
  // The reader stays invalid for records shorter than one word, because Read8 and Equals load 8
  // bytes at a time.
  if (stream != nullptr && m_record_bytes >= sizeof(std::uint64_t)) {
    reader.m_stream = stream->data();
  }
  return reader;
}

// The qualified call bypasses virtual dispatch, so an override of DecryptRecord in a derived store
// does not change EncryptRecord.
bool RecordCodec::EncryptRecord(void* record) { return RecordCodec::DecryptRecord(record); }

}  // namespace vexa
