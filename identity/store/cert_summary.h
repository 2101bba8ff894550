// CERTSUMMARY: what the certificate query tells of the current user's certificate, and the output
// record of the certificate-query command. Texts are NUL-terminated GBK, each cut to its field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa {

struct CERTSUMMARY {
  std::int32_t code;           // 0, 1 (no live current record), 2 (no user number)
  char message[257];
  char userId[7];
  char userNo[7];
  char subjectL[65];
  char subjectC[17];
  char subjectST[7];
  char subjectO[41];
  char subjectOU[25];
  char subjectCN[65];
  char email[129];
  char beginDate[17];          // YYYY-MM-DD
  char endDate[17];
  char issuerL[65];
  char issuerC[17];
  char issuerST[7];
  char issuerO[41];
  char issuerOU[25];
  char issuerCN[65];
  std::uint8_t certValid;      // 0 or 1
  char reserved[5];
};

}  // namespace vexa
