#include "foundation/store/record_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/machine/file_system.h"
#include "platform/machine/temporary_file.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace {

constexpr char kMagic[] = "RecordFile 1.0";  // stored with its NUL, then one zero byte
constexpr std::size_t kRecordSizeOffset = 304;
constexpr std::size_t kCountOffset = 308;
constexpr std::size_t kLengthOffset = 312;
constexpr std::size_t kChecksumOffset = 316;
constexpr std::size_t kCopyChunkBytes = 10240;

using Header = std::array<std::uint8_t, RecordFile::kHeaderBytes>;

std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLe32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t SignedValue(std::uint8_t byte) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
}

// Adds every byte, taken as a signed 8-bit value, to a 32-bit sum that wraps. A byte b taken as
// signed is (b ^ 0x80) - 128, so blocks are summed as unsigned bytes with psadbw, four lanes at a
// time into two accumulators; that keeps the checksum below the cost of reading the records.
std::uint32_t AddSignedBytes(std::uint32_t sum, const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 64;
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  auto lane = [&](std::size_t at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return _mm_sad_epu8(_mm_xor_si128(bytes, flip), zero);
  };
  __m128i even = zero;
  __m128i odd = zero;
  for (; i + kBlock <= n; i += kBlock) {
    even = _mm_add_epi64(even, _mm_add_epi64(lane(i), lane(i + 16)));
    odd = _mm_add_epi64(odd, _mm_add_epi64(lane(i + 32), lane(i + 48)));
  }
  std::uint64_t halves[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), _mm_add_epi64(even, odd));
  sum += static_cast<std::uint32_t>(halves[0] + halves[1] - std::uint64_t{128} * i);
#endif
  for (; i < n; ++i) {
    sum += SignedValue(p[i]);
  }
  return sum;
}

// Empties a record buffer, wiping what it held.
void Discard(plat::SecretBytes& records) {
  plat::SecretBytes().swap(records);
}

enum class LoadOutcome {
  Loaded,
  BadChecksum,      // every record read, the sum differs: the records are kept
  Bad,              // missing, unreadable, short or inconsistent: nothing kept
  OtherRecordSize,  // a consistent file of records of another size: nothing kept
};

// Reads the store at host_path into records (its earlier content is overwritten or wiped) and
// count. The length field must match the real length before the record size is looked at, so a
// file whose header never made it to disk counts as damaged (and is repaired), not as a store
// of another record size.
LoadOutcome LoadStore(plat::FileSystem& fs, const std::string& host_path,
                      std::uint32_t record_size, plat::SecretBytes& records, int& count) {
  count = 0;
  auto fail = [&records](LoadOutcome outcome) {
    Discard(records);
    return outcome;
  };
  auto file = fs.Open(host_path, plat::OpenMode::Read);
  if (!file.ok()) {
    return fail(LoadOutcome::Bad);
  }
  auto size = (*file)->Size();
  if (!size.ok() || *size < RecordFile::kHeaderBytes) {
    return fail(LoadOutcome::Bad);
  }
  Header header;
  auto got = (*file)->ReadAt(0, header.data(), header.size());
  if (!got.ok() || *got != header.size()) {
    return fail(LoadOutcome::Bad);
  }
  const std::uint32_t stored_size = LoadLe32(header.data() + kRecordSizeOffset);
  const std::uint32_t stored_count = LoadLe32(header.data() + kCountOffset);
  const std::uint32_t stored_length = LoadLe32(header.data() + kLengthOffset);
  const std::uint32_t stored_sum = LoadLe32(header.data() + kChecksumOffset);
  if (stored_length != *size) {
    return fail(LoadOutcome::Bad);
  }
  // 64-bit: count and size come from the file, and their 32-bit product could wrap to pass.
  const std::uint64_t records_bytes = std::uint64_t{stored_count} * stored_size;
  const bool consistent = RecordFile::kHeaderBytes + records_bytes == stored_length;
  if (stored_size != record_size) {
    return fail(consistent ? LoadOutcome::OtherRecordSize : LoadOutcome::Bad);
  }
  if (!consistent || stored_count > static_cast<std::uint32_t>(INT_MAX)) {
    return fail(LoadOutcome::Bad);
  }

  const auto total = static_cast<std::size_t>(records_bytes);
  if (records.size() > total) {
    plat::SecureWipe(records.data() + total, records.size() - total);
  } else if (records.capacity() < total) {
    Discard(records);  // growing would copy the old records first only to wipe them
  }
  records.resize(total);
  // One read: on the hosts measured, each extra read call costs more than summing its bytes
  // again from memory.
  auto read = (*file)->ReadAt(RecordFile::kHeaderBytes, records.data(), total);
  if (!read.ok() || *read != total) {
    return fail(LoadOutcome::Bad);
  }
  (void)(*file)->Close();
  const std::uint32_t sum = AddSignedBytes(0, records.data(), total);
  count = static_cast<int>(stored_count);
  return sum == stored_sum ? LoadOutcome::Loaded : LoadOutcome::BadChecksum;
}

