// The minimal message loop of a local server's main thread.
#include "platform/com/local/apartment.h"

#include <utility>

namespace plat {

void MessageLoop::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(work));
  }
  m_changed.notify_all();
}

void MessageLoop::Quit() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
}

bool MessageLoop::quit_requested() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_quit;
}

void MessageLoop::Run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The loop's idle wait has no deadline: like GetMessage, it waits for the next message, and
      // Quit() is such a message.
      m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
      if (m_queue.empty()) {
        return;
      }
      work = std::move(m_queue.front());
      m_queue.pop_front();
    }
    work();
  }
}

std::size_t MessageLoop::PumpUntilIdle() {
  std::size_t count = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_queue.empty()) {
        return count;
      }
      work = std::move(m_queue.front());
      m_queue.pop_front();
    }
    work();
    ++count;
  }
}

MessageLoop& MainMessageLoop() {
  static MessageLoop* loop = new MessageLoop();  // never destroyed: server threads may post late
  return *loop;
}

}  // namespace plat
