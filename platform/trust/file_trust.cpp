// The content reaches OpenSSL through a read-only BIO over the machine's file service, so a
// package of any size is hashed in blocks and the file is read through the same door as every
// other file of the machine.
#include "platform/trust/file_trust.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <memory>

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/trust/openssl_support.h"

namespace plat {
namespace {

using detail::OpenSslPtr;
using BioPtr = OpenSslPtr<BIO, BIO_free_all>;
using CmsPtr = OpenSslPtr<CMS_ContentInfo, CMS_ContentInfo_free>;
using StorePtr = OpenSslPtr<X509_STORE, X509_STORE_free>;
using MethodPtr = OpenSslPtr<BIO_METHOD, BIO_meth_free>;

std::string OpenSslErrors() {
  const std::string text = detail::TakeOpenSslErrors();
  return text.empty() ? "no detail" : text;
}

// A window [0, limit) of an open file, read in order.
struct FileWindow {
  File* file = nullptr;
  std::uint64_t position = 0;
  std::uint64_t limit = 0;
  bool failed = false;
};

int WindowRead(BIO* bio, char* out, int size) {
  auto* window = static_cast<FileWindow*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (size <= 0 || window->position >= window->limit) {
    return 0;
  }
  const std::uint64_t left = window->limit - window->position;
  const std::size_t want = static_cast<std::size_t>(left < static_cast<std::uint64_t>(size) ? left : size);
  Result<std::size_t> got = window->file->ReadAt(window->position, out, want);
  if (!got.ok() || *got == 0) {
    window->failed = true;
    return -1;
  }
  window->position += *got;
  return static_cast<int>(*got);
}

long WindowControl(BIO* bio, int command, long, void*) {
  auto* window = static_cast<FileWindow*>(BIO_get_data(bio));
  switch (command) {
    case BIO_CTRL_RESET:
      window->position = 0;
      return 1;
    case BIO_CTRL_EOF:
      return window->position >= window->limit ? 1 : 0;
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

int WindowCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

Status NotTrusted(const std::string& path, const std::string& why) {
  return Status::Error(kErrorAccessDenied, "signature of " + path + ": " + why);
}

Status Malformed(const std::string& path, const std::string& why) {
  return Status::Error(kErrorInvalidData, "signature of " + path + ": " + why);
}

// The publisher certificates the machine trusts, as trust anchors in their own right: a
// publisher certificate need not be a root.
Result<StorePtr> TrustedPublishers(Machine& machine) {
  const std::string setting = machine.settings().Get(kTrustSection, kTrustedPublishersSetting);
  if (setting.empty()) {
    return NotTrusted("the machine", "no trusted publisher is configured");
  }
  Result<std::string> host = machine.ResolvePath(Utf8ToGbk(setting));
  if (!host.ok()) {
    return host.status();
  }
  Result<std::string> pem = ReadWholeFile(machine.fs(), *host);
  if (!pem.ok()) {
    return pem.status();
  }
  StorePtr store(X509_STORE_new());
  BioPtr bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())));
  if (!store || !bio) {
    return Status::Error(kErrorNotEnoughMemory, "trusted publishers: " + OpenSslErrors());
  }
  int count = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    const int added = X509_STORE_add_cert(store.get(), cert);
    X509_free(cert);
    if (added != 1) {
      return Status::Error(kErrorInvalidData, "trusted publishers: " + OpenSslErrors());
    }
    ++count;
  }
  ERR_clear_error();  // the read loop ends on "no start line"
  if (count == 0) {
    return NotTrusted(*host, "the trusted publisher file holds no certificate");
  }
  X509_VERIFY_PARAM* param = X509_STORE_get0_param(store.get());
  X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_ANY);
  X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(machine.clock().UtcNowMicros() / 1000000));
  return store;
}

}  // namespace

Result<SignedFile> VerifyFileTrust(const std::string& host_path) {
  Machine& machine = CurrentMachine();
  Result<std::unique_ptr<File>> opened = machine.fs().Open(host_path, OpenMode::Read);
  if (!opened.ok()) {
    return opened.status();
  }
  File& file = **opened;
  Result<std::uint64_t> size = file.Size();
  if (!size.ok()) {
    return size.status();
  }
  if (*size < kSignatureTrailerBytes) {
    return Malformed(host_path, "the file is not signed");
  }
  unsigned char trailer[kSignatureTrailerBytes];
  Result<std::size_t> got = file.ReadAt(*size - sizeof(trailer), trailer, sizeof(trailer));
  if (!got.ok()) {
    return got.status();
  }
  if (*got != sizeof(trailer) || std::memcmp(trailer, kSignatureMagic, sizeof(kSignatureMagic)) != 0) {
    return Malformed(host_path, "the file is not signed");
  }
  std::uint64_t signature_bytes = 0;
  for (int i = 7; i >= 0; --i) {
    signature_bytes = signature_bytes << 8 | trailer[8 + i];
  }
  if (signature_bytes == 0 || signature_bytes > kMaxSignatureBytes ||
      signature_bytes > *size - sizeof(trailer)) {
    return Malformed(host_path, "the signature's length does not fit the file");
  }
  const std::uint64_t content_bytes = *size - sizeof(trailer) - signature_bytes;
  std::string der(static_cast<std::size_t>(signature_bytes), '\0');
  got = file.ReadAt(content_bytes, der.data(), der.size());
  if (!got.ok()) {
    return got.status();
  }
  if (*got != der.size()) {
    return Malformed(host_path, "the signature is cut short");
  }

  Result<StorePtr> store = TrustedPublishers(machine);
  if (!store.ok()) {
    return store.status();
  }
  const auto* der_bytes = reinterpret_cast<const unsigned char*>(der.data());
  CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &der_bytes, static_cast<long>(der.size())));
  if (!cms || der_bytes != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    const std::string why = OpenSslErrors();
    return Malformed(host_path, "the signature cannot be read (" + why + ")");
  }
  MethodPtr method(BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "machine file"));
  if (!method || BIO_meth_set_read(method.get(), WindowRead) != 1 ||
      BIO_meth_set_ctrl(method.get(), WindowControl) != 1 ||
      BIO_meth_set_create(method.get(), WindowCreate) != 1) {
    return Status::Error(kErrorNotEnoughMemory, "content reader: " + OpenSslErrors());
  }
  FileWindow window{&file, 0, content_bytes, false};
  BioPtr content(BIO_new(method.get()));
  if (!content) {
    return Status::Error(kErrorNotEnoughMemory, "content reader: " + OpenSslErrors());
  }
  BIO_set_data(content.get(), &window);
  const int verified =
      CMS_verify(cms.get(), nullptr, store->get(), content.get(), nullptr, CMS_BINARY);
  const std::string why = OpenSslErrors();
  if (window.failed) {
    return Status::Error(kErrorReadFault, "read " + host_path + " while checking its signature");
  }
  if (verified != 1) {
    return NotTrusted(host_path, why);
  }
  SignedFile signed_file;
  signed_file.content_bytes = content_bytes;
  STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
  if (signers != nullptr && sk_X509_num(signers) > 0) {
    char name[256];
    X509_NAME_oneline(X509_get_subject_name(sk_X509_value(signers, 0)), name, sizeof(name));
    signed_file.signer = name;
  }
  sk_X509_free(signers);
  return signed_file;
}

}  // namespace plat
