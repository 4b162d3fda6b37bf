// A book studied once for everything that finds its headings: its heading plan, the marks
// suggested for it, and which of those marks cut closest to the plan. The book is read in
// blocks as the run reads it, once, and nothing is written. This is what --auto, --suggest
// and the window's 自动识别 start from.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "encoding/source_encoding.hpp"
#include "plan/heading_plan.hpp"
#include "plan/suggest.hpp"
#include "platform/fs.hpp"
#include "split/plan_rows.hpp"
#include "split/run.hpp"

namespace filefg {

// How the pieces a run by some marks writes differ from those the run by the plan writes.
struct PlanAgreement {
  std::size_t pieces = 0;      // pieces the run by plan writes (the preamble aside)
  std::size_t only_plan = 0;   // of them, pieces the marks do not start at that line and level
  std::size_t only_marks = 0;  // pieces the marks start where the plan starts none
  // Book lines (from 0) of the first few pieces that differ, in book order.
  std::vector<std::size_t> examples;
  bool same() const noexcept { return only_plan == 0 && only_marks == 0; }
};

struct BookStudy {
  RunStatus status = RunStatus::done;             // source_missing, source_not_regular,
                                                  // source_unreadable or source_changed, else done
  std::string message;                            // engine text; empty on done
  SourceEncoding encoding = SourceEncoding::gbk;  // the encoding the book was read in
  std::size_t book_lines = 0;
  std::size_t preamble_end = static_cast<std::size_t>(-1);  // the "////" line; npos: none
  HeadingPlan plan;
  // The suggested marks, best first, as --suggest shows them, except that the first is the
  // one whose run cuts closest to the plan (the others keep their order). Empty: no
  // heading style that a mark can hold.
  std::vector<Suggestion> proposals;
  // How the first proposal cuts against the plan; all zero when there is none.
  PlanAgreement agreement;
};

// Reads the book once and studies it. Reads the source only. encoding: the book's, or
// automatic to detect it as the run does.
BookStudy study_book(const std::filesystem::path& source, FileSystem& fs,
                     SourceEncoding encoding = SourceEncoding::automatic,
                     const SuggestOptions& options = {});

// The rows a run by this plan takes: each entry's line and level.
std::shared_ptr<const PlanRows> plan_rows(const HeadingPlan& plan);

}  // namespace filefg
