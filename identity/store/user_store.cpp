// The user store's records: opening User.db, scans, lookups, adds, changes, deletes, purges,
// the replacement of a user in one write and the writes behind them. Password and certificate
// operations are in user_password.cpp and user_cert.cpp.
#include "identity/store/user_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/file_util.h"
#include "foundation/install_path.h"
#include "foundation/write_log.h"
#include "identity/store/config_local.h"
#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

constexpr char kStoreSubPath[] = "\\sysdata\\User.db";

// The text field a key name selects; null for any other name.
const char* KeyField(const std::string& key_name, const UserRecord& record, std::size_t* width) {
  if (key_name == "USERNO") {
    *width = sizeof(record.USERNO);
    return record.USERNO;
  }
  if (key_name == "USERID") {
    *width = sizeof(record.USERID);
    return record.USERID;
  }
  if (key_name == "USERNAME") {
    *width = sizeof(record.USERNAME);
    return record.USERNAME;
  }
  return nullptr;
}

bool KeyEquals(const std::string& key_name, const UserRecord& a, const UserRecord& b) {
  std::size_t width = 0;
  const char* field_a = KeyField(key_name, a, &width);
  const char* field_b = KeyField(key_name, b, &width);
  if (field_a == nullptr) {
    return false;
  }
  // The texts before their NULs, compared without copying them (every record of a scan is
  // tested).
  const std::size_t length_a = strnlen(field_a, width);
  return length_a == strnlen(field_b, width) && std::memcmp(field_a, field_b, length_a) == 0;
}

constexpr std::size_t kFlagOffset = offsetof(UserRecord, FLAG);
// How many records ahead a scan asks for the places it will read.
constexpr int kScanPrefetchRecords = 12;

// Scans walk forward, and each record's two scanned places lie on cache lines of their own:
// asking for a later record's lines now lets their loads overlap this record's work.
void PrefetchScanPlaces(const RecordFile& records, int index) {
  if (const std::uint8_t* later = records.RecordAt(index + kScanPrefetchRecords)) {
    __builtin_prefetch(later);
    __builtin_prefetch(later + kFlagOffset);
  }
}

// The text of a field cut to limit bytes (at a GBK boundary) and stripped of trailing blanks, as
// the record keeps it. GBK trail bytes are never blanks, so the strip cannot split a character.
std::string TrimmedText(const char* field, std::size_t width, std::size_t limit) {
  std::string text = plat::GbkCut(RecordFieldText(field, width), limit);
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

// "YYYYMMDDhhmmss" of the machine's local time.
std::string LocalStamp(plat::Machine& machine) {
  const plat::LocalDateTime now = machine.clock().LocalNow();
  char text[32];
  std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return text;
}

// Size of the file at a Windows path; -1 when there is none.
long long StoredFileBytes(plat::Machine& machine, const std::string& path) {
  auto host = machine.ResolvePath(path);
  if (!host.ok()) {
    return -1;
  }
  auto info = machine.fs().Stat(*host);
  if (!info.ok() || info->kind != plat::EntryKind::File) {
    return -1;
  }
  return static_cast<long long>(info->size_bytes);
}

// Whether a folder is at a Windows path.
bool IsFolder(plat::Machine& machine, const std::string& path) {
  if (path.empty()) {
    return false;
  }
  auto host = machine.ResolvePath(path);
  if (!host.ok()) {
    return false;
  }
  auto info = machine.fs().Stat(*host);
  return info.ok() && info->kind == plat::EntryKind::Folder;
}

}  // namespace

User::User(const UserStoreContext& context, const std::string& user_no)
    : RecordCodec(context.store_cipher, kUserRecordBytes),
      m_context(context),
      m_cert(context.server_clock),
      m_passwords(*this, m_context),
      m_current_record(std::make_unique<ScopedUserRecord>()) {
  m_initialized = Initialize(user_no);
}

User::~User() = default;

void LogStoreLine(const UserStoreContext& context, const std::string& line) {
  if (context.log) {
    context.log(line);
  } else {
    WriteLog(line);
  }
}

void User::Log(const std::string& line) const { LogStoreLine(m_context, line); }

