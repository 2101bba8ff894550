/*
 * Lays out, opens and serves an emulated Windows machine kept in a host folder. Create makes the
 * root and its parents, keeps or writes machine.ini, and ensures the drive_c layout and user
 * profile. Open runs Create, fills each missing service with a host one it owns, parses
 * machine.ini through the chosen file system and builds the front end. The settings queries,
 * ExpandEnvironmentStrings and ResolvePath read the parsed settings, and ResolveInside adds a link
 * check on top of ResolvePath. A process-wide pointer swapped by ScopedMachine selects the current
 * machine, and a default machine is opened once from DefaultRoot when none is set.
 */
#include "platform/machine/machine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/machine/host_environment.h"
#include "platform/text/gbk.h"
#include "platform/machine/scripted_front_end.h"

namespace plat {
namespace {

// ResolvePath refuses paths of this many bytes or more, counting bytes of the GBK text, so a
// double-byte character counts twice.
constexpr std::size_t kMaxPath = 260;  // MAX_PATH, the NUL included

// Written as machine.ini when the root has none, comment lines included. Create also parses it to
// get the user name for a new machine.
const char kDefaultSettings[] =
    "# The emulated Windows machine. platform: NT, 9x or Win32s; available=no makes the\n"
    "# version call fail.\n"
    "[windows]\n"
    "platform=NT\n"
    "major=5\n"
    "minor=1\n"
    "build=2600\n"
    "[user]\n"
    "name=vexa\n"
    "admin=yes\n"
    "[frontend]\n"
    "script=\n";

// Succeeds when the folder is created or already exists, so repeated Create calls keep what is
// there. Any other CreateFolder error is returned.
Status EnsureFolder(FileSystem& fs, const std::string& path) {
  Status status = fs.CreateFolder(path);
  if (status.ok() || status.Is(kErrorAlreadyExists)) {
    return Status::Ok();
  }
  return status;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Steps by GBK character and skips two-byte characters whole, so a trail byte in the ASCII range
// is not tested. Refuses control bytes below 0x20 and < > : " | ? *, which covers the wildcards.
bool HasRefusedCharacter(const std::string& component) {
  for (std::size_t i = 0; i < component.size(); i += GbkCharLength(component, i)) {
    if (GbkCharLength(component, i) == 2) {
      continue;
    }
    auto c = static_cast<unsigned char>(component[i]);
    if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
        c == '*') {
      return true;
    }
  }
  return false;
}

// Utf8 name of the entry of folder that matches name: exact first, then without ASCII case.
std::string MatchComponent(FileSystem& fs, const std::string& folder, const std::string& name) {
  // Stat on the exact spelling comes first, so the common case needs no folder listing. A folder
  // of "/" is special-cased to avoid a doubled slash.
  std::string exact = folder == "/" ? "/" + name : folder + "/" + name;
  if (fs.Stat(exact).ok()) {
    return name;
  }
  // When listing fails or nothing matches, the name is returned as given, so a missing component
  // keeps its spelling.
  auto entries = fs.ListFolder(folder);
  if (entries.ok()) {
    // Host names are UTF-8; ASCII folding is safe on them (no UTF-8 byte of a multi-byte
    // character is ASCII).
    std::string wanted = GbkAsciiLower(name);
    // Only A-Z are folded in the host names. When several entries differ only in case, the first
    // one listed that equals wanted wins.
    for (const FolderEntry& entry : *entries) {
      std::string lower = entry.name;
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c - 'A' + 'a');
        }
      }
      if (lower == wanted) {
        return entry.name;
      }
    }
  }
  return name;
}

// Null until a ScopedMachine sets it. While it is null, CurrentMachine falls back to the default
// machine.
Machine*& CurrentPointer() {
  static Machine* current = nullptr;
  return current;
}

}  // namespace

Machine::~Machine() = default;

// Example: with VEXA_MACHINE and XDG_DATA_HOME unset and HOME=/home/u, the result is
// /home/u/.local/share/vexa/machine. With HOME unset as well, it is
// /tmp/.local/share/vexa/machine.
std::string Machine::DefaultRoot() {
  std::string root = HostEnvironment("VEXA_MACHINE");
  if (!root.empty()) {
    return root;
  }
  std::string data = HostEnvironment("XDG_DATA_HOME");
  if (data.empty()) {
    std::string home = HostEnvironment("HOME");
    data = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
  }
  return data + "/vexa/machine";
}

