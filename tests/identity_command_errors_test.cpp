// Every refusal of the login and user-management commands, with its code and GBK text, and the
// rules that tie the login session to one user: on a fresh machine through the dispatcher, with
// backups made by the OpenSSL command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "identity/store/cert_summary.h"
#include "identity/store/user_record.h"
#include "platform/machine/file_system.h"
#include "platform/testing/faulty_file_system.h"
#include "tests/identity_test_fixture.h"

namespace vexa {
namespace {

constexpr char kWang[] = "王小明";
constexpr char kLi[] = "李雷";
constexpr char kLogFile[] = "C:\\WINDOWS\\system32\\VEXALog.txt";

struct Outcome {
  int code;
  std::string message;
};

template <typename Output>
Outcome OutcomeOf(const Output& output) {
  return {output.code, FieldText(output.message)};
}

void ExpectOutcome(const Outcome& expected, const Outcome& actual, const std::string& what) {
  EXPECT_EQ(expected.code, actual.code) << what;
  EXPECT_EQ(expected.message, actual.message) << what;
}

class IdentityCommandErrorsTest : public testing::IdentityFixture {
 protected:
  void SetUp() override { ASSERT_EQ(0, Initialize()); }

  void ImportWang() {
    ASSERT_EQ(0, ImportBackup("wang.p12", "Wang1234", "WangPw1", kWang).code);
  }
  void ImportLi() { ASSERT_EQ(0, ImportBackup("li.p12", "Li567890", "LiPw123", kLi).code); }
  bool CanSignTokenFor(const std::string& name) { return Token(name).code == 0; }
};

TEST_F(IdentityCommandErrorsTest, LoginRefusals) {
  ImportWang();
  const Outcome wrong = {1, "用户名或密码错。"};
  ExpectOutcome(wrong, OutcomeOf(Login("无名氏", "WangPw1")), "unknown user");
  ExpectOutcome(wrong, OutcomeOf(Login("王小明 ", "WangPw1")), "name with a blank");
  ExpectOutcome({2, wrong.message}, OutcomeOf(Login(kWang, "wangpw1")), "wrong password");
  ExpectOutcome({2, wrong.message}, OutcomeOf(Login(kWang, "")), "empty password");
  // Seventeen bytes: only the first sixteen count, as when the keys were made.
  ExpectOutcome({2, wrong.message}, OutcomeOf(Login(kWang, "WangPw1xxxxxxxxxx")), "long");
  EXPECT_FALSE(Global().IsLoggedIn());

  // No software certificate: answered before the password is tried.
  ScopedUserRecord record;
  SetUserName(record.get(), kWang);
  ASSERT_TRUE(Users().Get("USERNAME", record.get()));
  record->SOFTCERTVALIDFLAG = '0';
  ASSERT_TRUE(Users().Modify("USERNO", "SOFTCERTVALIDFLAG", *record));
  ExpectOutcome({5, "用户软证书不存在。"}, OutcomeOf(Login(kWang, "wrong")), "no soft cert");
  record->SOFTCERTVALIDFLAG = '1';
  ASSERT_TRUE(Users().Modify("USERNO", "SOFTCERTVALIDFLAG", *record));
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);

  // Logged in, then the certificate runs out (2049-12-31 local): a new login is judged again,
  // and the current user is cleared.
  m_clock.SetUtc(2524608000LL * 1000000);  // 2050-01-01 00:00:00 UTC
  ExpectOutcome({4, "当前用户没有有效证书。"}, OutcomeOf(Login(kWang, "WangPw1")), "expired");
  EXPECT_EQ(1, CurrentUser().code);
  EXPECT_FALSE(Global().IsLoggedIn());
}

TEST_F(IdentityCommandErrorsTest, FailedLoginOfAnotherUserLogsOutOfTheOwnOneDoesNot) {
  ImportWang();
  ImportLi();
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);
  EXPECT_EQ(2, Login(kWang, "bad").code);
  EXPECT_TRUE(CanSignTokenFor(kWang));
  EXPECT_EQ(2, Login(kLi, "bad").code);
  EXPECT_FALSE(Global().IsLoggedIn());
  EXPECT_TRUE(Global().Pse().m_strUserKey.empty());
  EXPECT_EQ(kResultNotLoggedIn, Token(kWang).code);