std::string User::UserFolder(const std::string& user_no) const {
  if (!IsValidUserNo(user_no) || m_context.install_path.empty()) {
    return std::string();
  }
  return m_context.install_path + "\\SysData\\" + user_no;
}

bool User::Initialize(const std::string& user_no) {
  m_store_path = m_context.install_path + kStoreSubPath;
  m_pRecordFile = std::make_unique<RecordFile>(m_store_path, kUserRecordBytes);
  m_last_read = ReadStore();
  ClearUserRecord(m_current_record->get());
  m_cert.Clear();
  m_current_user_no.clear();
  std::string config_path;
  if (!user_no.empty()) {
    ScopedUserRecord probe;
    SetUserNo(probe.get(), user_no);
    if (!IsValidUserNo(user_no) || !SetCurrentUser("USERNO", *probe)) {
      Log("[User Initialize]SetCurrentUser error");
      m_config = std::make_unique<ConfigLocal>(m_context.store_cipher, std::string());
      return false;
    }
    m_current_user_no = user_no;
    const std::string folder = UserFolder(user_no);
    if (!folder.empty()) {
      config_path = folder + "\\" + kConfigLocalFileName;
    }
  }
  m_config = std::make_unique<ConfigLocal>(m_context.store_cipher, config_path);
  return true;
}

int User::ReadStore() {
  const int result = m_pRecordFile->ReadFile();
  // A missing store is an empty one. A store that is there but cannot be read must not be
  // written over from what little (or nothing) the read left in memory.
  if (result == RecordFile::kOk) {
    m_keep_before_write = false;
  } else if (StoredFileBytes(*m_context.machine, m_store_path) > 0 ||
             StoredFileBytes(*m_context.machine, m_store_path + "~") > 0) {
    m_keep_before_write = true;
  }
  return result;
}

bool User::KeepUnreadableStore() {
  const std::string stamp = "." + LocalStamp(*m_context.machine);
  std::string kept_as;
  for (const std::string& copy : {m_store_path, m_store_path + "~"}) {
    if (StoredFileBytes(*m_context.machine, copy) <= 0) {
      continue;
    }
    // Never over an earlier kept copy: it may hold what this one no longer does.
    std::string target = copy + stamp;
    for (int n = 1; StoredFileBytes(*m_context.machine, target) >= 0 && n < 100; ++n) {
      target = copy + stamp + "-" + std::to_string(n);
    }
    if (RecordFile::CopyWholeFile(copy.c_str(), target.c_str()) <= 0) {
      Log("[User WriteFile] " + copy + " cannot be read and cannot be kept; nothing written");
      return false;
    }
    kept_as += (kept_as.empty() ? "" : ", ") + target;
  }
  Log("[User WriteFile] " + m_store_path + " could not be read; kept as " + kept_as +
      " before it is written");
  m_keep_before_write = false;
  return true;
}

bool User::ReadRecord(int index, UserRecord* record) {
  if (m_pRecordFile->GetAt(index, record) != RecordFile::kOk) {
    return false;
  }
  if (!DecryptRecord(record)) {
    ClearUserRecord(record);
    return false;
  }
  return true;
}

bool User::ReadScanFields(int index, UserRecord* record, std::size_t head_bytes) {
  static_assert(offsetof(UserRecord, USERNO) == 0, "the scanned head starts with USERNO");
  const std::uint8_t* stored = m_pRecordFile->RecordAt(index);
  if (stored == nullptr) {
    return false;
  }
  PrefetchScanPlaces(*m_pRecordFile, index);
  if (!DecryptParts(stored, record,
                    {{0, std::max(head_bytes, sizeof(record->USERNO))}, {kFlagOffset, 1}})) {
    ClearUserRecord(record);
    return false;
  }
  return true;
}

