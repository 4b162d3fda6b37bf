// --suggest, --list, --auto and the mark warnings of the command line.
#include "cli/find_marks.hpp"

#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/terminal.hpp"
#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "plan/book_study.hpp"
#include "plan/mark_hits.hpp"
#include "plan/suggest_book.hpp"
#include "platform/fs.hpp"
#include "source/book.hpp"
#include "split/preview.hpp"
#include "text/bytes.hpp"
#include "text/lines.hpp"
#include "text/literals.hpp"

namespace filefg::cli {

namespace {

constexpr const char* kNoHeadings = "没有找到章节标题";

// A text in single quotes for a POSIX shell.
std::string shell_quote(std::string_view utf8) {
  std::string out = "'";
  for (char c : utf8) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// A JSON string of a text in the engine's text.
std::string json_text(std::string_view engine) {
  return json_string(shown_utf8(engine));
}

std::string marks_json(const Suggestion& s) {
  return "{\"mark1\": " + json_text(s.mark1) + ", \"mark2\": " + json_text(s.mark2) +
         ", \"mark3\": " + json_text(s.mark3) +
         ", \"match_case\": " + (s.match_case ? "true" : "false");
}

std::string options_of(const Suggestion& s) {
  return marks_as_options(shown_utf8(s.mark1), shown_utf8(s.mark2), shown_utf8(s.mark3),
                          s.match_case);
}

// A failed book's message; a missing source is named, as the split names it.
void print_error(std::string_view cp936, const std::filesystem::path& source) {
  if (cp936 == lit::kMsgSourceMissing)
    std::fprintf(stderr, "filefg: %s: %s\n", printable(cp936).c_str(),
                 escape_controls(utf8_path(source)).c_str());
  else
    std::fprintf(stderr, "filefg: %s\n", printable(cp936).c_str());
}

}  // namespace

std::string marks_as_options(const std::string& mark1, const std::string& mark2,
                             const std::string& mark3, bool match_case) {
  // All three options are always written, with an empty mark as '', so the line can be pasted as
  // it stands.
  std::string out = "--mark1 " + shell_quote(mark1) + " --mark2 " + shell_quote(mark2) +
                    " --mark3 " + shell_quote(mark3);
  if (match_case) out += " --match-case";
  return out;
}

int print_suggestion(const std::filesystem::path& source, SourceEncoding encoding, bool json) {
  // The marks that cut closest to the book's heading plan come first.
  const BookStudy b = study_book(source, native_fs(), encoding);
  if (b.status != RunStatus::done) {
    print_error(b.message, source);
    return 1;
  }
  // In JSON mode the document is written even when there is no proposal, with null marks and empty
  // arrays. The reason then goes to stderr and the status is 1.
  if (json) {
    std::string out = "{\n  \"book_lines\": " + std::to_string(b.book_lines) + ",\n";
    if (b.proposals.empty()) {
      out += "  \"marks\": null,\n  \"levels\": [],\n  \"alternatives\": []\n}\n";
    } else {
      const Suggestion& s = b.proposals[0];
      out += "  \"marks\": " + marks_json(s) + "},\n  \"levels\": [";
      for (std::size_t k = 0; k < s.levels.size(); ++k) {
        const SuggestedLevel& l = s.levels[k];
        out += std::string(k ? "," : "") + "\n    {\"mark\": " + std::to_string(l.slot) +
               ", \"pattern\": " + json_text(l.mark) + ", \"count\": " + std::to_string(l.count) +
               ", \"examples\": [";
        for (std::size_t e = 0; e < l.examples.size(); ++e)
          out += (e ? ", " : "") + json_text(l.examples[e]);
        out += "]}";
      }
      out += "\n  ],\n  \"alternatives\": [";
      // Proposal 0 is the chosen set shown with full levels. Every later proposal appears only as
      // its marks and one count per level.
      for (std::size_t k = 1; k < b.proposals.size(); ++k) {
        const Suggestion& a = b.proposals[k];
        out += std::string(k > 1 ? "," : "") + "\n    " + marks_json(a) + ", \"counts\": [";
        for (std::size_t e = 0; e < a.levels.size(); ++e)
          out += (e ? ", " : "") + std::to_string(a.levels[e].count);
        out += "]}";
      }
      // The closing bracket moves to its own indented line only when at least one alternative was
      // written.
      out += std::string(b.proposals.size() > 1 ? "\n  " : "") + "]\n}\n";
    }
    std::fputs(out.c_str(), stdout);
    if (b.proposals.empty()) std::fprintf(stderr, "filefg: %s\n", kNoHeadings);
    return b.proposals.empty() ? 1 : 0;
  }
  if (b.proposals.empty()) {
    std::fprintf(stderr, "filefg: %s\n", kNoHeadings);
    return 1;
  }
  const Suggestion& s = b.proposals[0];
  // The first line is the ready-made option string, escaped so that control characters in a mark
  // cannot act on the terminal.
  std::printf("%s\n", escape_controls(options_of(s)).c_str());
  for (const SuggestedLevel& l : s.levels) {
    std::string line = "特征标志" + std::to_string(l.slot) + " " + printable(l.mark) + "：" +
                       std::to_string(l.count) + " 个标题";
    for (std::size_t e = 0; e < l.examples.size(); ++e)
      line += (e ? "、" : "，如 ") + ("“" + printable(l.examples[e]) + "”");
    std::printf("%s\n", line.c_str());
  }
  if (b.proposals.size() > 1) {
    std::printf("其他可选：\n");
    for (std::size_t k = 1; k < b.proposals.size(); ++k) {
      const Suggestion& a = b.proposals[k];
      std::string counts;
      for (std::size_t e = 0; e < a.levels.size(); ++e)
        counts += (e ? " / " : "") + std::to_string(a.levels[e].count);
      std::printf("  %s  （%s 个标题）\n", escape_controls(options_of(a)).c_str(), counts.c_str());
    }
  }
  return 0;
}

int print_list(const RunInputs& in, bool numbering, bool json) {
  // The preview works out the pieces without writing anything. A failure is reported like the
  // split's own failure, with status 1.
  const PreviewResult r = preview_split(in, numbering);
  if (r.status != RunStatus::done) {
    print_error(r.message, in.source);
    return 1;
  }
  std::size_t lines = 0;
  if (json) {
    std::string out = "{\n  \"output_folder\": " + json_string(utf8_path(r.output_folder)) +
                      ",\n  \"book_lines\": " + std::to_string(r.book_lines) + ",\n  \"pieces\": [";
    for (std::size_t k = 0; k < r.pieces.size(); ++k) {
      const PreviewPiece& p = r.pieces[k];
      lines += p.line_count;
      // first_text is trimmed before it is turned into JSON, and the contents key is present only
      // when the piece is the contents.
      out += std::string(k ? "," : "") + "\n    {\"preamble\": " + (p.preamble ? "true" : "false") +
             ", \"level\": " + std::to_string(p.level) +
             ", \"first_line\": " + std::to_string(p.first_line) +
             ", \"lines\": " + std::to_string(p.line_count) + ", \"path\": " + json_text(p.path) +
             ", \"first_text\": " + json_text(std::string(trim(p.first_text))) +
             (p.contents ? ", \"contents\": true}" : "}");
    }
    out += std::string(r.pieces.empty() ? "" : "\n  ") + "]\n}\n";
    std::fputs(out.c_str(), stdout);
  } else {
    std::string out;
    for (const PreviewPiece& p : r.pieces) {
      lines += p.line_count;
      // The kind column checks preamble before contents, so a piece marked as both shows "P".
      out += p.preamble   ? std::string("P")
             : p.contents ? std::string("C")
                          : std::to_string(p.level);
      // One piece per tab-separated row: kind, first line, line count, output path. This keeps
      // stdout easy to read from a script.
      out += '\t' + std::to_string(p.first_line) + '\t' + std::to_string(p.line_count) + '\t' +
             printable(p.path) + '\n';
    }
    std::fputs(out.c_str(), stdout);
  }
  // The totals go to stderr in both modes, so stdout holds only the listing. The piece lines added
  // up may differ from the book's line count.
  std::fprintf(stderr, "filefg: 将写入 %zu 个文件，共 %zu 行（书中 %zu 行）：%s\n", r.pieces.size(),
               lines, r.book_lines, escape_controls(utf8_path(r.output_folder)).c_str());
  return 0;
}

void warn_about_marks(const RunInputs& in, bool check_book) {
  // Warnings about mark3 texts that are no rule are given even when the book is not checked.
  const RuleList rules(in.mark3, in.match_case);
  for (const std::string& text : rules.unused_texts())
    std::fprintf(stderr, "filefg: 警告：特征标志3中的“%s”不是任何一种规则，不起作用\n",
                 printable(text).c_str());
  // Without a first mark there is nothing to match, so the book is not read.
  if (!check_book || in.mark1.empty()) return;
  const MarkHits h =
      find_mark_hits(in.source, native_fs(), Marks{in.mark1, in.mark2, in.mark3, in.match_case},
                     in.source_encoding);
  // A book that cannot be read gives no warning here; the run reports it.
  if (!h.read) return;  // the run says why
  const std::string* marks[] = {&in.mark1, &in.mark2, &in.mark3};
  const bool hits[] = {h.mark1, h.mark2, h.mark3};
  for (int k = 0; k < 3; ++k)
    if (!hits[k])
      std::fprintf(stderr, "filefg: 警告：特征标志%d“%s”在书中没有匹配的行\n", k + 1,
                   printable(*marks[k]).c_str());
}

void hint_marks(const std::filesystem::path& source, SourceEncoding encoding) {
  const BookStudy b = study_book(source, native_fs(), encoding);
  // Any failure, or a book where no marks cut headings, prints nothing, because this is only a
  // hint.
  if (b.status != RunStatus::done || b.proposals.empty()) return;
  // The suggested command quotes the source path for the shell too, so it can be pasted as it
  // stands.
  std::fprintf(stderr, "filefg: 提示：书中没有找到默认特征标志的标题；可以试试\n  filefg %s %s\n",
               escape_controls(options_of(b.proposals[0])).c_str(),
               escape_controls(shell_quote(utf8_path(source))).c_str());
}

}  // namespace filefg::cli
