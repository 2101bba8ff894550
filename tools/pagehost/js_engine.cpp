// The page's Duktape heap: counted allocations, the time-out hook, protected runs.
#include "tools/pagehost/js_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pagehost {

namespace {

// Each block starts with its size, so the heap's total can be kept exact.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);

void FatalError(void*, const char* message) {
  // The engine cannot go on (an error outside every protected call); nothing can be unwound.
  std::fprintf(stderr, "vexa-pagehost: script engine failure: %s\n",
               message != nullptr ? message : "(no message)");
  std::abort();
}

}  // namespace

duk_ret_t CallNative(duk_context* context, duk_ret_t (*body)(duk_context*)) {
  // message is a plain array, and the scope ends inside try, because duk_error does not return:
  // nothing with a destructor may still be live in this frame when it is called.
  char message[512];
  duk_errcode_t code = DUK_ERR_ERROR;
  try {
    // Marks the thread as in native code for the watchdog while body runs.
    InScriptScope native(ScriptEngine::Of(context).m_watchdog, false);
    return body(context);
  } catch (const ScriptError& error) {
    code = error.code();
    std::snprintf(message, sizeof(message), "%s", error.what());
  } catch (const std::bad_alloc&) {
    code = DUK_ERR_RANGE_ERROR;
    std::snprintf(message, sizeof(message), "out of memory");
  } catch (const std::exception& error) {
    std::snprintf(message, sizeof(message), "%s", error.what());
  } catch (...) {
    std::snprintf(message, sizeof(message), "internal error of the page host");
  }
  return duk_error(context, code, "%s", message);
}

ScriptEngine::ScriptEngine(plat::Clock& clock, const ScriptLimits& limits,
                           PageWatchdog* watchdog)
    : m_clock(clock), m_limits(limits), m_watchdog(watchdog) {
  // this becomes the heap's udata, through which Of, the allocators and the time-out check find
  // the engine.
  m_context = duk_create_heap(&Allocate, &Reallocate, &Free, this, &FatalError);
  if (m_context == nullptr) {
    throw std::bad_alloc();
  }
}

ScriptEngine::~ScriptEngine() { duk_destroy_heap(m_context); }

void ScriptEngine::StartClock() {
  // Until this is called the deadline is INT64_MAX, so CheckTimeOut never fires.
  m_deadline_micros = m_clock.MonotonicMicros() + m_limits.time_limit_ms * 1000;
}

duk_int_t ScriptEngine::AddNativeSlot(const void* pointer) {
  // Magic is a signed 16-bit value; 0 stays "no slot".
  constexpr std::size_t kMaxSlots = 32767;
  if (m_native_slots.size() >= kMaxSlots) {
    return 0;
  }
  m_native_slots.push_back(pointer);
  // The first pointer gets magic 1 and sits at index 0; CurrentNativeSlot subtracts one to find
  // it.
  return static_cast<duk_int_t>(m_native_slots.size());
}

const void* ScriptEngine::CurrentNativeSlot(duk_context* context) {
  const duk_int_t magic = duk_get_current_magic(context);
  if (magic <= 0) {
    return nullptr;
  }
  return Of(context).m_native_slots[static_cast<std::size_t>(magic) - 1];
}

ScriptEngine& ScriptEngine::Of(duk_context* context) {
  duk_memory_functions functions;
  duk_get_memory_functions(context, &functions);
  return *static_cast<ScriptEngine*>(functions.udata);
}

std::string ScriptEngine::MemoryCapText() const {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  const std::size_t cap = m_limits.memory_limit_bytes;
  // A cap of 256 * 1024 * 1024 gives "256 MiB"; one of 1000000 gives "1000000 bytes".
  return cap % kMebibyte == 0 ? std::to_string(cap / kMebibyte) + " MiB"
                              : std::to_string(cap) + " bytes";
}

void ScriptEngine::OverMemory() {
  if (m_over_memory) {
    return;
  }
  // The flag is set once and never cleared, so the watchdog is told only on the first refusal.
  m_over_memory = true;
  if (m_watchdog != nullptr) {
    // The engine would look at the flag only at its next interrupt, which a page that catches
    // each refusal reaches slowly: every refused allocation first runs the collector in vain.
    m_watchdog->EndPage("it went over its memory cap of " + MemoryCapText(),
                        PageWatchdog::kExitMemoryCap);
  }
}

