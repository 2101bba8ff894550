// Test support: a command set that records the calls it gets and runs whatever body a test gives
// it, for testing the process state and the dispatcher without the real command objects; and a
// guard that resets the process state at the end of a scope.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "identity/core/command_set.h"
#include "identity/core/global_state.h"
#include "identity/service/identity_service.h"

namespace vexa {
namespace testing {

struct StubCall {
  std::int32_t id;
  void* input;
  void* output;
};

class StubCommandSet : public CommandSet {
 public:
  using Body = std::function<void(std::int32_t id, void* input, void* output)>;

  StubCommandSet(std::vector<StubCall>* calls, Body body)
      : m_calls(calls), m_body(std::move(body)) {}

  void Run(std::int32_t id, void* input, void* output) override {
    m_calls->push_back({id, input, output});
    if (m_body) {
      m_body(id, input, output);
    }
  }

 private:
  std::vector<StubCall>* m_calls;
  Body m_body;
};

// Makers of stub sets that append every call to *calls (which must outlive the sets) and run
// body (may be empty).
inline CommandSets StubCommandSets(std::vector<StubCall>* calls,
                                   StubCommandSet::Body body = nullptr) {
  CommandSets sets;
  auto maker = [calls, body](GlobalVar&) -> std::unique_ptr<CommandSet> {
    return std::make_unique<StubCommandSet>(calls, body);
  };
  sets.user_manage = maker;
  sets.login_commands = maker;
  return sets;
}

// Resets the process's identity service, its real command sets registered again, when it goes
// out of scope. Declared right after a TempMachine, it
// runs while that machine is still current, however the test ends.
struct ResetGlobalStateOnExit {
  ResetGlobalStateOnExit() = default;
  ResetGlobalStateOnExit(const ResetGlobalStateOnExit&) = delete;
  ResetGlobalStateOnExit& operator=(const ResetGlobalStateOnExit&) = delete;
  ~ResetGlobalStateOnExit() { ResetIdentityServiceForTesting(); }
};

}  // namespace testing
}  // namespace vexa
