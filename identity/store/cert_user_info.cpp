#include "identity/store/cert_user_info.h"

#include <cstdint>

#include "foundation/text_util.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

// The code point of the UTF-8 sequence at text[*i], advancing *i past it; a malformed sequence
// gives U+FFFD (which GBK cannot hold, so it is dropped) and advances by one byte.
char32_t NextCodePoint(const std::string& text, std::size_t* i) {
  const auto lead = static_cast<unsigned char>(text[*i]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    ++*i;
    return 0xFFFD;
  }
  if (*i + length > text.size()) {
    ++*i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[*i + k]);
    if ((next & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    code_point = (code_point << 6) | (next & 0x3F);
  }
  *i += length;
  return code_point;
}

std::string Utf8ToGbkDroppingUnmappable(const std::string& utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    out += plat::GbkFromCodePoint(NextCodePoint(utf8, &i));
  }
  return out;
}

}  // namespace

std::string SubjectEntryAsGbk(const DNObject& dn, const std::string& name) {
  const std::string type = dn.GetEntryType(name, -1);
  const std::string value = dn.GetEntry(name);
  if (type == "BMP") {
    return RemoveNulChars(Ucs2ToGbk(value));
  }
  if (type == "UTF8") {
    return RemoveNulChars(Utf8ToGbkDroppingUnmappable(value));
  }
  return value;
}

bool ReadCertUserInfo(const CertObject& cert, CertUserInfo* info) {
  if (!cert.IsLoaded()) {
    return false;
  }
  const std::string serial = SubjectEntryAsGbk(cert.Subject(), "SN");
  // Each buffer holds its part and a NUL; SplitDotted3 refuses a part that does not fit rather
  // than cutting it, so an over-long part fails here instead of passing as a shorter one.
  char user_id[kMaxUserIdBytes + 1];
  char second_part[kMaxSecondPartBytes + 1];
  char third_part[kMaxThirdPartBytes + 1];
  if (serial.empty() || serial.find('\0') != std::string::npos ||
      SplitDotted3(serial.c_str(), user_id, sizeof(user_id), second_part, sizeof(second_part),
                   third_part, sizeof(third_part)) != 0) {
    return false;
  }
  info->user_id = user_id;
  info->second_part = second_part;
  info->third_part = third_part;
  info->user_name = SubjectEntryAsGbk(cert.Subject(), "CN");
  return !info->user_id.empty() && !info->user_name.empty() &&
         info->user_name.size() <= kMaxUserNameBytes;
}

}  // namespace vexa
