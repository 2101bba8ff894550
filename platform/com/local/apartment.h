// The single-threaded apartment of a local server. Work posted from any thread (the calls of
// clients) reaches the apartment thread through that thread's message queue, so one loop serves
// calls, posted and window messages and timers alike: the loop of Run(), or a modal dialog's loop
// opened by a call. Work runs one item at a time in the order posted: an item that arrives while
// another runs (inside a modal loop, say) waits until that one has returned, while the modal
// loop goes on serving messages and timers.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/kernel/message_queue.h"

namespace plat {

// Where the COM layer sends work for an apartment thread.
class Apartment {
 public:
  Apartment() = default;
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  virtual ~Apartment() = default;

  // Queues work to run on the apartment's thread after everything queued before it. Work posted
  // after the loop has ended waits until the loop runs or pumps again. Thread-safe.
  virtual void Post(std::function<void()> work) = 0;
};

// The message that tells the apartment thread that work is waiting, in the range Windows gives
// registered messages, so it cannot meet an application's own WM_USER messages.
constexpr UINT kApartmentWorkMessage = 0xC0A1;

// The apartment loop over one thread's message queue: each posted item is announced by a
// kApartmentWorkMessage, whose dispatch hook runs the next item unless one is running already.
// Thread-safe: Post and Quit from any thread; everything else on the owner thread only. One
// MessageLoop per thread at a time (it owns the hook of kApartmentWorkMessage on that queue).
class MessageLoop : public Apartment {
 public:
  // Serves the calling thread's queue (CurrentThreadQueue()). Posts reach it by thread id, so one
  // made after the thread has ended is dropped rather than touching a freed queue.
  MessageLoop();
  // Serves queue, which belongs to the calling thread. Requires: queue outlives the loop.
  explicit MessageLoop(MessageQueue& queue);
  ~MessageLoop() override;

  void Post(std::function<void()> work) override;
  // GetMessage/DispatchMessage until WM_QUIT: calls, messages and timers, in the queue's order.
  // Work and messages posted before the quit are served first. Returns the quit's exit code.
  int Run();
  // Makes Run() (and any modal loop running inside it) end (PostQuitMessage). Thread-safe.
  void Quit(int exit_code = 0);
  // Dispatches what is ready now and what that queues, without waiting; the count of messages
  // dispatched. Stops at WM_QUIT, which stays pending. Tests drive the loop step by step with it.
  std::size_t PumpUntilIdle();
  // Whether an item is running now, on this thread (a modal loop of a call, say).
  bool serving() const { return m_serving; }
  // Items posted and not yet started. Thread-safe.
  std::size_t waiting() const;

  MessageQueue& queue() { return m_queue; }

 private:
  void Announce();
  void RunNext();

  MessageQueue& m_queue;
  const DWORD m_thread_id;  // 0: posts go straight to m_queue
  mutable std::mutex m_mutex;  // guards m_work
  std::deque<std::function<void()>> m_work;
  // Owner thread only.
  bool m_serving = false;
  // Announcements taken while an item ran; each is made again when it returns.
  std::size_t m_deferred = 0;
};

// The loop of the thread that first calls it: a local server program's main thread, which calls
// it (directly, or through RegisterLocalServerClass) before it starts other threads. It serves
// the calls to the program's objects together with that thread's windows and timers.
MessageLoop& MainMessageLoop();

}  // namespace plat
