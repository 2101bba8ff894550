// Proleptic Gregorian calendar arithmetic on counts of days since 1970-01-01, shared by the
// clocks, the framework's date value and the cookie dates.
#pragma once

#include <cstdint>

namespace plat {

// Days since 1970-01-01 of a date (negative before it). Requires: month 1..12.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
// The date of a count of days since 1970-01-01.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
// 28..31. Requires: month 1..12.
int DaysInMonth(int year, int month);

}  // namespace plat