int User::FindLive(const std::string& key_name, const UserRecord& probe, UserRecord* found,
                   bool* read_failed) {
  *read_failed = false;
  std::size_t width = 0;
  const char* probe_field = KeyField(key_name, probe, &width);
  if (probe_field == nullptr) {
    return -1;
  }
  const bool by_number = key_name == "USERNO";
  // A record's key text equals the probe's when the bytes up to and with the probe's NUL (the
  // whole field for a text that fills it) are the same; only those are decrypted.
  const std::size_t key_offset =
      static_cast<std::size_t>(probe_field - reinterpret_cast<const char*>(&probe));
  const std::size_t compared = std::min(strnlen(probe_field, width) + 1, width);
  if (by_number && m_found_by_key.index >= 0 &&
      m_found_by_key.revision == m_pRecordFile->Revision()) {
    const int index = m_found_by_key.index;
    UserRecord* target = found;
    ScopedUserRecord scratch;
    if (target == nullptr) {
      target = scratch.get();
    }
    const std::size_t length = strnlen(probe.USERNO, sizeof(probe.USERNO));
    if (length == strnlen(m_found_by_key.user_no, sizeof(m_found_by_key.user_no)) &&
        std::memcmp(probe.USERNO, m_found_by_key.user_no, length) == 0 &&
        ReadRecord(index, target) && IsLiveRecord(*target) &&
        KeyEquals(key_name, *target, probe)) {
      return index;
    }
  }
  if (!by_number) {
    m_found_by_key.index = -1;
  }
  // The numbers of the live records before the one found (a scan by name or identifier), to
  // tell whether it is the first with its number.
  std::vector<long> numbers_before;
  const int count = m_pRecordFile->GetCount();
  // What ReadScanFields and IsLiveRecord read and KeyEquals compares, decrypted on the way.
  const PartReader reader = Reader();
  if (count > 0 && !reader.IsValid()) {
    *read_failed = true;
    return -1;
  }
  static_assert(sizeof(UserRecord::USERNO) <= 8 && sizeof(m_found_by_key.user_no) <= 8,
                "USERNO is read as one word");
  for (int i = 0; i < count; ++i) {
    PrefetchScanPlaces(*m_pRecordFile, i);
    const std::uint8_t* stored = m_pRecordFile->RecordAt(i);
    if (reader.Byte(stored, kFlagOffset) != static_cast<unsigned char>(kRecordLive)) {
      continue;
    }
    // A live record's number is valid (IsLiveRecord): six digits, then a NUL. The digits are
    // tested and read in the one pass. The word's last byte is USERID's first.
    unsigned char head[8];
    reader.Read8(stored, 0, head);
    long number = 0;
    unsigned not_digit = 0;
    for (std::size_t d = 0; d < kUserNoChars; ++d) {
      const unsigned digit = unsigned{head[d]} - unsigned{'0'};
      not_digit |= digit > 9 ? 1u : 0u;
      number = number * 10 + static_cast<long>(digit);
    }
    if (not_digit != 0 || head[kUserNoChars] != '\0') {
      continue;
    }
    if (!reader.Equals(stored, key_offset, probe_field, compared)) {
      if (!by_number) {
        numbers_before.push_back(number);
      }
      continue;
    }
    if (found != nullptr && !ReadRecord(i, found)) {
      *read_failed = true;
      return -1;
    }
    if (!by_number && std::find(numbers_before.begin(), numbers_before.end(), number) ==
                          numbers_before.end()) {
      m_found_by_key.revision = m_pRecordFile->Revision();
      m_found_by_key.index = i;
      std::memcpy(m_found_by_key.user_no, head, sizeof(m_found_by_key.user_no));
    }
    return i;
  }
  return -1;
}

bool User::Get(const std::string& key_name, UserRecord* record) {
  bool read_failed = false;
  ScopedUserRecord found;
  const int index = FindLive(key_name, *record, found.get(), &read_failed);
  if (read_failed) {
    Log("[User Get]m_pRecordFile->GetAt error");
    return false;
  }
  if (index < 0) {
    return false;
  }
  *record = *found;
  return true;
}

bool User::SetCurrentUser(const std::string& key_name, const UserRecord& record) {
  ScopedUserRecord found;
  *found = record;
  if (!Get(key_name, found.get())) {
    Log("[User SetCurrentUser]Get error");
    return false;
  }
  **m_current_record = *found;
  m_cert.Show(*found);
  return true;
}

void User::ReopenConfig(const std::string& user_no) {
  const std::string folder = UserFolder(user_no);
  // The store reads the file only to keep its place; whether it opened changes nothing here.
  (void)m_config->Open(folder.empty() ? std::string()
                                      : folder + "\\" + kConfigLocalFileName);
}