Status Machine::Create(const std::string& root) {
  auto fs = NewHostFileSystem();
  // The root's own parents may be missing (a fresh XDG folder); create them one by one.
  std::string partial;
  // Example: root /a/b splits into "", "a", "b". The leading empty part sets partial to "/", then
  // /a and /a/b are ensured in turn. Empty parts from doubled slashes are skipped.
  for (const std::string& part : GbkSplit(root, '/')) {
    if (part.empty()) {
      if (partial.empty()) {
        partial = "/";
      }
      continue;
    }
    partial = partial.empty() ? part : (partial == "/" ? "/" + part : partial + "/" + part);
    PLAT_RETURN_IF_ERROR(EnsureFolder(*fs, partial));
  }
  // An existing machine.ini replaces the default settings, and its read or parse error is returned
  // before any folder of the layout is made.
  auto settings = MachineSettings::Parse(kDefaultSettings);
  std::string ini_path = root + "/machine.ini";
  if (fs->Stat(ini_path).ok()) {
    auto text = ReadWholeFile(*fs, ini_path);
    if (!text.ok()) {
      return text.status();
    }
    settings = MachineSettings::Parse(*text);
    if (!settings.ok()) {
      return settings.status();
    }
  } else {
    PLAT_RETURN_IF_ERROR(WriteFileAtomically(*fs, ini_path, kDefaultSettings,
                                             sizeof(kDefaultSettings) - 1));
  }
  std::string user = settings->Get("user", "name", "vexa");
  // Parents come before their children in this list, so each folder's parent has already been
  // ensured when it is reached.
  const char* folders[] = {"/drive_c",
                           "/drive_c/WINDOWS",
                           "/drive_c/WINDOWS/system32",
                           "/drive_c/WINDOWS/Temp",
                           "/drive_c/Program Files",
                           "/drive_c/Documents and Settings",
                           "/drive_c/RECYCLER",
                           "/registry",
                           "/run"};
  for (const char* folder : folders) {
    PLAT_RETURN_IF_ERROR(EnsureFolder(*fs, root + folder));
  }
  // Each profile folder is made after its parent. These folders back UserProfile, TempDirectory
  // and the APPDATA expansion.
  std::string profile = root + "/drive_c/Documents and Settings/" + GbkToUtf8(user);
  PLAT_RETURN_IF_ERROR(EnsureFolder(*fs, profile));
  PLAT_RETURN_IF_ERROR(EnsureFolder(*fs, profile + "/Local Settings"));
  PLAT_RETURN_IF_ERROR(EnsureFolder(*fs, profile + "/Local Settings/Temp"));
  PLAT_RETURN_IF_ERROR(EnsureFolder(*fs, profile + "/Application Data"));
  return Status::Ok();
}

