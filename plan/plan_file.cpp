// Plan files: written from a plan's rows, read back from what a user edited, and checked
// against their book.
#include "plan/plan_file.hpp"

#include <algorithm>
#include <optional>

#include "encoding/decoder.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "encoding/utf8.hpp"
#include "source/book.hpp"
#include "text/bytes.hpp"

namespace filefg {

static_assert(kContentsLevel == kContentsRow, "a plan's contents entry is the run's contents row");

namespace {

// Book lines a row may name: more than any book has, few enough to count without care.
constexpr std::size_t kMostLines = std::size_t{1} << 40;
// Bytes of a faulty line quoted in a message.
constexpr std::size_t kQuoted = 80;

// Characters that say nothing of a heading's text when it is compared: blanks, control
// characters, the marks that only steer the direction of text, and a byte-order mark.
bool ignorable(char32_t c) noexcept {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x3000 || c == 0xFEFF || c == 0x061C ||
         c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The next character of engine text at or after p that is not ignorable; 0 at the end.
char32_t next_shown(const unsigned char*& p, const unsigned char* e) noexcept {
  while (p < e) {
    char32_t c = 0;
    p += engine_decode(p, e, c);
    if (!ignorable(c)) return c;
  }
  return 0;
}

std::string level_name(int level) {
  return level == kContentsLevel ? std::string("C") : std::to_string(level);
}

// The plan file's bytes as engine text: UTF-16 with its mark, UTF-8 with or without one,
// else GBK / GB18030 as they stand.
std::string file_text(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    SourceDecoder d(starts("\xFF\xFE") ? SourceEncoding::utf16le : SourceEncoding::utf16be, 2);
    std::string out;
    d.feed(bytes, out);
    d.finish(out);
    return out;
  }
  if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (isutf8(bytes.data(), static_cast<std::int64_t>(bytes.size()))) return utf8_to_engine(bytes);
  return std::string(bytes);
}

// A line quoted in a message: its tabs as blanks, cut at a character's end.
std::string quoted(std::string_view line) {
  line = trim(line);
  if (line.size() <= kQuoted) {
    std::string out(line);
    for (char& c : out)
      if (c == '\t') c = ' ';
    return out;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const auto* e = p + line.size();
  const auto* at = p;
  while (at < e) {
    char32_t c = 0;
    const std::size_t n = engine_decode(at, e, c);
    if (static_cast<std::size_t>(at + n - p) > kQuoted) break;
    at += n;
  }
  return quoted(line.substr(0, static_cast<std::size_t>(at - p))) + utf8_to_engine("…");
}

// Full-width digits and letters, as a Chinese input method may type them, read as ASCII,
// into `out` (whose room is kept from row to row).
void ascii_forms(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto d = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c == 0xA3 && d >= 0xA1 && d <= 0xFE) {
      out += static_cast<char>(d - 0x80);
      ++i;
    } else if (c == 0xA1 && d == 0xA1) {
      out += ' ';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

bool blank(char c) noexcept {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<PlanFileRow> plan_file_rows(const HeadingPlan& plan) {
  std::vector<PlanFileRow> rows;
  rows.reserve(plan.entries.size());
  for (const PlanEntry& e : plan.entries) rows.push_back({e.line, e.level, e.text, 0});
  return rows;
}

std::string plan_file_text(const std::vector<PlanFileRow>& rows, const PlanFileHeader& header) {
  std::size_t counts[4] = {};
  for (const PlanFileRow& r : rows)
    if (r.level >= 0 && r.level <= 3) ++counts[r.level];
  std::string out = "# 书：" + header.book + "\n# 编码：" + header.encoding + "\n# 行数：" +
                    std::to_string(header.book_lines) + "\n# 标题：目录 " +
                    std::to_string(counts[0]);
  for (int l = 1; l <= 3; ++l)
    out += "，第" + std::to_string(l) + "级 " + std::to_string(counts[l]);
  out += "\n";
  for (const std::string& note : header.notes) out += "# " + note + "\n";
  std::string text, shown;
  for (const PlanFileRow& r : rows) {
    out += std::to_string(r.line + 1) + '\t' + level_name(r.level);
    text.clear();
    shown.clear();
    engine_to_utf8(r.text, text);
    // Every row one line, and nothing in it that turns the row around in an editor.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* e = p + text.size();
    while (p < e) {
      char32_t c = 0;
      const std::size_t n = decode_utf8(p, e, c);
      if (ignorable(c) && c != 0x3000 && c != 0xA0)
        shown += ' ';
      else
        shown.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (!shown.empty()) out += '\t' + shown;
    out += '\n';
  }
  return out;
}

PlanFile parse_plan_file(std::string_view bytes) {
  PlanFile f;
  const auto fail = [&](PlanFileError error, std::size_t at, std::string_view line) {
    f.error = error;
    f.error_line = at;
    f.error_text = quoted(line);
    f.rows.clear();
    return f;
  };
  const std::string text = file_text(bytes);
  // A file that holds control bytes is no text at all: told before any of its lines.
  std::size_t number = 1;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') ++number;
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
      return fail(PlanFileError::binary, number, {});
  }
  f.rows.reserve(number);  // a row at most on each line: the rows get their room once
  number = 0;
  std::string row;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ascii_forms(line, row);
    std::string_view r = trim(row);
    if (r.empty() || r.front() == '#') continue;

    std::size_t k = 0, value = 0;
    while (k < r.size() && r[k] >= '0' && r[k] <= '9') {
      value = value * 10 + static_cast<std::size_t>(r[k] - '0');
      if (value > kMostLines) return fail(PlanFileError::bad_line, number, line);
      ++k;
    }
    if (k == 0 || k == r.size() || !blank(r[k])) return fail(PlanFileError::bad_row, number, line);
    if (value == 0) return fail(PlanFileError::bad_line, number, line);
    while (k < r.size() && blank(r[k])) ++k;
    const std::size_t level_at = k;
    while (k < r.size() && !blank(r[k])) ++k;
    const std::string_view level = r.substr(level_at, k - level_at);
    PlanFileRow out;
    out.line = value - 1;
    out.file_line = number;
    if (level == "C" || level == "c")
      out.level = kContentsLevel;
    else if (level.size() == 1 && level[0] >= '1' && level[0] <= '3')
      out.level = level[0] - '0';
    else
      return fail(PlanFileError::bad_level, number, line);
    // The text, as the line holds it (full-width forms kept): past the second field.
    std::string_view rest = trim(line);
    for (int field = 0; field < 2 && !rest.empty(); ++field) {
      std::size_t cut = 0;
      while (cut < rest.size() && !blank(rest[cut]) &&
             !(static_cast<unsigned char>(rest[cut]) == 0xA1 && cut + 1 < rest.size() &&
               static_cast<unsigned char>(rest[cut + 1]) == 0xA1))
        cut += static_cast<unsigned char>(rest[cut]) >= 0x80 ? 2 : 1;
      rest = trim(rest.substr(std::min(cut, rest.size())));
      while (rest.substr(0, 2) == "\xA1\xA1") rest = trim(rest.substr(2));
    }
    out.text = std::string(rest);
    f.rows.push_back(std::move(out));
  }
  if (f.rows.empty()) return fail(PlanFileError::empty, 0, {});
  // In book order (a file --plan printed already is), one row for each line.
  const auto by_line = [](const PlanFileRow& a, const PlanFileRow& b) { return a.line < b.line; };
  if (!std::is_sorted(f.rows.begin(), f.rows.end(), by_line))
    std::stable_sort(f.rows.begin(), f.rows.end(), by_line);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < f.rows.size(); ++k) {
    PlanFileRow& row = f.rows[k];
    if (kept > 0 && f.rows[kept - 1].line == row.line) {
      const PlanFileRow& before = f.rows[kept - 1];
      if (before.level == row.level) continue;
      const PlanFileRow later = before.file_line > row.file_line ? before : row;
      std::string shown = std::to_string(later.line + 1) + " " + level_name(later.level);
      if (!later.text.empty()) shown += " " + later.text;
      return fail(PlanFileError::repeated, later.file_line, shown);
    }
    if (kept != k) f.rows[kept] = std::move(row);
    ++kept;
  }
  f.rows.resize(kept);
  return f;
}

PlanFile read_plan_file(const std::filesystem::path& path, FileSystem& fs) {
  std::error_code ec;
  const std::string bytes = fs.read_file(path, ec);
  if (ec) {
    PlanFile f;
    f.error = PlanFileError::unreadable;
    f.error_text = error_text(ec);
    return f;
  }
  return parse_plan_file(bytes);
}

std::string plan_file_message(const PlanFile& file) {
  const std::string at = "方案文件第 " + std::to_string(file.error_line) + " 行";
  std::string utf8;
  switch (file.error) {
    case PlanFileError::none:
      return {};
    case PlanFileError::unreadable:
      return utf8_to_engine("无法读取方案文件\n") + file.error_text;
    case PlanFileError::empty:
      return utf8_to_engine("方案文件中没有一行标题（每行应为：行号<Tab>级别<Tab>标题）");
    case PlanFileError::binary:
      return utf8_to_engine(at + "有控制字符：这不是方案文件（文本文件）");
    case PlanFileError::bad_row:
      utf8 = at + "不是“行号<Tab>级别<Tab>标题”：";
      break;
    case PlanFileError::bad_line:
      utf8 = at + "的行号不对（书的行从 1 数起）：";
      break;
    case PlanFileError::bad_level:
      utf8 = at + "的级别不是 1、2、3 或 C：";
      break;
    case PlanFileError::repeated:
      utf8 = at + "给同一行另一个级别：";
      break;
    case PlanFileError::past_end:
      utf8 = at + "的行号超出了书的末尾（书共 " + std::to_string(file.book_lines) + " 行）：";
      break;
  }
  return utf8_to_engine(utf8) + file.error_text;
}

std::shared_ptr<const PlanRows> plan_rows(const std::vector<PlanFileRow>& rows) {
  auto out = std::make_shared<PlanRows>();
  out->reserve(rows.size());
  for (const PlanFileRow& r : rows) out->push_back({r.line, r.level});
  return out;
}

bool line_matches_row(std::string_view line, std::string_view text) noexcept {
  // The usual case, a row as --plan wrote it of an unchanged book: its bytes begin the line.
  if (line.starts_with(text)) return true;
  const auto* lp = reinterpret_cast<const unsigned char*>(line.data());
  const auto* le = lp + line.size();
  const auto* tp = reinterpret_cast<const unsigned char*>(text.data());
  const auto* te = tp + text.size();
  for (;;) {
    const char32_t t = next_shown(tp, te);
    if (t == 0) return true;
    // A text cut short may end inside a character: its last whole one decides.
    if (next_shown(lp, le) != t) return t == kReplacementChar && tp >= te;
  }
}

void PlanFileChecker::line_at_row(std::size_t index, std::string_view text) {
  if (fed_ && index < lines_) {  // read anew from an earlier line
    next_ = 0;
    changed_.clear();
  }
  const std::vector<PlanFileRow>& rows = *rows_;
  while (next_ < rows.size() && rows[next_].line < index) ++next_;
  while (next_ < rows.size() && rows[next_].line == index) {
    const PlanFileRow& r = rows[next_];
    if (!r.text.empty() && !line_matches_row(text, r.text)) changed_.push_back(next_);
    ++next_;
  }
  next_line_ = next_ < rows.size() ? rows[next_].line : static_cast<std::size_t>(-1);
  lines_ = index + 1;
  fed_ = true;
}

PlanCheck PlanFileChecker::result() const {
  PlanCheck check;
  check.book_lines = lines_;
  check.changed = changed_;
  if (next_ < rows_->size()) check.past_end = next_;
  return check;
}

PlanCheck check_plan_file(const PlanFile& file, const std::filesystem::path& source, FileSystem& fs,
                          SourceEncoding encoding) {
  OpenedBook book = loadsource(source, fs, encoding);
  struct Feed : LineReceiver {
    PlanFileChecker checker;
    std::size_t index = 0;
    explicit Feed(const std::vector<PlanFileRow>& rows) : checker(rows) {}
    bool line(std::string_view text, unsigned char, bool) override {
      checker.line(index++, text);
      return true;
    }
    bool needs_preamble() const override { return false; }
  };
  std::optional<Feed> feed;
  const auto fresh = [&](const BookSurvey&) -> LineReceiver* {
    feed.emplace(file.rows);
    return &*feed;
  };
  PlanCheck check;
  if (read_book(book, fresh) != BookStatus::ok) {
    check.status = run_status(book.status);
    check.message = book.message;
    return check;
  }
  return feed->checker.result();
}

}  // namespace filefg