bool User::SetUser(const std::string& user_no) {
  if (user_no == m_current_user_no) {
    return true;
  }
  if (user_no.empty()) {
    m_current_user_no.clear();
    ClearUserRecord(m_current_record->get());
    m_cert.Clear();
    ReopenConfig(std::string());
    return true;
  }
  ScopedUserRecord probe;
  SetUserNo(probe.get(), user_no);
  // A longer text would be cut to another user's number by the field.
  if (!IsValidUserNo(user_no) || !SetCurrentUser("USERNO", *probe)) {
    Log("[User SetUser]SetCurrentUser error");
    return false;
  }
  m_current_user_no = user_no;
  ReopenConfig(user_no);
  return true;
}

bool User::GetCurrentUser(UserRecord* record) const {
  const UserRecord& current = **m_current_record;
  if (current.FLAG != kRecordLive || UserNameText(current).empty()) {
    return false;
  }
  *record = current;
  return true;
}

std::string User::GerNewUserNo(const std::string& leaving_user_no) {
  ScopedUserRecord scratch;
  long highest = 0;
  const int count = m_pRecordFile->GetCount();
  for (int i = 0; i < count; ++i) {
    if (!ReadScanFields(i, scratch.get())) {
      Log("[User GerNewUserNo]m_pRecordFile->GetAt error");
      return std::string();
    }
    if (IsLiveRecord(*scratch) && UserNoText(*scratch) != leaving_user_no) {
      const long number = std::strtol(UserNoText(*scratch).c_str(), nullptr, 10);
      highest = number > highest ? number : highest;
    }
  }
  if (highest >= 999999) {
    return std::string();  // seven digits would not fit the field
  }
  char text[24];
  std::snprintf(text, sizeof(text), "%06ld", highest + 1);
  return text;
}

bool User::PrepareNewRecord(UserRecord* record, int except_index) {
  record->FLAG = kRecordLive;
  // Trimmed before the duplicate check: "张三 " is the same user as "张三" once stored.
  SetUserId(record, TrimmedText(record->USERID, sizeof(record->USERID), kUserIdTextBytes));
  SetUserName(record,
              TrimmedText(record->USERNAME, sizeof(record->USERNAME), kUserNameTextBytes));
  if (!LengthsFitFields(*record)) {
    return false;
  }
  for (const char* key_name : {"USERNAME", "USERID"}) {
    std::size_t width = 0;
    const char* field = KeyField(key_name, *record, &width);
    if (RecordFieldText(field, width).empty()) {
      continue;
    }
    bool read_failed = false;
    const int holder = FindLive(key_name, *record, nullptr, &read_failed);
    if (read_failed || (holder >= 0 && holder != except_index)) {
      return false;
    }
  }
  return true;
}

bool User::Add(UserRecord* record) {
  if (!PrepareNewRecord(record, -1)) {
    return false;
  }
  const std::string user_no = GerNewUserNo();
  if (user_no.empty()) {
    return false;
  }
  SetUserNo(record, user_no);
  if (!WriteFile(*record, WriteKind::Append, 0)) {
    Log("[User Add]WriteFile error");
    return false;
  }
  if (!MakeUserDataDir(user_no, m_context.install_path)) {
    Delete(user_no, DeleteMode::Purge);
    return false;
  }
  return true;
}

