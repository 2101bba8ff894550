// The second generation's directory queries. Every value is escaped once as it is inserted; the
// key of the department picker's expansion is spelled "OrgId", as the directory service reads it.
#pragma once

#include <string>

#include "addressbook/second/raw_data_provider.h"

namespace tivaddress {

// Department picker: the root, and a node below it.
std::string DeptRootQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter);
std::string DeptNodeQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter);
// User picker: the root (no filter), a node that is not a leaf, a leaf.
std::string UserRootQuery(const CDataProvider& provider, const std::string& org);
std::string UserNodeQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter);
std::string UserLeafQuery(const CDataProvider& provider, const std::string& org,
                          const std::string& filter);
// User search; type: 0 name or ID, 1 mail address, 2 staff number.
std::string UserSearchQuery(const CDataProvider& provider, const std::string& key, int type,
                            const std::string& org, const std::string& filter);

}  // namespace tivaddress