  ASSERT_EQ(0, Login(kWang, "WangPw1").code);
  EXPECT_EQ(1, Login("无名氏", "x").code);
  EXPECT_FALSE(Global().IsLoggedIn());

  // A second login replaces the first.
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);
  ASSERT_EQ(0, Login(kLi, "LiPw123").code);
  EXPECT_TRUE(CanSignTokenFor(kLi));
  EXPECT_EQ(kResultNotLoggedIn, Token(kWang).code);
}

TEST_F(IdentityCommandErrorsTest, SigningNeedsTheLoggedInUserAsCurrentUser) {
  ImportWang();
  ImportLi();
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);
  ExpectOutcome({1, "无此用户。"}, OutcomeOf(Token("无名氏")), "token for nobody");
  // Another user's token would carry that user's identifier under this user's key.
  ExpectOutcome({kResultNotLoggedIn, "请先登录"}, OutcomeOf(Token(kLi)), "token for another");

  ASSERT_EQ(0, SetCurrent(kLi, "", "").code);
  ExpectOutcome({kResultNotLoggedIn, "请先登录"}, OutcomeOf(Sign("text")), "sign as another");
  ExpectOutcome({kResultNotLoggedIn, "请先登录"}, OutcomeOf(Token(kWang)), "token, not current");
  GetPublicKeyOutput key{};
  Run(CMD_LOGIN, kCmdGetPublicKey, static_cast<void*>(nullptr), &key);
  ExpectOutcome({kResultNotLoggedIn, "请先登录"}, OutcomeOf(key), "public key of another");

  ASSERT_EQ(0, SetCurrent("", "", "310101").code);
  EXPECT_EQ(0, Sign("text").code);
  EXPECT_EQ(0, Logout().code);
  EXPECT_EQ(1, CurrentUser().code);
  ExpectOutcome({kResultNotLoggedIn, "请先登录"}, OutcomeOf(Token(kWang)), "after logout");
  EXPECT_TRUE(Global().Pse().m_strUserKey.empty());
  EXPECT_TRUE(Global().Pse().GetWrappedKey().empty());
}

TEST_F(IdentityCommandErrorsTest, SignatureRefusesTokenShapedTextsAndBadLengths) {
  ImportWang();
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);
  const Outcome refused = {kResultAppException, "签名失败"};
  ExpectOutcome(refused, OutcomeOf(Sign("****************~310101")), "token shape");
  ExpectOutcome(refused, OutcomeOf(Sign("****************~")), "bare token shape");

  SignatureInput input{};
  input.text_length = -1;
  input.text = "x";
  SignatureOutput output{};
  Run(CMD_LOGIN, kCmdSignature, &input, &output);
  ExpectOutcome(refused, OutcomeOf(output), "negative length");

  // An empty text signs the time stamp alone; a token-like text that is not the shape signs.
  std::string signed_data;
  ASSERT_EQ(0, Sign("", &signed_data).code);
  EXPECT_EQ(8u, signed_data.size());
  EXPECT_EQ(0, Sign("***************~310101").code);
}

