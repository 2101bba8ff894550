// The publisher works on its own host, outside any emulated machine: host files throughout.
#include "tools/portal/update_release.h"

#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/kernel/version_info.h"
#include "tools/sign/file_signer.h"

namespace portal {
namespace {

namespace fs = std::filesystem;

// Reading and writing in 64 KiB blocks keeps ZipOneFile's memory fixed, whatever the library's
// size.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The package's name: the file's with ".zip" in place of its extension.
std::string PackageName(const std::string& name) {
  // Only the last dot counts: "VEXAAddress.dll" gives "VEXAAddress.zip", and a name without a dot
  // just gets ".zip" appended.
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".zip";
}

// Zips one file as one deflated entry, read and written in blocks.
std::string ZipOneFile(const std::string& source, const std::string& entry_name,
                       const std::string& package) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    return "cannot read " + source;
  }
  // APPEND_STATUS_CREATE starts a new archive; PlaceSigned removes any old package before calling
  // this.
  zipFile zip = zipOpen64(package.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return "cannot create " + package;
  }
  zip_fileinfo info{};
  // The final 1 asks for zip64 headers. The entry is named with the bare file name, so the package
  // unpacks to the name the manifest lists.
  bool ok = zipOpenNewFileInZip64(zip, entry_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) == ZIP_OK;
  std::unique_ptr<char[]> block(new char[kBlockBytes]);
  while (ok && in) {
    in.read(block.get(), kBlockBytes);
    const std::streamsize got = in.gcount();
    // A read of zero bytes at end of file counts as success, and a short last block still has its
    // bytes written.
    ok = got == 0 ||
         zipWriteInFileInZip(zip, block.get(), static_cast<unsigned>(got)) == ZIP_OK;
  }
  // in.eof() confirms that the loop ended at end of file and not on a read error. zipClose runs
  // even after an earlier failure, so the archive handle is released on every path past the open.
  ok = ok && in.eof() && zipCloseFileInZip(zip) == ZIP_OK;
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  return ok ? std::string() : "cannot zip " + source + " into " + package;
}

std::string SizeInKb(const std::string& path) {
  std::error_code error;
  const auto bytes = fs::file_size(path, error);
  char text[32];
  // A size that cannot be read is reported as "0.0"; for example, 150,528 bytes gives "147.0".
  std::snprintf(text, sizeof(text), "%.1f", error ? 0.0 : static_cast<double>(bytes) / 1024.0);
  return text;
}

std::string Entry(const ReleaseFile& file, const std::string& version,
                  const std::string& download_base, const std::string& size_kb) {
  // The same version fills both DownloadFileVersion and DownloadFileLowwestVersion, and the URL is
  // the release's base, with the file named in its own tag.
  std::ostringstream entry;
  entry << "<DownloadFileName>" << file.name << "</DownloadFileName>\n"
        << "<DownloadFileVersion>" << version << "</DownloadFileVersion>\n"
        << "<DownloadFileURL>" << download_base << "</DownloadFileURL>\n"
        << "<DownloadFileSize>" << size_kb << "</DownloadFileSize>\n"
        << "<DownloadFileLowwestVersion>" << version << "</DownloadFileLowwestVersion>\n"
        << "<DownloadFileZipFlag>" << (file.zipped ? "y" : "n") << "</DownloadFileZipFlag>\n"
        << "<DownloadFileRegFlag>" << (file.registered ? "y" : "n") << "</DownloadFileRegFlag>\n";
  return entry.str();
}

// Places one file of the release, signed, or its signed package of the signed file. The name
// of what the updater downloads, or "" with *failed set.
std::string PlaceSigned(const ReleaseFile& file, const Publisher& publisher,
                        const std::string& folder, std::string* failed) {
  const std::string signed_file = folder + "/" + file.name;
  std::error_code error;
  // The file is signed before zipping and the package is signed afterwards, so both the download
  // and what it unpacks to carry the publisher's signature.
  fs::copy_file(file.host_file, signed_file, fs::copy_options::overwrite_existing, error);
  if (error) {
    *failed = "copy " + file.host_file + ": " + error.message();
    return "";
  }
  *failed = signing::AppendSignature(signed_file, publisher.certificate_file, publisher.key_file);
  // An unzipped file stops here, and its own name is what the updater downloads.
  if (!failed->empty() || !file.zipped) {
    return failed->empty() ? file.name : "";
  }
  const std::string package = folder + "/" + PackageName(file.name);
  fs::remove(package, error);
  *failed = ZipOneFile(signed_file, file.name, package);
  // The loose signed copy is removed whether or not zipping succeeded, so a zipped file is offered
  // only as its package.
  fs::remove(signed_file, error);
  if (failed->empty()) {
    *failed = signing::AppendSignature(package, publisher.certificate_file, publisher.key_file);
  }
  return failed->empty() ? PackageName(file.name) : "";
}

}  // namespace

std::vector<ReleaseFile> FirstVisitRelease(const std::string& vexaaddress_file,
                                           const std::string& dorvik_file) {
  // VEXAAddress.dll is zipped and registered; Dorvik.dll is registered but not zipped.
  return {{vexaaddress_file, "VEXAAddress.dll", true, true},
          {dorvik_file, "Dorvik.dll", false, true}};
}

std::string ReleaseVersionOf(const std::string& host_file) {
  auto note = plat::ReadVersionNote(host_file);
  if (!note.ok()) {
    return "";
  }
  std::istringstream lines(*note);
  for (std::string line; std::getline(lines, line);) {
    const std::string key = "\\ProductVersion=";
    const std::size_t at = line.find(key);
    if (line.rfind("StringFileInfo\\", 0) != 0 || at == std::string::npos) {
      continue;
    }
    std::string version;
    for (char c : line.substr(at + key.size())) {
      if (c == ',') {
        version.push_back('.');
      } else if (c != ' ') {
        version.push_back(c);
      }
    }
    return version;
  }
  return "";
}

std::string PublishRelease(const std::vector<ReleaseFile>& files, const Publisher& publisher,
                           const std::string& download_base, const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return "make " + folder + ": " + error.message();
  }
  std::string manifest = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<AutoUpdate>\n";
  for (const ReleaseFile& file : files) {
    const std::string version = ReleaseVersionOf(file.host_file);
    // A file with no version record stops publishing before it is placed. Files placed earlier
    // stay in the folder, but no manifest is written.
    if (version.empty()) {
      return file.host_file + " carries no version record";
    }
    std::string failed;
    const std::string download = PlaceSigned(file, publisher, folder, &failed);
    if (!failed.empty()) {
      return file.name + ": " + failed;
    }
    // The size is measured on what was actually placed, which is the package for a zipped file.
    manifest += Entry(file, version, download_base, SizeInKb(folder + "/" + download));
  }
  manifest += "</AutoUpdate>\n";
  // The manifest last, and whole, so the portal never offers a release that is half written.
  const std::string temporary = folder + "/AutoUpdate.xml.tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << manifest;
    if (!out.flush()) {
      return "cannot write " + temporary;
    }
  }
  // The manifest appears under its real name only through this rename, after it has been fully
  // written and flushed.
  fs::rename(temporary, folder + "/AutoUpdate.xml", error);
  return error ? "publish the manifest: " + error.message() : std::string();
}

}  // namespace portal
