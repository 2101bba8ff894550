// minizip reads the archive through file functions over the machine's file service, limited to
// the signed part of the package, so the archive's own idea of its length never reaches the
// signature bytes after it.
#include "channel/update/zip_extractor.h"

#include <minizip/unzip.h>

#include <memory>
#include <vector>

#include "platform/machine/machine.h"

namespace vexaclient {
namespace {

// This many bytes are inflated per unzReadCurrentFile call, so memory stays fixed whatever the
// entry's size.
constexpr std::size_t kChunkBytes = 16384;

// Holds the cursor that minizip moves over the borrowed file. limit is the package's signed
// length, and failed latches a file read error for ZipError and the final check.
struct Window {
  plat::File* file = nullptr;
  std::uint64_t position = 0;
  std::uint64_t limit = 0;
  bool failed = false;
};

// minizip hands back the opaque pointer given to unzOpen2_64 as the file name; returning it makes
// the Window the stream for every other callback.
voidpf ZipOpen(voidpf, const void* window, int) { return const_cast<void*>(window); }

// Reads are clamped to limit: with limit 100, position 90 and size 64, only 10 bytes are read. At
// or past limit the result is 0, which minizip treats as end of data.
uLong ZipRead(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* window = static_cast<Window*>(stream);
  if (window->position >= window->limit) {
    return 0;
  }
  const std::uint64_t left = window->limit - window->position;
  const std::size_t want = static_cast<std::size_t>(left < size ? left : size);
  auto got = window->file->ReadAt(window->position, buffer, want);
  if (!got.ok()) {
    window->failed = true;
    return 0;
  }
  window->position += *got;
  return static_cast<uLong>(*got);
}

// The archive is only read; any write reports zero bytes.
uLong ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZipTell(voidpf, voidpf stream) { return static_cast<Window*>(stream)->position; }

// SEEK_END counts from limit rather than from the file's end, so minizip's search for the
// archive's end record starts before the trailing signature.
long ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* window = static_cast<Window*>(stream);
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = window->position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = window->limit;
      break;
    default:
      return -1;
  }
  // Any position past limit is refused, which keeps the cursor within [0, limit]; with limit 1000
  // and position 998, SEEK_CUR by 5 fails.
  if (offset > window->limit || base + offset > window->limit) {
    return -1;
  }
  window->position = base + offset;
  return 0;
}

// The Window lives on Extract's stack, and the file belongs to Extract's handle, so closing does
// nothing.
int ZipClose(voidpf, voidpf) { return 0; }

int ZipError(voidpf, voidpf stream) { return static_cast<Window*>(stream)->failed ? 1 : 0; }

// Used as the unique_ptr deleter, so every return after a successful open also closes the archive.
struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};

// Both separators split the name, and the loop runs to start == size so a segment after a trailing
// separator is checked too. "a/../b" climbs; "a..b" does not. Any character followed by ':' counts
// as a drive.
bool ClimbsOrIsAbsolute(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' ||
      (name.size() > 1 && name[1] == ':')) {
    return true;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    end = end == std::string::npos ? name.size() : end;
    if (name.compare(start, end - start, "..") == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

plat::Status Refuse(const std::string& package, const std::string& why) {
  return plat::Status::Error(plat::kErrorInvalidData, "unpack " + package + ": " + why);
}

// Only the first entry is used, and its header is checked before any byte is written. The caller
// removes the target on every failure.
plat::Status Unpack(plat::FileSystem& fs, const std::string& target, const std::string& package,
                    Window* window, std::uint64_t max_bytes) {
  zlib_filefunc64_def functions{ZipOpen, ZipRead,  ZipWrite, ZipTell,
                                ZipSeek, ZipClose, ZipError, nullptr};
  std::unique_ptr<void, ArchiveCloser> archive(unzOpen2_64(window, &functions));
  if (!archive) {
    return Refuse(package, "not a zip archive");
  }
  if (unzGoToFirstFile(archive.get()) != UNZ_OK) {
    return Refuse(package, "the archive holds no entry");
  }
  unz_file_info64 info{};
  char name[512];
  if (unzGetCurrentFileInfo64(archive.get(), &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
      UNZ_OK) {
    return Refuse(package, "its first entry cannot be read");
  }
  if (ClimbsOrIsAbsolute(name)) {
    return Refuse(package, std::string("the entry name \"") + name + "\" leaves the folder");
  }
  if ((info.flag & 1) != 0) {
    return Refuse(package, "the entry is encrypted");
  }
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    return Refuse(package, "the entry's compression method is not stored or deflate");
  }
  // This check uses the announced size; because the header can lie, the read loop enforces the
  // limit again on the bytes it actually receives.
  if (info.uncompressed_size > max_bytes) {
    return Refuse(package, "the entry is larger than the unpacking limit");
  }
  if (unzOpenCurrentFile(archive.get()) != UNZ_OK) {
    return Refuse(package, "the entry cannot be opened");
  }
  // The target is created only after all header checks have passed.
  auto out = fs.Open(target, plat::OpenMode::CreateTruncate);
  if (!out.ok()) {
    unzCloseCurrentFile(archive.get());
    return out.status();
  }
  std::vector<char> buffer(kChunkBytes);
  std::uint64_t total = 0;
  while (true) {
    const int got = unzReadCurrentFile(archive.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) {
      unzCloseCurrentFile(archive.get());
      return Refuse(package, "the entry's data is damaged");
    }
    if (got == 0) {
      break;
    }
    total += static_cast<std::uint64_t>(got);
    // With a header claiming 100 bytes, the first 16384-byte chunk already exceeds it. The limit
    // is enforced even when the announced size is larger.
    if (total > max_bytes || total > info.uncompressed_size) {
      unzCloseCurrentFile(archive.get());
      return Refuse(package, "the entry holds more than it announced");
    }
    // total - got is the offset where this chunk begins, so chunks are written back to back.
    plat::Status written = (*out)->WriteAt(total - got, buffer.data(), static_cast<std::size_t>(got));
    if (!written.ok()) {
      unzCloseCurrentFile(archive.get());
      return written;
    }
  }
  // A CRC mismatch shows only here, after every read succeeded.
  if (unzCloseCurrentFile(archive.get()) != UNZ_OK || window->failed) {
    return Refuse(package, "the entry's checksum does not match");
  }
  // A short entry ends without error from minizip; only the count shows that it holds less.
  if (total != info.uncompressed_size) {
    return Refuse(package, "the entry holds less than it announced");
  }
  PLAT_RETURN_IF_ERROR((*out)->Flush());
  return (*out)->Close();
}

}  // namespace

// Opens the package through the current machine's file service and borrows it for the Window. Any
// failure from Unpack removes the target, and the removal's own status is ignored.
plat::Status CZipExtractor::Extract(const std::string& target, const std::string& package,
                                    std::uint64_t package_bytes, std::uint64_t max_bytes) {
  plat::FileSystem& fs = plat::CurrentMachine().fs();
  auto in = fs.Open(package, plat::OpenMode::Read);
  if (!in.ok()) {
    return in.status();
  }
  // in keeps the file open until Extract returns, which outlives every minizip callback that uses
  // the Window.
  Window window{in->get(), 0, package_bytes, false};
  plat::Status status = Unpack(fs, target, package, &window, max_bytes);
  if (!status.ok()) {
    (void)fs.Remove(target);
  }
  return status;
}

}  // namespace vexaclient
