// The main window's states, whatever draws it: idle, a job under way (a split run, 自动识别,
// the preview's reading), the run's pause, a cancel asked for, and a close asked for during a
// job, which closes the window once the job has ended. From the start of a job until its end
// the inputs are locked: the window takes no other job, no new book, no change of a field.
#pragma once

namespace filefg::window {

enum class Job {
  none,
  split,       // 开始处理 (the marks' check and its question come first), 按预览分割
  autodetect,  // 自动识别
  preview,     // 预览: the book read for the dialog
};

enum class Phase {
  idle,
  running,     // a job is under way
  pausing,     // the run waits before the new tree takes the old one's place
  cancelling,  // the user asked the job to stop; it stops where it next looks
};

class WindowState {
 public:
  // A job begins: false (and nothing changes) while another is under way.
  bool begin(Job job);
  // The run's pause begins or ends.
  void pause(bool on);
  // Esc or 取消: true when a job was under way and is now asked to stop.
  bool cancel();
  // The user asks to close the window: true when it may close now; otherwise it closes once
  // the job has ended.
  bool close_requested();
  // The job has ended: true when the window is to close now.
  bool ended();

  Phase phase() const { return phase_; }
  Job job() const { return job_; }
  bool busy() const { return job_ != Job::none; }
  // The inputs take nothing: from the start of a job until its end.
  bool locked() const { return busy(); }
  bool close_pending() const { return close_pending_; }

 private:
  Job job_ = Job::none;
  Phase phase_ = Phase::idle;
  bool close_pending_ = false;
};

}  // namespace filefg::window
