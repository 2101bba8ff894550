// The second generation's directory query: the first generation's request and transfer, with
// the answer read into raw items instead of fixed records.
#pragma once

#include <string>

#include "addressbook/common/connection_settings.h"
#include "addressbook/common/data_provider.h"
#include "addressbook/second/raw_item.h"

namespace tivaddress {

class CDataProvider {
 public:
  // settings: the call's connection, kept by reference; it must outlive the provider.
  explicit CDataProvider(const addressbook::ConnectionSettings& settings) : m_query(settings) {}

  // The directory page, "?FuncName=" and the function; the caller appends escaped arguments.
  std::string RequestPath(const std::string& function) const {
    return m_query.RequestPath(function);
  }

  // Fetches path (with the portal values appended) and appends one item per answer entry.
  // 1: the transfer succeeded, whatever the answer held; 0: it failed and nothing was added.
  int Query(const std::string& path, CRawItemArray* items) const;

  // One item per element child of the document element: RAW through SetRaw, then TEXT as the
  // display text; an element with neither gives an empty item. Text, comments and processing
  // instructions are no entries; an answer that does not parse whole gives none.
  static void ParseRawXml(const std::string& text, CRawItemArray* items);

 private:
  addressbook::CDataProvider m_query;
};

}  // namespace tivaddress