bool User::Replace(const std::string& user_no, UserRecord* record) {
  ScopedUserRecord probe;
  SetUserNo(probe.get(), user_no);
  bool read_failed = false;
  const int old_index =
      IsValidUserNo(user_no) ? FindLive("USERNO", *probe, nullptr, &read_failed) : -1;
  if (old_index < 0) {
    Log("[User Replace]Get error");
    return false;
  }
  if (!PrepareNewRecord(record, old_index)) {
    return false;
  }
  // The record's check value and key are bound to its number: it must be the one an add after
  // the purge would give.
  const std::string new_no = UserNoText(*record);
  if (new_no.empty() || new_no != GerNewUserNo(user_no)) {
    Log("[User Replace]USERNO error");
    return false;
  }
  // The replaced record goes, and with it every deleted one, as the purge would remove them.
  std::vector<int> drop;
  std::vector<std::string> dropped_numbers;
  ScopedUserRecord scratch;
  const int count = m_pRecordFile->GetCount();
  for (int i = 0; i < count; ++i) {
    if (!ReadScanFields(i, scratch.get())) {
      Log("[User Replace]m_pRecordFile->GetAt error");
      return false;
    }
    if (i == old_index || IsDeletedRecord(*scratch)) {
      drop.push_back(i);
      dropped_numbers.push_back(UserNoText(*scratch));
    }
  }
  // The folder comes first, so the new user is never stored without it.
  const std::string new_folder = UserFolder(new_no);
  const bool had_folder = IsFolder(*m_context.machine, new_folder);
  if (!MakeUserDataDir(new_no, m_context.install_path)) {
    Log("[User Replace]MakeUserDataDir error");
    return false;
  }
  if (!RewriteWithout(drop, *record)) {
    // The file itself may have taken the new records while its mirror kept the old ones; what
    // was read back is what the store now holds.
    ScopedUserRecord stored;
    SetUserNo(stored.get(), new_no);
    if (!Get("USERNO", stored.get()) ||
        std::memcmp(stored.get(), record, sizeof(UserRecord)) != 0) {
      // Only a file read back without the new user proves the folder made for it unused.
      if (!had_folder && m_last_read == RecordFile::kOk) {
        (void)DeletePath(new_folder);
      }
      return false;
    }
  }
  if (m_logged_in_user_no == user_no) {
    EndLogin();
  }
  const std::string shown_no = UserNoText(**m_current_record);
  for (const std::string& gone : {user_no, new_no}) {
    if (m_current_user_no == gone || shown_no == gone) {
      m_current_user_no.clear();
      ClearUserRecord(m_current_record->get());
      m_cert.Clear();
      ReopenConfig(std::string());
    }
  }
  for (const std::string& number : dropped_numbers) {
    if (number == new_no) {
      // The purge would have deleted this folder and the add made it anew: nothing of the
      // replaced user (its configuration store) passes to the new one.
      EmptyFolder(new_folder);
      continue;
    }
    ScopedUserRecord holder;
    SetUserNo(holder.get(), number);
    if (FindLive("USERNO", *holder, nullptr, &read_failed) >= 0 || read_failed) {
      continue;
    }
    (void)DeletePath(UserFolder(number));
  }
  return true;
}

bool User::RewriteWithout(const std::vector<int>& drop, const UserRecord& record) {
  ScopedUserRecord encrypted;
  *encrypted = record;
  bool edited = EncryptRecord(encrypted.get());
  edited = edited && m_pRecordFile->RemoveAt(drop) == RecordFile::kOk;
  edited = edited && m_pRecordFile->Add(encrypted.get()) == RecordFile::kOk;
  if (!edited || (m_keep_before_write && !KeepUnreadableStore()) ||
      m_pRecordFile->WriteFile() != RecordFile::kOk) {
    Log("[User Replace]m_pRecordFile->WriteFile error");
    m_last_read = ReadStore();
    return false;
  }
  return true;
}

void User::EmptyFolder(const std::string& folder) const {
  if (folder.empty()) {
    return;
  }
  plat::Machine& machine = *m_context.machine;
  auto host = machine.ResolvePath(folder);
  if (!host.ok()) {
    return;
  }
  auto entries = machine.fs().ListFolder(*host);
  if (!entries.ok()) {
    return;
  }
  for (const plat::FolderEntry& entry : *entries) {
    // As the purge's delete: whatever cannot go stays, the rest still goes.
    (void)plat::DeleteTree(machine.fs(), *host + "/" + entry.name);
  }
}