TEST_F(IdentityCommandErrorsTest, UserManagementRefusals) {
  ExpectOutcome({1, "没有当前用户。"}, OutcomeOf(CurrentUser()), "no current user");
  ExpectOutcome({1, ""}, OutcomeOf(Export("C:\\backup\\none.p12", "x")), "export, no user");
  ImportWang();
  const struct {
    const char* what;
    Outcome expected;
    PlainOutput actual;
  } cases[] = {
      {"delete unknown", {1, "用户不存在。"}, DeleteUser("无名氏")},
      {"select nothing", {-1, "传入参数出错。"}, SetCurrent("", "", "")},
      {"select unknown name", {1, "设置当前用户出错。"}, SetCurrent("无名氏", "", "")},
      {"select unknown id", {1, "设置当前用户出错。"}, SetCurrent("", "", "999999")},
      {"select unknown number", {1, "设置当前用户出错。"}, SetCurrent(kWang, "999999", "")},
      {"select a path", {1, "设置当前用户出错。"}, SetCurrent("", "..", "")},
      {"password of unknown", {1, "无此用户"}, ChangePassword("无名氏", "WangPw1", "x1")},
      {"wrong old password",
       {1, "旧密码错误或其他原因,修改不成功。"},
       ChangePassword(kWang, "wrong", "x1")},
      {"export, wrong password", {2, "用户密码错"}, Export("C:\\backup\\out.p12", "wrong")},
      {"export, path too long",
       {-1, "创建文件出错,请检查文件路径"},
       Export("C:\\" + std::string(300, 'p') + ".p12", "WangPw1")},
      {"export, no folder",
       {-1, "创建文件出错,请检查文件路径"},
       Export("C:\\no such folder\\out.p12", "WangPw1")},
  };
  for (const auto& c : cases) {
    ExpectOutcome(c.expected, OutcomeOf(c.actual), c.what);
  }
  EXPECT_EQ("<missing>", FileAt("C:\\backup\\out.p12"));
  // The refused password change left the password as it was.
  EXPECT_EQ(0, Login(kWang, "WangPw1").code);
  EXPECT_EQ(0, SetCurrent("", "000001", "").code);

  CERTSUMMARY summary{};
  Run(CMD_USER_MANAGE, kCmdCertQuery, static_cast<void*>(nullptr), &summary);
  EXPECT_EQ(0, summary.code);
  EXPECT_EQ("310101", FieldText(summary.userId));
  EXPECT_EQ(kWang, FieldText(summary.subjectCN));
  EXPECT_EQ(1, summary.certValid);
}

TEST_F(IdentityCommandErrorsTest, AllUsersInStoreOrderWithTheCurrentUserKept) {
  ImportWang();
  ImportLi();
  ASSERT_EQ(0, SetCurrent(kWang, "", "").code);
  UserSummary users[3] = {};
  GetAllUserInput input{};
  input.capacity = 3;
  GetAllUserOutput output{};
  output.users = users;
  Run(CMD_USER_MANAGE, kCmdGetAllUser, &input, &output);
  ASSERT_EQ(0, output.code);
  EXPECT_EQ("000001", FieldText(users[0].user_no));
  EXPECT_EQ(kWang, FieldText(users[0].user_name));
  EXPECT_EQ("000002", FieldText(users[1].user_no));
  EXPECT_EQ("310102", FieldText(users[1].user_id));
  EXPECT_EQ(1, users[1].cert_valid);
  EXPECT_EQ("", FieldText(users[2].user_no));
  EXPECT_EQ("000001", FieldText(CurrentUser().user.user_no));

  // Room for one: one is written; no array: refused.
  UserSummary one[2] = {};
  input.capacity = 1;
  output = GetAllUserOutput{};
  output.users = one;
  Run(CMD_USER_MANAGE, kCmdGetAllUser, &input, &output);
  EXPECT_EQ(0, output.code);
  EXPECT_EQ("000001", FieldText(one[0].user_no));
  EXPECT_EQ("", FieldText(one[1].user_no));
  output = GetAllUserOutput{};
  Run(CMD_USER_MANAGE, kCmdGetAllUser, &input, &output);
  ExpectOutcome({-1, "传入参数出错。"}, OutcomeOf(output), "no array");

  // The flags are those the users would have when made current: none without a software
  // certificate, none once the certificates have run out.
  ScopedUserRecord li;
  SetUserName(li.get(), kLi);
  ASSERT_TRUE(Users().Get("USERNAME", li.get()));
  li->SOFTCERTVALIDFLAG = '0';
  ASSERT_TRUE(Users().Modify("USERNO", "SOFTCERTVALIDFLAG", *li));
  for (const std::int64_t utc_seconds : {testing::kTestUtcSeconds, std::int64_t{2524608000}}) {
    m_clock.SetUtc(utc_seconds * 1000000);
    input.capacity = 3;
    output = GetAllUserOutput{};
    output.users = users;
    Run(CMD_USER_MANAGE, kCmdGetAllUser, &input, &output);
    ASSERT_EQ(0, output.code);
    EXPECT_EQ(utc_seconds == testing::kTestUtcSeconds ? 1 : 0, users[0].cert_valid);
    EXPECT_EQ(0, users[1].cert_valid);
    // Made current afresh, the store computes the same flag.
    ASSERT_EQ(0, SetCurrent(kLi, "", "").code);
    ASSERT_EQ(0, SetCurrent(kWang, "", "").code);
    EXPECT_EQ(users[0].cert_valid, CurrentUser().user.cert_valid);
  }
  m_clock.SetUtc(testing::kTestUtcSeconds * 1000000);

  // Deleting someone else keeps the current user; the last one gone, nothing is listed.
  ASSERT_EQ(0, DeleteUser(kLi).code);
  EXPECT_EQ("000001", FieldText(CurrentUser().user.user_no));
  ASSERT_EQ(0, DeleteUser(kWang).code);
  output = GetAllUserOutput{};
  output.users = users;
  Run(CMD_USER_MANAGE, kCmdGetAllUser, &input, &output);
  ExpectOutcome({1, "没有用户或其他未知错误。"}, OutcomeOf(output), "empty store");
}

