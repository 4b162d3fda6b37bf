// A book's headings given line by line rather than found by marks: the rows of a heading
// plan (plan/heading_plan.hpp makes them; a plan file holds them), each a line of the book
// and its level. The run takes the line at each row as a heading of that level and every
// other line as text; a row of the contents level opens the table of contents, written as
// one file "目录.txt" at the top of the tree, which changes no volume or chapter. The rows
// are taken as they are: a plan file is checked against its book before the run
// (plan/plan_file.hpp).
#pragma once

#include <cstddef>
#include <vector>

namespace filefg {

// The level of a row that opens a table of contents.
inline constexpr int kContentsRow = 0;

struct PlanRow {
  std::size_t line = 0;  // index in the book, from 0
  int level = 1;         // 1, 2 or 3 as marks 1, 2 and 3 would hold them, or kContentsRow
};

// Rows in book order, one per line at most.
using PlanRows = std::vector<PlanRow>;

}  // namespace filefg
