// --auto and --headings: the plan found or read, checked, and handed to the run.
#include "cli/by_plan.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/find_marks.hpp"
#include "cli/terminal.hpp"
#include "encoding/engine_text.hpp"
#include "plan/book_study.hpp"
#include "plan/plan_file.hpp"
#include "platform/fs.hpp"
#include "text/literals.hpp"

namespace filefg::cli {

namespace {

// For example, with 13 rows that no longer match, 10 are named and "另有 3 行" covers the rest.
constexpr std::size_t kChangedShown = 10;  // rows named one by one before a count

std::string book_error(std::string_view engine, const std::filesystem::path& source) {
  // Only the missing-source message gets the path added after it. Every other engine message is
  // shown alone.
  if (engine == lit::kMsgSourceMissing)
    return printable(engine) + ": " + escape_controls(utf8_path(source));
  return printable(engine);
}

// "第 12 行、第 40 行" for book lines counted from 0.
std::string lines_named(const std::vector<std::size_t>& lines) {
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k)
    out += (k ? "、第 " : "第 ") + std::to_string(lines[k] + 1) + " 行";
  return out;
}

}  // namespace

PlanChoice decide_plan(RunInputs& in) {
  PlanChoice c;
  // The same study supplies both the heading plan and the ranked mark proposals. Proposal 0 is the
  // one used and reported below.
  const BookStudy s = study_book(in.source, native_fs(), in.source_encoding);
  if (s.status != RunStatus::done) {
    c.lines.push_back(book_error(s.message, in.source));
    return c;
  }
  const PlanSummary& sum = s.plan.summary;
  bool any = false;
  // Level 0 (the contents) is not counted. A plan that finds only contents entries is treated as
  // having no heading.
  for (int l = 1; l <= 3; ++l) any = any || sum.levels[static_cast<std::size_t>(l)].count > 0;
  if (!any && s.proposals.empty()) {
    c.lines.emplace_back("没有找到章节标题，什么也没有写");
    return c;
  }
  c.ok = true;
  // in.plan is left untouched here, so the run splits by the first proposal's marks alone.
  if (!any) {
    // Marks can still cut what the plan left whole.
    const Suggestion& m = s.proposals[0];
    in.mark1 = m.mark1;
    in.mark2 = m.mark2;
    in.mark3 = m.mark3;
    in.match_case = m.match_case;
    c.lines.push_back("使用 " +
                      escape_controls(marks_as_options(shown_utf8(m.mark1), shown_utf8(m.mark2),
                                                       shown_utf8(m.mark3), m.match_case)));
    return c;
  }
  // From here on the plan decides the cut. The marks below are only reported, not copied into in.
  in.plan = plan_rows(s.plan);
  std::string counts = "目录 " + std::to_string(sum.levels[0].count);
  for (int l = 1; l <= 3; ++l)
    counts += "，第" + std::to_string(l) + "级 " +
              std::to_string(sum.levels[static_cast<std::size_t>(l)].count);
  c.lines.push_back("按章节方案分割（" + counts + "；filefg --plan 列出全部标题）");
  if (s.proposals.empty()) {
    c.lines.emplace_back("没有特征标志能切出这些标题");
    return c;
  }
  const Suggestion& m = s.proposals[0];
  c.lines.push_back("最接近的特征标志：" +
                    escape_controls(marks_as_options(shown_utf8(m.mark1), shown_utf8(m.mark2),
                                                     shown_utf8(m.mark3), m.match_case)));
  const PlanAgreement& a = s.agreement;
  // The agreement counts how many of the plan's pieces the marks would merge away and how many
  // extra pieces they would cut. The examples name book lines where the two differ.
  if (!a.same())
    c.lines.push_back("用这些特征标志会切得不同：方案的 " + std::to_string(a.pieces) +
                      " 个文件中 " + std::to_string(a.only_plan) +
                      " 个不会单独成文件，另会多切出 " + std::to_string(a.only_marks) + " 个（如" +
                      lines_named(a.examples) + "）");
  return c;
}

