// A strict reader of SEQUENCE { OBJECT IDENTIFIER, [0] EXPLICIT OCTET STRING }, over OpenSSL's
// tag-and-length parser so that every length is checked against what is left.
#include "foundation/quelvix/other_name_value_internal.h"

#include <climits>
#include <memory>

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

namespace vexa {
namespace detail {
namespace {

struct Element {
  int tag = 0;
  int tag_class = 0;
  bool constructed = false;
  const unsigned char* content = nullptr;
  long length = 0;
};

// Reads one element at *cursor, at most `remaining` bytes; advances past it.
bool NextElement(const unsigned char** cursor, long* remaining, Element* element) {
  if (*remaining <= 0) {
    return false;
  }
  const unsigned char* p = *cursor;
  // The parser queues its own complaint; the caller records the one that names this reader.
  ERR_set_mark();
  const int flags = ASN1_get_object(&p, &element->length, &element->tag, &element->tag_class,
                                    *remaining);
  ERR_pop_to_mark();
  // 0x80: a malformed header or a length beyond the input; 0x21: indefinite length, which DER
  // does not allow.
  if ((flags & 0x80) != 0 || flags == 0x21) {
    return false;
  }
  element->constructed = (flags & V_ASN1_CONSTRUCTED) != 0;
  element->content = p;
  const long header = static_cast<long>(p - *cursor);
  *cursor = p + element->length;
  *remaining -= header + element->length;
  return *remaining >= 0;
}

std::string Mismatch() {
  ERR_new();
  ERR_set_debug("anydef", __LINE__, "ReadOtherNameValue");
  ERR_set_error(ERR_LIB_ASN1, ASN1_R_WRONG_TAG, nullptr);
  return std::string();
}

}  // namespace

std::string ReadOtherNameValueDer(const unsigned char* der, std::size_t size) {
  if (der == nullptr || size == 0 || size > static_cast<std::size_t>(LONG_MAX)) {
    return Mismatch();
  }
  const unsigned char* cursor = der;
  long remaining = static_cast<long>(size);
  Element sequence;
  if (!NextElement(&cursor, &remaining, &sequence) || sequence.tag_class != V_ASN1_UNIVERSAL ||
      sequence.tag != V_ASN1_SEQUENCE || !sequence.constructed) {
    return Mismatch();
  }

  cursor = sequence.content;
  remaining = sequence.length;
  Element type_id;
  if (!NextElement(&cursor, &remaining, &type_id) || type_id.tag_class != V_ASN1_UNIVERSAL ||
      type_id.tag != V_ASN1_OBJECT || type_id.constructed) {
    return Mismatch();
  }
  Element wrapper;
  if (!NextElement(&cursor, &remaining, &wrapper) ||
      wrapper.tag_class != V_ASN1_CONTEXT_SPECIFIC || wrapper.tag != 0 || !wrapper.constructed ||
      remaining != 0) {
    return Mismatch();
  }
  if (wrapper.length == 0) {
    return std::string();
  }

  cursor = wrapper.content;
  remaining = wrapper.length;
  Element octets;
  if (!NextElement(&cursor, &remaining, &octets) || octets.tag_class != V_ASN1_UNIVERSAL ||
      octets.tag != V_ASN1_OCTET_STRING || octets.constructed || remaining != 0) {
    return Mismatch();
  }
  return std::string(reinterpret_cast<const char*>(octets.content),
                     static_cast<std::size_t>(octets.length));
}

std::string ReadOtherNameValue(const OTHERNAME* name) {
  if (name == nullptr) {
    return Mismatch();
  }
  unsigned char* der = nullptr;
  const int length = i2d_OTHERNAME(name, &der);
  if (length <= 0) {
    ERR_clear_error();
    return Mismatch();
  }
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owner(
      der, [](unsigned char* p) { OPENSSL_free(p); });
  return ReadOtherNameValueDer(der, static_cast<std::size_t>(length));
}

}  // namespace detail
}  // namespace vexa