// Puts header and records into a temporary file beside host_path, flushes it and renames it over
// host_path. The folder is flushed by the caller. Returns 0, 2 (cannot create) or 3.
int WriteCopy(plat::FileSystem& fs, const std::string& host_path, const Header& header,
              const plat::SecretBytes& records) {
  auto temporary = plat::CreateTemporaryBeside(fs, host_path);
  if (!temporary.ok()) {
    return RecordFile::kCannotOpenForWriting;
  }
  plat::Status status = temporary->file->WriteAt(0, header.data(), header.size());
  if (status.ok() && !records.empty()) {
    status = temporary->file->WriteAt(header.size(), records.data(), records.size());
  }
  if (!plat::ReplaceWithTemporary(fs, *temporary, status, host_path).ok()) {
    return RecordFile::kCannotWrite;
  }
  return RecordFile::kOk;
}

// CopyWholeFile on a given machine.
int CopyWhole(plat::Machine& machine, const char* from, const char* to) {
  if (from == nullptr || to == nullptr) {
    return 0;
  }
  auto source_path = machine.ResolvePath(from);
  auto target_path = machine.ResolvePath(to);
  if (!source_path.ok() || !target_path.ok()) {
    return 0;
  }
  plat::FileSystem& fs = machine.fs();
  auto source = fs.Open(*source_path, plat::OpenMode::Read);
  if (!source.ok()) {
    return 0;
  }
  auto temporary = plat::CreateTemporaryBeside(fs, *target_path);
  if (!temporary.ok()) {
    return 0;
  }
  // The bytes are records, which some callers keep secret.
  plat::SecretArray<kCopyChunkBytes> chunk;
  std::uint64_t copied = 0;
  plat::Status status;
  while (status.ok()) {
    auto got = (*source)->ReadAt(copied, chunk.data(), chunk.size());
    if (!got.ok()) {
      status = got.status();
      break;
    }
    if (*got == 0) {
      break;
    }
    status = temporary->file->WriteAt(copied, chunk.data(), *got);
    copied += *got;
  }
  if (!plat::ReplaceWithTemporary(fs, *temporary, status, *target_path).ok()) {
    return 0;
  }
  if (!fs.FlushFolder(plat::HostParentFolder(*target_path)).ok()) {
    return 0;
  }
  return copied > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(copied);
}

}  // namespace

RecordFile::RecordFile(const std::string& path, std::uint32_t record_size)
    : m_machine(plat::CurrentMachine()),
      m_lock(m_machine.clock()),
      m_path(path.size() < kMaxPathChars ? path : std::string()),
      m_record_size(record_size) {}

RecordFile::~RecordFile() = default;

int RecordFile::ReadFile() {
  // A time-out leaves the records in memory as they were: the owners ignore the code, and an
  // emptied list would later be written over both copies.
  plat::TimedLockGuard lock(m_lock, kLockTimeoutMs);
  if (!lock.locked()) {
    return kLockTimeout;
  }
  return ReadLocked();
}

int RecordFile::ReadLocked() {
  ++m_revision;
  m_count = 0;
  if (m_path.empty()) {
    Discard(m_records);
    return kCannotRead;
  }
  auto host_path = m_machine.ResolvePath(m_path);
  if (host_path.ok() && !m_swept) {
    // A writer killed before its rename left its temporary copy, with records (and keys) the
    // store may since have dropped. Once per object, so the scan of the folder is not paid by
    // every reload.
    m_swept = true;
    (void)plat::RemoveStaleTemporaryFiles(m_machine.fs(), *host_path);
    (void)plat::RemoveStaleTemporaryFiles(m_machine.fs(), *host_path + "~");
  }
  LoadOutcome outcome = LoadOutcome::Bad;
  if (host_path.ok()) {
    outcome = LoadStore(m_machine.fs(), *host_path, m_record_size, m_records, m_count);
  } else {
    Discard(m_records);
  }
  if (outcome == LoadOutcome::Loaded) {
    return kOk;
  }
  if (outcome == LoadOutcome::OtherRecordSize) {
    return kOtherRecordSize;
  }
  // One repair in the object's life, and only from a mirror that is itself sound: copying a
  // damaged mirror over a file whose records were all read would lose them.
  if (m_repaired) {
    return kCannotRead;
  }
  m_repaired = true;
  const std::string mirror = m_path + "~";
  auto host_mirror = m_machine.ResolvePath(mirror);
  if (!host_mirror.ok()) {
    return kCannotRead;
  }
  plat::SecretBytes scratch;
  int mirror_count = 0;
  if (LoadStore(m_machine.fs(), *host_mirror, m_record_size, scratch, mirror_count) !=
      LoadOutcome::Loaded) {
    return kCannotRead;
  }
  Discard(scratch);
  if (CopyWhole(m_machine, mirror.c_str(), m_path.c_str()) <= 0) {
    return kCannotRead;
  }
  // The lock is re-entrant for this thread, as a Win32 mutex is.
  return ReadFile();
}

