// vexa-net-fetch: one streamed transfer through the platform's HTTP core, as a program of its
// own, so the network benchmark can start it and the curl program the same way and compare
// their time and peak memory. "get" writes the answer's body to a file as it arrives; "put"
// sends a file as it is read. Files are Windows paths of the current machine (Z:\ is the
// host's root, so Z:\dev\null discards).
#include <cstdio>
#include <memory>
#include <string>

#include "platform/machine/file_system.h"
#include "platform/inet/http_transfer.h"
#include "platform/inet/url.h"
#include "platform/machine/machine.h"

namespace {

constexpr char kUsage[] =
    "usage: vexa-net-fetch get URL OUTPUT   the body of a GET into OUTPUT\n"
    "       vexa-net-fetch put URL INPUT    INPUT sent by PUT\n"
    "OUTPUT and INPUT are Windows paths of the machine ($VEXA_MACHINE); exit 0 on status 200.\n";

std::unique_ptr<plat::File> Open(const std::string& path, plat::OpenMode mode) {
  plat::Machine& machine = plat::CurrentMachine();
  plat::Result<std::string> host_path = machine.ResolvePath(path);
  if (!host_path.ok()) {
    return nullptr;
  }
  plat::Result<std::unique_ptr<plat::File>> file = machine.fs().Open(host_path.value(), mode);
  return file.ok() ? std::move(file.value()) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[1]) != "get" && std::string(argv[1]) != "put")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  bool get = std::string(argv[1]) == "get";
  plat::Result<plat::Url> url = plat::ParseUrl(argv[2]);
  std::unique_ptr<plat::File> file =
      Open(argv[3], get ? plat::OpenMode::CreateTruncate : plat::OpenMode::Read);
  if (!url.ok() || !file) {
    std::fprintf(stderr, "vexa-net-fetch: bad URL or file\n");
    return 2;
  }
  plat::HttpTransferRequest request;
  request.user_agent = "vexa-net-fetch";
  request.access = plat::ProxyAccess::Direct;  // as curl --noproxy '*'
  request.cookies = plat::AutomaticCookies::Off;
  request.secure = url.value().secure;
  request.host = url.value().host;
  request.port = url.value().port;
  request.object = url.value().object;

  plat::HttpBodySource source;
  std::uint64_t offset = 0;
  if (!get) {
    plat::Result<std::uint64_t> size = file->Size();
    if (!size.ok()) {
      std::fprintf(stderr, "vexa-net-fetch: %s\n", size.status().ToString().c_str());
      return 1;
    }
    request.method = "PUT";
    source.size_bytes = size.value();
    source.read = [&](char* buffer, std::size_t capacity, std::size_t* produced) {
      plat::Result<std::size_t> got = file->ReadAt(offset, buffer, capacity);
      *produced = got.ok() ? got.value() : 0;
      offset += *produced;
      return got.ok();
    };
    source.rewind = [&] {
      offset = 0;
      return true;
    };
    request.body_source = &source;
  }
  plat::Status written;
  plat::HttpTransferResult result =
      plat::PerformHttpTransfer(request, [&](const char* data, std::size_t size) {
        if (get) {
          written = file->Append(data, size);
        }
        return written.ok();
      });
  plat::Status closed = file->Close();
  if (result.failure != plat::TransferFailure::None || !written.ok() || !closed.ok()) {
    std::fprintf(stderr, "vexa-net-fetch: %s %s\n", result.error_text.c_str(),
                 written.ok() ? closed.ToString().c_str() : written.ToString().c_str());
    return 1;
  }
  return result.status_code == 200 ? 0 : 1;
}
