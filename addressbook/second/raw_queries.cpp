/*
 * Builds the second generation's directory query strings. Each string is the provider's request
 * path for a service method, followed by "&name=value" parameters, each value escaped on
 * insertion. When a filter is taken, it is appended last by WithFilter.
 */
#include "addressbook/second/raw_queries.h"

#include "addressbook/common/url_escaper.h"

namespace tivaddress {
namespace {

// A fresh escaper is made for every value.
std::string Escaped(const std::string& value) { return addressbook::CUrlEscaper().Escape(value); }

std::string WithFilter(const std::string& query, const std::string& filter) {
  // The Filter key is sent even when filter is empty, so every query taking a filter carries it.
  return query + "&Filter=" + Escaped(filter);
}

}  // namespace

std::string DeptRootQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter) {
  return WithFilter(provider.RequestPath("GetSubGroupOfOrgGroup") + "&OrgID=" + Escaped(org),
                    filter);
}

std::string DeptNodeQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter) {
  return WithFilter(provider.RequestPath("GetSubGroupOfOrgGroup") + "&OrgId=" + Escaped(org),
                    filter);
}

std::string UserRootQuery(const CDataProvider& provider, const std::string& org) {
  // UserNodeQuery is this string plus the Filter parameter. For org "7" and filter "x", it is the
  // GetOrgUserOfOrgGroup path, then "&OrgID=", then escaped "7", "&Filter=", escaped "x".
  return provider.RequestPath("GetOrgUserOfOrgGroup") + "&OrgID=" + Escaped(org);
}

std::string UserNodeQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter) {
  return WithFilter(UserRootQuery(provider, org), filter);
}

std::string UserLeafQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter) {
  return WithFilter(provider.RequestPath("GetUserOfOrgGroup") + "&OrgID=" + Escaped(org), filter);
}

std::string UserSearchQuery(const CDataProvider& provider, const std::string& key, int type,
                            const std::string& org, const std::string& filter) {
  // Parameters go in the order key, type, OrgID, Filter. The type is turned into decimal text and
  // then escaped like the others, so 2 becomes escaped "2".
  return WithFilter(provider.RequestPath("SearchQRNUserByKey") + "&key=" + Escaped(key) +
                        "&type=" + Escaped(std::to_string(type)) + "&OrgID=" + Escaped(org),
                    filter);
}

}  // namespace tivaddress
