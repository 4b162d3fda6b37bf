// The heading plan of a book on disk: the book is read in blocks as the run reads it (its
// encoding detected or given), every line handed to a HeadingPlanBuilder, and nothing is
// written. A large book is read in parts at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "encoding/source_encoding.hpp"
#include "plan/heading_plan.hpp"
#include "platform/fs.hpp"
#include "split/run.hpp"

namespace filefg {

struct BookPlan {
  RunStatus status = RunStatus::done;             // source_missing, source_not_regular,
                                                  // source_unreadable or source_changed, else done
  std::string message;                            // engine text; empty on done
  SourceEncoding encoding = SourceEncoding::gbk;  // the encoding the book was read in
  std::size_t bad_bytes = 0;   // malformed bytes of the book (each read as U+FFFD)
  std::size_t zero_bytes = 0;  // zero bytes of its text
  HeadingPlan plan;            // plan.summary.line_count: the book's lines
};

// How a book is read for its plan: a book of `parts_from` bytes or more in `parts` parts at
// once (0: one for each core, up to four, each of 4 MiB at least), one thread each (see
// part_starts). The plan is the same however the book is read.
struct PlanReading {
  std::uint64_t parts_from = std::uint64_t{8} << 20;
  std::size_t parts = 0;
};

// Reads the book and makes its plan. Reads the source only. encoding: the book's, or
// automatic to detect it as the run does.
BookPlan plan_for_book(const std::filesystem::path& source, FileSystem& fs,
                       SourceEncoding encoding = SourceEncoding::automatic,
                       PlanReading reading = {});

}  // namespace filefg