bool choose_plan(RunInputs& in) {
  const PlanChoice c = decide_plan(in);
  // Every line is printed, whether or not the plan was accepted, so a refusal ends with its
  // reason.
  for (const std::string& line : c.lines) std::fprintf(stderr, "filefg: %s\n", line.c_str());
  return c.ok;
}

struct HeadingsFile::State {
  std::string shown;  // the plan file's path, for messages
  PlanFile file;
  // The checker is built only after the file has been read without error. Its absence is what
  // makes checker() return null.
  std::optional<PlanFileChecker> checker;
};

HeadingsFile::HeadingsFile() = default;
HeadingsFile::~HeadingsFile() = default;

bool HeadingsFile::read(const std::filesystem::path& plan_file, RunInputs& in) {
  // Each call starts a fresh state, so a second read discards the first file and its checker.
  state_ = std::make_unique<State>();
  state_->shown = escape_controls(utf8_path(plan_file));
  state_->file = read_plan_file(plan_file, native_fs());
  // On a read error, held() skips the book check (the error is already set) and prints the file's
  // message, returning false.
  if (state_->file.error != PlanFileError::none) return held(in);
  state_->checker.emplace(state_->file.rows);
  in.plan = plan_rows(state_->file.rows);
  return true;
}

PlanFileChecker* HeadingsFile::checker() {
  // Null before read, or after a read that failed, so a run without a plan file hands its lines
  // nowhere.
  return state_ && state_->checker ? &*state_->checker : nullptr;
}

// read must have been called first, because state_ is used without a check.
bool HeadingsFile::held(const RunInputs& in) {
  PlanFile& file = state_->file;
  if (file.error == PlanFileError::none) {
    // When the run has already fed the checker its body lines, that result is used. Otherwise the
    // book is read again here, for example for --list.
    const PlanCheck check = state_->checker->any()
                                ? state_->checker->result()
                                : check_plan_file(file, in.source, native_fs(), in.source_encoding);
    if (check.status != RunStatus::done) {
      std::fprintf(stderr, "filefg: %s\n", book_error(check.message, in.source).c_str());
      return false;
    }
    // Only the first row beyond the book's end is reported. It is turned into a file error, so the
    // common error path below prints it and nothing is written.
    if (check.past_end < file.rows.size()) {
      const PlanFileRow& r = file.rows[check.past_end];
      file.error = PlanFileError::past_end;
      file.error_line = r.file_line;
      file.book_lines = check.book_lines;
      // The row is shown as the user wrote it: the book line counted from 1, "C" for the contents
      // level or the level number, then the heading text if there is one.
      file.error_text = std::to_string(r.line + 1) + " " +
                        (r.level == kContentsLevel ? std::string("C") : std::to_string(r.level));
      if (!r.text.empty()) file.error_text += " " + r.text;
    } else {
      for (std::size_t k = 0; k < check.changed.size() && k < kChangedShown; ++k) {
        const PlanFileRow& r = file.rows[check.changed[k]];
        std::fprintf(stderr,
                     "filefg: 警告：%s 第 %zu 行：书的第 %zu 行已不是“%s”（书改过了？），"
                     "仍按方案在这一行分开\n",
                     state_->shown.c_str(), r.file_line, r.line + 1, printable(r.text).c_str());
      }
      if (check.changed.size() > kChangedShown)
        std::fprintf(stderr, "filefg: 警告：另有 %zu 行方案与书不符\n",
                     check.changed.size() - kChangedShown);
    }
  }
  if (file.error != PlanFileError::none) {
    // A message of two lines (the file, then the system's reason) on one.
    std::string engine = plan_file_message(file);
    // Only the first newline is replaced, which joins a message of two lines into one.
    if (const std::size_t nl = engine.find('\n'); nl != std::string::npos)
      engine.replace(nl, 1, "\xA3\xBA");  // ：
    const std::string m = printable(engine);
    std::fprintf(stderr, "filefg: %s: %s，什么也没有写\n", state_->shown.c_str(), m.c_str());
    return false;
  }
  return true;
}

}  // namespace filefg::cli
