// RecordFile: a file of fixed-size opaque records behind a checksummed 320-byte header, with a
// mirror copy beside it (the path with "~" appended). It is the identity library's only
// persistent store (User.db, ConfigLocal.db, the certificate-chain file); records are held in
// memory between ReadFile and WriteFile, and every change reaches the disk only when both copies
// are written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/secret_bytes.h"
#include "platform/kernel/timed_mutex.h"

namespace plat {
class Machine;
}

namespace vexa {

class RecordFile {
 public:
  // Results of ReadFile and WriteFile; the callers treat 0 as success and anything else as
  // failure.
  static constexpr int kOk = 0;
  static constexpr int kBadIndex = 1;
  static constexpr int kCannotOpenForWriting = 2;
  static constexpr int kCannotWrite = 3;
  static constexpr int kCannotRead = 4;
  static constexpr int kOtherRecordSize = 5;
  static constexpr int kLockTimeout = 6;

  static constexpr std::uint32_t kHeaderBytes = 320;
  static constexpr std::uint32_t kLockTimeoutMs = 100000;
  // A path of this many characters (GBK bytes) or more is not kept: the object then refers to no
  // file.
  static constexpr std::size_t kMaxPathChars = 256;

  // path: a Windows path (GBK), at most 255 characters. The object works on the machine current
  // at construction (its files and its clock), which must outlive it. Opens no file.
  RecordFile(const std::string& path, std::uint32_t record_size);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Replaces the records in memory by the file's. 0 loaded; 4 neither the file nor a sound
  // mirror can be read (when only the checksum was wrong the records read stay in memory,
  // otherwise memory is empty); 5 the file is sound but holds records of another size (memory
  // empty, nothing repaired); 6 the lock was not had within 100,000 ms (memory and files
  // untouched). A damaged or missing file with a sound mirror is repaired from the mirror once
  // in the object's life. The first read also removes the temporary copies that writers killed
  // before their rename left beside either copy. Thread-safe against WriteFile and ReadFile of
  // the same object.
  int ReadFile();
  // Writes the records in memory to the file, then to its mirror, each whole through a
  // temporary file that replaces it, so a failure or a crash at any point leaves every copy
  // with either its old or its new content. 0 written; 2 a copy cannot be created; 3 a copy
  // cannot be written or put in place (the file may then hold the new content and the mirror
  // the old); 6 lock time-out (nothing touched).
  int WriteFile();

  // The in-memory operations below neither touch the disk nor take the lock; an object is used
  // by one thread at a time.
  int GetCount() const;
  // Forgets every record (wiping it); returns 0.
  int RemoveAll();
  // Copies the record at index (0 is the first) into record, a block of the record size.
  // 0, or 1 when index is outside 0 to count - 1 (nothing copied).
  int GetAt(int index, void* record) const;
  // Copies length bytes from offset within the record at index into out, for scans that test a
  // few fields of each record. 0, or 1 when index is outside 0 to count - 1 or the bytes do not
  // lie within one record (nothing copied).
  int GetAt(int index, std::size_t offset, std::size_t length, void* out) const;
  // The record at index where it is held in memory (record-size bytes), so a scan can read the
  // few fields it tests of every record in one pass without copying the record; null for a bad
  // index. Valid until the next ReadFile or edit of the list.
  const std::uint8_t* RecordAt(int index) const {
    if (index < 0 || index >= m_count) {
      return nullptr;
    }
    return m_records.data() + std::size_t(index) * m_record_size;
  }
  // Overwrites the record at index with record-size bytes from record. 0, or 1 for a bad index.
  int SetAt(int index, const void* record);
  // Appends a copy of record-size bytes from record; returns 0.
  int Add(const void* record);
  // Removes the record at index. 0, or 1 for a bad index.
  int RemoveAt(int index);
  // Removes the records at every index of indexes (any order; an index given twice counts once)
  // in one pass over the list, so a purge costs one move of the records, not one per record
  // removed. The others keep their order. 0, or 1 when any index is bad (nothing removed).
  int RemoveAt(std::vector<int> indexes);
  // Changes whenever the records in memory may have changed (every read of the file and every
  // edit above), so an owner can tell whether what it learnt from them still holds.
  std::uint64_t Revision() const { return m_revision; }

  // Copies the file from onto to (Windows paths) and returns the number of bytes copied, or 0
  // when from cannot be read or to cannot be written. The copy replaces to whole (temporary file,
  // flush, rename), so a failed copy leaves to as it was; a missing source never touches to.
  static int CopyWholeFile(const char* from, const char* to);

 private:
  int ReadLocked();
  int WriteLocked();
  // Empties the list without releasing its buffer (ReadFile fills it again).
  void Forget();

  plat::Machine& m_machine;
  plat::TimedRecursiveMutex m_lock;
  std::string m_path;  // empty: no file
  std::uint32_t m_record_size;
  int m_count = 0;
  bool m_repaired = false;
  bool m_swept = false;  // stale temporary copies removed
  std::uint64_t m_revision = 0;
  // The records, one after another in list order: m_count * m_record_size bytes.
  plat::SecretBytes m_records;
};

}  // namespace vexa
