// The current user's certificate as the user store shows it: the certificate, its dates and
// e-mail as the summary gives them, its validity on the server clock (whole local days) and the
// certificate summary itself.
#pragma once

#include <memory>
#include <string>

#include "foundation/quelvix/cert_object.h"
#include "foundation/server_clock.h"
#include "identity/store/cert_summary.h"
#include "identity/store/user_record.h"

namespace vexa {

// Owned by the User, which shows in it the certificate of each user that becomes current and
// clears it when none is; used by one thread at a time, like the User.
class CurrentUserCert {
 public:
  // clock: the clock of validity, borrowed and outliving this object; null: a ServerClock of
  // its own.
  explicit CurrentUserCert(const ServerClock* clock);
  ~CurrentUserCert();
  CurrentUserCert(const CurrentUserCert&) = delete;
  CurrentUserCert& operator=(const CurrentUserCert&) = delete;

  // The certificate (empty when there is none); mutable because the toolkit's key and backup
  // calls take it so.
  const CertObject& Cert() const { return *m_cert; }
  CertObject& Cert() { return *m_cert; }
  bool IsValid() const { return m_valid != 0; }
  const std::string& BeginDate() const { return m_begin_date; }
  const std::string& EndDate() const { return m_end_date; }
  const std::string& Email() const { return m_email; }
  // Recomputes the validity against the clock (a user who logs in again is checked again) and
  // returns it. A date that does not read as one gives no valid certificate.
  bool CheckDates();
  // Fills *summary for current, the current record, with this certificate: 0; 1 when the record
  // is not live, 2 when it has no user number (the summary then holds only the code).
  int Query(const UserRecord& current, CERTSUMMARY* summary) const;

 private:
  friend class User;
  // Shows the certificate of record, with its dates, e-mail and validity; a record without a
  // software certificate shows none (never the previous user's).
  void Show(const UserRecord& record);
  void Clear();
  void ReadSummary();
  std::string FormatDate(const std::string& field) const;

  ServerClock m_own_clock;
  const ServerClock& m_clock;
  std::unique_ptr<CertObject> m_cert;
  std::string m_begin_date;
  std::string m_end_date;
  std::string m_email;
  std::uint8_t m_valid = 0;
};

}  // namespace vexa
