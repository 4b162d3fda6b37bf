// The --plan mode of the command line.
#include "cli/print_plan.hpp"

#include <cstdio>
#include <string>

#include "cli/terminal.hpp"
#include "encoding/engine_text.hpp"
#include "plan/book_plan.hpp"
#include "plan/plan_file.hpp"
#include "platform/fs.hpp"

namespace filefg::cli {

namespace {

constexpr const char* kNoHeadings = "书中没有找到章节标题";

// A JSON string of a text in the engine's text.
std::string json_text(std::string_view engine) {
  return json_string(shown_utf8(engine));
}

std::string level_name(int level) {
  // The contents level is written "C" and every other level as its number, for both the JSON keys
  // and each entry's level.
  return level == kContentsLevel ? std::string("C") : std::to_string(level);
}

std::string flags_json(unsigned flags) {
  std::string out = "[";
  // Tests each bit from the lowest up to the highest set one; bit != 0 ends the loop if the shift
  // runs past the top. For example, flags 5 tests bits 1, 2 and 4 and names bits 1 and 4. Bits
  // whose name is empty are left out.
  for (unsigned bit = 1; bit != 0 && bit <= flags; bit <<= 1) {
    if (!(flags & bit)) continue;
    const std::string_view name = plan_flag_name(static_cast<PlanFlag>(bit));
    if (name.empty()) continue;
    if (out.size() > 1) out += ", ";
    out += '"';
    out += name;
    out += '"';
  }
  return out + "]";
}

}  // namespace

int print_plan(const std::filesystem::path& source, SourceEncoding encoding, bool json) {
  const BookPlan b = plan_for_book(source, native_fs(), encoding);
  if (b.status != RunStatus::done) {
    std::fprintf(stderr, "filefg: %s\n", printable(b.message).c_str());
    return 1;
  }
  const HeadingPlan& plan = b.plan;
  const PlanSummary& s = plan.summary;
  bool any_heading = false;
  // Only levels 1 to 3 count as headings: a plan holding only contents entries is still printed,
  // but the call returns 1.
  for (int l = 1; l <= 3; ++l)
    any_heading = any_heading || s.levels[static_cast<std::size_t>(l)].count > 0;
  const std::string encoding_name_utf8(filefg::encoding_name(b.encoding));
  std::string out;
  if (json) {
    out = "{\n  \"book\": " + json_string(utf8_path(source)) + ",\n  \"encoding\": \"" +
          encoding_name_utf8 + "\",\n  \"book_lines\": " + std::to_string(s.line_count) +
          ",\n  \"counts\": {";
    for (int l = 0; l <= 3; ++l)
      out += std::string(l ? ", " : "") + "\"" + level_name(l) +
             "\": " + std::to_string(s.levels[static_cast<std::size_t>(l)].count);
    out += "},\n  \"examples\": {";
    for (int l = 0; l <= 3; ++l) {
      const PlanLevelSummary& ls = s.levels[static_cast<std::size_t>(l)];
      out += std::string(l ? ", " : "") + "\"" + level_name(l) +
             "\": " + (ls.count ? json_text(ls.example) : std::string("null"));
    }
    out += "},\n  \"turned_away\": " + std::to_string(s.turned_away) + ",\n  \"entries\": [";
    for (std::size_t k = 0; k < plan.entries.size(); ++k) {
      const PlanEntry& e = plan.entries[k];
      // Entry lines are kept from 0 and printed from 1; a negative number prints as null.
      out += std::string(k ? "," : "") + "\n    {\"line\": " + std::to_string(e.line + 1) +
             ", \"level\": \"" + level_name(e.level) +
             "\", \"number\": " + (e.number >= 0 ? std::to_string(e.number) : std::string("null")) +
             ", \"text\": " + json_text(e.text) + ", \"flags\": " + flags_json(e.flags);
      if (!e.heading.empty()) out += ", \"heading\": " + json_text(e.heading);
      out += "}";
    }
    // The closing bracket gets its own indented line only after entries, so an empty plan prints
    // "[]".
    out += std::string(plan.entries.empty() ? "" : "\n  ") + "]\n}\n";
  } else {
    // The plan file's own form, which --headings reads back.
    PlanFileHeader header;
    header.book = escape_controls(utf8_path(source));
    header.encoding = encoding_name_utf8;
    header.book_lines = s.line_count;
    for (const PlanEntry& e : plan.entries)
      if (e.flags & kGluedBefore)
        header.notes.push_back("第" + std::to_string(e.line + 1) + "行：标题“" +
                               printable(e.heading) + "”写在上一段的末尾，从这一行分开");
    out = plan_file_text(plan_file_rows(plan), header);
  }
  // The plan is written even when it has no heading, before the message and exit code 1.
  std::fputs(out.c_str(), stdout);
  if (!any_heading) {
    std::fprintf(stderr, "filefg: %s\n", kNoHeadings);
    return 1;
  }
  return 0;
}

}  // namespace filefg::cli
