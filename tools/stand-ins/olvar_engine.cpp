// A stand-in for the messaging engine library olvar.dll, which lies outside the suite: the eight
// exports the hub calls, with the C calling convention and GBK texts. It records every call in
// C:\olvar\calls.log of the machine (process id, thread id, export, each argument escaped, or
// "(null)"), so a test can see what reached the engine and on which thread. InitInstance and
// InitAndAutoLogin block until ExitInstance, or until a test writes "quit" to
// C:\olvar\command.txt (the user quitting the engine). An export named on a line of
// C:\olvar\fail.txt fails at once (the blocking ones return without running). A second engine
// entered while one runs is recorded as "OVERLAP".
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace {

constexpr char kFolder[] = "C:\\olvar";
constexpr char kCallsLog[] = "C:\\olvar\\calls.log";
constexpr char kFailList[] = "C:\\olvar\\fail.txt";
constexpr char kCommandFile[] = "C:\\olvar\\command.txt";

struct Engine {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool exit_requested = false;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

std::string Host(const char* windows_path) {
  plat::Result<std::string> host = plat::CurrentMachine().ResolvePath(windows_path);
  return host.ok() ? host.value() : std::string();
}

std::string ReadMachineFile(const char* windows_path) {
  plat::FileSystem& fs = plat::CurrentMachine().fs();
  plat::Result<std::unique_ptr<plat::File>> file = fs.Open(Host(windows_path), plat::OpenMode::Read);
  if (!file.ok()) {
    return "";
  }
  std::string text;
  char buffer[512];
  for (std::uint64_t offset = 0;;) {
    plat::Result<std::size_t> got = file.value()->ReadAt(offset, buffer, sizeof(buffer));
    if (!got.ok() || got.value() == 0) {
      break;
    }
    text.append(buffer, got.value());
    offset += got.value();
  }
  (void)file.value()->Close();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Escape(const char* text) {
  if (text == nullptr) {
    return "(null)";
  }
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

void Record(const std::string& what, std::initializer_list<const char*> arguments = {}) {
  std::string line = std::to_string(getpid()) + "\t" + std::to_string(syscall(SYS_gettid)) + "\t" + what;
  for (const char* argument : arguments) {
    line += "\t" + Escape(argument);
  }
  line += "\n";
  plat::FileSystem& fs = plat::CurrentMachine().fs();
  (void)fs.CreateFolder(Host(kFolder));
  plat::Result<std::unique_ptr<plat::File>> file = fs.Open(Host(kCallsLog), plat::OpenMode::Append);
  if (file.ok()) {
    (void)file.value()->Append(line.data(), line.size());
    (void)file.value()->Close();
  }
}

bool Told(const char* export_name) {
  for (const std::string& line : Lines(ReadMachineFile(kFailList))) {
    if (line == export_name) {
      return true;
    }
  }
  return false;
}

// Takes a "quit" command if one is waiting.
bool QuitCommanded() {
  for (const std::string& line : Lines(ReadMachineFile(kCommandFile))) {
    if (line == "quit") {
      (void)plat::CurrentMachine().fs().Remove(Host(kCommandFile));
      return true;
    }
  }
  return false;
}

int RunEngine(const char* name) {
  if (Told(name)) {
    Record(std::string(name) + " failed");
    return -1;
  }
  Engine& engine = TheEngine();
  {
    std::unique_lock<std::mutex> lock(engine.mutex);
    if (engine.running > 0) {
      lock.unlock();
      Record("OVERLAP");
      lock.lock();
    }
    ++engine.running;
    // An exit asked for before the engine got this far still ends it.
    for (;;) {
      if (engine.exit_requested) {
        break;
      }
      lock.unlock();
      const bool quit = QuitCommanded();
      lock.lock();
      if (quit) {
        break;
      }
      engine.changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    --engine.running;
    engine.exit_requested = false;
  }
  Record(std::string(name) + " ended");
  return 0;
}

int Simple(const char* name, std::initializer_list<const char*> arguments = {}) {
  Record(name, arguments);
  return Told(name) ? -1 : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitInstance() {
  Record("InitInstance");
  return RunEngine("InitInstance");
}

__attribute__((visibility("default"))) int InitAndAutoLogin(const char* user_name,
                                                            const char* password,
                                                            const char* server,
                                                            const char* nick_name) {
  Record("InitAndAutoLogin", {user_name, password, server, nick_name});
  return RunEngine("InitAndAutoLogin");
}

__attribute__((visibility("default"))) int ExitInstance() {
  Record("ExitInstance");
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mutex);
  engine.exit_requested = true;
  engine.changed.notify_all();
  return 0;
}

__attribute__((visibility("default"))) int Logout() { return Simple("Logout"); }

__attribute__((visibility("default"))) int SetUserInfo(const char* user_name, const char* password,
                                                       const char* server, const char* nick_name) {
  return Simple("SetUserInfo", {user_name, password, server, nick_name});
}

__attribute__((visibility("default"))) int Login() { return Simple("Login"); }

__attribute__((visibility("default"))) int SetParameters(const char* head, const char* port,
                                                         const char* ssl, const char* cookie_names,
                                                         const char* cookie_values,
                                                         const char* tail) {
  return Simple("SetParameters", {head, port, ssl, cookie_names, cookie_values, tail});
}

__attribute__((visibility("default"))) int SendMsg(const char* user) {
  return Simple("SendMsg", {user});
}

}  // extern "C"
