// Fault loop over the store's changing operations: each runs with the Nth file-system call that
// changes something failing (once, or from then on) for N = 1, 2, ... until it completes without
// reaching the fault. Each time, both copies of User.db must hold one of the states the
// operation may leave (the old one, the new one, or a named step between), a freshly opened store
// must read one of them, and after a passing fault the store in memory must hold what the disk
// holds. A password is never left half changed, and a user replaced by a restore is there whole
// under its old password, or the new user whole under the new one with its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "identity/store/testing/user_store_fixture.h"
#include "identity/store/user_store.h"

namespace vexa {
namespace testing {
namespace {

using plat::testing::FaultPlan;
using plat::testing::FaultRepeat;
using plat::testing::FileOpSet;

using State = std::vector<std::string>;

struct FaultCase {
  const char* name;
  std::function<std::vector<HandRecord>(const UserStoreFixture&)> start;
  std::function<void(const UserStoreFixture&, User&)> operation;
  std::set<State> allowed;
  // Every live user of a state left on disk has its folder.
  bool live_users_keep_folders;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class UserStoreFaultTest : public UserStoreFixture,
                           public ::testing::WithParamInterface<FaultCase> {
 protected:
  // One record as the loop compares it: number, flag, identifier, and for users with a key,
  // the password under which check value and key both open ("broken" when they disagree).
  std::string Describe(const std::string& plain) const {
    const std::string user_no = plain.substr(0, plain.find('\0'));
    std::string text = user_no + "/" + plain[3718] + "/" + plain.substr(7, plain.find('\0', 7) - 7);
    const std::uint32_t key_length = static_cast<std::uint8_t>(plain[2392]) |
                                     static_cast<std::uint8_t>(plain[2393]) << 8;
    if (key_length == 0) {
      return text;
    }
    const std::string hash = plain.substr(84, 16);
    const std::string key = plain.substr(2396, key_length);
    for (const char* password : {"pw1", "pw2", "pw9"}) {
      if (hash == StoredHash(user_no, password)) {
        const bool opens = StoredKey(user_no, password, key) == plat::RevealCopy(UserKey());
        return text + "/" + (opens ? password : "broken");
      }
    }
    return text + "/unknown";
  }
  State DiskState(const std::string& windows_path) {
    State state;
    for (const std::string& record : ReadImage(HostFile(windows_path))) {
      state.push_back(Describe(record));
    }
    return state;
  }
  State LiveState(User& user) {
    UserRecordList records;
    State state;
    user.GetAllUser(&records);
    for (const UserRecord& record : records) {
      state.push_back(Describe(std::string(reinterpret_cast<const char*>(&record), sizeof(record))));
    }
    return state;
  }
  static State OnlyLive(const State& state) {
    State live;
    std::copy_if(state.begin(), state.end(), std::back_inserter(live),
                 [](const std::string& text) { return text.compare(6, 3, "/1/") == 0; });
    return live;
  }

  void Start(const FaultCase& c) {
    m_user.reset();
    const std::string sysdata = std::string(kInstallPath) + "\\SysData";
    for (const std::string& name : FolderNames(sysdata)) {
      ASSERT_TRUE(plat::DeleteTree(*m_host, Host(sysdata + "\\" + name)).ok());
    }
    const std::vector<HandRecord> records = c.start(*this);
    for (const HandRecord& record : records) {
      (void)m_host->CreateFolder(Host(sysdata + "\\" + record.user_no));
    }
    const std::string image = StoreImage(records);
    PutHostFile(StorePath(), image);
    PutHostFile(StorePath() + "~", image);
    Reopen();
  }
};

HandRecord MakeUser(const UserStoreFixture& fixture, const std::string& user_no,
                    const std::string& id, const std::string& password, char flag = '1') {
  HandRecord record;
  record.user_no = user_no;
  record.user_id = id;
  record.user_name = "user " + id;
  record.user_no_hash = fixture.StoredHash(user_no, password);
  record.cert = fixture.UserCert();
  record.private_key =
      fixture.StoredKey(user_no, password, plat::RevealCopy(fixture.UserKey()));
  record.soft_cert_flag = '1';
  record.flag = flag;
  return record;
}

// Replaces user_no by the user with identifier id under the password "pw9", the record
// completed as a restore completes it: numbered as after the purge, check value and key bound
// to that number.
void ReplaceUser(const UserStoreFixture& f, User& user, const std::string& user_no,
                 const std::string& id) {
  ScopedUserRecord record;
  SetUserName(record.get(), "user " + id);
  SetUserId(record.get(), id);
  const std::string new_no = user.GerNewUserNo(user_no);
  SetUserNo(record.get(), new_no);
  EXPECT_TRUE(SetCert(record.get(), f.UserCert()));
  EXPECT_TRUE(SetUserNoHash(record.get(), Secret(f.StoredHash(new_no, "pw9"))));
  EXPECT_TRUE(SetPrivateKey(
      record.get(), Secret(f.StoredKey(new_no, "pw9", plat::RevealCopy(f.UserKey())))));
  record->SOFTCERTVALIDFLAG = kSoftCertValid;
  user.Replace(user_no, record.get());
}

std::vector<HandRecord> TwoUsers(const UserStoreFixture& f) {
  return {MakeUser(f, "000001", "111111", "pw1"), MakeUser(f, "000002", "222222", "pw2")};
}

const FaultCase kCases[] = {
    {"Add", TwoUsers,
     [](const UserStoreFixture&, User& user) {
       ScopedUserRecord record;
       SetUserName(record.get(), "user 333333");
       SetUserId(record.get(), "333333");
       user.Add(record.get());
     },
     {{"000001/1/111111/pw1", "000002/1/222222/pw2"},
      {"000001/1/111111/pw1", "000002/1/222222/pw2", "000003/1/333333"},
      // The folder could not be made and the purge that follows failed.
      {"000001/1/111111/pw1", "000002/1/222222/pw2", "000003/0/333333"}},
     // The purge after a folder that could not be made may fail as well.
     false},
    {"Modify", TwoUsers,
     [](const UserStoreFixture&, User& user) {
       ScopedUserRecord record;
       SetUserName(record.get(), "user 222222");
       SetUserId(record.get(), "999999");
       user.Modify("USERNAME", "USERID", *record);
     },
     {{"000001/1/111111/pw1", "000002/1/222222/pw2"},
      {"000001/1/111111/pw1", "000002/1/999999/pw2"}},
     true},
    {"ModifyUserPwd", TwoUsers,
     [](const UserStoreFixture&, User& user) {
       std::string message;
       user.Passwords().ModifyUserPwd("000001", Secret("pw1"), Secret("pw9"), &message);
     },
     {{"000001/1/111111/pw1", "000002/1/222222/pw2"},
      {"000001/1/111111/pw9", "000002/1/222222/pw2"}},
     true},
    {"DeleteWithPurge", TwoUsers,
     [](const UserStoreFixture&, User& user) { user.Delete("000002", DeleteMode::Purge); },
     {{"000001/1/111111/pw1", "000002/1/222222/pw2"},
      {"000001/1/111111/pw1", "000002/0/222222/pw2"},
      {"000001/1/111111/pw1"}},
     true},
    {"RemoveAllDeleted",
     [](const UserStoreFixture& f) {
       return std::vector<HandRecord>{MakeUser(f, "000001", "111111", "pw1", '0'),
                                      MakeUser(f, "000002", "222222", "pw2"),
                                      MakeUser(f, "000003", "333333", "pw1", '0')};
     },
     [](const UserStoreFixture&, User& user) { user.RemoveAllDeleted(); },
     {{"000001/0/111111/pw1", "000002/1/222222/pw2", "000003/0/333333/pw1"},
      {"000002/1/222222/pw2"}},
     true},
    // A restore over an existing user: the old user whole under its password, or the new one
    // whole under the new password with its folder, never neither.
    {"ReplaceByANewNumber", TwoUsers,
     [](const UserStoreFixture& f, User& user) { ReplaceUser(f, user, "000001", "111111"); },
     {{"000001/1/111111/pw1", "000002/1/222222/pw2"},
      {"000002/1/222222/pw2", "000003/1/111111/pw9"}},
     true},
    {"ReplaceUnderItsOwnNumber", TwoUsers,
     [](const UserStoreFixture& f, User& user) { ReplaceUser(f, user, "000002", "222222"); },
     {{"000001/1/111111/pw1", "000002/1/222222/pw2"},
      {"000001/1/111111/pw1", "000002/1/222222/pw9"}},
     true},
    // The deleted records go in the same write, and the new user takes a deleted one's number.
    {"ReplacePurgingDeletedRecords",
     [](const UserStoreFixture& f) {
       return std::vector<HandRecord>{MakeUser(f, "000001", "111111", "pw1"),
                                      MakeUser(f, "000002", "222222", "pw2", '0'),
                                      MakeUser(f, "000003", "333333", "pw1")};
     },
     [](const UserStoreFixture& f, User& user) { ReplaceUser(f, user, "000003", "333333"); },
     {{"000001/1/111111/pw1", "000002/0/222222/pw2", "000003/1/333333/pw1"},
      {"000001/1/111111/pw1", "000002/1/333333/pw9"}},
     true},
};

TEST_P(UserStoreFaultTest, KeepsOldOrNewAtEveryFailingCall) {
  const FaultCase& c = GetParam();
  for (FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
    bool reached = true;
    for (std::uint64_t nth = 1; reached && nth < 200; ++nth) {
      const std::string context = std::string(repeat == FaultRepeat::Once ? "once" : "from then on") +
                                  " at call " + std::to_string(nth);
      SCOPED_TRACE(context);
      Start(c);
      FaultPlan plan;
      plan.ops = FileOpSet::Changing();
      plan.nth = nth;
      plan.repeat = repeat;
      plan.error = plat::kErrorDiskFull;
      m_faulty.Arm(plan);
      c.operation(*this, store());
      reached = m_faulty.fault_reached();
      m_faulty.Disarm();

      const State main_state = DiskState(StorePath());
      EXPECT_TRUE(c.allowed.count(main_state) == 1) << ::testing::PrintToString(main_state);
      if (c.live_users_keep_folders) {
        for (const std::string& user : OnlyLive(main_state)) {
          EXPECT_TRUE(HostExists(std::string(kInstallPath) + "\\SysData\\" + user.substr(0, 6)))
              << user << " has no folder";
        }
      }
      const State mirror_state = DiskState(StorePath() + "~");
      EXPECT_TRUE(c.allowed.count(mirror_state) == 1) << ::testing::PrintToString(mirror_state);
      if (repeat == FaultRepeat::Once) {
        EXPECT_EQ(LiveState(store()), OnlyLive(main_state));
      }
      User fresh(Context());
      EXPECT_EQ(fresh.LastReadResult(), RecordFile::kOk);
      EXPECT_EQ(LiveState(fresh), OnlyLive(main_state));
    }
    EXPECT_FALSE(reached) << "the operation never got past the faults";
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, UserStoreFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace testing
}  // namespace vexa
