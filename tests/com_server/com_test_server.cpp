// A local server program for the cross-process COM tests. Started with "-Embedding" it serves
// IComTest objects until Quit (or Crash) and records each start in C:\comtest\starts.log, so a
// test can count how many servers ran. With "--client report|hold" it is a client process
// instead: it creates an object through CoCreateInstance, prints the server's process id, and
// ("hold") then waits to be killed while holding the object.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/local/activation.h"
#include "platform/com/local/apartment.h"
#include "platform/com/local/server.h"
#include "platform/kernel/modal_loop.h"
#include "platform/machine/machine.h"
#include "tests/com_server/com_test_interface.h"

namespace comtest {
namespace {

// Every object the factory creates is tied to this lock, and LockServer's Lock and Unlock calls go
// to it as well.
ServerLock g_server_lock;
// Incremented by the release hook that RunServer installs; Releases reports its current value.
LONG g_releases = 0;  // apartment thread only
// Only ServerPid increments it, so ModalLoop's difference counts the ServerPid calls that ran
// during its loop.
LONG g_calls = 0;     // apartment thread only: the calls served, ModalLoop's own excepted

class ComTest : public DispatchImpl<IComTest> {
 public:
  ComTest() : DispatchImpl<IComTest>(ComTestTable()) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    const InterfaceEntry entries[] = {{&IID_IUnknown, this}, {&IID_IDispatch, this},
                                      {&IID_IComTest, this}};
    return QueryInterfaceFromTable(entries, 3, iid, object);
  }

  HRESULT Exchange(BSTR text, BSTR* reply, VARIANT value, VARIANT* echoed) override {
    const std::u16string_view head = BstrView(text);
    const std::u16string_view tail = BstrView(*reply);
    // The new string holds head, then '|', then tail. For example, "new" and "old" give 3 + 1 + 3
    // = 7 units, "new|old".
    BSTR joined = SysAllocStringLen(nullptr, static_cast<UINT>(head.size() + 1 + tail.size()));
    if (joined == nullptr) {
      return E_OUTOFMEMORY;
    }
    head.copy(joined, head.size());
    joined[head.size()] = u'|';
    tail.copy(joined + head.size() + 1, tail.size());
    // The old reply is freed only after its units have been copied, because tail still points into
    // it.
    SysFreeString(*reply);
    *reply = joined;
    // The call's result is VariantCopy's result, so a copy that fails still leaves *reply
    // replaced.
    return VariantCopy(echoed, &value);
  }
  HRESULT OutStartsEmpty(VARIANT* value, VARIANT* type_seen) override {
    // Anything type_seen held is released before the overwrite; *value is only read, so a caller's
    // [out] argument arrives and leaves unchanged.
    VariantClear(type_seen);
    type_seen->vt = VT_I4;
    type_seen->lVal = value->vt;
    return S_OK;
  }
  HRESULT ServerPid(VARIANT* pid) override {
    ++g_calls;
    VariantClear(pid);
    pid->vt = VT_I4;
    pid->lVal = static_cast<LONG>(getpid());
    return S_OK;
  }
  HRESULT ObjectCount(VARIANT* count) override {
    VariantClear(count);
    count->vt = VT_I4;
    count->lVal = LocalServerObjectCount();
    return S_OK;
  }
  // _exit never returns and runs no destructors, so the caller sees its connection end in the
  // middle of the call.
  HRESULT Crash() override { _exit(3); }
  HRESULT Quit() override {
    // This only tells the main loop to end; S_FALSE is still this call's result.
    MainMessageLoop().Quit();
    return S_FALSE;
  }
  HRESULT Releases(VARIANT* count) override {
    VariantClear(count);
    count->vt = VT_I4;
    count->lVal = g_releases;
    return S_OK;
  }
  HRESULT ModalLoop(VARIANT* calls_run) override {
    MessageQueue& queue = CurrentThreadQueue();
    int ticks = 0;
    bool message_seen = false;
    // Both hooks capture locals by reference, so they must be cleared before the method returns,
    // as the last steps do.
    queue.SetDispatchHook(WM_TIMER, [&ticks](const MSG&) { ++ticks; });
    queue.SetDispatchHook(WM_USER, [&message_seen](const MSG&) { message_seen = true; });
    UINT_PTR timer = queue.SetTimer(0, USER_TIMER_MINIMUM);
    queue.Post(WM_USER, 0, 0);
    LONG calls_before = g_calls;
    Machine& machine = CurrentMachine();
    // An empty marker file shows a waiting test that the loop is running. A path that cannot be
    // resolved, or that cannot be opened, skips the marker and leaves the loop itself unaffected.
    Result<std::string> marker = machine.ResolvePath("C:\\comtest\\modal");
    if (marker.ok()) {
      auto file = machine.fs().Open(marker.value(), OpenMode::Append);
      if (file.ok()) {
        static_cast<void>(file.value()->Close());
      }
    }
    // The loop ends only after three timer ticks, the posted WM_USER message, and at least one
    // call waiting on the main loop. Any other end yields E_ABORT below.
    ModalEnd end = RunModalLoop(queue, [&] {
      return ticks >= 3 && message_seen && MainMessageLoop().waiting() > 0;
    });
    if (marker.ok()) {
      static_cast<void>(machine.fs().Remove(marker.value()));
    }
    queue.KillTimer(timer);
    queue.SetDispatchHook(WM_TIMER, nullptr);
    queue.SetDispatchHook(WM_USER, nullptr);
    VariantClear(calls_run);
    calls_run->vt = VT_I4;
    // If g_calls was 4 before the loop and is still 4 after it, calls_run is 0.
    calls_run->lVal = g_calls - calls_before;
    return end == ModalEnd::Done ? S_OK : E_ABORT;
  }
  HRESULT Echo(BSTR text, BSTR* echoed) override {
    *echoed = SysAllocStringLen(text, SysStringLen(text));
    // A null result counts as out of memory only when text itself was not null.
    return *echoed != nullptr || text == nullptr ? S_OK : E_OUTOFMEMORY;
  }
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    const InterfaceEntry entries[] = {{&IID_IUnknown, this}, {&IID_IClassFactory, this}};
    return QueryInterfaceFromTable(entries, 2, iid, object);
  }
  // The factory is a static that is never deleted, so no reference count is kept.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (outer != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    return ComObject<ComTest>::Create(&g_server_lock, iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      g_server_lock.Lock();
    } else {
      g_server_lock.Unlock();
    }
    return S_OK;
  }
};

