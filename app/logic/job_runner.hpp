// The window's jobs off its GUI thread: one worker runs one job at a time (a split run, the
// preview's reading, 自动识别), and every report the job makes reaches the window as a call
// run on the window's own thread, in the order made. The toolkit says how a call gets to its
// GUI thread (GuiPost); nothing here knows of a toolkit.
//
// A job may also ask the window something and wait for the answer (a message box that must
// be closed before the run goes on, the wait before the new tree takes the old one's place).
// When the runner goes away while a job waits, the wait ends with the fallback answer, the
// job is asked to stop, and the runner waits for it: nothing outlives the runner.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace filefg::window {

// Runs calls on the GUI thread: each call later (never inside post), in the order posted.
// post itself may be called from any thread.
class GuiPost {
 public:
  virtual ~GuiPost() = default;
  virtual void post(std::function<void()> call) = 0;
};

// The state a job and its runner share; a posted call holds it, so that a call that runs
// after the runner has gone finds it closed and does nothing.
struct JobShared {
  std::mutex m;
  std::condition_variable cv;
  bool closed = false;                    // the runner is going away
  std::atomic<bool> cancel{false};        // the window asked the job to stop
  unsigned long answered = 0, asked = 0;  // asks made and answered, in order
};

// What a job sees of its runner, on the worker thread.
class JobContext {
 public:
  explicit JobContext(GuiPost& post, std::shared_ptr<JobShared> shared)
      : post_(post), s_(std::move(shared)) {}

  // The window asked the job to stop (or the runner is going away). Cheap.
  bool cancel_requested() const { return s_->cancel.load(std::memory_order_relaxed); }
  // The same as a flag, for work that takes one (the preview's reading): it stays valid for
  // as long as the job runs.
  const std::atomic<bool>* cancel_flag() const { return &s_->cancel; }

  // Runs call on the GUI thread, later; returns at once.
  void report(std::function<void()> call);

  // Runs call on the GUI thread and waits until it has returned; its answer, or fallback
  // when the runner went away first.
  template <class T>
  T ask(std::function<T()> call, T fallback) {
    auto answer = std::make_shared<std::optional<T>>();
    const bool done = ask_void([call = std::move(call), answer] { *answer = call(); });
    return done && answer->has_value() ? std::move(**answer) : std::move(fallback);
  }
  // The same for a call with no answer: false when the runner went away first.
  bool ask_void(std::function<void()> call);

  // Waits until `release` is called (from the GUI thread, through the function handed to
  // start), the job is cancelled or the runner goes away. Returns whether it was released.
  // Used for a wait the window times: the window starts its timer and calls release.
  bool wait_released(const std::function<void(std::function<void()> release)>& start);

  // Sleeps for ms, or less when the job is cancelled. Returns whether the whole time passed.
  bool sleep_for(std::chrono::milliseconds ms);

 private:
  GuiPost& post_;
  std::shared_ptr<JobShared> s_;
};

class JobRunner {
 public:
  explicit JobRunner(GuiPost& post);
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // GUI thread. Starts the job on the worker; once it has returned, `ended` runs on the GUI
  // thread (not when the runner went away first). False, and nothing started, while a job
  // is under way (from its start until its `ended` has run).
  bool start(std::function<void(JobContext&)> job, std::function<void()> ended = {});

  // GUI thread: a job started and its end not yet run.
  bool busy() const { return busy_; }
  // Asks the job under way to stop; it stops where it next looks (JobContext).
  void cancel();
  bool cancel_requested() const;

 private:
  GuiPost& post_;
  std::shared_ptr<JobShared> shared_;
  std::thread worker_;
  bool busy_ = false;
};

}  // namespace filefg::window
