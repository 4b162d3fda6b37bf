// The heading plan of a book on disk: the book is read in blocks as the run reads it (its
// encoding detected or given), every line handed to a HeadingPlanBuilder, and nothing is
// written. A large book is read in two parts at once.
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

// A book of this many bytes or more is read in two parts at once (see second_part_start).
inline constexpr std::uint64_t kPlanPartsFrom = std::uint64_t{8} << 20;

// Reads the book and makes its plan. Reads the source only. encoding: the book's, or
// automatic to detect it as the run does. parts_from: the size from which the book is read
// in two parts at once; the plan is the same either way.
BookPlan plan_for_book(const std::filesystem::path& source, FileSystem& fs,
                       SourceEncoding encoding = SourceEncoding::automatic,
                       std::uint64_t parts_from = kPlanPartsFrom);

}  // namespace filefg