bool User::ApplyField(const std::string& field_name, const UserRecord& from,
                      UserRecord* to) const {
  if (field_name == "USERID") {
    SetUserId(to, UserIdText(from));
  } else if (field_name == "USERNOHASH") {
    SetUserNoHash(to, UserNoHashBytes(from));
  } else if (field_name == "CERT") {
    SetCert(to, CertBytes(from));
  } else if (field_name == "PRVKEY") {
    SetPrivateKey(to, PrivateKeyBytes(from));
  } else if (field_name == "HARDCERTINFO") {
    const std::size_t length = HardCertInfoLength(from);
    StoreLength(to->HARDCERTINFO_LEN, static_cast<std::uint32_t>(length));
    std::copy(from.HARDCERTINFO, from.HARDCERTINFO + length, to->HARDCERTINFO);
    std::fill(to->HARDCERTINFO + length, to->HARDCERTINFO + sizeof(to->HARDCERTINFO), 0);
  } else if (field_name == "SOFTCERTVALIDFLAG") {
    to->SOFTCERTVALIDFLAG = from.SOFTCERTVALIDFLAG;
  } else if (field_name == "HARDCERTVALIDFLAG") {
    to->HARDCERTVALIDFLAG = from.HARDCERTVALIDFLAG;
  } else if (field_name == "FLAG") {
    to->FLAG = from.FLAG;
  } else if (field_name == "EXT") {
    std::copy(from.EXT, from.EXT + sizeof(from.EXT), to->EXT);
  } else {
    return false;
  }
  return true;
}

bool User::Modify(const std::string& key_name, const std::string& field_name,
                  const UserRecord& record) {
  bool read_failed = false;
  ScopedUserRecord found;
  const int index = FindLive(key_name, record, found.get(), &read_failed);
  if (read_failed) {
    Log("[User Modify]m_pRecordFile->GetAt error");
    return false;
  }
  if (index < 0 || !ApplyField(field_name, record, found.get())) {
    return false;
  }
  if (!WriteFile(*found, WriteKind::Replace, index)) {
    Log("[User Modify]WriteFile error");
    return false;
  }
  UserRecord& current = **m_current_record;
  const std::string current_no = UserNoText(current);
  if (!current_no.empty() && current_no == UserNoText(*found)) {
    if (field_name == "CERT" || field_name == "SOFTCERTVALIDFLAG") {
      // The certificate shown must stay the one stored.
      if (!SetCurrentUser("USERNO", current)) {
        ClearUserRecord(&current);
        m_cert.Clear();
      }
    } else if (!Get("USERNO", &current)) {
      ClearUserRecord(&current);
    }
  }
  return true;
}

bool User::Rewrite(const UserRecord& record) {
  bool read_failed = false;
  const int index = FindLive("USERNO", record, nullptr, &read_failed);
  if (index < 0 || !WriteFile(record, WriteKind::Replace, index)) {
    return false;
  }
  UserRecord& current = **m_current_record;
  if (UserNoText(current) == UserNoText(record) && !Get("USERNO", &current)) {
    ClearUserRecord(&current);
  }
  return true;
}

bool User::WriteFile(const UserRecord& record, WriteKind kind, int index) {
  ScopedUserRecord encrypted;
  *encrypted = record;
  if (!EncryptRecord(encrypted.get())) {
    Log("[User WriteFile] m_pRecordFile->WriteFile error");
    return false;
  }
  if (kind == WriteKind::Append) {
    if (m_pRecordFile->Add(encrypted.get()) != RecordFile::kOk) {
      Log("[User WriteFile] m_pRecordFile->Add error");
      return false;
    }
  } else if (m_pRecordFile->SetAt(index, encrypted.get()) != RecordFile::kOk) {
    Log("[User WriteFile] m_pRecordFile->SetAt error");
    return false;
  }
  if ((m_keep_before_write && !KeepUnreadableStore()) ||
      m_pRecordFile->WriteFile() != RecordFile::kOk) {
    Log("[User WriteFile] m_pRecordFile->WriteFile error");
    m_last_read = ReadStore();
    return false;
  }
  return true;
}

bool User::Delete(const std::string& user_no, DeleteMode mode) {
  if (user_no != UserNoText(**m_current_record) && !SetUser(user_no)) {
    Log("[User Delete]SetUser error1");
    return false;
  }
  ScopedUserRecord record;
  if (!GetCurrentUser(record.get())) {
    Log("[User Delete]GetCurrentUser error2");
    return false;
  }
  record->FLAG = kRecordDeleted;
  if (!Modify("USERNO", "FLAG", *record)) {
    Log("[User Delete] Modify FLAG error");
    return false;
  }
  if (m_logged_in_user_no == user_no) {
    EndLogin();
  }
  if (mode == DeleteMode::Purge && !RemoveAllDeleted()) {
    Log("[User Delete] this->RemoveAllDeleted error");
  }
  const std::string now_current = UserNoText(**m_current_record);
  if (now_current != user_no && !SetUser(now_current)) {
    Log("[User Delete]SetUser error2");
  }
  return true;
}

