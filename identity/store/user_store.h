// The user store: User.db under the install path, one encrypted 3720-byte record per local user
// with the user's certificate and protected private key, and the User object that finds, adds,
// changes, deletes and purges those records and keeps the current user and the login session.
// The current user's certificate (user_cert.h) and what is done with passwords (user_password.h)
// are parts of their own that the User owns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/pse.h"
#include "foundation/server_clock.h"
#include "foundation/store/record_file.h"
#include "identity/store/record_codec.h"
#include "identity/store/user_cert.h"
#include "identity/store/user_key_scheme.h"
#include "identity/store/user_password.h"
#include "identity/store/user_record.h"

namespace plat {
class Machine;
}  // namespace plat

namespace vexa {

class ConfigLocal;

// What the store works with, handed in by the owner of the identity service's state. Pointers
// are borrowed and must outlive the User.
struct UserStoreContext {
  // The machine whose files hold the store and the users' folders and whose clock dates the kept
  // copies of an unreadable store. Requires: set.
  plat::Machine* machine = nullptr;
  // The data folder (Windows path, GBK): the store is <install>\sysdata\User.db and each user's
  // folder <install>\SysData\<USERNO>. Not cut: a path too long for the record file leaves a
  // store that cannot be read or written, and every write then fails.
  std::string install_path;
  // The store cipher: CIPHER_DES keyed with the store key, IV as configured. Its key must be set
  // before the first record is read and must not change afterwards.
  CipherObject* store_cipher = nullptr;
  // The personal security environment: m_strSeed is the store key; m_strUserKey the password key
  // of the user who last proved a password; it holds the logged-in user's certificate and key.
  PSE* pse = nullptr;
  // The clock of certificate validity; null: a ServerClock of the store's own.
  const ServerClock* server_clock = nullptr;
  // The label of the password key (see user_key_scheme.h).
  std::string user_key_label = kDefaultUserKeyLabel;
  // Receives every log line of the store; empty: WriteLog(line, "") (VEXALog.txt).
  std::function<void(const std::string&)> log;
  // Runs when the store ends the login session (the logged-in user was deleted), after the
  // store forgot the logged-in user and cleared the PSE's user key and key; the owner clears
  // whatever login state it keeps beside it (the logged-in flag). It must not call EndLogin.
  std::function<void()> on_logout;
};

// Writes line through context's logger (WriteLog(line, "") when it has none).
void LogStoreLine(const UserStoreContext& context, const std::string& line);

// Key names of Get, SetCurrentUser and Modify: "USERNO", "USERID", "USERNAME". Field names of
// Modify: "USERID", "USERNOHASH", "CERT", "PRVKEY", "HARDCERTINFO", "SOFTCERTVALIDFLAG",
// "HARDCERTVALIDFLAG", "FLAG", "EXT".

enum class DeleteMode { MarkOnly, Purge };

// The store. One object, owned by the identity service's state; used by one thread at a time
// (the record file locks its own loads and saves). Bool results: true is success. Every failure
// the operations name writes its log line through the context's logger. The record file is its
// own: callers reach the records only through these operations.
class User : public RecordCodec {
 public:
  // Initialize(user_no); its result is kept (Initialized()). The empty user number: no current
  // user.
  explicit User(const UserStoreContext& context, const std::string& user_no = std::string());
  ~User() override;

  // Creates the record file of User.db and reads it. A store that exists but cannot be read is
  // not treated as empty: both its copies are kept as dated copies before the next write (a log
  // line says so). With a non-empty user_no that user becomes current (false with
  // "[User Initialize]SetCurrentUser error" when there is no such live user).
  bool Initialize(const std::string& user_no);
  bool Initialized() const { return m_initialized; }

