// A GUI thread for the logic's tests: calls posted from any thread wait in a queue until the
// test's own thread runs them, as a window's event loop would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "app/logic/job_runner.hpp"

namespace filefg::test {

class GuiQueue : public window::GuiPost {
 public:
  void post(std::function<void()> call) override {
    std::lock_guard<std::mutex> lock(m_);
    calls_.push_back(std::move(call));
    cv_.notify_all();
  }
  // Runs posted calls until `done` holds (checked after each) or the time is up; whether it
  // holds.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock<std::mutex> lock(m_);
        if (!cv_.wait_until(lock, end, [&] { return !calls_.empty(); })) return done();
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
    return true;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace filefg::test