Result<std::unique_ptr<Machine>> Machine::Open(const std::string& root, MachineServices services) {
  // A relative root is refused before anything is created on disk.
  if (root.empty() || root[0] != '/') {
    return Status::Error(kErrorBadPathname, "open machine " + root + ": not an absolute path");
  }
  // Runs on every Open, so a missing part of the layout is restored and an existing machine.ini is
  // checked before the machine is built.
  PLAT_RETURN_IF_ERROR(Machine::Create(root));
  std::unique_ptr<Machine> machine(new Machine());
  machine->m_root = root;
  // Drops trailing slashes but keeps a lone "/", so paths built as m_root + "/..." and
  // ResolveInside's prefix tests see no doubled separator.
  while (machine->m_root.size() > 1 && machine->m_root.back() == '/') {
    machine->m_root.pop_back();
  }
  // Each missing service is replaced by a host one stored in an m_own_ member. Services the caller
  // passes in are only pointed to.
  if (services.fs == nullptr) {
    machine->m_own_fs = NewHostFileSystem();
    services.fs = machine->m_own_fs.get();
  }
  if (services.clock == nullptr) {
    machine->m_own_clock = NewHostClock();
    services.clock = machine->m_own_clock.get();
  }
  if (services.random == nullptr) {
    machine->m_own_random = NewHostRandom();
    services.random = machine->m_own_random.get();
  }
  machine->m_fs = services.fs;
  machine->m_clock = services.clock;
  machine->m_random = services.random;

  // Reads machine.ini again through m_fs, which may be a test's file system rather than the host
  // one Create used.
  auto text = ReadWholeFile(*machine->m_fs, machine->m_root + "/machine.ini");
  if (!text.ok()) {
    return text.status();
  }
  auto settings = MachineSettings::Parse(*text);
  if (!settings.ok()) {
    return settings.status();
  }
  machine->m_settings = std::move(settings.value());

  if (services.front_end == nullptr) {
    // A relative script setting is taken from the machine root. An empty one is passed on as is.
    std::string script = machine->m_settings.Get("frontend", "script");
    if (!script.empty() && script[0] != '/') {
      script = machine->m_root + "/" + script;
    }
    machine->m_own_front_end = NewScriptedFrontEnd(*machine->m_fs, script, machine->RunFolder());
    services.front_end = machine->m_own_front_end.get();
  }
  machine->m_front_end = services.front_end;
  return machine;
}

Status Machine::SetSetting(const std::string& section, const std::string& key,
                           const std::string& value) {
  m_settings.Set(section, key, value);
  // The whole settings text is reformatted and written atomically on every change.
  std::string text = m_settings.Format();
  return WriteFileAtomically(*m_fs, m_root + "/machine.ini", text.data(), text.size());
}

WindowsVersion Machine::windows_version() const {
  WindowsVersion version;
  // Matching ignores case. "9x" and "win32s" pick those platforms, and any other value, "NT"
  // included, gives kWindowsNT. available is false only for "no".
  std::string platform = GbkAsciiLower(m_settings.Get("windows", "platform", "NT"));
  version.available = GbkAsciiLower(m_settings.Get("windows", "available", "yes")) != "no";
  version.platform = platform == "9x"       ? WindowsVersion::kWindows9x
                     : platform == "win32s" ? WindowsVersion::kWin32s
                                            : WindowsVersion::kWindowsNT;
  version.major = m_settings.GetInt("windows", "major", 5);
  version.minor = m_settings.GetInt("windows", "minor", 1);
  version.build = m_settings.GetInt("windows", "build", 2600);
  return version;
}

std::string Machine::user_name() const { return m_settings.Get("user", "name", "vexa"); }

bool Machine::user_is_admin() const {
  // Any value other than "no", in any case, counts as an administrator.
  return GbkAsciiLower(m_settings.Get("user", "admin", "yes")) != "no";
}

std::string Machine::UserProfile() const {
  return "C:\\Documents and Settings\\" + Utf8ToGbk(user_name());
}

std::string Machine::TempDirectory() const { return UserProfile() + "\\Local Settings\\Temp"; }

std::string Machine::ExpandEnvironmentStrings(const std::string& text) const {
  // Names match without case, and every value is built from the machine's settings and fixed
  // paths, never from the host environment.
  auto lookup = [this](const std::string& name, std::string& value) {
    std::string key = GbkAsciiLower(name);
    if (key == "userprofile") {
      value = UserProfile();
    } else if (key == "systemroot" || key == "windir") {
      value = WindowsDirectory();
    } else if (key == "systemdrive") {
      value = "C:";
    } else if (key == "temp" || key == "tmp") {
      value = TempDirectory();
    } else if (key == "username") {
      value = Utf8ToGbk(user_name());
    } else if (key == "allusersprofile") {
      value = "C:\\Documents and Settings\\All Users";
    } else if (key == "programfiles") {
      value = "C:\\Program Files";
    } else if (key == "appdata") {
      value = UserProfile() + "\\Application Data";
    } else {
      return false;
    }
    return true;
  };
  std::string out;
  std::size_t i = 0;
  // Example: for "50%%TEMP%", the first pair encloses an empty name, which is unknown. So "%" is
  // copied, scanning resumes at the second %, and that % opens %TEMP%, which expands.
  while (i < text.size()) {
    std::size_t open = GbkFind(text, '%', i);
    if (open == std::string::npos) {
      out += text.substr(i);
      break;
    }
    std::size_t close = GbkFind(text, '%', open + 1);
    // A % with no partner ends expansion, and the rest of the text is copied unchanged.
    if (close == std::string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, open - i);
    std::string value;
    if (lookup(text.substr(open + 1, close - open - 1), value)) {
      out += value;
      i = close + 1;
    } else {
      // Copies the unknown name with its opening % only and restarts at the closing %, so that %
      // can open the next reference.
      out += text.substr(open, close - open);
      i = close;
    }
  }
  return out;
}

