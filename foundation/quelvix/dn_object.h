// DNObject: one X.509 distinguished name (a certificate's issuer or subject, or a name filter),
// kept both as the bytes it was given and as OpenSSL's decoded name, with the lookups the rest of
// the toolkit makes of a name. Values come out as raw content bytes (a BMPString as UCS-2
// big-endian, a UTF8String as UTF-8); turning them into GBK is the caller's job.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <openssl/types.h>

namespace vexa {

// One distinguished name. Copying re-decodes the other object's bytes. Nothing here throws
// except std::bad_alloc. Used by one thread at a time.
class DNObject {
 public:
  // Longest value GetEntry returns; a longer one is cut to this many bytes.
  static constexpr std::size_t kMaxEntryBytes = 511;
  // Longest value EnumEntry returns whole; a longer one is cut to kMaxEntryBytes.
  static constexpr std::size_t kMaxEnumEntryBytes = 512;

  // An empty object: no decoded name.
  DNObject();
  ~DNObject();
  DNObject(const DNObject& other);
  // Assign(other).
  DNObject& operator=(const DNObject& other);

  // Clears the object, then decodes der as an X.509 Name. Returns the length of the decoded
  // name's own encoding and keeps der whole (bytes after the name included). Returns -1 and
  // leaves the object empty when der does not decode; LastError() then says why.
  int SetDer(const std::string& der);
  // Forgets the bytes and the decoded name.
  void Clear();
  // The bytes last given to SetDer; "" when the object is empty.
  std::string GetDer() const;
  // Clears this object and sets it from a copy of other's bytes (as SetDer). Assigning an
  // object to itself keeps it as it is.
  void Assign(const DNObject& other);

  // name is an attribute's short name or, failing that, its long name ("SN" and "serialNumber"
  // are 2.5.4.5). Finds the first entry of that attribute after position lastPos (-1: the first
  // of all) and answers "BMP" for a BMPString value, "UTF8" for a UTF8String and "" for any other
  // type, an unknown name, no such entry and an empty object.
  std::string GetEntryType(const std::string& name, int lastPos) const;
  // The raw content bytes of the first entry of that attribute, at most kMaxEntryBytes; "" for
  // an unknown name, no such entry, an empty value and an empty object.
  std::string GetEntry(const std::string& name) const;
  // Takes the entry at position index + 1 (-1 gives the first): sets *name to its attribute's
  // short name ("C", "O", "CN", "SN" for 2.5.4.5) and *value to its raw content bytes (up to
  // kMaxEnumEntryBytes whole, a longer value cut to kMaxEntryBytes), and returns index + 1.
  // Returns -1 with both outputs untouched when there is no such entry or its type has no known
  // name. Requires: name and value are not null.
  int EnumEntry(std::string* name, std::string* value, int index) const;

  // Same number of entries and, position by position, the same attribute type, the same
  // multi-valued-RDN set number and byte-identical values (the string type is not compared, nor
  // are case and spaces folded). Two empty objects are equal; an empty object equals no decoded
  // name.
  bool Equals(const DNObject& other) const;
  bool NotEquals(const DNObject& other) const { return !Equals(other); }

  // The number of entries; 0 when empty.
  int GetEntryCount() const;
  // The decoded name, owned by this object; null when empty.
  const X509_NAME* GetName() const { return m_name.get(); }
  // Why the last SetDer failed; empty after a success.
  const std::string& LastError() const { return m_last_error; }

 private:
  struct NameDeleter {
    void operator()(X509_NAME* name) const;
  };

  std::string m_der;
  std::unique_ptr<X509_NAME, NameDeleter> m_name;
  std::string m_last_error;
};

}  // namespace vexa
