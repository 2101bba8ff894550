// The user store's operations over stores written by hand from the record layout: lookups,
// numbering, adds, deletes and purges, the current user's certificate, and stores that are
// missing, damaged or too long a path to be written.
#include "identity/store/user_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/store/config_local.h"
#include "identity/store/testing/user_store_fixture.h"

namespace vexa {
namespace testing {
namespace {

// Fixture for tests that build store files by hand. Records come from HandRecord values, PutStore
// turns them into a disk image, and the helpers read results back from the store's own API
// (LiveNames) or from the raw bytes on disk (StoredNumbers).
class UserStoreTest : public UserStoreFixture {
 protected:
  // The hash and the private key are both derived from the user number and the password. A test
  // that gives this record's data a different number must rebuild both for that number, as the
  // replacement test does with StoredHash and StoredKey.
  HandRecord LiveUser(const std::string& user_no, const std::string& id, const std::string& name,
                      const std::string& password = "pw1") const {
    HandRecord record;
    record.user_no = user_no;
    record.user_id = id;
    record.user_name = name;
    record.user_no_hash = StoredHash(user_no, password);
    record.cert = UserCert();
    record.private_key = StoredKey(user_no, password, plat::RevealCopy(UserKey()));
    // '1' marks the record as carrying a soft certificate. A record without a certificate also
    // clears cert and key and sets this to '0'.
    record.soft_cert_flag = '1';
    return record;
  }
  // Takes the record by value and returns a copy with flag '0'. StoredNumbers then shows it as
  // "number/0", where a live record shows "number/1".
  HandRecord Deleted(HandRecord record) const {
    record.flag = '0';
    return record;
  }
  // The same image goes to the main file and its "~" mirror, so neither copy disagrees with the
  // other. Reopen then makes the store read this image instead of what it held before.
  void PutStore(const std::vector<HandRecord>& records) {
    const std::string image = StoreImage(records);
    PutHostFile(StorePath(), image);
    PutHostFile(StorePath() + "~", image);
    Reopen();
  }
  // Lists "number:name" for each record GetAllUser returns. If GetAllUser fails, the list stays
  // empty, so a failed read and an empty store look alike here.
  std::vector<std::string> LiveNames() {
    UserRecordList records;
    std::vector<std::string> names;
    if (store().GetAllUser(&records)) {
      for (const UserRecord& record : records) {
        names.push_back(UserNoText(record) + ":" + UserNameText(record));
      }
    }
    return names;
  }
  // The user numbers stored on disk (both copies must agree), with their flags.
  std::vector<std::string> StoredNumbers() {
    // The mirror is compared byte for byte with the main file on every call. Any write that
    // updates only one copy therefore fails the calling test.
    const std::string image = HostFile(StorePath());
    EXPECT_EQ(image, HostFile(StorePath() + "~"));
    std::vector<std::string> numbers;
    for (const std::string& record : ReadImage(image)) {
      // The number is taken up to the first NUL of the record, and the flag is the byte at offset
      // 3718. A live record 000002 gives "000002/2" only if that byte is '2'; in these tests it is
      // '1' or '0'.
      numbers.push_back(record.substr(0, record.find('\0')) + "/" + record[3718]);
    }
    return numbers;
  }
  // Exact whole-line match against the fixture's m_log; a line that only contains the text does
  // not count.
  bool Logged(const std::string& line) const {
    for (const std::string& logged : m_log) {
      if (logged == line) {
        return true;
      }
    }
    return false;
  }
};

// The four records cover the cases a reader must skip or keep. 000002 is deleted and 00003x is not
// six digits, so both are left out. 000004 has no certificate but is still counted, which gives a
// count of 2 and next number 000004 + 1 = 000005.
TEST_F(UserStoreTest, ReadsAStoreWrittenByHandFromTheLayout) {
  HandRecord bad_number = LiveUser("00003x", "333333", "赵六");
  HandRecord no_cert = LiveUser("000004", "444444", "王五");
  no_cert.cert.clear();
  no_cert.private_key.clear();
  no_cert.soft_cert_flag = '0';
  PutStore({LiveUser("000001", "123456", "张三"), Deleted(LiveUser("000002", "222222", "李四")),
            bad_number, no_cert});

  EXPECT_EQ(store().LastReadResult(), RecordFile::kOk);
  EXPECT_EQ(store().GetRealCount(), 2);
  EXPECT_EQ(LiveNames(), (std::vector<std::string>{"000001:张三", "000004:王五"}));
  EXPECT_EQ(store().GerNewUserNo(), "000005");

  ScopedUserRecord record;
  SetUserName(record.get(), "张三");
  ASSERT_TRUE(store().Get("USERNAME", record.get()));
  EXPECT_EQ(UserNoText(*record), "000001");
  EXPECT_EQ(UserIdText(*record), "123456");
  EXPECT_EQ(CertBytes(*record), UserCert());
  // The hash was built with "pw1", so only that password proves. nullptr is passed for the
  // optional out-argument.
  EXPECT_TRUE(store().Passwords().ProvePassword(*record, Secret("pw1"), nullptr));
  EXPECT_FALSE(store().Passwords().ProvePassword(*record, Secret("pw2"), nullptr));

  // Making the user current loads the certificate from the record. The dates and e-mail below are
  // those of UserCert().
  ASSERT_TRUE(store().SetUser("000001"));
  EXPECT_TRUE(store().Cert().IsValid());
  EXPECT_EQ(store().Cert().BeginDate(), "2020-12-31");
  EXPECT_EQ(store().Cert().EndDate(), "2055-01-01");
  EXPECT_EQ(store().Cert().Email(), "alt.user@example.com");

  // A record whose number is not six digits is never found, whatever else it holds.
  SetUserName(record.get(), "赵六");
  EXPECT_FALSE(store().Get("USERNAME", record.get()));
  EXPECT_FALSE(store().SetUser("00003x"));
}

// AddUser then ModifyUserPwd rewrites the hash and the key for the new password. The disk record
// must equal the plain layout of a record built by hand with "new pass" under number 000001, in
// both the main file and the mirror.
TEST_F(UserStoreTest, WritesRecordsByteForByteAsTheLayoutAndKeySchemeSay) {
  const std::string user_no = AddUser("张三", "123456", "old");
  ASSERT_EQ(user_no, "000001");
  std::string message;
  ASSERT_TRUE(
      store().Passwords().ModifyUserPwd(user_no, Secret("old"), Secret("new pass"), &message));

  HandRecord expected = LiveUser("000001", "123456", "张三", "new pass");
  const std::vector<std::string> records = ReadImage(HostFile(StorePath()));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], PlainRecord(expected));
  EXPECT_EQ(HostFile(StorePath() + "~"), HostFile(StorePath()));
}

// The next number is the largest live six-digit number plus one. Gaps are not refilled: 1 and 3
// give 4, not 2. A deleted 000004 is not counted, so 1, 3 and a deleted 4 still give 4. 99999x and
// the seven-digit 1234567 are ignored. With 999999 live there is no six-digit successor, so the
// result is "".
TEST_F(UserStoreTest, GivesTheNextNumberAfterTheLargestLiveOne) {
  struct Case {
    const char* name;
    std::vector<HandRecord> records;
    std::string next;
  };
  const Case cases[] = {
      {"empty store", {}, "000001"},
      {"gap", {LiveUser("000001", "1", "a"), LiveUser("000003", "3", "c")}, "000004"},
      {"deleted last",
       {LiveUser("000001", "1", "a"), LiveUser("000003", "3", "c"),
        Deleted(LiveUser("000004", "4", "d"))},
       "000004"},
      {"out of order", {LiveUser("000009", "9", "i"), LiveUser("000002", "2", "b")}, "000010"},
      {"bad numbers ignored",
       {LiveUser("000002", "2", "b"), LiveUser("99999x", "x", "x"), LiveUser("1234567", "y", "y")},
       "000003"},
      {"full", {LiveUser("999999", "9", "z")}, ""},
  };
  for (const Case& c : cases) {
    // Each case rewrites both files and reopens, so cases do not carry records over.
    PutStore(c.records);
    EXPECT_EQ(store().GerNewUserNo(), c.next) << c.name;
  }
}

// 甲 is the name of both the deleted 000001 and the live 000002, so a name lookup must pass over
// the deleted one. FLAG is not a lookup key, and an empty name matches nothing. The final check
// shows that misses write nothing to the log.
TEST_F(UserStoreTest, LooksUsersUpByEachKeySkippingDeletedRecords) {
  PutStore({Deleted(LiveUser("000001", "111111", "甲")), LiveUser("000002", "222222", "甲"),
            LiveUser("000003", "333333", "乙")});
  struct Case {
    const char* key;
    const char* value;
    const char* found;  // "" for none
  };
  const Case cases[] = {
      {"USERNAME", "甲", "000002"},   {"USERNAME", "乙", "000003"},
      {"USERNAME", "丙", ""},         {"USERID", "111111", ""},
      {"USERID", "333333", "000003"}, {"USERNO", "000001", ""},
      {"USERNO", "000002", "000002"}, {"FLAG", "1", ""},
      {"USERNAME", "", ""},
  };
  for (const Case& c : cases) {
    ScopedUserRecord record;
    // Only the field named by the key is filled and the others are left empty. A hit can therefore
    // come only through that key.
    SetUserNo(record.get(), std::string(c.key) == "USERNO" ? c.value : "");
    SetUserId(record.get(), std::string(c.key) == "USERID" ? c.value : "");
    SetUserName(record.get(), std::string(c.key) == "USERNAME" ? c.value : "");
    const bool found = store().Get(c.key, record.get());
    EXPECT_EQ(found, std::string(c.found) != "") << c.key << " " << c.value;
    if (found) {
      EXPECT_EQ(UserNoText(*record), c.found) << c.key << " " << c.value;
    }
  }
  EXPECT_TRUE(m_log.empty());
}

// Two live records share 000002. Finding 乙 returns only its number, and SetUser by that number
// takes the first live record, 甲.
TEST_F(UserStoreTest, MakingTheUserJustFoundCurrentTakesTheFirstLiveRecordOfItsNumber) {
  // A store not written by this system may give one number to two live records.
  PutStore({LiveUser("000002", "111111", "甲"), LiveUser("000002", "222222", "乙"),
            LiveUser("000003", "333333", "丙")});
  const auto found_number = [&](const char* name) {
    ScopedUserRecord record;
    SetUserName(record.get(), name);
    return store().Get("USERNAME", record.get()) ? UserNoText(*record) : std::string();
  };
  ASSERT_EQ(found_number("乙"), "000002");
  ASSERT_TRUE(store().SetUser("000002"));
  EXPECT_EQ(UserNameText(store().CurrentRecord()), "甲");
  ASSERT_EQ(found_number("丙"), "000003");
  ASSERT_TRUE(store().SetUser("000003"));
  EXPECT_EQ(UserNameText(store().CurrentRecord()), "丙");

  // A change between the lookup and making the user current is seen.
  ASSERT_TRUE(store().SetUser(""));
  ASSERT_EQ(found_number("丙"), "000003");
  ScopedUserRecord deleted;
  SetUserNo(deleted.get(), "000003");
  deleted->FLAG = kRecordDeleted;
  // Modify finds the record by USERNO and writes only its FLAG field. 000003 is deleted on disk
  // between the lookup and SetUser, and SetUser then refuses it.
  ASSERT_TRUE(store().Modify("USERNO", "FLAG", *deleted));
  EXPECT_FALSE(store().SetUser("000003"));
  EXPECT_EQ(store().GetCurrentUserNo(), "");
}

// A successful add creates SysData\<number> under the install path. Names and identifiers are
// compared after trailing blanks are trimmed. The long name is cut to the USERNAME field's width,
// and what remains trims to 张三. A refused add must leave the file byte-identical and log nothing.
// The second add receives 000002.
TEST_F(UserStoreTest, AddsUsersWithTheirFolderAndRefusesDuplicates) {
  ASSERT_EQ(AddUser("张三", "12345", "pw"), "000001");
  EXPECT_TRUE(HostExists(std::string(kInstallPath) + "\\SysData\\000001"));
  const std::string before = HostFile(StorePath());

  struct Case {
    const char* name;
    std::string user_name;
    std::string user_id;
    bool added;
  };
  const Case cases[] = {
      {"same name", "张三", "999999", false},
      {"same name with blanks", "张三  ", "999999", false},
      {"same identifier", "李四", "12345", false},
      {"same identifier with a blank", "李四", "12345 ", false},
      {"long name that is a live one once cut and trimmed",
       std::string("张三") + std::string(62, ' ') + "x", "", false},
      {"new name, no identifier", "王五", "", true},
  };
  for (const Case& c : cases) {
    ScopedUserRecord record;
    // Passing the field's size lets SetFieldText cut text that is longer than the field.
    SetFieldText(record->USERNAME, sizeof(record->USERNAME), c.user_name);
    SetFieldText(record->USERID, sizeof(record->USERID), c.user_id);
    const std::size_t log_lines = m_log.size();
    EXPECT_EQ(store().Add(record.get()), c.added) << c.name;
    if (!c.added) {
      EXPECT_EQ(HostFile(StorePath()), before) << c.name;
      EXPECT_EQ(m_log.size(), log_lines) << c.name;
    }
  }
  EXPECT_EQ(LiveNames(), (std::vector<std::string>{"000001:张三", "000002:王五"}));
}

// The key field cannot hold 1190 bytes, so SetPrivateKey refuses. A record whose length field is
// forced to 1190 is also refused by Add, with no change to the file or to the SysData folders.
TEST_F(UserStoreTest, RefusesAKeyThatDoesNotFitTheRecordAndWritesNothing) {
  ASSERT_EQ(AddUser("张三", "123456", "pw"), "000001");
  const std::string before = HostFile(StorePath());
  const std::vector<std::string> folders = FolderNames(std::string(kInstallPath) + "\\SysData");
  ScopedUserRecord record;
  SetUserName(record.get(), "李四");
  SetUserId(record.get(), "654321");
  ASSERT_TRUE(SetCert(record.get(), UserCert()));
  // The DER of an RSA-2048 key (about 1190 bytes) cannot be put into the field...
  EXPECT_FALSE(SetPrivateKey(record.get(), plat::SecretBytes(1190, 0x30)));
  // ...and a record that claims such a length is not added.
  StoreLength(record->PRVKEY_LEN, 1190);
  EXPECT_FALSE(store().Add(record.get()));
  EXPECT_EQ(HostFile(StorePath()), before);
  EXPECT_EQ(FolderNames(std::string(kInstallPath) + "\\SysData"), folders);
}

// Purging the current user clears the current user, drops the record from the file and removes its
// folder, including files inside it. The other user's folder stays. With 000002 live, the next
// number is 000003. After a mark-only delete, 000002 stays on disk with flag 0 but counts as gone,
// so the next number falls back to 000001 and the count is 0.
TEST_F(UserStoreTest, DeletingTheCurrentUserWithPurgeRemovesRecordAndFolder) {
  AddUser("张三", "111111", "pw");
  AddUser("李四", "222222", "pw");
  ASSERT_TRUE(store().SetUser("000001"));
  const std::string folder = std::string(kInstallPath) + "\\SysData\\000001";
  PutHostFile(folder + "\\ConfigLocal.db", "kept per user");

  ASSERT_TRUE(store().Delete("000001", DeleteMode::Purge));
  EXPECT_EQ(store().GetCurrentUserNo(), "");
  ScopedUserRecord current;
  EXPECT_FALSE(store().GetCurrentUser(current.get()));
  EXPECT_EQ(StoredNumbers(), (std::vector<std::string>{"000002/1"}));
  EXPECT_FALSE(HostExists(folder));
  EXPECT_TRUE(HostExists(std::string(kInstallPath) + "\\SysData\\000002"));
  // The freed number is given again.
  EXPECT_EQ(store().GerNewUserNo(), "000003");
  ASSERT_TRUE(store().Delete("000002", DeleteMode::MarkOnly));
  EXPECT_EQ(StoredNumbers(), (std::vector<std::string>{"000002/0"}));
  EXPECT_EQ(store().GerNewUserNo(), "000001");
  EXPECT_EQ(store().GetRealCount(), 0);
}

// An unknown number, "..", and the seven-digit 0000011 are all refused before anything is written.
// The file is unchanged and each failure leaves its log line.
TEST_F(UserStoreTest, DeleteFailuresLeaveTheStoreAsItWas) {
  AddUser("张三", "111111", "pw");
  const std::string before = HostFile(StorePath());
  EXPECT_FALSE(store().Delete("000009", DeleteMode::Purge));
  EXPECT_FALSE(store().Delete("..", DeleteMode::Purge));
  // Seven digits would be cut to 000001 by the field.
  EXPECT_FALSE(store().Delete("0000011", DeleteMode::Purge));
  EXPECT_FALSE(store().SetUser("0000011"));
  EXPECT_EQ(HostFile(StorePath()), before);
  EXPECT_TRUE(Logged("[User SetUser]SetCurrentUser error"));
  EXPECT_TRUE(Logged("[User Delete]SetUser error1"));
}

// Deleting another user leaves the session alone. Deleting the logged-in user, even mark-only,
// logs out once and clears the key held in m_pse.
TEST_F(UserStoreTest, DeletingTheLoggedInUserEndsTheSession) {
  AddUser("张三", "111111", "pw");
  AddUser("李四", "222222", "pw");
  // A non-empty key is set here so that the clear after the delete is visible.
  m_pse->m_strUserKey = Secret(PasswordKey("000001", "pw"));
  store().SetLoggedInUser("000001");

  ASSERT_TRUE(store().Delete("000002", DeleteMode::Purge));
  EXPECT_EQ(store().GetLoggedInUserNo(), "000001");
  EXPECT_EQ(m_logouts, 0);

  ASSERT_TRUE(store().Delete("000001", DeleteMode::MarkOnly));
  EXPECT_EQ(store().GetLoggedInUserNo(), "");
  EXPECT_EQ(m_logouts, 1);
  EXPECT_TRUE(m_pse->m_strUserKey.empty());
}

// The purge drops deleted records that have a valid number and removes folders only for numbers no
// live record holds. 000001 keeps its folder because a live 000001 exists. 000002 loses both
// record and folder. ".." and the five-digit 00001 stay on disk as deleted records. No folder is
// derived from them, so SysData\.., the install path, keeps keep.txt.
TEST_F(UserStoreTest, PurgeSparesFoldersOfLiveUsersAndRecordsWithoutANumber) {
  // A number freed by a delete whose purge failed has been given out again.
  HandRecord dotted = Deleted(LiveUser("..", "777777", "点"));
  HandRecord cut_short = Deleted(LiveUser("00001", "888888", "短"));
  PutStore({Deleted(LiveUser("000001", "111111", "旧")), LiveUser("000001", "222222", "新"),
            dotted, cut_short, Deleted(LiveUser("000002", "333333", "删"))});
  const std::string sysdata = std::string(kInstallPath) + "\\SysData";
  for (const char* user_no : {"000001", "000002"}) {
    ASSERT_TRUE(m_host->CreateFolder(Host(sysdata + "\\" + user_no)).ok());
  }
  PutHostFile(sysdata + "\\000001\\ConfigLocal.db", "live user's");
  PutHostFile(sysdata + "\\000002\\ConfigLocal.db", "deleted user's");
  PutHostFile(std::string(kInstallPath) + "\\keep.txt", "install path content");

  ASSERT_TRUE(store().RemoveAllDeleted());
  EXPECT_EQ(StoredNumbers(), (std::vector<std::string>{"000001/1", "../0", "00001/0"}));
  EXPECT_TRUE(HostExists(sysdata + "\\000001\\ConfigLocal.db"));
  EXPECT_FALSE(HostExists(sysdata + "\\000002"));
  EXPECT_TRUE(HostExists(std::string(kInstallPath) + "\\keep.txt"));
}

// What a replacement leaves must be what the purge of the old user and the add of the new one
// leave: the same records in the file, the same folders with the same files, the same session.
TEST_F(UserStoreTest, ReplacingAUserEndsAsItsPurgeAndAnAddWould) {
  // Each case runs twice from the same start: pass 0 purges and then adds, pass 1 calls Replace.
  // Both passes must leave the same records, folder contents, current user, logged-in user and
  // logout count. The expected new number is the next number with the replaced user left out.
  // Replacing 000001 beside live 000002 gives 000003. Replacing 000002 gives 000002. The only user
  // gives 000001. Replacing 000003 beside live 000001 gives 000002, the deleted record's number.
  const std::string sysdata = std::string(kInstallPath) + "\\SysData";
  const struct {
    const char* what;
    std::vector<HandRecord> start;
    std::string replaced;
    std::string id;
    std::string new_no;
    std::size_t live_after;
  } cases[] = {
      {"by a new number",
       {LiveUser("000001", "111111", "张三"), LiveUser("000002", "222222", "李四")},
       "000001", "111111", "000003", 2},
      {"under its own number",
       {LiveUser("000001", "111111", "张三"), LiveUser("000002", "222222", "李四")},
       "000002", "222222", "000002", 2},
      {"the only user",
       {LiveUser("000001", "111111", "张三")}, "000001", "111111", "000001", 1},
      {"with deleted records",
       {LiveUser("000001", "111111", "张三"), Deleted(LiveUser("000002", "999999", "旧")),
        LiveUser("000003", "333333", "王五")},
       "000003", "333333", "000002", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> records[2];
    std::string outcome[2];
    for (int replace = 0; replace < 2; ++replace) {
      // Folders left by the previous pass or case are removed, so the folder listing reflects only
      // this run.
      for (const std::string& name : FolderNames(sysdata)) {
        ASSERT_TRUE(plat::DeleteTree(*m_host, Host(sysdata + "\\" + name)).ok());
      }
      PutStore(c.start);
      for (const HandRecord& record : c.start) {
        ASSERT_TRUE(m_host->CreateFolder(Host(sysdata + "\\" + record.user_no)).ok());
        // Each folder's file holds its user's name, so the outcome text shows whose folder
        // survived.
        PutHostFile(sysdata + "\\" + record.user_no + "\\ConfigLocal.db", record.user_name);
      }
      ASSERT_TRUE(store().SetUser(c.replaced));
      store().SetLoggedInUser(c.replaced);
      const int logouts_before = m_logouts;

      ScopedUserRecord record;
      SetUserName(record.get(), "新 " + c.id);
      SetUserId(record.get(), c.id);
      ASSERT_TRUE(SetCert(record.get(), UserCert()));
      // The hash and key must be built for the new number, not the replaced one, because both are
      // derived from the number.
      ASSERT_TRUE(SetUserNoHash(record.get(), Secret(StoredHash(c.new_no, "pw9"))));
      ASSERT_TRUE(SetPrivateKey(
          record.get(), Secret(StoredKey(c.new_no, "pw9", plat::RevealCopy(UserKey())))));
      record->SOFTCERTVALIDFLAG = kSoftCertValid;
      ASSERT_EQ(store().GerNewUserNo(c.replaced), c.new_no);
      // Replace needs the new number already in the record. The purge-and-add pass leaves it
      // empty, and the check below confirms that Add wrote the assigned number back.
      if (replace == 1) {
        SetUserNo(record.get(), c.new_no);
        ASSERT_TRUE(store().Replace(c.replaced, record.get()));
      } else {
        ASSERT_TRUE(store().Delete(c.replaced, DeleteMode::Purge));
        ASSERT_TRUE(store().Add(record.get()));
      }
      EXPECT_EQ(UserNoText(*record), c.new_no);
      // The outcome accumulates "|folder/file=content" for every folder, then the session fields
      // and the logouts made during this run.
      std::string& text = outcome[replace];
      records[replace] = ReadImage(HostFile(StorePath()));
      EXPECT_EQ(HostFile(StorePath()), HostFile(StorePath() + "~"));
      for (const std::string& folder : FolderNames(sysdata)) {
        text += "|" + folder;
        for (const std::string& file : FolderNames(sysdata + "\\" + folder)) {
          text += "/" + file + "=" + HostFile(sysdata + "\\" + folder + "\\" + file);
        }
      }
      text += "|logged in " + store().GetLoggedInUserNo() + "|current " +
              store().GetCurrentUserNo() + "|logouts " + std::to_string(m_logouts - logouts_before);
      EXPECT_EQ(LiveNames().size(), c.live_after);
    }
    EXPECT_EQ(outcome[0], outcome[1]);
    ASSERT_EQ(records[0].size(), records[1].size());
    for (std::size_t n = 0; n < records[0].size(); ++n) {
      // == is used on the raw records so that a mismatch reports only the record index, not
      // kilobytes of bytes.
      EXPECT_TRUE(records[0][n] == records[1][n]) << "record " << n;
    }
  }
}

// Replace refuses a missing or non-numeric replaced user, a new number that is empty or belongs to
// another live user, and an identifier or trimmed name held by another live user. Every refusal
// leaves the file unchanged and creates no folder. "张三 " finally succeeds because the only user
// with that trimmed name is the one being replaced. The result is 000002 and the new 000003.
TEST_F(UserStoreTest, ReplaceRefusalsWriteNothing) {
  AddUser("张三", "111111", "pw");
  AddUser("李四", "222222", "pw");
  const std::string before = HostFile(StorePath());
  const auto attempt = [&](const std::string& replaced, const std::string& user_no,
                           const std::string& id, const std::string& name) {
    ScopedUserRecord record;
    SetUserNo(record.get(), user_no);
    SetUserId(record.get(), id);
    SetUserName(record.get(), name);
    return store().Replace(replaced, record.get());
  };
  EXPECT_FALSE(attempt("000009", "000003", "111111", "张三")) << "no such user";
  EXPECT_FALSE(attempt("..", "000003", "111111", "张三")) << "not a number";
  EXPECT_FALSE(attempt("000001", "000002", "111111", "张三")) << "another user's number";
  EXPECT_FALSE(attempt("000001", "", "111111", "张三")) << "no number";
  EXPECT_FALSE(attempt("000001", "000003", "222222", "张三")) << "another user's identifier";
  EXPECT_FALSE(attempt("000001", "000003", "111111", "李四 ")) << "another user's name";
  EXPECT_EQ(HostFile(StorePath()), before);
  EXPECT_FALSE(HostExists(std::string(kInstallPath) + "\\SysData\\000003"));
  EXPECT_TRUE(attempt("000001", "000003", "111111", "张三 "));
  EXPECT_EQ(LiveNames(), (std::vector<std::string>{"000002:李四", "000003:张三"}));
}

TEST_F(UserStoreTest, CurrentUserCarriesItsOwnCertificateOnly) {
  AddUser("张三", "123456", "pw");
  // This user is added without a certificate, so switching to it must drop everything loaded for
  // 000001.
  AddUser("无证", "222222", "pw", /*with_cert=*/false);
  ASSERT_TRUE(store().SetUser("000001"));
  ASSERT_TRUE(store().Cert().Cert().IsLoaded());
  ASSERT_TRUE(store().SetUser("000002"));
  // Never the previous user's certificate, dates or e-mail.
  EXPECT_FALSE(store().Cert().Cert().IsLoaded());
  EXPECT_FALSE(store().Cert().IsValid());
  EXPECT_EQ(store().Cert().EndDate(), "");
  EXPECT_EQ(store().Cert().Email(), "");
  CERTSUMMARY summary;
  // Query still succeeds for a current user without a certificate. It fills the user number and
  // leaves the subject empty. With no current user it returns 1 and sets code 1.
  ASSERT_EQ(store().Cert().Query(store().CurrentRecord(), &summary), 0);
  EXPECT_STREQ(summary.subjectCN, "");
  EXPECT_STREQ(summary.userNo, "000002");
  ASSERT_TRUE(store().SetUser(""));
  EXPECT_EQ(store().Cert().Query(store().CurrentRecord(), &summary), 1);
  EXPECT_EQ(summary.code, 1);
}

// Validity is counted in whole local days. The begin instant is one second before the end of its
// day, yet 00:00 of that day is already valid while the day before is not. The end day is valid
// until its 23:59:59 even though the certificate ends at noon UTC. At offset +8h, 16:00 UTC on the
// end day is local midnight of the next day, so it is invalid. One second earlier is still valid.
TEST_F(UserStoreTest, CertificateIsValidFromItsFirstDayToTheEndOfItsLast) {
  // The certificate runs from 2020-12-31 23:59:59 UTC to 2055-01-01 12:00:00 UTC; the store counts
  // whole local days on the server clock.
  struct Case {
    std::int64_t utc;
    int offset_minutes;
    bool valid;
  };
  const Case cases[] = {
      {UtcMicros(2020, 12, 30, 23, 59, 59), 0, false},
      {UtcMicros(2020, 12, 31, 0, 0, 0), 0, true},
      {UtcMicros(2055, 1, 1, 23, 59, 59), 0, true},
      {UtcMicros(2055, 1, 2, 0, 0, 0), 0, false},
      {UtcMicros(2055, 1, 1, 16, 0, 0), 8 * 60, false},  // local 2055-01-02 00:00
      {UtcMicros(2055, 1, 1, 15, 59, 59), 8 * 60, true},
  };
  AddUser("张三", "123456", "pw");
  for (const Case& c : cases) {
    m_clock.SetUtc(c.utc);
    m_clock.SetOffsetMinutes(c.offset_minutes);
    // Each case makes the user current again after setting the clock, so validity is judged with
    // this case's time and offset.
    ASSERT_TRUE(store().SetUser(""));
    ASSERT_TRUE(store().SetUser("000001"));
    EXPECT_EQ(store().Cert().IsValid(), c.valid) << c.utc;
    EXPECT_EQ(store().Cert().CheckDates(), c.valid) << c.utc;
  }
}

// A certificate that does not parse is invalid and gives no dates. The second record's length
// fields overflow their fields and are read as the field widths, 2048 and 1024. The certificate at
// the start of the 2048 bytes still loads.
TEST_F(UserStoreTest, ACertificateThatDoesNotLoadIsNeverValid) {
  HandRecord broken = LiveUser("000001", "123456", "张三");
  broken.cert = "not a certificate";
  HandRecord huge_length = LiveUser("000002", "222222", "李四");
  huge_length.cert_length = 0xFFFFFFF0;
  huge_length.key_length = 0x7FFFFFFF;
  PutStore({broken, huge_length});
  ASSERT_TRUE(store().SetUser("000001"));
  EXPECT_FALSE(store().Cert().IsValid());
  EXPECT_EQ(store().Cert().BeginDate(), "");
  // The second record's lengths are read as their fields' widths; the 2048-byte field starts
  // with the certificate, which loads (bytes after it are ignored).
  ASSERT_TRUE(store().SetUser("000002"));
  ScopedUserRecord record;
  ASSERT_TRUE(store().GetCurrentUser(record.get()));
  EXPECT_EQ(CertLength(*record), 2048u);
  EXPECT_EQ(PrivateKeyLength(*record), 1024u);
  EXPECT_TRUE(store().Cert().IsValid());
}

TEST_F(UserStoreTest, TheSummaryDescribesTheCurrentCertificateInGbk) {
  HandRecord utf8 = LiveUser("000002", "654321", "李四");
  utf8.cert = CertFile("utf8.der");
  PutStore({LiveUser("000001", "123456", "张三"), utf8});
  CERTSUMMARY summary;
  // Before any user is current, Query returns 1.
  EXPECT_EQ(store().Cert().Query(store().CurrentRecord(), &summary), 1);

  ASSERT_TRUE(store().SetUser("000001"));
  ASSERT_EQ(store().Cert().Query(store().CurrentRecord(), &summary), 0);
  EXPECT_EQ(summary.code, 0);
  EXPECT_STREQ(summary.userNo, "000001");
  EXPECT_STREQ(summary.userId, "123456");
  EXPECT_STREQ(summary.subjectCN, "张三");
  EXPECT_STREQ(summary.subjectC, "CN");
  EXPECT_STREQ(summary.subjectO, "Quelvix Test");
  EXPECT_STREQ(summary.subjectOU, "Unit One");
  EXPECT_STREQ(summary.email, "alt.user@example.com");
  EXPECT_STREQ(summary.beginDate, "2020-12-31");
  EXPECT_STREQ(summary.endDate, "2055-01-01");
  EXPECT_STREQ(summary.issuerCN, "Quelvix Test Root");
  EXPECT_STREQ(summary.issuerO, "Quelvix Test");
  EXPECT_STREQ(summary.issuerC, "CN");
  EXPECT_EQ(summary.certValid, 1);

  // This certificate comes from utf8.der and must still be reported in GBK, with its own subject
  // and end date.
  ASSERT_TRUE(store().SetUser("000002"));
  ASSERT_EQ(store().Cert().Query(store().CurrentRecord(), &summary), 0);
  EXPECT_STREQ(summary.subjectCN, "李四");
  EXPECT_STREQ(summary.endDate, "2049-12-31");
}

// SetUser points the configuration store at SysData\<number>\ConfigLocal.db but does not create
// the file. Clearing the user leaves an empty path. An unknown number fails and logs.
TEST_F(UserStoreTest, SetUserOpensTheUsersConfigurationStoreWithoutCreatingIt) {
  AddUser("张三", "123456", "pw");
  ASSERT_TRUE(store().SetUser("000001"));
  ASSERT_NE(store().GetConfigLocal(), nullptr);
  EXPECT_EQ(store().GetConfigLocal()->Path(),
            std::string(kInstallPath) + "\\SysData\\000001\\ConfigLocal.db");
  EXPECT_FALSE(HostExists(std::string(kInstallPath) + "\\SysData\\000001\\ConfigLocal.db"));
  ASSERT_TRUE(store().SetUser(""));
  EXPECT_EQ(store().GetConfigLocal()->Path(), "");
  EXPECT_FALSE(store().SetUser("000002"));
  EXPECT_TRUE(Logged("[User SetUser]SetCurrentUser error"));
}

TEST_F(UserStoreTest, InitializeWithAUserMakesItCurrent) {
  AddUser("张三", "123456", "pw");
  // Constructing with a number runs SetUser during initialization. An unknown number leaves the
  // object uninitialized with no current user, and the failure is logged under Initialize.
  User with_user(Context(), "000001");
  EXPECT_TRUE(with_user.Initialized());
  EXPECT_EQ(with_user.GetCurrentUserNo(), "000001");
  EXPECT_TRUE(with_user.Cert().IsValid());
  User unknown(Context(), "000002");
  EXPECT_FALSE(unknown.Initialized());
  EXPECT_EQ(unknown.GetCurrentUserNo(), "");
  EXPECT_TRUE(Logged("[User Initialize]SetCurrentUser error"));
}

// Stores on disk that cannot be read are kept before anything is written over them.
TEST_F(UserStoreTest, KeepsAnUnreadableStoreBeforeTheNextWrite) {
  const std::string sound = StoreImage({LiveUser("000001", "123456", "张三")});
  std::string bad_sum = sound;
  // One flipped byte inside the image spoils its sum. Both copies carry the same flaw, so neither
  // copy can be read.
  bad_sum[400] ^= 0x5A;
  // A sound record file of one 45-byte record.
  std::string other_size(320, '\0');
  // The 15 bytes include the string's terminating NUL. The header is 320 zero bytes apart from the
  // fields set below.
  other_size.replace(0, 15, std::string("RecordFile 1.0", 15));
  other_size[304] = 45;
  other_size[308] = 1;
  // 320 + 45 = 365 is stored low byte first as 0x6D then 0x01: the header plus the one record.
  other_size[312] = static_cast<char>((320 + 45) & 0xFF);
  other_size[313] = static_cast<char>((320 + 45) >> 8);
  other_size += std::string(45, 'x');
  struct Case {
    const char* name;
    std::string main;    // "" : missing
    std::string mirror;  // "" : missing
    int read_result;
    int live_users;
    bool kept;
  };
  // A copy is kept only when no readable copy exists and there is something on disk to keep. Two
  // missing files leave nothing to keep. A readable mirror makes the store read normally, so
  // nothing is kept. live_users of -1 skips the count check.
  const Case cases[] = {
      {"missing", "", "", RecordFile::kCannotRead, 0, false},
      {"garbage file, sound mirror", "garbage", sound, RecordFile::kOk, 1, false},
      {"missing file, sound mirror", "", sound, RecordFile::kOk, 1, false},
      {"both garbage", "garbage", "garbage too", RecordFile::kCannotRead, 0, true},
      {"both with a wrong sum", bad_sum, bad_sum, RecordFile::kCannotRead, -1, true},
      {"records of another size", other_size, other_size, RecordFile::kOtherRecordSize, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is dropped before folders are cleared and files rewritten. Reopen then builds it
    // only from this case's files, and clearing the log ties the log checks to this case.
    m_user.reset();
    for (const std::string& name : FolderNames(std::string(kInstallPath) + "\\SysData")) {
      ASSERT_TRUE(plat::DeleteTree(*m_host, Host(std::string(kInstallPath) + "\\SysData\\" + name))
                      .ok());
    }
    if (!c.main.empty()) {
      PutHostFile(StorePath(), c.main);
    }
    if (!c.mirror.empty()) {
      PutHostFile(StorePath() + "~", c.mirror);
    }
    m_log.clear();
    Reopen();
    EXPECT_EQ(store().LastReadResult(), c.read_result);
    if (c.live_users >= 0) {
      EXPECT_EQ(store().GetRealCount(), c.live_users);
    }
    ScopedUserRecord record;
    SetUserName(record.get(), "新用户");
    SetUserId(record.get(), "999999");
    ASSERT_TRUE(store().Add(record.get()));

    const std::string stamp = ".20240601000000";
    // Each file gets a kept copy only if it existed, so a case with one missing file keeps only
    // the other one.
    EXPECT_EQ(HostExists(StorePath() + stamp), c.kept && !c.main.empty());
    EXPECT_EQ(HostExists(StorePath() + "~" + stamp), c.kept && !c.mirror.empty());
    if (c.kept) {
      EXPECT_EQ(HostFile(StorePath() + stamp), c.main);
      EXPECT_EQ(HostFile(StorePath() + "~" + stamp), c.mirror);
      ASSERT_FALSE(m_log.empty());
      EXPECT_NE(m_log.back().find("could not be read; kept as"), std::string::npos);
    }
    // Kept once: the next write does not copy again.
    ScopedUserRecord second;
    SetUserName(second.get(), "又一个");
    ASSERT_TRUE(store().Add(second.get()));
    EXPECT_FALSE(HostExists(StorePath() + stamp + "-1"));
  }
}

TEST_F(UserStoreTest, WritesNothingWhenAnUnreadableStoreCannotBeKept) {
  PutHostFile(StorePath(), "garbage");
  PutHostFile(StorePath() + "~", "garbage too");
  Reopen();
  // Every open of a path containing the kept copy's name fails with disk full from the first
  // attempt on. Keeping the old store is therefore impossible, and Add must fail without
  // overwriting either file.
  plat::testing::FaultPlan plan;
  plan.ops = {plat::testing::FileOp::Open};
  plan.path_contains = "User.db.2024";
  plan.repeat = plat::testing::FaultRepeat::FromThenOn;
  plan.error = plat::kErrorDiskFull;
  m_faulty.Arm(plan);
  ScopedUserRecord record;
  SetUserName(record.get(), "新用户");
  EXPECT_FALSE(store().Add(record.get()));
  m_faulty.Disarm();
  EXPECT_EQ(HostFile(StorePath()), "garbage");
  EXPECT_EQ(HostFile(StorePath() + "~"), "garbage too");
  EXPECT_TRUE(Logged("[User Add]WriteFile error"));
}

TEST_F(UserStoreTest, AStoreWhosePathIsTooLongIsNeverWritten) {
  // 256 characters or more cannot be a record file's path.
  const std::string install = "C:\\" + std::string(240, 'd');
  UserStoreContext context = Context();
  context.install_path = install;
  User long_path(context);
  ScopedUserRecord record;
  SetUserName(record.get(), "张三");
  // The write fails at the record file, which logs two lines, one from the write and one from Add.
  // The add is not counted.
  EXPECT_FALSE(long_path.Add(record.get()));
  EXPECT_TRUE(Logged("[User WriteFile] m_pRecordFile->WriteFile error"));
  EXPECT_TRUE(Logged("[User Add]WriteFile error"));
  EXPECT_EQ(long_path.GetRealCount(), 0);
}

}  // namespace
}  // namespace testing
}  // namespace vexa
