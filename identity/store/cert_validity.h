// Whether a certificate is valid on a given day, as the user store judges it: from its begin date
// at 00:00:00 to its end date at 23:59:59, local time of the server clock. Restores refuse
// certificates outside that span, and user lists report it without making each user current.
#pragma once

#include <string>

#include "foundation/quelvix/cert_object.h"

namespace vexa {

// Today on the server clock, "YYYYMMDD" (local time).
std::string ServerClockToday();

// True when cert is loaded, both of its validity dates read as "YYYYMMDD", today is such a date
// and begin <= today <= end. A date that does not read counts as not valid.
bool CertValidOnDay(const CertObject& cert, const std::string& today);

// The validity dates of a certificate's DER as CertObject::GetField gives them ("YYYYMMDD"; a
// UTCTime year below 50 is 20YY, RFC 5280 4.1.2.5.1), read from the DER alone: decoding a whole
// certificate costs hundreds of microseconds, too much for every user of a large store. False when
// der does not hold a certificate's header up to its validity, or a date does not read. Requires:
// begin and end are not null.
bool ReadValidityDays(const std::string& der, std::string* begin, std::string* end);
// CertValidOnDay from the DER alone (ReadValidityDays).
bool CertDerValidOnDay(const std::string& der, const std::string& today);

}  // namespace vexa