TEST_F(IdentityCommandErrorsTest, ImportRefusalsWriteNothing) {
  PutFile("C:\\backup\\empty.p12", "");
  PutFile("C:\\backup\\corrupt.p12", "this is not a PKCS #12 file");
  PutFile("C:\\backup\\big.p12", testing::IdentityFile("big.p12"));
  PutFile("C:\\backup\\expired.p12", testing::IdentityFile("expired.p12"));
  PutFile("C:\\backup\\long_id.p12", testing::IdentityFile("long_id.p12"));
  PutFile("C:\\backup\\wang.p12", testing::IdentityFile("wang.p12"));
  const struct {
    const char* what;
    std::string path;
    const char* backup_password;
    const char* new_password;
    const char* user_name;
    Outcome expected;
  } cases[] = {
      {"missing file", "C:\\backup\\none.p12", "Wang1234", "pw1234", kWang,
       {-1, "打开文件出错,请检查文件路径"}},
      {"path too long", "C:\\" + std::string(300, 'p') + ".p12", "Wang1234", "pw1234", kWang,
       {-1, "打开文件出错,请检查文件路径"}},
      {"empty file", "C:\\backup\\empty.p12", "Wang1234", "pw1234", kWang,
       {-2, "打开文件出错"}},
      {"not PKCS #12", "C:\\backup\\corrupt.p12", "Wang1234", "pw1234", kWang,
       {kResultAppException, "ERR PFX LOAD"}},
      {"wrong backup password", "C:\\backup\\wang.p12", "Wang12345", "pw1234", kWang,
       {1, "用户名、密码或证书出错!(1)"}},
      {"seven-character user number", "C:\\backup\\long_id.p12", "Long1234", "pw1234", "钱长号",
       {2, "无法从恢复的证书中获得用户信息"}},
      {"another user's backup", "C:\\backup\\wang.p12", "Wang1234", "pw1234", kLi,
       {4, "用户名、密码或证书出错!(2)"}},
      {"expired certificate", "C:\\backup\\expired.p12", "Old12345", "pw1234", "赵过期",
       {7, "恢复的证书无效"}},
      {"RSA-2048 key", "C:\\backup\\big.p12", "Big12345", "pw1234", "韩梅梅",
       {-4, "增加用户出错"}},
      {"empty new password", "C:\\backup\\wang.p12", "Wang1234", "", kWang,
       {-4, "增加用户出错"}},
  };
  for (const auto& c : cases) {
    const Outcome actual = OutcomeOf(
        Import(c.path, c.backup_password, c.new_password, c.user_name));
    EXPECT_EQ(c.expected.code, actual.code) << c.what;
    // The toolkit's text may carry the engine's reasons after its own.
    EXPECT_EQ(0u, actual.message.find(c.expected.message)) << c.what << ": " << actual.message;
    EXPECT_EQ(0, UserCount()) << c.what;
    EXPECT_EQ(1, CurrentUser().code) << c.what;
  }
  EXPECT_EQ("<missing>", FileAt(Users().StorePath()));
}