int RecordFile::WriteFile() {
  plat::TimedLockGuard lock(m_lock, kLockTimeoutMs);
  if (!lock.locked()) {
    return kLockTimeout;
  }
  return WriteLocked();
}

int RecordFile::WriteLocked() {
  if (m_path.empty()) {
    return kCannotOpenForWriting;
  }
  const std::uint64_t length = kHeaderBytes + std::uint64_t{m_records.size()};
  if (length > UINT32_MAX) {
    return kCannotWrite;  // the header's length field could not hold it
  }
  auto host_path = m_machine.ResolvePath(m_path);
  auto host_mirror = m_machine.ResolvePath(m_path + "~");
  if (!host_path.ok() || !host_mirror.ok()) {
    return kCannotOpenForWriting;
  }

  // The header goes out with the records, so no copy on disk ever has records without it.
  Header header{};
  std::memcpy(header.data(), kMagic, sizeof(kMagic));
  StoreLe32(header.data() + kRecordSizeOffset, m_record_size);
  StoreLe32(header.data() + kCountOffset, static_cast<std::uint32_t>(m_count));
  StoreLe32(header.data() + kLengthOffset, static_cast<std::uint32_t>(length));
  StoreLe32(header.data() + kChecksumOffset, AddSignedBytes(0, m_records.data(), m_records.size()));

  // The file first, then the mirror: until the file's rename is done both copies are old; after
  // it the file is new whatever becomes of the mirror.
  plat::FileSystem& fs = m_machine.fs();
  int result = WriteCopy(fs, *host_path, header, m_records);
  if (result != kOk) {
    return result;
  }
  result = WriteCopy(fs, *host_mirror, header, m_records);
  if (result != kOk) {
    return result;
  }
  // Both copies live in one folder; one flush makes both renames durable.
  if (!fs.FlushFolder(plat::HostParentFolder(*host_path)).ok()) {
    return kCannotWrite;
  }
  return kOk;
}

int RecordFile::GetCount() const { return m_count; }

int RecordFile::RemoveAll() {
  ++m_revision;
  Discard(m_records);
  m_count = 0;
  return 0;
}

int RecordFile::GetAt(int index, void* record) const {
  if (index < 0 || index >= m_count) {
    return kBadIndex;
  }
  if (m_record_size == 0) {
    return kOk;
  }
  std::memcpy(record, m_records.data() + std::size_t(index) * m_record_size, m_record_size);
  return kOk;
}

int RecordFile::GetAt(int index, std::size_t offset, std::size_t length, void* out) const {
  if (index < 0 || index >= m_count || offset > m_record_size ||
      length > m_record_size - offset) {
    return kBadIndex;
  }
  if (length == 0) {
    return kOk;
  }
  std::memcpy(out, m_records.data() + std::size_t(index) * m_record_size + offset, length);
  return kOk;
}

int RecordFile::SetAt(int index, const void* record) {
  if (index < 0 || index >= m_count) {
    return kBadIndex;
  }
  if (m_record_size == 0) {
    return kOk;
  }
  ++m_revision;
  std::memcpy(m_records.data() + std::size_t(index) * m_record_size, record, m_record_size);
  return kOk;
}

int RecordFile::Add(const void* record) {
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  ++m_revision;
  m_records.insert(m_records.end(), bytes, bytes + m_record_size);
  ++m_count;
  return kOk;
}

int RecordFile::RemoveAt(int index) { return RemoveAt(std::vector<int>{index}); }

int RecordFile::RemoveAt(std::vector<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  if (indexes.empty()) {
    return kOk;
  }
  if (indexes.front() < 0 || indexes.back() >= m_count) {
    return kBadIndex;
  }
  ++m_revision;
  const std::size_t size = m_record_size;
  const std::size_t kept = std::size_t(m_count) - indexes.size();
  m_count = static_cast<int>(kept);
  if (size == 0) {
    return kOk;
  }
  // Each run of kept records between two removed ones moves down once.
  std::uint8_t* base = m_records.data();
  std::size_t write = std::size_t(indexes.front()) * size;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const std::size_t run_start = std::size_t(indexes[i]) + 1;
    const std::size_t run_end =
        i + 1 < indexes.size() ? std::size_t(indexes[i + 1]) : m_records.size() / size;
    const std::size_t run_bytes = (run_end - run_start) * size;
    std::memmove(base + write, base + run_start * size, run_bytes);
    write += run_bytes;
  }
  // The slots past the kept records still hold removed records or copies of moved ones.
  plat::SecureWipe(base + write, m_records.size() - write);
  m_records.resize(write);
  return kOk;
}

int RecordFile::CopyWholeFile(const char* from, const char* to) {
  return CopyWhole(plat::CurrentMachine(), from, to);
}

}  // namespace vexa
