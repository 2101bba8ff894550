// One Duktape heap for one page: ES5 with the time limit and memory cap a hostile page meets.
// Scripts run in protected calls, so a script error becomes a ScriptFailure with its line; the
// time limit is checked by the engine's interrupt counter, so an endless loop is stopped even
// when it calls nothing (the program's watchdog holds it where the engine does not check); an
// allocation beyond the cap fails inside the engine, and from then on the page is stopped as
// at its time limit, so a page that catches the error cannot go on at the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <duktape.h>

#include "platform/machine/clock.h"
#include "tools/pagehost/page_watchdog.h"

namespace pagehost {

struct ScriptLimits {
  std::int64_t time_limit_ms = 30000;                  // the whole page, scripts and timers
  std::size_t memory_limit_bytes = 256u * 1024 * 1024;  // the engine's heap
};

struct ScriptFailure {
  int line = 0;         // 1-based within the script's text; 0 when unknown
  std::string message;  // "TypeError: ...", as the engine names it
};

// Thrown by a native function's body to become a script error of type code; caught by
// CallNative before the engine unwinds, so no C++ frame is skipped.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message, duk_errcode_t code = DUK_ERR_ERROR)
      : std::runtime_error(message), m_code(code) {}
  duk_errcode_t code() const { return m_code; }

 private:
  duk_errcode_t m_code;
};

// Runs body (a native function's work), marked as native code for the watchdog, and turns a ScriptError or any other exception into a
// script error thrown after every C++ object of body is gone.
duk_ret_t CallNative(duk_context* context, duk_ret_t (*body)(duk_context*));

class ScriptEngine {
 public:
  // watchdog (may be null) is told when the page's thread enters and leaves script.
  ScriptEngine(plat::Clock& clock, const ScriptLimits& limits, PageWatchdog* watchdog = nullptr);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  duk_context* context() const { return m_context; }
  // Starts the time limit (the page's first script).
  void StartClock();
  bool timed_out() const { return m_timed_out; }
  // Whether the page asked for memory beyond the cap; once it has, it stays so.
  bool over_memory() const { return m_over_memory; }
  // Stopped by either limit.
  bool stopped() const { return m_timed_out || m_over_memory; }
  // Whether the time limit has passed; once it has, it stays passed.
  bool CheckTimeOut();
  // Whether the page must stop now (a limit passed); the engine's interrupt check.
  bool CheckStop() { return CheckTimeOut() || m_over_memory; }

  // Compiles and runs source as a global script named file_name. Leaves the stack as it was.
  std::optional<ScriptFailure> Run(const std::string& source, const std::string& file_name);
  // Calls the function below the nargs arguments on top of the stack with this undefined and
  // pops it, its arguments and the result.
  std::optional<ScriptFailure> CallFunction(int nargs);
  // The memory the heap holds now.
  std::size_t used_bytes() const { return m_used_bytes; }
  // "256 MiB": the cap as messages give it.
  std::string MemoryCapText() const;
  // The engine of context's heap.
  static ScriptEngine& Of(duk_context* context);

  // A native function that needs a pointer of its own (a control's member) finds it by the
  // function's magic, a cheaper read than a property of the function on every call. Returns the
  // magic to give the function, 0 when every slot is taken (the caller then keeps the pointer
  // elsewhere). The pointer stays in its slot for the heap's life; its owner keeps it valid while
  // the function can be called.
  duk_int_t AddNativeSlot(const void* pointer);
  // The pointer of the running native function's slot; nullptr when its magic is 0.
  static const void* CurrentNativeSlot(duk_context* context);

 private:
  friend duk_ret_t CallNative(duk_context* context, duk_ret_t (*body)(duk_context*));
  static void* Allocate(void* udata, duk_size_t size);
  static void* Reallocate(void* udata, void* pointer, duk_size_t size);
  static void Free(void* udata, void* pointer);
  std::optional<ScriptFailure> FailureOnTop();
  // An allocation was refused at the cap: the page stops.
  void OverMemory();

  plat::Clock& m_clock;
  ScriptLimits m_limits;
  std::int64_t m_deadline_micros = INT64_MAX;
  PageWatchdog* m_watchdog;
  bool m_timed_out = false;
  bool m_over_memory = false;
  std::size_t m_used_bytes = 0;
  std::vector<const void*> m_native_slots;
  duk_context* m_context = nullptr;
};

}  // namespace pagehost
