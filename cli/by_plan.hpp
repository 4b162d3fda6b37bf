// The command line's runs by a heading plan: --auto (the plan the detector makes) and
// --headings FILE (a plan file, typically printed by --plan and edited by hand).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_file.hpp"
#include "split/run.hpp"

namespace filefg::cli {

// --auto: studies the book and sets in.plan to its plan; on stderr, the plan's counts, the
// marks that cut closest to it (the ones 自动识别 puts in the window) and, when those marks
// would cut otherwise, where. A book whose plan finds no heading but whose marks do is
// split by those marks. False (after a message) when the book cannot be read or shows no
// heading.
bool choose_plan(RunInputs& in);

// What choose_plan decides, without printing: ok (in set as above), and the lines it would
// print (UTF-8, without the "filefg: " before each); when not ok, the last says why. Safe to
// call for several books at once.
struct PlanChoice {
  bool ok = false;
  std::vector<std::string> lines;
};
PlanChoice decide_plan(RunInputs& in);

// --headings: the plan file read, then held against the book. Reading the file gives the
// run its rows (in.plan); the run's host hands each body line to line(), so the rows are held
// in the run's own pass over the book, and the run keeps its new output only when held()
// says they hold. Without a run (--list), held() reads the book itself. A row past the
// book's end, a bad level or a file that is no plan is an error (a message, and nothing the
// user has is touched); a row whose line no longer reads as the file says is a warning
// naming it.
class HeadingsFile {
 public:
  HeadingsFile();
  HeadingsFile(const HeadingsFile&) = delete;
  HeadingsFile& operator=(const HeadingsFile&) = delete;
  ~HeadingsFile();

  // Reads FILE and sets in.plan; false (after a message) when it is no plan file.
  bool read(const std::filesystem::path& plan_file, RunInputs& in);
  // The checker the run's body lines go to (their index from 0, engine text), once read.
  PlanFileChecker* checker();
  // Whether the rows hold against the book (in.source, read here unless the run handed its
  // lines); prints the warnings, or the error (false).
  bool held(const RunInputs& in);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace filefg::cli
