// The apartment loop over a thread's message queue.
#include "platform/com/local/apartment.h"

#include <utility>

namespace plat {

// The thread id comes from the calling thread's queue, so Post and Quit reach it through
// PostThreadMessageA from any thread.
MessageLoop::MessageLoop() : m_queue(CurrentThreadQueue()), m_thread_id(m_queue.thread_id()) {
  m_queue.SetDispatchHook(kApartmentWorkMessage, [this](const MSG&) { RunNext(); });
}

// A thread id of 0 marks a loop over a given queue; Announce and Quit then post to that queue
// directly.
MessageLoop::MessageLoop(MessageQueue& queue) : m_queue(queue), m_thread_id(0) {
  m_queue.SetDispatchHook(kApartmentWorkMessage, [this](const MSG&) { RunNext(); });
}

MessageLoop::~MessageLoop() {
  // Only the owner thread, or a loop made over a given queue, removes the hook.
  if (m_thread_id == 0 || m_thread_id == GetCurrentThreadId()) {
    m_queue.SetDispatchHook(kApartmentWorkMessage, nullptr);
  }
}

void MessageLoop::Announce() {
  if (m_thread_id != 0) {
    static_cast<void>(PostThreadMessageA(m_thread_id, kApartmentWorkMessage, 0, 0));
  } else {
    m_queue.Post(kApartmentWorkMessage, 0, 0);
  }
}

void MessageLoop::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_work.push_back(std::move(work));
  }
  Announce();
}

void MessageLoop::RunNext() {
  // RunNext is reentered when a modal loop inside work() dispatches an announcement. The item
  // waits until the running one returns, which keeps items one at a time and in order.
  if (m_serving) {
    // A call's modal loop took the announcement: the item waits for the running one.
    ++m_deferred;
    return;
  }
  std::function<void()> work;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_work.empty()) {
      return;
    }
    work = std::move(m_work.front());
    m_work.pop_front();
  }
  m_serving = true;
  work();
  m_serving = false;
  // One announcement is made again for each one taken while the item ran, so every waiting item
  // still gets a message to run it.
  for (; m_deferred > 0; --m_deferred) {
    Announce();
  }
}

int MessageLoop::Run() {
  MSG msg;
  while (m_queue.Get(&msg)) {
    m_queue.Dispatch(msg);
  }
  // The wParam of the WM_QUIT that ended Get carries Quit's exit code.
  return static_cast<int>(msg.wParam);
}

void MessageLoop::Quit(int exit_code) {
  if (m_thread_id != 0) {
    static_cast<void>(PostThreadQuitMessage(m_thread_id, exit_code));
  } else {
    m_queue.PostQuit(exit_code);
  }
}

std::size_t MessageLoop::waiting() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_work.size();
}

std::size_t MessageLoop::PumpUntilIdle() { return m_queue.PumpUntilIdle(); }

MessageLoop& MainMessageLoop() {
  static MessageLoop* loop = new MessageLoop();  // never destroyed: server threads may post late
  return *loop;
}

}  // namespace plat