Result<std::string> Machine::ResolvePath(const std::string& windows_path) {
  // Checked first, on the byte length of the GBK text, so an overlong path is refused even if
  // folding would shorten it.
  if (windows_path.size() >= kMaxPath) {
    return Status::Error(kErrorFilenameExcedRange, "path of " +
                                                       std::to_string(windows_path.size()) +
                                                       " characters");
  }
  if (windows_path.empty()) {
    return Status::Error(kErrorPathNotFound, "empty path");
  }
  std::string path = windows_path;
  char drive = 'C';
  std::string rest;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    // Clearing bit 0x20 upper-cases the letter, so c: and C: both map to drive_c.
    drive = static_cast<char>(path[0] & ~0x20);
    rest = path.substr(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // Two leading separators, in either direction, mark a network path, which has no host mapping.
    return Status::Error(kErrorBadPathname, "network path " + GbkToUtf8(windows_path));
  } else {
    // Anything else, including a path that starts with one backslash, is taken from the top of
    // drive C:.
    rest = path;
  }
  std::string host;
  if (drive == 'C') {
    host = m_root + "/drive_c";
  } else if (drive == 'Z') {
    // Z: maps to the host's "/", outside the machine folder. ResolveInside is what holds a caller
    // to the root.
    host = "/";
  } else {
    return Status::Error(kErrorPathNotFound, "drive " + std::string(1, drive) + ": of " +
                                                 GbkToUtf8(windows_path));
  }
  std::string base = host;
  std::vector<std::string> components;
  std::string current;
  auto flush_component = [&]() -> Status {
    // Windows drops trailing dots and spaces of a name.
    while (!current.empty() && (current.back() == '.' || current.back() == ' ') &&
           current != "." && current != "..") {
      current.pop_back();
    }
    if (current.empty() || current == ".") {
      current.clear();
      return Status::Ok();
    }
    if (current == "..") {
      // A ".." at the top of the drive is ignored, so C:\..\x resolves to drive_c/x and never
      // climbs out of the drive.
      if (!components.empty()) {
        components.pop_back();
      }
      current.clear();
      return Status::Ok();
    }
    if (HasRefusedCharacter(current)) {
      return Status::Error(kErrorInvalidName, "name in " + GbkToUtf8(windows_path));
    }
    components.push_back(current);
    current.clear();
    return Status::Ok();
  };
  for (std::size_t i = 0; i < rest.size();) {
    std::size_t len = GbkCharLength(rest, i);
    // Only single-byte characters are taken as separators, so a trail byte with the value of '\\'
    // stays inside its name.
    if (len == 1 && IsSeparator(rest[i])) {
      PLAT_RETURN_IF_ERROR(flush_component());
    } else {
      current.append(rest, i, len);
    }
    i += len;
  }
  // Flushes the last component, which has no separator after it.
  PLAT_RETURN_IF_ERROR(flush_component());

  std::string resolved = base;
  // Once a component is missing, later ones cannot exist, so they are appended as spelled without
  // listing or Stat calls.
  bool exists_so_far = true;
  for (const std::string& component : components) {
    std::string name = GbkToUtf8(component);
    if (exists_so_far) {
      std::string matched = MatchComponent(*m_fs, resolved, name);
      std::string next = resolved == "/" ? "/" + matched : resolved + "/" + matched;
      exists_so_far = m_fs->Stat(next).ok();
      resolved = next;
    } else {
      resolved = resolved == "/" ? "/" + name : resolved + "/" + name;
    }
  }
  return resolved;
}

