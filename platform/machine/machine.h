// The emulated Windows machine: a folder (the machine root) holding drive C:, the registry
// hives, run-time files (locks, sockets, pending renames) and machine.ini. A Machine owns one
// instance of each service (files, clock, random numbers, front-end) and turns the components'
// Windows paths into host paths. The layers above keep their per-machine state (the registry's
// hives) in it as extensions, so this folder knows nothing of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/status.h"
#include "platform/machine/file_system.h"
#include "platform/machine/clock.h"
#include "platform/machine/random.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/front_end.h"

namespace plat {

// What the version call of the machine reports.
struct WindowsVersion {
  enum Platform { kWin32s = 0, kWindows9x = 1, kWindowsNT = 2 };
  bool available = true;  // false: the version call fails
  int platform = kWindowsNT;
  int major = 5;
  int minor = 1;
  int build = 2600;
};

// Services a test puts in place of the host ones; null means "the host's". The machine does
// not own them; they must outlive it.
struct MachineServices {
  FileSystem* fs = nullptr;
  Clock* clock = nullptr;
  Random* random = nullptr;
  FrontEnd* front_end = nullptr;
};

// Per-machine state of a layer above this folder. The machine owns it and destroys it before its
// services, so an extension may hold references to them.
class MachineExtension {
 public:
  MachineExtension() = default;
  MachineExtension(const MachineExtension&) = delete;
  MachineExtension& operator=(const MachineExtension&) = delete;
  virtual ~MachineExtension() = default;
};

class Machine {
 public:
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  // Lays out a machine at root: drive_c with WINDOWS\system32 and the user's profile,
  // registry/, run/ and machine.ini with default settings. What exists is kept.
  static Status Create(const std::string& root);
  // Opens the machine at root, creating its layout first when it has none.
  static Result<std::unique_ptr<Machine>> Open(const std::string& root,
                                               MachineServices services = {});
  // VEXA_MACHINE, else $XDG_DATA_HOME/vexa/machine, else $HOME/.local/share/vexa/machine.
  static std::string DefaultRoot();

  const std::string& root() const { return m_root; }
  FileSystem& fs() { return *m_fs; }
  Clock& clock() { return *m_clock; }
  Random& random() { return *m_random; }
  FrontEnd& front_end() { return *m_front_end; }
  const MachineSettings& settings() const { return m_settings; }
  // Changes a setting and writes machine.ini.
  Status SetSetting(const std::string& section, const std::string& key, const std::string& value);

  WindowsVersion windows_version() const;
  std::string user_name() const;
  // Whether the user may write HKEY_LOCAL_MACHINE and the system directory.
  bool user_is_admin() const;

  // Windows paths of the machine, without a trailing backslash.
  std::string WindowsDirectory() const { return "C:\\WINDOWS"; }
  std::string SystemDirectory() const { return "C:\\WINDOWS\\system32"; }
  std::string UserProfile() const;
  std::string TempDirectory() const;
  // Expands %NAME% references (USERPROFILE, SYSTEMROOT, WINDIR, SYSTEMDRIVE, TEMP, TMP, USERNAME,
  // ALLUSERSPROFILE, PROGRAMFILES, APPDATA); an unknown name stays as written, as on Windows.
  std::string ExpandEnvironmentStrings(const std::string& text) const;

  // Turns a Windows path (GBK) into a host path (UTF-8). Drive C: is drive_c/ of the root, Z:
  // the host's "/". Each existing component is matched without regard to case (an exact match
  // first); missing components keep their spelling. "." and ".." are folded. A relative path is
  // taken from C:\. Errors: kErrorFilenameExcedRange for 260 characters or more,
  // kErrorInvalidName for wildcards or characters Windows refuses, kErrorPathNotFound for a
  // drive the machine does not have.
  Result<std::string> ResolvePath(const std::string& windows_path);
  // ResolvePath, for a path the caller is about to change, held to this machine's root. With
  // LinkRule::FollowInside the links on the way may be followed as long as the path still leads
  // inside the root; with LinkRule::NoLinks no component below the root may be a link at all.
  // Only the part of the path that exists is examined (a missing tail is as spelled). Drive Z:
  // counts where it names the machine's own folders. Errors: those of ResolvePath, and
  // kErrorAccessDenied for a path that leads outside the root or breaks the link rule.
  enum class LinkRule { FollowInside, NoLinks };
  Result<std::string> ResolveInside(const std::string& windows_path, LinkRule rule);
  // The host folder for lock files, sockets and pending renames.
  std::string RunFolder() const { return m_root + "/run"; }

  // The extension kept under key, made by make when the machine has none yet. key is the
  // address of an object of the layer that owns the extension, so two layers never meet. The
  // extension lives until the machine is destroyed. Thread-safe; make runs under the machine's
  // lock and must not ask this machine for an extension.
  MachineExtension& Extension(const void* key,
                              const std::function<std::unique_ptr<MachineExtension>()>& make);

 private:
  Machine() = default;

  std::string m_root;
  MachineSettings m_settings;
  std::unique_ptr<FileSystem> m_own_fs;
  std::unique_ptr<Clock> m_own_clock;
  std::unique_ptr<Random> m_own_random;
  std::unique_ptr<FrontEnd> m_own_front_end;
  FileSystem* m_fs = nullptr;
  Clock* m_clock = nullptr;
  Random* m_random = nullptr;
  FrontEnd* m_front_end = nullptr;
  // Declared after the services: destroyed before them.
  std::mutex m_extensions_mutex;
  std::map<const void*, std::unique_ptr<MachineExtension>> m_extensions;
};

// The process's current machine. Set at start-up from VEXA_MACHINE (opened, and laid out when
// new, on first use), replaced by a ScopedMachine in tests. Changes only while no other thread
// runs. Aborts the process with a message when the default machine cannot be opened.
Machine& CurrentMachine();

// A clock that is always the current machine's, asked afresh on every call: for the objects of a
// thread that outlive any one machine (its message queue).
Clock& CurrentMachineClock();

// Makes a machine current for its lifetime and puts the previous one back after.
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine& machine);
  ~ScopedMachine();
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

 private:
  Machine* m_previous;
};

}  // namespace plat
