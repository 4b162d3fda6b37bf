// The question, the hint and 自动识别's line.
#include "app/logic/advice.hpp"

#include "encoding/engine_text.hpp"
#include "text/bytes.hpp"

namespace filefg::window {

namespace {

constexpr std::size_t kSampleChars = 8;

// The mark as the user typed it, for a sentence.
std::string shown(std::string_view engine) {
  return shown_utf8(engine);
}

}  // namespace

std::optional<std::string> question_before_run(const RunInputs& in, const MarkHits& hits) {
  if (in.plan || in.mark1.empty() || !hits.read || hits.mark1) return std::nullopt;
  const bool others = (!in.mark2.empty() && hits.mark2) || (!in.mark3.empty() && hits.mark3);
  // Mark 2 and 3 count only under a volume heading of mark 1: without one the book is one
  // file whichever of them takes lines.
  if (others)
    return "特征标志1“" + shown(in.mark1) +
           "”在书中找不到任何一行，特征标志2、3因此也不起作用，全书将写成一个文件。";
  return "特征标志1“" + shown(in.mark1) + "”在书中找不到任何一行，全书将写成一个文件。";
}

std::string heading_sample(std::string_view engine_heading) {
  std::string_view t = trim(engine_heading);
  while (t.size() >= 2 && static_cast<unsigned char>(t[0]) == 0xA1 &&
         static_cast<unsigned char>(t[1]) == 0xA1)
    t = trim(t.substr(2));  // full-width blanks before the heading
  std::size_t at = 0, chars = 0;
  while (at < t.size()) {
    const unsigned char c = static_cast<unsigned char>(t[at]);
    const bool blank =
        c == ' ' || c == '\t' ||
        (c == 0xA1 && at + 1 < t.size() && static_cast<unsigned char>(t[at + 1]) == 0xA1);
    if (blank || chars == kSampleChars) break;
    at += char_len(t, at);
    ++chars;
  }
  std::string out = shown_utf8(t.substr(0, at));
  if (at < t.size()) out += " …";
  return out;
}

std::string marks_hint(const MarkHits& hits, const HeadingPlan& plan) {
  if (!hits.read || hits.mark1 || !plan.has_headings()) return {};
  // The first heading of the book that is not a table of contents.
  for (const PlanEntry& e : plan.entries)
    if (e.level != kContentsLevel)
      return "本书标题如“" + heading_sample(e.text) + "”，可按“自动识别”";
  return {};
}

std::string autodetect_line(const BookStudy& study) {
  if (study.proposals.empty()) {
    if (!study.plan.has_headings()) return {};
    return "特征标志找不到这些标题；方案找到 " + std::to_string(study.plan.entries.size()) +
           " 个，可按“预览”按方案分割";
  }
  const Suggestion& s = study.proposals.front();
  std::string line;
  for (const SuggestedLevel& l : s.levels) {
    if (!line.empty()) line += "；";
    line += shown(l.mark) + " " + std::to_string(l.count) + " 个";
    if (!l.examples.empty()) line += "，如“" + heading_sample(l.examples.front()) + "”";
  }
  if (!study.agreement.same()) {
    const std::size_t differ = study.agreement.only_plan + study.agreement.only_marks;
    line += "。方案与标志有 " + std::to_string(differ) + " 处不同，可按“预览”按方案分割";
  }
  return line;
}

}  // namespace filefg::window