TEST_F(IdentityCommandErrorsTest, RestoringAnExistingUserAsksBeforeReplacingIt) {
  ImportWang();
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);

  Answer({"IDNO"});
  ExpectOutcome({-4, "增加用户出错"},
                OutcomeOf(ImportBackup("wang.p12", "Wang1234", "Other1", kWang)), "answered No");
  EXPECT_NE(std::string::npos, FileAt(kLogFile).find("[CertImport]AddUser error"));
  EXPECT_TRUE(CanSignTokenFor(kWang));  // the session and the user are untouched
  EXPECT_EQ("000001", FieldText(CurrentUser().user.user_no));

  Answer({"IDYES"});
  ASSERT_EQ(0, ImportBackup("wang.p12", "Wang1234", "Other1", kWang).code);
  auto shown = m_temp.machine().front_end().Transcript();
  ASSERT_TRUE(shown.ok());
  std::vector<plat::FrontEndEvent> transcript;
  int beeps = 0;
  for (const plat::FrontEndEvent& event : *shown) {
    if (event.kind == "Beep") {
      EXPECT_EQ("500 Hz 500 ms", event.text);
      ++beeps;
    } else {
      transcript.push_back(event);
    }
  }
  EXPECT_EQ(3, beeps) << "each restore announces itself";
  ASSERT_EQ(2u, transcript.size());
  EXPECT_EQ("你已有证书，需要覆盖吗？", transcript[1].text);
  EXPECT_EQ("提示", transcript[1].caption);
  EXPECT_EQ("IDYES", transcript[1].answer);
  // The replaced user was the logged-in one: the session ended. The new record took the number
  // the store gives again, under the new password.
  EXPECT_FALSE(Global().IsLoggedIn());
  EXPECT_EQ(1, UserCount());
  EXPECT_EQ("000001", FieldText(CurrentUser().user.user_no));
  EXPECT_EQ(2, Login(kWang, "WangPw1").code);
  EXPECT_EQ(0, Login(kWang, "Other1").code);

  // Same name, another user number: the user of that name is replaced too.
  Answer({"IDYES"});
  ASSERT_EQ(0, ImportBackup("wang_new_id.p12", "Wang1234", "Third3", kWang).code);
  EXPECT_EQ(1, UserCount());
  EXPECT_EQ("310109", FieldText(CurrentUser().user.user_id));
}