// Every failure here is ignored. Each start that succeeds appends one line holding the process id,
// so the line count is the number of starts. CreateFolder's error is ignored because the folder
// may already exist.
void RecordStart(Machine& machine) {
  Result<std::string> folder = machine.ResolvePath("C:\\comtest");
  Result<std::string> log = machine.ResolvePath("C:\\comtest\\starts.log");
  if (!folder.ok() || !log.ok()) {
    return;
  }
  static_cast<void>(machine.fs().CreateFolder(folder.value()));
  Result<std::unique_ptr<File>> file = machine.fs().Open(log.value(), OpenMode::Append);
  if (file.ok()) {
    std::string line = std::to_string(getpid()) + "\n";
    static_cast<void>(file.value()->Append(line.data(), line.size()));
    static_cast<void>(file.value()->Close());
  }
}

int RunServer() {
  Machine& machine = CurrentMachine();
  RecordStart(machine);
  RegisterTypeDescription(ComTestDescription());
  CoInitialize(nullptr);
  SetLocalServerReleaseHook([](LONG) { ++g_releases; });
  // Being static, the factory outlives the registration and the message loop.
  static Factory factory;
  DWORD cookie = 0;
  HRESULT hr = RegisterLocalServerClass(CLSID_ComTestObject, &factory, REGCLS_MULTIPLEUSE, &cookie);
  if (FAILED(hr)) {
    std::fprintf(stderr, "com_test_server: register: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  MainMessageLoop().Run();
  // The class is revoked before the server stops, then the queue is pumped until idle before COM
  // is uninitialized.
  static_cast<void>(RevokeLocalServerClass(cookie));
  StopLocalServer();
  MainMessageLoop().PumpUntilIdle();
  CoUninitialize();
  return 0;
}

int RunClient(const std::string& mode) {
  // The activation is installed before CoCreateInstance, which relies on it to reach a local
  // server.
  InstallLocalServerActivation();
  CoInitialize(nullptr);
  ComPtr<IDispatch> object;
  HRESULT hr = CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_LOCAL_SERVER, IID_IComTest,
                                object.ReceiveVoid());
  if (FAILED(hr)) {
    std::printf("error 0x%08X\n", static_cast<unsigned>(hr));
    return 2;
  }
  Variant pid;
  // ServerPid takes no arguments; its value comes back through pid.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  hr = object->Invoke(kDispidServerPid, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                      pid.get(), nullptr, nullptr);
  if (FAILED(hr)) {
    std::printf("error 0x%08X\n", static_cast<unsigned>(hr));
    return 2;
  }
  std::printf("%ld\n", static_cast<long>(pid->lVal));
  // The flush makes the line readable by the test at once, even in "hold" mode, where the process
  // never exits by itself.
  std::fflush(stdout);
  if (mode == "hold") {
    for (;;) {
      pause();  // until the test kills this process
    }
  }
  return 0;
}

}  // namespace
}  // namespace comtest

int main(int argc, char** argv) {
  // Any other command line, "-Embedding" included, runs the server.
  if (argc >= 3 && std::strcmp(argv[1], "--client") == 0) {
    return comtest::RunClient(argv[2]);
  }
  return comtest::RunServer();
}