  // The first live record, in file order, whose field key_name ("USERNO", "USERID" or
  // "USERNAME") equals that field of *record as a NUL-terminated text; the whole plain record is
  // copied into *record. False when none matches, for any other key name, and when a record
  // cannot be read or decrypted ("[User Get]m_pRecordFile->GetAt error").
  bool Get(const std::string& key_name, UserRecord* record);
  // Get, then the record found becomes the current record, with its certificate, dates, e-mail
  // and validity (a record without a soft certificate clears all of them). The current user
  // number does not change. False with "[User SetCurrentUser]Get error" when nothing is found.
  bool SetCurrentUser(const std::string& key_name, const UserRecord& record);
  // Makes user_no the current user (the empty text: no current user, zero record) and reopens
  // the per-user configuration store on its folder. The same number as now: true at once. A
  // number that is not six digits, or that no live user has: false with
  // "[User SetUser]SetCurrentUser error", nothing changed.
  bool SetUser(const std::string& user_no);
  // A copy of the current record when it is live and named; else false.
  bool GetCurrentUser(UserRecord* record) const;

  // Adds *record as a new live user: USERID and USERNAME are trimmed of trailing blanks first,
  // then a live user with the same non-empty name or identifier refuses the add (false, no log
  // line, nothing written); a record whose lengths exceed its fields is refused the same way.
  // The record gets the next user number (written into *record), is appended and written, and
  // the user's folder is made; when the folder cannot be made the user is purged again.
  bool Add(UserRecord* record);
  // Replaces the live user user_no by *record as deleting it with purge and then adding *record
  // would, with no moment at which neither user is stored. *record is complete (USERNOHASH and
  // PRVKEY bound to its number) and its USERNO is GerNewUserNo(user_no); USERID and USERNAME
  // are trimmed and checked as Add does (another live user holding either refuses it). In order:
  // the new user's folder is made; one write of the file drops user_no's record and every
  // deleted one and appends *record; then the folders of the dropped numbers are deleted, and
  // the new user's folder, when the number is the replaced one's, is emptied, so it ends as a
  // new user's. Replacing the logged-in user ends the login session; the current user is
  // cleared when it was either user. False when nothing was replaced: every refusal and failure
  // before the write changes nothing on disk, a failed write reloads the file and, when the file
  // read back holds the old user, removes the folder made for the new one. A write that failed
  // after the file itself took the new records (its mirror still holding the old ones) has
  // replaced the user: true. When the file cannot even be read back after a failed write, false
  // with the store empty in memory: the disk holds the old user or the new one, each whole, and
  // the next read tells which.
  bool Replace(const std::string& user_no, UserRecord* record);
  // The largest live user number plus one, six digits ("000001" for an empty store); "" when a
  // record cannot be read or every number is taken. With leaving_user_no, that user's record is
  // left out: the number an add would give once it is purged.
  std::string GerNewUserNo(const std::string& leaving_user_no = std::string());
  // Copies the field field_name of record into the first live record whose key_name field
  // equals record's and writes it; the current record is reloaded when it is that user (zero
  // when it was just marked deleted). False without a log line when nothing matches or the
  // field name is unknown.
  bool Modify(const std::string& key_name, const std::string& field_name,
              const UserRecord& record);
  // Marks user_no deleted (the user is made current first), with Purge then removes every
  // deleted record and folder. True once the mark is written, even when the purge fails (the
  // user then stays deleted). Deleting the logged-in user ends the login session.
  bool Delete(const std::string& user_no, DeleteMode mode);
  // Removes every deleted record from the file in one write (the file holds all of them or none
  // afterwards), then deletes the folders of the removed users, except the folder of a number a
  // live user holds again. A record whose number is not six digits is never removed. False, with
  // the file reloaded, when the write fails.
  bool RemoveAllDeleted();
  // Writes record whole over the first live record with its user number, in one write of the
  // file, and reloads the current record when it is that user (zero when it is no longer
  // found). False without a log line of its own when no live record has that number or a record
  // cannot be read, and when the write fails (the file then reloaded, as WriteFile says).
  bool Rewrite(const UserRecord& record);
  // Number of live records; 0 with a log line when a record cannot be read.
  int GetRealCount();
  // Every live record, plain, in file order. False (records empty) when there is none or a
  // record cannot be read.
  bool GetAllUser(UserRecordList* records);
  // Calls visit with each live record, plain, in file order, one at a time (the record is wiped
  // after the call); stops early when visit returns false. False, without a call, when there is
  // no live record or a record cannot be read. Lists every user without holding all of them.
  bool VisitAllUsers(const std::function<bool(const UserRecord&)>& visit);
  // Wipes and empties the list of GetAllUser.
  static void FreeRecords(UserRecordList* records);