// A restore over an existing user with the Nth changing file-system call failing (once, or from
// then on), for N = 1, 2, ... until the restore completes without reaching the fault. Whatever
// the code, the store (in memory, and as read afresh from disk) holds exactly one of the old
// user, who logs in with the old password and signs, and the new one, who does so with the new
// password from its own folder; the other user is untouched.
TEST_F(IdentityCommandErrorsTest, RestoreOverAUserKeepsTheOldOrTheNewAtEveryFailingCall) {
  const struct {
    const char* what;
    bool with_li;  // a second user: the restored one gets a new number
    const char* backup;
    const char* new_no;
    const char* new_id;
  } cases[] = {
      {"under its own number", false, "wang.p12", "000001", "310101"},
      {"by a new number", true, "wang.p12", "000003", "310101"},
      {"by name, another identifier", false, "wang_new_id.p12", "000001", "310109"},
  };
  const std::string store = Users().StorePath();
  // <install>\SysData\, known while the service runs.
  const std::string first_folder = Users().UserFolder("000001");
  const std::string folders = first_folder.substr(0, first_folder.size() - 6);
  const auto folder = [&](const std::string& user_no) { return folders + user_no; };
  // The faults hit the store's files and folders, not the log or the message-box script.
  const std::string sysdata_host = m_temp.Host(folders.substr(0, folders.size() - 1));
  const auto restart = [&]() {
    std::string message;
    ASSERT_EQ(0, m_state.UninitializeGlobal(&message));
    ASSERT_EQ(0, Initialize());
  };
  const auto reset_store = [&](const std::string& image, const std::string& mirror,
                               const std::vector<std::string>& users) {
    std::string message;
    ASSERT_EQ(0, m_state.UninitializeGlobal(&message));
    for (const char* user_no : {"000001", "000002", "000003"}) {
      (void)plat::DeleteTree(*m_host, m_temp.Host(folder(user_no)));
    }
    for (const std::string& path : {store, store + "~"}) {
      (void)m_host->Remove(m_temp.Host(path));
    }
    if (!image.empty()) {
      PutFile(store, image);
      PutFile(store + "~", mirror);
    }
    for (const std::string& user_no : users) {
      ASSERT_TRUE(m_host->CreateFolder(m_temp.Host(folder(user_no))).ok());
      // What the replaced user's folder holds goes with it, also under the same number.
      PutFile(folder(user_no) + "\\ConfigLocal.db", "settings of " + user_no);
    }
    ASSERT_EQ(0, Initialize());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_store("", "", {});
    ImportWang();
    std::vector<std::string> users = {"000001"};
    if (c.with_li) {
      ImportLi();
      users.push_back("000002");
    }
    const std::string image = FileAt(store);
    const std::string mirror = FileAt(store + "~");
    PutFile("C:\\backup\\" + std::string(c.backup), testing::IdentityFile(c.backup));

    // Exactly one of the two users, whole; the other user as it was.
    bool reached_end = false;
    const auto check = [&](const std::string& when, bool* new_whole) {
      SCOPED_TRACE(when);
      const bool old_whole = Login(kWang, "WangPw1").code == 0 && CanSignTokenFor(kWang) &&
                             FieldText(CurrentUser().user.user_no) == "000001" &&
                             Exists(folder("000001"));
      *new_whole = Login(kWang, "Other1").code == 0 && CanSignTokenFor(kWang) &&
                   FieldText(CurrentUser().user.user_no) == c.new_no &&
                   FieldText(CurrentUser().user.user_id) == c.new_id && Exists(folder(c.new_no));
      if (*new_whole && reached_end) {
        // Past every fault the end state is that of a purge and an add: a fresh folder.
        EXPECT_FALSE(Exists(folder(c.new_no) + "\\ConfigLocal.db"));
        EXPECT_EQ(std::string(c.new_no) == "000001", Exists(folder("000001")));
      }
      EXPECT_TRUE(old_whole != *new_whole) << "old " << old_whole << ", new " << *new_whole;
      EXPECT_EQ(c.with_li ? 2 : 1, UserCount());
      if (c.with_li) {
        EXPECT_EQ(0, Login(kLi, "LiPw123").code);
      }
    };
    for (plat::testing::FaultRepeat repeat :
         {plat::testing::FaultRepeat::Once, plat::testing::FaultRepeat::FromThenOn}) {
      bool reached = true;
      std::uint64_t nth = 1;
      for (; reached && nth < 400; ++nth) {
        const bool once = repeat == plat::testing::FaultRepeat::Once;
        SCOPED_TRACE(std::string(once ? "once" : "from then on") + " at call " +
                     std::to_string(nth));
        reset_store(image, mirror, users);
        // The replaced user is the logged-in one: its session must end only with it.
        ASSERT_EQ(0, Login(kWang, "WangPw1").code);
        Answer({"IDYES"});
        plat::testing::FaultPlan plan;
        plan.ops = plat::testing::FileOpSet::Changing();
        plan.path_contains = sysdata_host;
        plan.nth = nth;
        plan.repeat = repeat;
        plan.error = plat::kErrorDiskFull;
        m_faulty.Arm(plan);
        const int code = Import("C:\\backup\\" + std::string(c.backup), "Wang1234", "Other1",
                                kWang).code;
        reached = m_faulty.fault_reached();
        m_faulty.Disarm();
        reached_end = !reached;

        bool new_whole = code == 0;
        // A write that fails from then on leaves the store unable to read the file back: its
        // memory is empty until it is opened again, and only the disk tells.
        if (repeat == plat::testing::FaultRepeat::Once) {
          check("in memory", &new_whole);
          EXPECT_EQ(code == 0, new_whole) << "code " << code;
        }
        if (!reached) {
          EXPECT_EQ(0, code);
        }
        restart();
        bool new_on_disk = false;
        check("read again", &new_on_disk);
        if (repeat == plat::testing::FaultRepeat::Once || code == 0) {
          EXPECT_EQ(new_whole, new_on_disk) << "code " << code;
        }
        // Otherwise the file may have taken the new user before its mirror failed, with nothing
        // read back to tell: a refused restore may have replaced the user, whole.
      }
      EXPECT_FALSE(reached) << "the restore never got past the faults";
      EXPECT_GT(nth, 10u) << "the restore reached too few calls to test anything";
    }
  }
}

