// The per-user configuration store: open and read only.
#include "identity/store/config_local.h"

#include "platform/base/secret_bytes.h"

namespace vexa {

// The base class gets the cipher and the 45-byte record size. Only a non-empty path is opened, so
// an empty one leaves m_file null.
ConfigLocal::ConfigLocal(CipherObject* cipher, const std::string& path)
    : RecordCodec(cipher, kConfigLocalRecordBytes) {
  if (!path.empty()) {
    Open(path);
  }
}

ConfigLocal::~ConfigLocal() {
  // The record buffer is wiped so decrypted bytes do not linger in freed memory.
  plat::SecureWipe(m_record.data(), m_record.size());
  m_file.reset();
}

bool ConfigLocal::Open(const std::string& path) {
  // The previous state is reset first, so an empty or failing Open never keeps the previous path's
  // file or result.
  m_file.reset();
  m_path.clear();
  m_last_read = RecordFile::kOk;
  if (path.empty()) {
    return true;
  }
  m_path = path;
  m_file = std::make_unique<RecordFile>(path, static_cast<std::uint32_t>(kConfigLocalRecordBytes));
  m_last_read = m_file->ReadFile();
  return m_last_read == RecordFile::kOk;
}

}  // namespace vexa
