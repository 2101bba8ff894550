/*
 * Holds the current user's certificate for the User. Show clears all state, then, only for a
 * record flagged with a valid software certificate, loads the certificate, reads its begin and end
 * dates and e-mail cut to the summary's field sizes, and checks validity against the clock.
 * CheckDates can run again later to re-evaluate the stored dates against the current time. Query
 * copies what Show stored, along with the subject and issuer, into a CERTSUMMARY, so it describes
 * only the certificate shown last.
 */
#include "identity/store/user_cert.h"

#include <cstring>
#include <string>

#include "foundation/text_util.h"
#include "identity/store/cert_user_info.h"
#include "platform/kernel/ole_date_time.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

// These are summary field sizes including the terminating NUL, so text is cut to one byte fewer.
constexpr std::size_t kDateFieldBytes = 17;
constexpr std::size_t kEmailFieldBytes = 129;

template <std::size_t N>
void PutText(char (&field)[N], const std::string& text) {
  // The text is taken up to its first NUL and cut to at most N - 1 bytes, and the rest of the
  // field is zero-filled, so the field always ends in NUL.
  const std::string cut = plat::GbkCut(text.substr(0, text.find('\0')), N - 1);
  std::memcpy(field, cut.data(), cut.size());
  std::memset(field + cut.size(), 0, N - cut.size());
}

// The number in text[from, from + count) when every character there is a digit; else -1.
int Digits(const std::string& text, std::size_t from, std::size_t count) {
  // The whole range must exist; for example, "2024-6-1" is 8 bytes long, so the day at 8..9 fails.
  if (text.size() < from + count) {
    return -1;
  }
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// YYYY-MM-DD at the given time of day; invalid when the text does not hold such a date.
plat::OleDateTime DateAt(const std::string& text, int hour, int minute, int second) {
  // The separators at positions 4 and 7 are not checked; only the digit runs are.
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  if (year < 0 || month < 0 || day < 0) {
    return plat::OleDateTime(0, 0, 0, 0, 0, 0);  // month 0: invalid
  }
  return plat::OleDateTime(year, month, day, hour, minute, second);
}

}  // namespace

CurrentUserCert::CurrentUserCert(const ServerClock* clock)
    : m_clock(clock != nullptr ? *clock : m_own_clock), m_cert(std::make_unique<CertObject>()) {}

CurrentUserCert::~CurrentUserCert() = default;

void CurrentUserCert::Clear() {
  m_cert->Clear();
  m_begin_date.clear();
  m_end_date.clear();
  m_email.clear();
  m_valid = 0;
}

void CurrentUserCert::Show(const UserRecord& record) {
  Clear();
  // Any other flag leaves the cleared state, so the previous user's certificate is never shown.
  if (record.SOFTCERTVALIDFLAG == kSoftCertValid) {
    m_cert->Load(CertBytes(record));
    ReadSummary();
    CheckDates();
  }
}

std::string CurrentUserCert::FormatDate(const std::string& field) const {
  std::string year = m_cert->GetField(field, "year");
  std::string month = m_cert->GetField(field, "month");
  std::string day = m_cert->GetField(field, "day");
  if (year.empty() || month.empty() || day.empty()) {
    return std::string();
  }
  // Short parts are padded; for example, year "24", month "6" and day "1" give "2024-06-01".
  if (year.size() == 2) {
    year = "20" + year;
  }
  if (month.size() == 1) {
    month = "0" + month;
  }
  if (day.size() == 1) {
    day = "0" + day;
  }
  return year + "-" + month + "-" + day;
}

void CurrentUserCert::ReadSummary() {
  // Cut to 16 bytes so the text fits the summary's 17-byte date field with its NUL.
  m_begin_date = plat::GbkCut(FormatDate("beginDate"), kDateFieldBytes - 1);
  m_end_date = plat::GbkCut(FormatDate("endDate"), kDateFieldBytes - 1);
  m_email = plat::GbkCut(m_cert->GetField("EMail", ""), kEmailFieldBytes - 1);
}

bool CurrentUserCert::CheckDates() {
  const plat::OleDateTime begin = DateAt(m_begin_date, 0, 0, 0);
  // The end date counts until 23:59:59, so the last day is wholly valid.
  const plat::OleDateTime end = DateAt(m_end_date, 23, 59, 59);
  // A date that does not read as one gives no valid certificate: the user cannot log in.
  if (!m_cert->IsLoaded() || !begin.valid() || !end.valid()) {
    m_valid = 0;
    return false;
  }
  const plat::OleDateTime now = m_clock.GetNow();
  // Valid when begin <= now <= end, with both bounds inclusive.
  m_valid = !(now < begin) && !(end < now) ? 1 : 0;
  return m_valid != 0;
}

int CurrentUserCert::Query(const UserRecord& current, CERTSUMMARY* summary) const {
  // Zeroed first, so the early returns leave only the code set.
  std::memset(summary, 0, sizeof(*summary));
  if (current.FLAG != kRecordLive) {
    summary->code = 1;
    return 1;
  }
  if (UserNoText(current).empty()) {
    summary->code = 2;
    return 2;
  }
  PutText(summary->userId, UserIdText(current));
  PutText(summary->userNo, UserNoText(current));

  const DNObject& subject = m_cert->Subject();
  auto subject_text = [&subject](const char* name) {
    return RemoveNulChars(SubjectEntryAsGbk(subject, name));
  };
  PutText(summary->subjectC, SubjectEntryAsGbk(subject, "C"));
  PutText(summary->subjectO, subject_text("O"));
  PutText(summary->subjectOU, subject_text("OU"));
  PutText(summary->subjectST, subject_text("ST"));
  PutText(summary->subjectL, subject_text("L"));
  PutText(summary->subjectCN, subject_text("CN"));
  PutText(summary->email, m_email);
  PutText(summary->beginDate, m_begin_date);
  PutText(summary->endDate, m_end_date);

  const DNObject& issuer = m_cert->Issuer();
  PutText(summary->issuerC, issuer.GetEntry("C"));
  PutText(summary->issuerO, issuer.GetEntry("O"));
  PutText(summary->issuerOU, issuer.GetEntry("OU"));
  PutText(summary->issuerST, issuer.GetEntry("ST"));
  PutText(summary->issuerL, issuer.GetEntry("L"));
  PutText(summary->issuerCN, issuer.GetEntry("CN"));
  summary->certValid = m_valid;
  summary->code = 0;
  return 0;
}

}  // namespace vexa