  // The current user: its number ("" for none), its plain record (zero for none), its
  // certificate and what was read from it (the certificate's summary is Cert().Query on
  // CurrentRecord()).
  const std::string& GetCurrentUserNo() const { return m_current_user_no; }
  const UserRecord& CurrentRecord() const { return **m_current_record; }
  const CurrentUserCert& Cert() const { return m_cert; }
  CurrentUserCert& Cert() { return m_cert; }
  ConfigLocal* GetConfigLocal() { return m_config.get(); }

  // Proving and changing passwords, and the certificate backup, on this store.
  UserPasswords& Passwords() { return m_passwords; }
  const UserPasswords& Passwords() const { return m_passwords; }

  // The login session, by user number: set by the login command once the user's key is
  // installed. EndLogin forgets the number, clears the PSE's user key, key and certificate and
  // runs the context's on_logout.
  void SetLoggedInUser(const std::string& user_no) { m_logged_in_user_no = user_no; }
  const std::string& GetLoggedInUserNo() const { return m_logged_in_user_no; }
  bool IsLoggedIn() const { return !m_logged_in_user_no.empty(); }
  void EndLogin();

  // What the last read of User.db gave (RecordFile codes).
  int LastReadResult() const { return m_last_read; }
  const std::string& StorePath() const { return m_store_path; }
  // <install>\SysData\<user_no>; "" for a number that is not six digits.
  std::string UserFolder(const std::string& user_no) const;

 private:
  // Record access and scans (user_store.cpp).
  void Log(const std::string& line) const;
  bool ReadRecord(int index, UserRecord* record);
  // Decrypts only the fields every scan tests (USERNO and FLAG, and the record's first
  // head_bytes when more, where a lookup's key field lies) of the record at index into those
  // places of *record, in one pass over the stored record, leaving its other bytes as they were.
  bool ReadScanFields(int index, UserRecord* record, std::size_t head_bytes = 0);
  // The indexes of the live records, in file order; false when a record cannot be read.
  bool FindAllLive(std::vector<int>* indexes);
  int FindLive(const std::string& key_name, const UserRecord& probe, UserRecord* found,
               bool* read_failed);
  int ReadStore();
  bool KeepUnreadableStore();
  void ReopenConfig(const std::string& user_no);
  bool ApplyField(const std::string& field_name, const UserRecord& from, UserRecord* to) const;
  // The checks Add makes before it writes: trims USERID and USERNAME, refuses lengths beyond the
  // fields and a name or identifier another live user holds (the record at except_index aside).
  bool PrepareNewRecord(UserRecord* record, int except_index);
  // Rewrites the file with the records at drop (indexes) removed and record appended; false,
  // with the file reloaded, when any step fails.
  bool RewriteWithout(const std::vector<int>& drop, const UserRecord& record);
  // Deletes every entry inside folder (a Windows path), keeping the folder itself.
  void EmptyFolder(const std::string& folder) const;
  enum class WriteKind { Append, Replace };
  // Encrypts a copy of record and appends it or replaces the record at index, then writes both
  // copies of the file. A failed write reloads the file, so memory never holds what the disk
  // does not.
  bool WriteFile(const UserRecord& record, WriteKind kind, int index);

  UserStoreContext m_context;
  std::string m_store_path;
  std::unique_ptr<ConfigLocal> m_config;
  CurrentUserCert m_cert;
  UserPasswords m_passwords;
  std::string m_current_user_no;
  std::unique_ptr<ScopedUserRecord> m_current_record;
  std::unique_ptr<RecordFile> m_pRecordFile;
  std::string m_logged_in_user_no;
  bool m_initialized = false;
  int m_last_read = RecordFile::kOk;
  // Set when the store on disk could not be read: its copies are kept before the next write.
  bool m_keep_before_write = false;
  // The record the last scan by name or identifier found, while the records in memory are as
  // they were then (the record file's revision): when it is the first live record with its
  // number, a lookup of that number (a login making its user current) takes it without a scan.
  struct FoundByKey {
    std::uint64_t revision = 0;
    int index = -1;
    char user_no[kUserNoFieldBytes] = {};
  };
  FoundByKey m_found_by_key;
};

}  // namespace vexa
