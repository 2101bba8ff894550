// The interface of the test local server: a dual interface whose methods exercise every
// argument direction across processes, and a few that let a test look into or end the server.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/interface_table.h"
#include "platform/com/type_description.h"
#include "platform/com/unknown.h"

namespace comtest {

using namespace plat;  // NOLINT: test code written in the Windows idiom

inline constexpr CLSID CLSID_ComTestObject = GuidLiteral("{6F1C2A3B-8D4E-4F50-9A61-7B8C9D0E1F23}");
inline constexpr IID IID_IComTest = GuidLiteral("{2B3C4D5E-6F70-4812-93A4-B5C6D7E8F901}");

constexpr DISPID kDispidExchange = 1;
constexpr DISPID kDispidOutStartsEmpty = 2;
constexpr DISPID kDispidServerPid = 3;
constexpr DISPID kDispidObjectCount = 4;
constexpr DISPID kDispidCrash = 5;
constexpr DISPID kDispidQuit = 6;
constexpr DISPID kDispidReleases = 7;
constexpr DISPID kDispidEcho = 8;
constexpr DISPID kDispidModalLoop = 9;

class IComTest : public IDispatch {
 public:
  // *reply becomes text + "|" + the old *reply; *echoed a copy of value.
  virtual HRESULT Exchange(BSTR text, BSTR* reply, VARIANT value, VARIANT* echoed) = 0;
  // *type_seen: the type *value had when the call arrived; *value is left alone.
  virtual HRESULT OutStartsEmpty(VARIANT* value, VARIANT* type_seen) = 0;
  virtual HRESULT ServerPid(VARIANT* pid) = 0;
  // Objects clients hold in the server now.
  virtual HRESULT ObjectCount(VARIANT* count) = 0;
  // Ends the server process at once, in the middle of the call.
  virtual HRESULT Crash() = 0;
  // Ends the server's message loop after this call; returns S_FALSE.
  virtual HRESULT Quit() = 0;
  // How often the server's release hook ran.
  virtual HRESULT Releases(VARIANT* count) = 0;
  // *echoed becomes a copy of text (the benchmark's call: one string each way).
  virtual HRESULT Echo(BSTR text, BSTR* echoed) = 0;
  // Runs a modal loop on the server's thread, as a dialog opened by a call does, until its own
  // timer has ticked three times, its own posted message has come and another call waits (the
  // file C:\comtest\modal is there while it runs). *calls_run: the calls served meanwhile.
  virtual HRESULT ModalLoop(VARIANT* calls_run) = 0;
};

// The rows of IComTest: the server's dispatch table, the clients' description.
inline const DispatchTable& ComTestTable() {
  static const DispatchTable table =
      InterfaceTable<IComTest>(IID_IComTest, "IComTest")
          .Method<&IComTest::Exchange>(kDispidExchange, "Exchange", In<VT_BSTR>("text"),
                                       InOut<VT_BSTR | VT_BYREF>("reply"), In("value"),
                                       Out("echoed"))
          .Method<&IComTest::OutStartsEmpty>(kDispidOutStartsEmpty, "OutStartsEmpty", Out("value"),
                                             Retval("type_seen"))
          .Method<&IComTest::ServerPid>(kDispidServerPid, "ServerPid", Retval("pid"))
          .Method<&IComTest::ObjectCount>(kDispidObjectCount, "ObjectCount", Retval("count"))
          .Method<&IComTest::Crash>(kDispidCrash, "Crash")
          .Method<&IComTest::Quit>(kDispidQuit, "Quit")
          .Method<&IComTest::Releases>(kDispidReleases, "Releases", Retval("count"))
          .Method<&IComTest::Echo>(kDispidEcho, "Echo", In<VT_BSTR>("text"),
                                   Retval<VT_BSTR | VT_BYREF>("echoed"))
          .Method<&IComTest::ModalLoop>(kDispidModalLoop, "ModalLoop", Retval("calls_run"))
          .Build();
  return table;
}

inline const TypeDescription& ComTestDescription() { return ComTestTable().description; }

}  // namespace comtest
