#include "identity/store/cert_validity.h"

#include <openssl/asn1.h>

#include "foundation/server_clock.h"

namespace vexa {
namespace {

bool IsDate(const std::string& text) {
  if (text.size() != 8) {
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

bool AllDigits(const std::string& text, std::size_t count) {
  if (text.size() < count) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

// One DER element at *pos within [*pos, end): its tag, and its content as [*content, *pos) after
// the call (*pos then points past it). False for a malformed header, an indefinite length, a
// length past end, or another class than universal and context-specific.
bool NextElement(const unsigned char** pos, const unsigned char* end, int* tag, bool* context,
                 const unsigned char** content) {
  const unsigned char* p = *pos;
  long length = 0;
  int cls = 0;
  const int flags = ASN1_get_object(&p, &length, tag, &cls, static_cast<long>(end - *pos));
  if ((flags & 0x80) != 0 || (flags & 0x01) != 0 || length < 0 || length > end - p ||
      (cls != V_ASN1_UNIVERSAL && cls != V_ASN1_CONTEXT_SPECIFIC)) {
    return false;
  }
  *context = cls == V_ASN1_CONTEXT_SPECIFIC;
  *content = p;
  *pos = p + length;
  return true;
}

// "YYYYMMDD" of a UTCTime or GeneralizedTime text, read as the certificate object reads it: the
// date, hour and minute digits, then optional seconds, then an optional zone, where "+" or "-"
// must be followed by exactly four characters. "" when the text does not read.
std::string DayOf(int tag, const std::string& text) {
  std::size_t pos = 0;
  std::string day;
  if (tag == V_ASN1_UTCTIME && AllDigits(text, 10)) {
    day = (text[0] >= '5' ? "19" : "20") + text.substr(0, 6);
    pos = 10;
  } else if (tag == V_ASN1_GENERALIZEDTIME && AllDigits(text, 12)) {
    day = text.substr(0, 8);
    pos = 12;
  } else {
    return std::string();
  }
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (text.size() - pos < 2) {
      return std::string();
    }
    pos += 2;
  }
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-') &&
      text.size() - pos - 1 != 4) {
    return std::string();
  }
  return day;
}

}  // namespace

bool ReadValidityDays(const std::string& der, std::string* begin, std::string* end) {
  const auto* pos = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* limit = pos + der.size();
  int tag = 0;
  bool context = false;
  const unsigned char* content = nullptr;
  // Certificate, then tbsCertificate: both SEQUENCEs, entered.
  for (int level = 0; level < 2; ++level) {
    if (!NextElement(&pos, limit, &tag, &context, &content) || context ||
        tag != V_ASN1_SEQUENCE) {
      return false;
    }
    limit = pos;
    pos = content;
  }
  // [0] version (optional), serialNumber, signature, issuer, then validity.
  if (!NextElement(&pos, limit, &tag, &context, &content)) {
    return false;
  }
  if (context && tag == 0 && !NextElement(&pos, limit, &tag, &context, &content)) {
    return false;
  }
  if (context || tag != V_ASN1_INTEGER) {
    return false;
  }
  for (int expected : {V_ASN1_SEQUENCE, V_ASN1_SEQUENCE, V_ASN1_SEQUENCE}) {
    if (!NextElement(&pos, limit, &tag, &context, &content) || context || tag != expected) {
      return false;
    }
  }
  // The validity's content: notBefore, notAfter.
  limit = pos;
  pos = content;
  std::string* days[] = {begin, end};
  for (std::string* day : days) {
    if (!NextElement(&pos, limit, &tag, &context, &content) || context) {
      return false;
    }
    *day = DayOf(tag, std::string(reinterpret_cast<const char*>(content),
                                  static_cast<std::size_t>(pos - content)));
    if (day->empty()) {
      return false;
    }
  }
  return true;
}

bool CertDerValidOnDay(const std::string& der, const std::string& today) {
  std::string begin;
  std::string end;
  return IsDate(today) && ReadValidityDays(der, &begin, &end) && begin <= today && today <= end;
}

std::string ServerClockToday() {
  return ServerClock::FormatTime(ServerClock().GetNow(), "yyyymmdd");
}

bool CertValidOnDay(const CertObject& cert, const std::string& today) {
  if (!cert.IsLoaded() || !IsDate(today)) {
    return false;
  }
  // Fixed-width digit texts compare as the dates they name.
  const std::string begin = cert.GetField("beginDate", "");
  const std::string end = cert.GetField("endDate", "");
  return IsDate(begin) && IsDate(end) && begin <= today && today <= end;
}

}  // namespace vexa
