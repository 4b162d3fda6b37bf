// What a split run needs from whoever runs it: the window, the command line, a test.
// The engine calls these and nothing else of its caller; texts are code page 936 bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace filefg {

class RunHost {
 public:
  virtual ~RunHost() = default;

  // A message to the user (the window shows it modally with the caption "提示").
  virtual void message(std::string_view text) = 0;

  // The numbering option, read anew each time a piece is written.
  virtual bool numbering() = 0;

  // The progress panel and its text.
  virtual void show_progress() {}
  virtual void hide_progress() {}
  virtual void progress_text(std::string_view /*text*/) {}
  // The progress of the body: line `index` (from 0 over all lines) of `line_count` is
  // being taken, `raw_line` its text as the book has it (engine text; a window shows index,
  // ":" and the line). Called once per body line, in book order, so a host that paints it
  // should throttle.
  virtual void line_progress(std::size_t /*index*/, std::size_t /*line_count*/,
                             std::string_view /*raw_line*/) {}

  // Lets queued window events run (repaint, other handlers).
  virtual void let_events_run() {}

  // The wait before the new output tree takes the place of the old one.
  virtual void pause(std::chrono::milliseconds /*ms*/) {}

  // Opens the output folder in the desktop shell at the normal end of a run.
  virtual void open_folder(const std::filesystem::path& /*folder*/) {}

  // Asked once per body line and once more just before the new tree takes the place of
  // the old one: true ends the run as cancelled, the previous output left as it was. It
  // must be cheap.
  virtual bool cancel_requested() { return false; }

  // Asked once, when the new output is whole, right before it takes the place of the old
  // one: false ends the run as cancelled, the previous output left as it was. A host that
  // holds something against the book as the run reads it (a plan file's rows, through
  // line_progress) answers here.
  virtual bool keep_new_output() { return true; }
};

}  // namespace filefg
