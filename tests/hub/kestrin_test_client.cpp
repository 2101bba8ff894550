// A client process of the hub for the cross-process tests. It runs the steps named on its
// command line in order against one Kestrin.Vexa and one Kestrin.JabberMainDll object (made on
// first use through CoCreateInstance) and prints one line per step: the HRESULT in hex, and for
// "init" and "users" also nRet. "hold" prints "holding" and waits to be killed.
//   init | users | params <address> | login <user> | send <user> | exit | hold
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/kestrin_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/local/activation.h"
#include "tests/hub/dispatch_call.h"

namespace {

using namespace plat;  // NOLINT: test code written in the Windows idiom
using kestrin::testing::Call;
using kestrin::testing::Reference;

class Client {
 public:
  HRESULT Object(REFCLSID clsid, ComPtr<IDispatch>* object) {
    if (*object) {
      return S_OK;
    }
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object->ReceiveVoid());
  }

  std::string Step(const std::string& step, const std::string& argument) {
    char line[64];
    if (step == "init" || step == "users") {
      HRESULT hr = Object(kestrin::CLSID_Vexa, &m_vexa);
      Variant text;
      Variant code;
      if (SUCCEEDED(hr)) {
        hr = Call(m_vexa.get(), step == "init" ? 14 : 3, {Reference(text), Reference(code)});
      }
      std::snprintf(line, sizeof(line), "0x%08X %d", static_cast<unsigned>(hr),
                    static_cast<int>(ReadI2(*code)));
      return line;
    }
    HRESULT hr = Object(kestrin::CLSID_JabberMainDll, &m_jabber);
    if (SUCCEEDED(hr)) {
      Variant text = Variant::FromGbk(argument);
      Variant other = Variant::FromGbk("x");
      if (step == "params") {
        hr = Call(m_jabber.get(), 8, {*text, *other, *other, *other, *other});
      } else if (step == "login") {
        hr = Call(m_jabber.get(), 7, {*text, *other, *other, *other});
      } else if (step == "send") {
        hr = Call(m_jabber.get(), 9, {*text});
      } else if (step == "exit") {
        hr = Call(m_jabber.get(), 4, {});
      } else {
        return "unknown step";
      }
    }
    std::snprintf(line, sizeof(line), "0x%08X", static_cast<unsigned>(hr));
    return line;
  }

 private:
  ComPtr<IDispatch> m_vexa;
  ComPtr<IDispatch> m_jabber;
};

}  // namespace

int main(int argc, char** argv) {
  InstallLocalServerActivation();
  CoInitialize(nullptr);
  Client client;
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "hold") {
      std::printf("holding\n");
      std::fflush(stdout);
      for (;;) {
        pause();  // until the test kills this process
      }
    }
    std::string argument;
    if ((step == "params" || step == "login" || step == "send") && i + 1 < argc) {
      argument = argv[++i];
    }
    std::printf("%s\n", client.Step(step, argument).c_str());
    std::fflush(stdout);
  }
  return 0;
}
