// The single-threaded apartment of a local server: work posted from any thread runs one item at
// a time, in order, on the thread that runs the loop. Calls from clients arrive as posted work,
// so a call that comes while another runs waits its turn. The real window-message queue can take
// this place later behind the same Apartment interface.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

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

// A minimal message loop: Run() serves posted work until Quit(). Thread-safe: Post and Quit
// from any thread; Run and PumpUntilIdle from the apartment thread only.
class MessageLoop : public Apartment {
 public:
  void Post(std::function<void()> work) override;
  // Serves posted work until Quit() is called (GetMessage/DispatchMessage until WM_QUIT). Work
  // queued before the quit still runs first. Returns at once when Quit came earlier.
  void Run();
  // Makes Run() return once the work queued so far has run (PostQuitMessage). Thread-safe.
  void Quit();
  // Runs what is queued now and what that work queues, without waiting; the count of items run.
  // Tests drive the loop step by step with it.
  std::size_t PumpUntilIdle();
  // Whether Quit() was called.
  bool quit_requested() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_queue;
  bool m_quit = false;
};

// The loop of the process's main thread, which a local server program runs after registering
// its class objects, and which serves the calls to those objects.
MessageLoop& MainMessageLoop();

}  // namespace plat