Result<std::string> Machine::ResolveInside(const std::string& windows_path, LinkRule rule) {
  Result<std::string> host = ResolvePath(windows_path);
  PLAT_RETURN_IF_ERROR(host.status());
  // The root is compared in resolved form because ResolveLinks of a path below it yields link-free
  // names.
  Result<std::string> root = m_fs->ResolveLinks(m_root);
  PLAT_RETURN_IF_ERROR(root.status());
  // The deepest part of the path that exists, and where it leads.
  std::string existing = *host;
  Result<std::string> leads = m_fs->ResolveLinks(existing);
  // While ResolveLinks fails, the path is shortened one parent at a time until a prefix resolves.
  // Stopping at "/" or "." keeps the loop finite.
  while (!leads.ok() && existing != "/" && existing != ".") {
    existing = HostParentFolder(existing);
    leads = m_fs->ResolveLinks(existing);
  }
  PLAT_RETURN_IF_ERROR(leads.status());
  // Requires a '/' right after the prefix, so /m/rootx does not count as below /m/root.
  auto below = [](const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
  };
  const bool inside = *leads == *root || below(*leads, *root);
  // Without links the path leads where it is spelled: the root's own place, then the same names.
  const bool unlinked = (existing == m_root || below(existing, m_root)) &&
                        *leads == *root + existing.substr(m_root.size());
  if (!inside || (rule == LinkRule::NoLinks && !unlinked)) {
    return Status::Error(kErrorAccessDenied, GbkToUtf8(windows_path) + " leads to " + *leads +
                                                 ", outside the machine or through a link");
  }
  // Returns the host path as spelled, not where its links lead.
  return host;
}

MachineExtension& Machine::Extension(
    const void* key, const std::function<std::unique_ptr<MachineExtension>()>& make) {
  std::lock_guard<std::mutex> lock(m_extensions_mutex);
  // operator[] inserts an empty slot for a new key, and make fills it. Holding the lock across
  // make means concurrent first calls build one extension.
  std::unique_ptr<MachineExtension>& extension = m_extensions[key];
  if (extension == nullptr) {
    extension = make();
  }
  return *extension;
}

Machine& CurrentMachine() {
  static std::unique_ptr<Machine> default_machine;
  static std::once_flag once;
  // A machine made current by a ScopedMachine wins. Otherwise the default machine is opened once,
  // and a failure to open it aborts the process.
  Machine* current = CurrentPointer();
  if (current != nullptr) {
    return *current;
  }
  std::call_once(once, [] {
    std::string root = Machine::DefaultRoot();
    auto opened = Machine::Open(root);
    if (!opened.ok()) {
      std::fprintf(stderr, "cannot open the machine at %s: %s\n", root.c_str(),
                   opened.status().ToString().c_str());
      std::abort();
    }
    // default_machine is never reset, so it stays open for the rest of the process, even while a
    // ScopedMachine later overrides it.
    default_machine = std::move(opened.value());
  });
  return CurrentPointer() != nullptr ? *CurrentPointer() : *default_machine;
}

namespace {

class CurrentMachineClockImpl final : public Clock {
 public:
  // Each call goes to whichever machine is current at that moment, so a swap of machines takes
  // effect on the next call.
  std::int64_t UtcNowMicros() override { return CurrentMachine().clock().UtcNowMicros(); }
  std::int64_t MonotonicMicros() override { return CurrentMachine().clock().MonotonicMicros(); }
  void SleepUntil(std::int64_t deadline) override { CurrentMachine().clock().SleepUntil(deadline); }
  LocalDateTime ToLocal(std::int64_t utc_micros) override {
    return CurrentMachine().clock().ToLocal(utc_micros);
  }
};

}  // namespace

Clock& CurrentMachineClock() {
  static CurrentMachineClockImpl* clock = new CurrentMachineClockImpl();  // outlives thread exits
  return *clock;
}

// Saves the previous pointer before replacing it, so nested ScopedMachines restore in reverse
// order of construction.
ScopedMachine::ScopedMachine(Machine& machine) : m_previous(CurrentPointer()) {
  CurrentPointer() = &machine;
}

ScopedMachine::~ScopedMachine() { CurrentPointer() = m_previous; }

}  // namespace plat
