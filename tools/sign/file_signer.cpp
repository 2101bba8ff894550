// The signing tool runs on the publisher's host, outside any emulated machine, so it reads and
// appends host files with OpenSSL's own file BIOs.
#include "tools/sign/file_signer.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

#include "platform/trust/file_trust.h"
#include "platform/trust/openssl_support.h"

namespace signing {
namespace {

using plat::detail::OpenSslPtr;
using BioPtr = OpenSslPtr<BIO, BIO_free_all>;
using CmsPtr = OpenSslPtr<CMS_ContentInfo, CMS_ContentInfo_free>;
using CertPtr = OpenSslPtr<X509, X509_free>;
using KeyPtr = OpenSslPtr<EVP_PKEY, EVP_PKEY_free>;

// Adds the queued OpenSSL error text, when there is any, after the caller's description, so one
// string names both the failed step and the library's reason.
std::string Failure(const std::string& what) {
  const std::string engine = plat::detail::TakeOpenSslErrors();
  return engine.empty() ? what : what + ": " + engine;
}

}  // namespace

// Loads the certificate and key, signs the file's current content, then appends the DER signature
// followed by the fixed-size trailer; the first step that fails returns its description and stops.
std::string AppendSignature(const std::string& path, const std::string& cert_file,
                            const std::string& key_file) {
  BioPtr cert_bio(BIO_new_file(cert_file.c_str(), "rb"));
  CertPtr cert(cert_bio ? PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) {
    return Failure("read certificate " + cert_file);
  }
  BioPtr key_bio(BIO_new_file(key_file.c_str(), "rb"));
  KeyPtr key(key_bio ? PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) {
    return Failure("read key " + key_file);
  }
  BioPtr content(BIO_new_file(path.c_str(), "rb"));
  if (!content) {
    return Failure("open " + path);
  }
  // CMS_DETACHED leaves the content out of the signature, since the file itself carries it;
  // CMS_BINARY signs the bytes exactly, with no line-ending translation.
  CmsPtr cms(CMS_sign(cert.get(), key.get(), nullptr, content.get(), CMS_BINARY | CMS_DETACHED));
  if (!cms) {
    return Failure("sign " + path);
  }
  // Closes the read handle before the same file is opened again for appending.
  content.reset();
  unsigned char* der = nullptr;
  const int der_size = i2d_CMS_ContentInfo(cms.get(), &der);
  if (der_size <= 0) {
    return Failure("encode the signature of " + path);
  }
  // Frees the encoded signature on every return from here on, including the size check below.
  std::unique_ptr<unsigned char, void (*)(void*)> der_owner(der, [](void* p) { OPENSSL_free(p); });
  if (static_cast<std::size_t>(der_size) > plat::kMaxSignatureBytes) {
    return "the signature of " + path + " is too large";
  }
  unsigned char trailer[plat::kSignatureTrailerBytes];
  for (std::size_t i = 0; i < sizeof(plat::kSignatureMagic); ++i) {
    trailer[i] = static_cast<unsigned char>(plat::kSignatureMagic[i]);
  }
  // The length goes into bytes 8 to 15, least significant first: 1500 (0x5DC) becomes DC 05 00 00
  // 00 00 00 00.
  std::uint64_t length = static_cast<std::uint64_t>(der_size);
  for (int i = 0; i < 8; ++i) {
    trailer[8 + i] = static_cast<unsigned char>(length >> (8 * i));
  }
  // The signature is written first and the trailer after it, so the trailer ends the file.
  BioPtr out(BIO_new_file(path.c_str(), "ab"));
  if (!out || BIO_write(out.get(), der, der_size) != der_size ||
      BIO_write(out.get(), trailer, sizeof(trailer)) != static_cast<int>(sizeof(trailer)) ||
      BIO_flush(out.get()) != 1) {
    return Failure("append the signature to " + path);
  }
  return std::string();
}

}  // namespace signing