bool User::RemoveAllDeleted() {
  // Every deleted record goes in one write, so the file holds either all of them or none, and
  // the loop is bounded by the number of records.
  ScopedUserRecord scratch;
  std::vector<int> indexes;
  std::vector<std::string> removed;
  const int count = m_pRecordFile->GetCount();
  for (int i = 0; i < count; ++i) {
    if (!ReadScanFields(i, scratch.get())) {
      Log("[User RemoveAllDeleted]m_pRecordFile->GetAt error1");
      return false;
    }
    if (IsDeletedRecord(*scratch)) {
      indexes.push_back(i);
      removed.push_back(UserNoText(*scratch));
    }
  }
  if (indexes.empty()) {
    return true;
  }
  // The indexes come from the scan above, so the removal cannot refuse them.
  if (m_pRecordFile->RemoveAt(indexes) != RecordFile::kOk) {
    Log("[User RemoveAllDeleted]m_pRecordFile->RemoveAt error");
    m_last_read = ReadStore();
    return false;
  }
  if ((m_keep_before_write && !KeepUnreadableStore()) ||
      m_pRecordFile->WriteFile() != RecordFile::kOk) {
    Log("[User RemoveAllDeleted]m_pRecordFile->WriteFile error1");
    m_last_read = ReadStore();
    return false;
  }
  for (const std::string& user_no : removed) {
    // A number freed by a delete may have been given to a new user before the purge ran; that
    // user's folder stays.
    ScopedUserRecord probe;
    SetUserNo(probe.get(), user_no);
    bool read_failed = false;
    if (FindLive("USERNO", *probe, nullptr, &read_failed) >= 0 || read_failed) {
      continue;
    }
    const std::string folder = UserFolder(user_no);
    if (!folder.empty()) {
      DeletePath(folder);
    }
  }
  return true;
}

int User::GetRealCount() {
  ScopedUserRecord scratch;
  int live = 0;
  const int count = m_pRecordFile->GetCount();
  for (int i = 0; i < count; ++i) {
    if (!ReadScanFields(i, scratch.get())) {
      Log("[User GetRealCount]m_pRecordFile->GetAt error");
      return 0;
    }
    live += IsLiveRecord(*scratch) ? 1 : 0;
  }
  return live;
}

bool User::FindAllLive(std::vector<int>* indexes) {
  ScopedUserRecord scratch;
  const int count = m_pRecordFile->GetCount();
  for (int i = 0; i < count; ++i) {
    if (!ReadScanFields(i, scratch.get())) {
      return false;
    }
    if (IsLiveRecord(*scratch)) {
      indexes->push_back(i);
    }
  }
  return true;
}

bool User::GetAllUser(UserRecordList* records) {
  FreeRecords(records);
  // The live records are found first, so the list is allocated once: every buffer a growing
  // list gives up has to be wiped.
  std::vector<int> live;
  if (!FindAllLive(&live)) {
    return false;
  }
  records->resize(live.size());
  for (std::size_t n = 0; n < live.size(); ++n) {
    if (!ReadRecord(live[n], &(*records)[n])) {
      FreeRecords(records);
      return false;
    }
  }
  return !records->empty();
}

bool User::VisitAllUsers(const std::function<bool(const UserRecord&)>& visit) {
  std::vector<int> live;
  if (!FindAllLive(&live) || live.empty()) {
    return false;
  }
  ScopedUserRecord record;
  for (int index : live) {
    if (!ReadRecord(index, record.get())) {
      return false;
    }
    if (!visit(*record)) {
      break;
    }
  }
  return true;
}

void User::FreeRecords(UserRecordList* records) {
  // The wiping allocator clears the buffer when it is released.
  UserRecordList().swap(*records);
}

void User::EndLogin() {
  m_logged_in_user_no.clear();
  if (m_context.pse != nullptr) {
    m_context.pse->ClearUser();
  }
  if (m_context.on_logout) {
    m_context.on_logout();
  }
}

}  // namespace vexa
