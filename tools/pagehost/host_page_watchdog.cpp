// The watchdog's thread on the host's steady clock, and the end of the process.
#include "tools/pagehost/page_watchdog.h"

#include <unistd.h>

#include <chrono>

namespace pagehost {

namespace {

std::int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::chrono::steady_clock::time_point AtMicros(std::int64_t micros) {
  return std::chrono::steady_clock::time_point(std::chrono::microseconds(micros));
}

}  // namespace

PageWatchdog::PageWatchdog() : m_thread([this] { Watch(); }) {}

PageWatchdog::~PageWatchdog() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void PageWatchdog::Arm(const std::string& page, std::int64_t time_limit_ms) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = true;
    m_deadline_micros = NowMicros() + time_limit_ms * 1000;
    m_page = page;
    SetReason("it ran past its time limit of " + std::to_string(time_limit_ms) + " ms",
              kExitTimeLimit);
  }
  m_changed.notify_all();
}

void PageWatchdog::Disarm() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_armed = false;
}

void PageWatchdog::EndPage(const std::string& reason, int exit_status) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_armed) {
      return;
    }
    m_deadline_micros = NowMicros();
    SetReason(reason, exit_status);
    if (m_in_script) {
      End(false);
    }
  }
  m_changed.notify_all();
}

bool PageWatchdog::SetInScript(bool in_script) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool before = m_in_script;
  m_in_script = in_script;
  if (in_script && m_armed && NowMicros() >= m_deadline_micros) {
    End(false);
  }
  return before;
}

void PageWatchdog::Watch() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopping) {
    if (!m_armed) {
      m_changed.wait(lock);
      continue;
    }
    const std::int64_t now = NowMicros();
    if (now < m_deadline_micros) {
      m_changed.wait_until(lock, AtMicros(m_deadline_micros));
      continue;
    }
    // The lock is held from here to the end, so the page's thread cannot enter native code in
    // between.
    if (m_in_script) {
      End(false);
    }
    const std::int64_t hard_deadline_micros = m_deadline_micros + kNativeCallGraceMs * 1000;
    if (now >= hard_deadline_micros) {
      End(true);
    }
    // SetInScript ends the process itself when the native call returns to script.
    m_changed.wait_until(lock, AtMicros(hard_deadline_micros));
  }
}

void PageWatchdog::SetReason(const std::string& reason, int exit_status) {
  // Made now, by the caller: at the end the allocator's lock may be held by the page's thread.
  m_message = "vexa-pagehost: page " + m_page + ": stopped, " + reason + "\n";
  m_message_in_native_call = "vexa-pagehost: page " + m_page + ": stopped, " + reason +
                             " (inside a native call still running " +
                             std::to_string(kNativeCallGraceMs) + " ms later)\n";
  m_exit_status = exit_status;
}

void PageWatchdog::End(bool in_native_call) {
  const std::string& message = in_native_call ? m_message_in_native_call : m_message;
  // write and _exit only from here: nothing of the page may run after its end, and another
  // thread may hold any lock of this process (stdio's, the allocator's).
  std::size_t written = 0;
  while (written < message.size()) {
    const ssize_t count = ::write(STDERR_FILENO, message.data() + written, message.size() - written);
    if (count <= 0) {
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  ::_exit(m_exit_status);
}

}  // namespace pagehost
