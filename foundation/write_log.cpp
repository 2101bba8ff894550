#include "foundation/write_log.h"

#include "foundation/text_util.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

const char kSystemTag[] = "[SYSTEM]";

// A tail after "[SYSTEM]" must name a file directly inside the system directory.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || plat::GbkFind(name, "..") != std::string::npos) {
    return false;
  }
  return plat::GbkFind(name, '\\') == std::string::npos &&
         plat::GbkFind(name, '/') == std::string::npos;
}

}  // namespace

std::string LogFilePath(const std::string& path) {
  plat::Machine& machine = plat::CurrentMachine();
  if (path.empty()) {
    return machine.SystemDirectory() + "\\VEXALog.txt";
  }
  std::size_t tag = plat::GbkFind(path, kSystemTag);
  if (tag == std::string::npos) {
    return path;
  }
  std::string name = path.substr(tag + sizeof(kSystemTag) - 1);
  if (!IsPlainFileName(name)) {
    return "";
  }
  return machine.SystemDirectory() + "\\" + name;
}

void WriteLog(const std::string& message, const std::string& path) {
  std::string windows_path = LogFilePath(path);
  if (windows_path.empty()) {
    return;
  }
  plat::Machine& machine = plat::CurrentMachine();
  auto host_path = machine.ResolvePath(windows_path);
  if (!host_path.ok()) {
    return;
  }
  plat::LocalDateTime now = machine.clock().LocalNow();
  std::string line = "[" + IntToString(now.year) + "-" + IntToString(now.month) + "-" +
                     IntToString(now.day) + " " + IntToString(now.hour) + ":" +
                     IntToString(now.minute) + ":" + IntToString(now.second) + "]" + message +
                     "\r\n";
  auto file = machine.fs().Open(*host_path, plat::OpenMode::Append);
  if (!file.ok()) {
    return;
  }
  (void)(*file)->Append(line.data(), line.size());
  (void)(*file)->Close();
}

}  // namespace vexa
