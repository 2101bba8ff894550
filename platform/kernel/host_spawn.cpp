// posix_spawn with the environment of this process and the caller's overrides, and the reaping
// of the children.
#include "platform/kernel/host_spawn.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace plat {
namespace {

std::string VariableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the spawn attributes and file actions, so every path out destroys them.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&m_attributes);
    posix_spawn_file_actions_init(&m_actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t m_attributes;
  posix_spawn_file_actions_t m_actions;
};

}  // namespace

Result<pid_t> SpawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const SpawnOptions& options) {
  if (!options.working_folder.empty()) {
    struct stat info;
    if (stat(options.working_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return Status::Error(kErrorPathNotFound, "start " + program + ": working folder " +
                                                   options.working_folder + " does not exist");
    }
  }
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    bool overridden = false;
    for (const std::string& override_entry : options.environment_overrides) {
      overridden = overridden || VariableName(override_entry) == VariableName(*entry);
    }
    if (!overridden) {
      environment.emplace_back(*entry);
    }
  }
  environment.insert(environment.end(), options.environment_overrides.begin(),
                     options.environment_overrides.end());
  std::vector<std::string> argv_texts;
  argv_texts.push_back(program);
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(environment);

  SpawnSetup setup;
  if (options.detached) {
    posix_spawnattr_setflags(&setup.m_attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&setup.m_actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (!options.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.m_actions, options.working_folder.c_str());
  }
  pid_t pid = 0;
  const int rc =
      options.search_path
          ? posix_spawnp(&pid, program.c_str(), &setup.m_actions, &setup.m_attributes,
                         argv.data(), envp.data())
          : posix_spawn(&pid, program.c_str(), &setup.m_actions, &setup.m_attributes,
                        argv.data(), envp.data());
  if (rc != 0) {
    return Status::Error(rc == ENOENT || rc == ENOTDIR ? kErrorFileNotFound : kErrorAccessDenied,
                         "start " + program + ": " + std::strerror(rc));
  }
  return pid;
}

bool ProcessExited(pid_t pid) {
  int status = 0;
  pid_t rc;
  do {
    rc = waitpid(pid, &status, WNOHANG);
  } while (rc < 0 && errno == EINTR);
  return rc == pid || (rc < 0 && errno == ECHILD);
}

bool ProcessExited(pid_t pid, int* exit_code) {
  int status = 0;
  pid_t rc;
  do {
    rc = waitpid(pid, &status, WNOHANG);
  } while (rc < 0 && errno == EINTR);
  if (rc != pid) {
    return rc < 0 && errno == ECHILD;
  }
  *exit_code = WIFEXITED(status)     ? WEXITSTATUS(status)
               : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                     : -1;
  return true;
}

Result<std::string> OwnProgramHostPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return Status::Error(kErrorFileNotFound, "find the program of this process");
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

bool KillProcess(pid_t pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

std::vector<pid_t> ProcessesRunningFile(std::uint64_t device, std::uint64_t inode) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return found;
  }
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || end == entry->d_name || *end != '\0') {
      continue;
    }
    // stat follows the exe link to the very file the process runs.
    struct stat info;
    const std::string exe = std::string("/proc/") + entry->d_name + "/exe";
    if (stat(exe.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == device &&
        static_cast<std::uint64_t>(info.st_ino) == inode) {
      found.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return found;
}

int WaitForExit(pid_t pid, long timeout_ms) {
  // A child process runs in real time whatever clock the machine keeps, so its wait does too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    int status = 0;
    const pid_t rc = waitpid(pid, &status, WNOHANG);
    if (rc == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (rc < 0 && errno != EINTR) {
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

Status SpawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment_overrides,
                     const std::string& working_folder) {
  SpawnOptions options;
  options.environment_overrides = environment_overrides;
  options.working_folder = working_folder;
  options.detached = true;
  options.search_path = true;
  Result<pid_t> pid = SpawnProcess(program, arguments, options);
  if (!pid.ok()) {
    return pid.status();
  }
  ReapInBackground(pid.value());
  return Status::Ok();
}

}  // namespace plat
