// What the window tells the user about the marks before anything is cut: the question before
// a run whose first mark takes no line of the book (the whole book would be one file), the
// hint under the marks when a chosen book's headings look like nothing the marks take, and
// 自动识别's result line. Texts in UTF-8, one sentence or one line each.
#pragma once

#include <optional>
#include <string>

#include "plan/book_study.hpp"
#include "plan/heading_plan.hpp"
#include "plan/mark_hits.hpp"
#include "split/run.hpp"

namespace filefg::window {

// The answers of the question, as its buttons stand: 自动识别, 仍然分割, 取消.
enum class Answer { autodetect = 0, split_anyway = 1, cancel = 2 };

// The question before a run with these marks over a book whose lines `hits` tells; nothing
// when the run would cut the book (mark 1 takes a line), when the book could not be read
// (the run says why), or when the run is by a plan.
std::optional<std::string> question_before_run(const RunInputs& in, const MarkHits& hits);

// The hint under the marks once a book is chosen: when mark 1 takes no line while the plan
// finds headings, what the book's first heading looks like ("本书标题如“第一回
// …”，可按“自动识别”"); empty otherwise.
std::string marks_hint(const MarkHits& hits, const HeadingPlan& plan);

// A heading shortened for a one-line text: up to its first blank, then " …"; a heading with no
// blank is kept to its first characters. UTF-8.
std::string heading_sample(std::string_view engine_heading);

// 自动识别's line under the marks: each level of the chosen marks with its count and first
// example, and, where the plan cuts the book otherwise than any mark can, how often and that
// 预览 splits by the plan. Empty when no proposal was found.
std::string autodetect_line(const BookStudy& study);

}  // namespace filefg::window
