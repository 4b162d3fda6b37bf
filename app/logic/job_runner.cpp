// The worker thread and the calls it hands to the GUI thread.
#include "app/logic/job_runner.hpp"

#include <utility>

namespace filefg::window {

void JobContext::report(std::function<void()> call) {
  // The posted call holds its own copy of the shared state, so it can still run after the runner
  // is gone; closed is checked under the lock, but call itself runs outside it.
  post_.post([s = s_, call = std::move(call)] {
    {
      std::lock_guard<std::mutex> lock(s->m);
      if (s->closed) return;
    }
    call();
  });
}

bool JobContext::ask_void(std::function<void()> call) {
  unsigned long ticket;
  {
    std::lock_guard<std::mutex> lock(s_->m);
    if (s_->closed) return false;
    // Tickets count up one per ask; the GUI call sets answered to its ticket once call has
    // returned, and the worker's wait ends there, or at closed, when it returns false.
    ticket = ++s_->asked;
  }
  post_.post([s = s_, call = std::move(call), ticket] {
    {
      std::lock_guard<std::mutex> lock(s->m);
      if (s->closed) return;
    }
    call();
    std::lock_guard<std::mutex> lock(s->m);
    s->answered = ticket;
    s->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(s_->m);
  s_->cv.wait(lock, [&] { return s_->closed || s_->answered >= ticket; });
  return s_->answered >= ticket;
}

bool JobContext::wait_released(const std::function<void(std::function<void()>)>& start) {
  auto released = std::make_shared<std::atomic<bool>>(false);
  // released is set under the mutex, so the worker's predicate, checked under the same mutex,
  // cannot miss the notify.
  std::function<void()> release = [s = s_, released] {
    std::lock_guard<std::mutex> lock(s->m);
    released->store(true);
    s->cv.notify_all();
  };
  // start is taken by reference: ask_void returns only after the call has run, or on closed, when
  // the posted call returns before touching it.
  if (!ask_void([&start, release] { start(release); })) return false;
  std::unique_lock<std::mutex> lock(s_->m);
  s_->cv.wait(lock, [&] { return s_->closed || s_->cancel.load() || released->load(); });
  return released->load();
}

bool JobContext::sleep_for(std::chrono::milliseconds ms) {
  std::unique_lock<std::mutex> lock(s_->m);
  // wait_for is true when the predicate held, so the result is true only when the full time
  // passed.
  return !s_->cv.wait_for(lock, ms, [&] { return s_->closed || s_->cancel.load(); });
}

JobRunner::JobRunner(GuiPost& post) : post_(post) {}

JobRunner::~JobRunner() {
  if (shared_) {
    std::lock_guard<std::mutex> lock(shared_->m);
    // Setting both closed and cancel wakes every wait and tells the job to stop before the join.
    shared_->closed = true;
    shared_->cancel = true;
    shared_->cv.notify_all();
  }
  if (worker_.joinable()) worker_.join();
}

bool JobRunner::start(std::function<void(JobContext&)> job, std::function<void()> ended) {
  if (busy_) return false;
  // The previous job's thread has returned (its end has run): only its join is left.
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  shared_ = std::make_shared<JobShared>();
  worker_ = std::thread([this, s = shared_, job = std::move(job), ended = std::move(ended)] {
    {
      JobContext context(post_, s);
      job(context);
    }
    // The end is posted from the worker, after everything the job posted.
    post_.post([this, s, ended] {
      {
        std::lock_guard<std::mutex> lock(s->m);
        if (s->closed) return;
      }
      busy_ = false;
      if (ended) ended();
    });
  });
  return true;
}

void JobRunner::cancel() {
  if (!shared_) return;
  std::lock_guard<std::mutex> lock(shared_->m);
  shared_->cancel = true;
  shared_->cv.notify_all();
}

bool JobRunner::cancel_requested() const {
  return busy_ && shared_ && shared_->cancel.load();
}

}  // namespace filefg::window
