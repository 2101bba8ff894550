// The second-generation functions of the directory test server: the answers a portal's
// directory page gives TivAddress over an organisation, one element per entry with a RAW string
// and a TEXT, in GBK. The login values (OA.USID, OA.SNID, VERIFY) of every request are checked.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tivaddress {
namespace testing {

struct TivUser {
  std::string usid;
  std::string name;   // GBK
  std::string email;
};

struct TivUnit {
  std::string org_id;
  std::string name;   // GBK
  std::vector<TivUnit> units;
  std::vector<TivUser> users;
};

struct TivLogin {
  std::string usid = "U1";
  std::string snid = "S1";
  std::string verify = "V1";
};

// The status and body of the answer to one request target ("/path?FuncName=...&...") over the
// organisation below root. 403 when the login values are not login's; 404 for another function
// or an unknown organisation.
struct TivAnswer {
  int status = 200;
  std::string body;
};
TivAnswer AnswerTivRequest(const TivUnit& root, const TivLogin& login, const std::string& target);

// The query values of a request target, percent-decoded (the last value of a repeated name).
std::map<std::string, std::string> QueryValues(const std::string& target);

// An organisation: root "100001" with departments several levels deep and users with GBK names;
// the unit "D-big" holds big_users users.
TivUnit GeneratedOrganisation(int big_users);

}  // namespace testing
}  // namespace tivaddress
