// The window's states and their changes.
#include "app/logic/window_state.hpp"

namespace filefg::window {

// A new job is refused while another is under way, so the state of the running job is never
// overwritten; Job::none is refused too, since busy() would read it as idle.
bool WindowState::begin(Job job) {
  if (busy() || job == Job::none) return false;
  job_ = job;
  phase_ = Phase::running;
  return true;
}

void WindowState::pause(bool on) {
  // Once a cancel is asked for, pause(false) cannot turn the job back to running; while idle
  // nothing changes.
  if (phase_ == Phase::cancelling || !busy()) return;
  phase_ = on ? Phase::pausing : Phase::running;
}

bool WindowState::cancel() {
  if (!busy()) return false;
  phase_ = Phase::cancelling;
  return true;
}

bool WindowState::close_requested() {
  if (!busy()) return true;
  close_pending_ = true;
  return false;
}

bool WindowState::ended() {
  job_ = Job::none;
  phase_ = Phase::idle;
  // The pending close is handed back once and cleared, so the next job starts without it.
  const bool close = close_pending_;
  close_pending_ = false;
  return close;
}

}  // namespace filefg::window