TEST_F(IdentityCommandErrorsTest, ExportWorksForTheUserJustRestoredWhileAnotherIsLoggedIn) {
  ImportWang();
  ASSERT_EQ(0, Login(kWang, "WangPw1").code);
  ImportLi();
  // Restoring another user ends the session: the environment now holds that user's key.
  EXPECT_FALSE(Global().IsLoggedIn());
  EXPECT_EQ(0, Export("C:\\backup\\li_out.p12", "LiPw123").code);
  // The export unwraps with the password just proved, not with the last user key.
  ASSERT_EQ(0, SetCurrent(kWang, "", "").code);
  EXPECT_EQ(0, Export("C:\\backup\\wang_out.p12", "WangPw1").code);
  // Both backups restore again.
  ASSERT_EQ(0, DeleteUser(kLi).code);
  EXPECT_EQ(0, Import("C:\\backup\\li_out.p12", "LiPw123", "LiPw999", kLi).code);
  EXPECT_EQ(0, Login(kLi, "LiPw999").code);
}

TEST_F(IdentityCommandErrorsTest, MissingOrDamagedStoreHasNoUsers) {
  ImportWang();
  const std::string store = Users().StorePath();
  for (const char* damage : {"missing", "garbage"}) {
    std::string message;
    ASSERT_EQ(0, m_state.UninitializeGlobal(&message));
    for (const std::string& path : {store, store + "~"}) {
      if (std::string(damage) == "missing") {
        ASSERT_TRUE(m_temp.machine().fs().Remove(m_temp.Host(path)).ok()) << path;
      } else {
        PutFile(path, std::string(3720 * 2 + 40, '\x5a'));
      }
    }
    ASSERT_EQ(0, Initialize()) << damage;
    ExpectOutcome({1, "用户名或密码错。"}, OutcomeOf(Login(kWang, "WangPw1")), damage);
    EXPECT_EQ(0, UserCount()) << damage;
    EXPECT_EQ(1, CurrentUser().code) << damage;
    // The store works again for a restore.
    ImportWang();
    EXPECT_EQ(0, Login(kWang, "WangPw1").code) << damage;
  }
}

}  // namespace
}  // namespace vexa
