// The directory query of the first-generation pickers: builds the request path, fetches the
// answer and turns it into records. A query that failed adds nothing; an answer that is not a
// usable document is a success with no records.
#pragma once

#include <string>

#include "addressbook/common/addr_record.h"
#include "addressbook/common/connection_settings.h"

namespace addressbook {

class CDataProvider {
 public:
  explicit CDataProvider(const ConnectionSettings& settings) : m_settings(settings) {}

  // The start of a request path: the directory page, "?FuncName=" and the function. The caller
  // appends the function's arguments, each value escaped.
  std::string RequestPath(const std::string& function) const;

  // Appends the portal values to path, fetches the answer and parses it into records.
  // Returns 1 on success (possibly no records), 0 when the request failed (nothing added).
  int Query(const std::string& path, AddrRecordArray* records) const;

  // Appends the portal values to path and fetches the answer. 1: *answer holds the answer text,
  // trimmed; 0: the request failed and *answer is untouched.
  int Fetch(const std::string& path, std::string* answer) const;

  // Appends one record per child element of the document element that carries a GPNM or a
  // USNM attribute. The text is taken as GBK whatever it declares.
  static void ParseXml(const std::string& text, AddrRecordArray* records);

 private:
  const ConnectionSettings& m_settings;
};

}  // namespace addressbook
