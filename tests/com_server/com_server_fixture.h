// The fixture of the cross-process COM tests: a temporary machine with the test local server
// program registered as a LocalServer32 class, helpers to call its objects, and client processes
// of the same program whose standard output the test reads.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/local/activation.h"
#include "platform/com/local/connection.h"
#include "platform/com/local/server.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"
#include "tests/com_server/com_test_interface.h"

extern char** environ;

namespace comtest {

inline constexpr char kProgram[] = "C:\\WINDOWS\\system32\\comtest.exe";

struct Client {
  pid_t pid = -1;
  int output = -1;
};

class ComServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(COM_TEST_SERVER_PATH, m_machine.Host(kProgram));
    RegisterLocalServer(CLSID_ComTestObject, kProgram);
    InstallLocalServerActivation();
    CoInitialize(nullptr);
  }

  static void RegisterLocalServer(REFCLSID clsid, const std::string& command_line) {
    HKEY key = nullptr;
    std::string path = "CLSID\\" + FormatGuid(clsid) + "\\LocalServer32";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(command_line.c_str()),
                             static_cast<DWORD>(command_line.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // Servers outlive their clients by design: the machine ends every process it still runs
  // when it goes, after the test, whether it passed or not.
  void TearDown() override { CoUninitialize(); }

  std::vector<long> ServerStarts() {
    std::ifstream starts(m_machine.Host("C:\\comtest\\starts.log"));
    std::vector<long> pids;
    long pid = 0;
    while (starts >> pid) {
      pids.push_back(pid);
    }
    return pids;
  }

  ComPtr<IDispatch> Create() {
    ComPtr<IDispatch> object;
    HRESULT hr = CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_LOCAL_SERVER, IID_IComTest,
                                  object.ReceiveVoid());
    EXPECT_EQ(hr, S_OK) << std::hex << hr;
    return object;
  }

  // Calls dispid with arguments given in declaration order.
  static HRESULT Call(IDispatch* object, DISPID dispid, std::vector<VARIANT> arguments,
                      VARIANT* result = nullptr) {
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(dispid, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                          result, nullptr, nullptr);
  }

  static long CallForLong(IDispatch* object, DISPID dispid) {
    Variant result;
    HRESULT hr = Call(object, dispid, {}, result.get());
    EXPECT_EQ(hr, S_OK) << std::hex << hr;
    return result->lVal;
  }

  Client StartClient(const char* mode) {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "VEXA_MACHINE=", 13) != 0) {
        environment.emplace_back(*entry);
      }
    }
    environment.push_back("VEXA_MACHINE=" + m_machine.root());
    std::vector<char*> envp;
    for (std::string& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = COM_TEST_SERVER_PATH;
    std::string flag = "--client";
    std::string mode_text = mode;
    char* argv[] = {program.data(), flag.data(), mode_text.data(), nullptr};
    Client client;
    EXPECT_EQ(posix_spawn(&client.pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    client.output = pipe_fds[0];
    return client;
  }

  // The first line the client printed (the server's process id, or "error ...").
  static std::string ReadLine(const Client& client) {
    std::string line;
    char c;
    while (read(client.output, &c, 1) == 1 && c != '\n') {
      line += c;
    }
    return line;
  }

  static int Finish(Client& client) {
    close(client.output);
    int status = 0;
    waitpid(client.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  plat::testing::TempMachine m_machine;
};

}  // namespace comtest