bool ScriptEngine::CheckTimeOut() {
  // Latches: once the deadline is seen passed, later calls return true without reading the clock.
  if (!m_timed_out && m_clock.MonotonicMicros() >= m_deadline_micros) {
    m_timed_out = true;
  }
  return m_timed_out;
}

std::optional<ScriptFailure> ScriptEngine::Run(const std::string& source,
                                               const std::string& file_name) {
  InScriptScope script(m_watchdog, true);
  // The file name is pushed first because the compile call takes it from the stack top; the
  // compiled function then takes its place, or on failure the error does, which FailureOnTop pops.
  duk_push_lstring(m_context, file_name.data(), file_name.size());
  if (duk_pcompile_lstring_filename(m_context, 0, source.data(), source.size()) != 0) {
    return FailureOnTop();
  }
  return CallFunction(0);
}

std::optional<ScriptFailure> ScriptEngine::CallFunction(int nargs) {
  InScriptScope script(m_watchdog, true);
  if (duk_pcall(m_context, nargs) != DUK_EXEC_SUCCESS) {
    return FailureOnTop();
  }
  duk_pop(m_context);
  return std::nullopt;
}

std::optional<ScriptFailure> ScriptEngine::FailureOnTop() {
  ScriptFailure failure;
  if (duk_is_error(m_context, -1)) {
    if (duk_get_prop_string(m_context, -1, "lineNumber")) {
      failure.line = static_cast<int>(duk_get_int(m_context, -1));
    }
    duk_pop(m_context);
  }
  failure.message = duk_safe_to_string(m_context, -1);
  duk_pop(m_context);
  // When a limit stopped the page, whatever the engine threw at that point is replaced by the
  // limit's own message.
  if (m_timed_out) {
    failure.message = "the page ran past its time limit of " +
                      std::to_string(m_limits.time_limit_ms) + " ms and was stopped";
  } else if (m_over_memory) {
    failure.message = "the page went over its memory cap of " + MemoryCapText() +
                      " and was stopped";
  }
  return failure;
}

void* ScriptEngine::Allocate(void* udata, duk_size_t size) {
  auto* engine = static_cast<ScriptEngine*>(udata);
  // Compared by subtraction so used plus size cannot overflow; with a 256 MiB cap and 255 MiB
  // used, a 2 MiB request is refused and stops the page.
  if (size > engine->m_limits.memory_limit_bytes - engine->m_used_bytes) {
    engine->OverMemory();
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeaderBytes));
  if (block == nullptr) {
    // A malloc failure is a shortage of the host, not the cap, so OverMemory is not called for it.
    return nullptr;
  }
  // The size goes in the header and the caller gets the bytes after it; kHeaderBytes is the
  // largest fundamental alignment, so the returned pointer stays aligned like malloc's.
  std::memcpy(block, &size, sizeof(size));
  engine->m_used_bytes += size;
  return block + kHeaderBytes;
}

void* ScriptEngine::Reallocate(void* udata, void* pointer, duk_size_t size) {
  if (pointer == nullptr) {
    return Allocate(udata, size);
  }
  auto* engine = static_cast<ScriptEngine*>(udata);
  auto* block = static_cast<unsigned char*>(pointer) - kHeaderBytes;
  duk_size_t old_size = 0;
  std::memcpy(&old_size, block, sizeof(old_size));
  if (size == 0) {
    Free(udata, pointer);
    return nullptr;
  }
  // Shrinking is never refused and growth is checked only on the difference; going from 100 to 40
  // bytes lowers the count by 60.
  if (size > old_size &&
      size - old_size > engine->m_limits.memory_limit_bytes - engine->m_used_bytes) {
    engine->OverMemory();
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeaderBytes));
  if (grown == nullptr) {
    return nullptr;
  }
  std::memcpy(grown, &size, sizeof(size));
  engine->m_used_bytes = engine->m_used_bytes - old_size + size;
  return grown + kHeaderBytes;
}

void ScriptEngine::Free(void* udata, void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  auto* engine = static_cast<ScriptEngine*>(udata);
  auto* block = static_cast<unsigned char*>(pointer) - kHeaderBytes;
  duk_size_t size = 0;
  std::memcpy(&size, block, sizeof(size));
  engine->m_used_bytes -= size;
  std::free(block);
}

}  // namespace pagehost

// The engine's interrupt check, given the heap's udata; a nonzero answer stops the running script,
// and a null udata never stops it.
extern "C" duk_bool_t PageHostScriptTimedOut(void* udata) {
  return udata != nullptr && static_cast<pagehost::ScriptEngine*>(udata)->CheckStop() ? 1 : 0;
}
