// Reading the parts of a certificate's validity time from its text as stored ("201231235959Z",
// "20550101120000Z", "2012312359+0800"). The digits are reported as written, never converted
// through a calendar, because callers compare and display them as text.
#pragma once

#include <string>

namespace vexa {
namespace detail {

// The kinds of time value a certificate can hold (the ASN.1 types UTCTime and GeneralizedTime).
enum class TimeKind { UtcTime, GeneralizedTime, Other };

// The part of the time text named by sub:
// - "year", "y", "Y": four year digits. A UTCTime's two digits YY become 19YY for YY >= 50 and
//   20YY below (RFC 5280, 4.1.2.5.1); a GeneralizedTime has four; another kind has no year.
// - "month"/"m"/"M", "day"/"d"/"D", "hour"/"h", "minute"/"min": two digits each, in that order
//   after the year.
// - "second"/"sec": two digits when the next character is a digit, else "00".
// - "sloth", "slotm": zone hours and minutes: "00" for "Z"; the two pairs after "+" or "-",
//   which must be the last four characters; empty for any other ending.
// - anything else, "" included: year, month and day joined ("YYYYMMDD" for a full year).
// Returns "" for every sub-field when the text is too short for its fields, when a UTCTime's
// year is not two digits, or when a "+"/"-" zone is not followed by exactly four characters.
std::string TimeField(TimeKind kind, const std::string& text, const std::string& sub);

}  // namespace detail
}  // namespace vexa
