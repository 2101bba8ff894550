// Decoding of a distinguished name and the toolkit's lookups over its entries.
#include "foundation/quelvix/dn_object.h"

#include <climits>
#include <utility>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "foundation/quelvix/attribute_names_internal.h"
#include "foundation/quelvix/toolkit_startup.h"
#include "foundation/quelvix/x509_internal.h"

namespace vexa {
namespace {

const ASN1_STRING* FirstValue(const X509_NAME* name, const std::string& attribute, int last_pos) {
  if (name == nullptr) {
    return nullptr;
  }
  const int nid = detail::AttributeNid(attribute);
  if (nid == NID_undef) {
    return nullptr;
  }
  const int index = X509_NAME_get_index_by_NID(name, nid, last_pos < -1 ? -1 : last_pos);
  if (index < 0) {
    return nullptr;
  }
  return X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
}

}  // namespace

void DNObject::NameDeleter::operator()(X509_NAME* name) const { X509_NAME_free(name); }

DNObject::DNObject() { StartToolkit(); }

DNObject::~DNObject() = default;

DNObject::DNObject(const DNObject& other) : DNObject() { Assign(other); }

DNObject& DNObject::operator=(const DNObject& other) {
  Assign(other);
  return *this;
}

int DNObject::SetDer(const std::string& der) {
  Clear();
  ERR_clear_error();
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  if (der.size() > static_cast<std::size_t>(LONG_MAX)) {
    m_last_error = "decode name: input too long";
    return -1;
  }
  X509_NAME* decoded = d2i_X509_NAME(nullptr, &cursor, static_cast<long>(der.size()));
  if (decoded == nullptr) {
    m_last_error = detail::WithOpenSslErrors("decode name: not an X.509 Name");
    return -1;
  }
  m_name.reset(decoded);
  const int length = i2d_X509_NAME(decoded, nullptr);
  if (length <= 0) {
    m_name.reset();
    m_last_error = detail::WithOpenSslErrors("encode name");
    return -1;
  }
  m_der = der;
  return length;
}

void DNObject::Clear() {
  m_name.reset();
  m_der.clear();
  m_last_error.clear();
}

std::string DNObject::GetDer() const { return m_der; }

void DNObject::Assign(const DNObject& other) {
  if (&other == this) {
    return;
  }
  if (other.m_name == nullptr) {
    Clear();
    return;
  }
  SetDer(other.m_der);
}

std::string DNObject::GetEntryType(const std::string& name, int lastPos) const {
  const ASN1_STRING* value = FirstValue(m_name.get(), name, lastPos);
  if (value == nullptr) {
    return std::string();
  }
  switch (ASN1_STRING_type(value)) {
    case V_ASN1_BMPSTRING:
      return "BMP";
    case V_ASN1_UTF8STRING:
      return "UTF8";
    default:
      return std::string();
  }
}

std::string DNObject::GetEntry(const std::string& name) const {
  std::string bytes = detail::Asn1Bytes(FirstValue(m_name.get(), name, -1));
  if (bytes.size() > kMaxEntryBytes) {
    bytes.resize(kMaxEntryBytes);
  }
  return bytes;
}

int DNObject::EnumEntry(std::string* name, std::string* value, int index) const {
  if (m_name == nullptr || index < -1 || index == INT_MAX) {
    return -1;
  }
  const int position = index + 1;
  const X509_NAME_ENTRY* entry = X509_NAME_get_entry(m_name.get(), position);
  if (entry == nullptr) {
    return -1;
  }
  std::string short_name = detail::AttributeShortName(X509_NAME_ENTRY_get_object(entry));
  if (short_name.empty()) {
    return -1;
  }
  std::string bytes = detail::Asn1Bytes(X509_NAME_ENTRY_get_data(entry));
  // A value of exactly kMaxEnumEntryBytes comes back whole; callers have sized their buffers by
  // this rule since the first release.
  if (bytes.size() > kMaxEnumEntryBytes) {
    bytes.resize(kMaxEntryBytes);
  }
  *name = std::move(short_name);
  *value = std::move(bytes);
  return position;
}

bool DNObject::Equals(const DNObject& other) const {
  const X509_NAME* mine = m_name.get();
  const X509_NAME* theirs = other.m_name.get();
  if (mine == nullptr || theirs == nullptr) {
    return mine == theirs;
  }
  const int count = X509_NAME_entry_count(mine);
  if (count != X509_NAME_entry_count(theirs)) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* a = X509_NAME_get_entry(mine, i);
    const X509_NAME_ENTRY* b = X509_NAME_get_entry(theirs, i);
    if (OBJ_cmp(X509_NAME_ENTRY_get_object(a), X509_NAME_ENTRY_get_object(b)) != 0 ||
        X509_NAME_ENTRY_set(a) != X509_NAME_ENTRY_set(b) ||
        detail::Asn1Bytes(X509_NAME_ENTRY_get_data(a)) !=
            detail::Asn1Bytes(X509_NAME_ENTRY_get_data(b))) {
      return false;
    }
  }
  return true;
}

int DNObject::GetEntryCount() const {
  return m_name == nullptr ? 0 : X509_NAME_entry_count(m_name.get());
}

}  // namespace vexa
