// The command line's runs by a heading plan: --auto (the plan the detector makes) and
// --headings FILE (a plan file, typically printed by --plan and edited by hand).
#pragma once

#include <filesystem>

#include "split/run.hpp"

namespace filefg::cli {

// --auto: studies the book and sets in.plan to its plan; on stderr, the plan's counts, the
// marks that cut closest to it (the ones 自动识别 puts in the window) and, when those marks
// would cut otherwise, where. A book whose plan finds no heading but whose marks do is
// split by those marks. False (after a message) when the book cannot be read or shows no
// heading.
bool choose_plan(RunInputs& in);

// --headings: reads the plan file, holds it against the book and sets in.plan. A row past
// the book's end, a bad level or a file that is no plan is an error (false, after a
// message), before anything is written; a row whose line no longer reads as the file says
// is a warning naming it.
bool load_headings(RunInputs& in, const std::filesystem::path& plan_file);

}  // namespace filefg::cli
