// ConfigLocal: the per-user configuration store ConfigLocal.db (45-byte records, encrypted like
// those of User.db) in the current user's folder. The user store points it at the file of
// whichever user is current. It is opened and read, never written: the place is kept for per-user
// settings, and no operation reads a record out of it yet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/store/record_file.h"
#include "identity/store/record_codec.h"

namespace vexa {

constexpr std::size_t kConfigLocalRecordBytes = 45;
constexpr char kConfigLocalFileName[] = "ConfigLocal.db";

// Used by one thread at a time (the user store's). Works on the machine current when a file is
// opened.
class ConfigLocal : public RecordCodec {
 public:
  // cipher: the store cipher (see RecordCodec), borrowed. With a non-empty path, Open(path).
  ConfigLocal(CipherObject* cipher, const std::string& path);
  // Frees the record buffer and the file object; writes nothing.
  ~ConfigLocal() override;

  // Drops the file object of the previous path, if any. The empty path opens nothing and gives
  // true. Otherwise keeps path (a Windows path: <install>\SysData\<USERNO>\ConfigLocal.db),
  // makes a record file of 45-byte records for it and reads it: true when the read gives 0.
  // A missing file is not created (false, an empty list); a file that cannot be read gives false
  // and the object keeps the file object with whatever the read left in its list. Since nothing
  // is ever written here, an unreadable file is left on disk exactly as it was.
  bool Open(const std::string& path);

  // The path of the open file ("" when none) and its record file (null when none).
  const std::string& Path() const { return m_path; }
  const RecordFile* File() const { return m_file.get(); }
  // What the last Open's read gave (RecordFile codes; kOk for the empty path).
  int LastReadResult() const { return m_last_read; }

 private:
  std::unique_ptr<RecordFile> m_file;
  std::array<std::uint8_t, kConfigLocalRecordBytes> m_record{};
  std::string m_path;
  int m_last_read = RecordFile::kOk;
};

}  // namespace vexa
