// bench-gen: writes the synthetic books of the benchmark, always the same bytes for the
// same book (fixed seeds), shaped like a web novel in code page 936, or the same text in
// UTF-8, UTF-16 or Big5.
//
//   bench-gen BOOK PATH     BOOK is one of the names printed by `bench-gen --list`
//   bench-gen --format      the version of the books' contents
//
// The book is written to PATH.part and renamed to PATH when complete, so a half-written
// book is never taken for a finished one.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Code page 936 bytes of the fixed texts, with their reading.
constexpr std::string_view kDi = "\xB5\xDA"sv;                      // 第
constexpr std::string_view kJuan = "\xBE\xED"sv;                    // 卷
constexpr std::string_view kZhang = "\xD5\xC2"sv;                   // 章
constexpr std::string_view kJie = "\xBD\xDA"sv;                     // 节
constexpr std::string_view kJieTrad = "\xB9\x9D"sv;                 // 節
constexpr std::string_view kComma = "\xA3\xAC"sv;                   // ，
constexpr std::string_view kStop = "\xA1\xA3"sv;                    // 。
constexpr std::string_view kIndent = "\xA1\xA1\xA1\xA1"sv;          // two full-width blanks
constexpr std::string_view kOpenTitle = "\xA1\xB6"sv;               // 《
constexpr std::string_view kCloseTitle = "\xA1\xB7"sv;              // 》
constexpr std::string_view kAuthor = "\xD7\xF7\xD5\xDF\xA3\xBA"sv;  // 作者：
constexpr std::string_view kBlurb = "\xC4\xDA\xC8\xDD\xBC\xF2\xBD\xE9\xA3\xBA"sv;  // 内容简介：
constexpr std::string_view kBlurbTrad = "\x83\xC8\xC8\xDD\xBA\x86\xBD\xE9\xA3\xBA"sv;  // 內容簡介：
constexpr std::string_view kStartMark = "////"sv;
// 零一二三四五六七八九 and the units 十 百 千 万.
constexpr std::string_view kDigit[10] = {"\xC1\xE3"sv, "\xD2\xBB"sv, "\xB6\xFE"sv, "\xC8\xFD"sv,
                                         "\xCB\xC4"sv, "\xCE\xE5"sv, "\xC1\xF9"sv, "\xC6\xDF"sv,
                                         "\xB0\xCB"sv, "\xBE\xC5"sv};
constexpr std::string_view kUnit[4] = {""sv, "\xCA\xAE"sv, "\xB0\xD9"sv, "\xC7\xA7"sv};  // 十百千
constexpr std::string_view kWan = "\xCD\xF2"sv;                                          // 万

constexpr std::uint64_t kMiB = 1024 * 1024;

// Changes whenever a book's bytes change, so that books kept from an earlier version are
// made again (`bench-gen --format`).
constexpr int kFormat = 2;

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  unsigned range(unsigned lo, unsigned hi) { return lo + unsigned(next() % (hi - lo + 1)); }

 private:
  std::uint64_t s_;
};

// The common characters of code page 936 (rows B0 to D7, cells A1 to FE, the first level
// of the national standard), less the ones that would make a body text look like a
// heading to any of the default marks: 第 卷 章 节 部 分. With big5_too, only those that
// Big5 (code page 950) has as well, each checked both ways through iconv, so that a book of
// them says the same in either code page.
std::vector<std::uint16_t> common_characters(bool big5_too) {
  const std::uint16_t excluded[] = {0xB5DA, 0xBEED, 0xD5C2, 0xBDDA, 0xB2BF, 0xB7D6};
  iconv_t to = (iconv_t)-1, back = (iconv_t)-1;
  if (big5_too) {
    to = iconv_open("CP950", "CP936");
    back = iconv_open("CP936", "CP950");
    if (to == (iconv_t)-1 || back == (iconv_t)-1) {
      std::perror("iconv_open CP936 <-> CP950");
      std::exit(1);
    }
  }
  // The pair through cd: its bytes in out, or false when cd has no single pair for it.
  auto convert = [](iconv_t cd, const char* in, char* out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = 2, ol = 2;
    return iconv(cd, &ip, &il, &op, &ol) != (std::size_t)-1 && il == 0 && ol == 0;
  };
  std::vector<std::uint16_t> table;
  for (unsigned lead = 0xB0; lead <= 0xD7; ++lead) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail >= 0xFA) continue;  // unassigned at the end of row D7
      const auto c = std::uint16_t(lead << 8 | trail);
      bool skip = false;
      for (auto e : excluded) skip = skip || c == e;
      if (!skip && big5_too) {
        const char gbk[2] = {char(lead), char(trail)};
        char big5[2], again[2];
        skip = !convert(to, gbk, big5) || !convert(back, big5, again) ||
               std::memcmp(gbk, again, 2) != 0;
      }
      if (!skip) table.push_back(c);
    }
  }
  if (big5_too) {
    iconv_close(to);
    iconv_close(back);
  }
  return table;
}

// What a book's text is made of: the characters of its prose and the fixed words that
// differ between the plain books and the ones whose text Big5 can hold.
struct Script {
  bool big5_too;
  std::string_view section;  // the character of section headings: 节, or 節
  std::string_view blurb;
};
constexpr Script kPlain{false, kJie, kBlurb};
constexpr Script kBig5Too{true, kJieTrad, kBlurbTrad};

// The Chinese numeral of n (1 to 99,999,999) as usually written in chapter headings:
// 一, 十, 十二, 二十, 一百零一, 一百一十, 一千二百三十四, 一万零一十, 十九万九千九百九十九.
void put_group(std::string& out, unsigned n, bool leading) {  // 0 < n < 10000
  bool zero_pending = false;
  bool started = false;
  for (int u = 3; u >= 0; --u) {
    unsigned p = 1;
    for (int k = 0; k < u; ++k) p *= 10;
    const unsigned d = n / p % 10;
    if (d == 0) {
      if (started) zero_pending = true;
      continue;
    }
    if (zero_pending) out += kDigit[0];
    zero_pending = false;
    // 十 alone stands for 一十 at the very start of a numeral.
    if (!(u == 1 && d == 1 && leading && !started)) out += kDigit[d];
    out += kUnit[u];
    started = true;
  }
}

std::string chinese_numeral(unsigned n) {
  std::string out;
  const unsigned high = n / 10000, low = n % 10000;
  if (high > 0) {
    put_group(out, high, true);
    out += kWan;
    if (low > 0) {
      if (low < 1000) out += kDigit[0];
      put_group(out, low, false);
    }
  } else {
    put_group(out, low, true);
  }
  return out;
}

class Writer {
 public:
  // to: the encoding iconv writes the book in, or null for code page 936 as it is; mark:
  // bytes written before the text (a byte-order mark).
  Writer(FILE* f, const char* to, std::string_view eol, std::string_view mark = {})
      : f_(f), eol_(eol) {
    if (to) {
      cd_ = iconv_open(to, "CP936");
      if (cd_ == (iconv_t)-1) {
        std::fprintf(stderr, "iconv_open CP936 -> %s: %s\n", to, std::strerror(errno));
        std::exit(1);
      }
    }
    put(mark.data(), mark.size());
  }
  ~Writer() {
    if (cd_ != (iconv_t)-1) iconv_close(cd_);
  }

  std::string& text() { return buf_; }
  void end_line() {
    buf_ += eol_;
    ++lines_;
  }
  // Line ends written so far; a CR LF book and an LF book of the same text differ by one
  // byte for each.
  std::uint64_t lines() const { return lines_; }
  std::size_t eol_size() const { return eol_.size(); }
  std::uint64_t written() const { return written_ + buf_.size(); }

  // Writes what is collected, converted when the book is not code page 936. Called
  // between whole characters only.
  void flush() {
    if (cd_ == (iconv_t)-1) {
      put(buf_.data(), buf_.size());
    } else {
      conv_.resize(buf_.size() * 2 + 16);  // UTF-16 doubles ASCII; nothing takes more
      char* in = buf_.data();
      std::size_t in_left = buf_.size();
      char* out = conv_.data();
      std::size_t out_left = conv_.size();
      if (iconv(cd_, &in, &in_left, &out, &out_left) == (std::size_t)-1) {
        std::perror("iconv");
        std::exit(1);
      }
      put(conv_.data(), conv_.size() - out_left);
    }
    buf_.clear();
  }

 private:
  void put(const char* p, std::size_t n) {
    if (std::fwrite(p, 1, n, f_) != n) {
      std::perror("write");
      std::exit(1);
    }
    written_ += n;
  }

  FILE* f_;
  std::string_view eol_;
  iconv_t cd_ = (iconv_t)-1;
  std::string buf_;
  std::string conv_;
  std::uint64_t written_ = 0;
  std::uint64_t lines_ = 0;
};

class Book {
 public:
  Book(Writer& w, std::uint64_t seed, const Script& script = kPlain)
      : w_(w), rng_(seed), chars_(common_characters(script.big5_too)), script_(script) {}

  void chars(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      const auto c = chars_[rng_.next() % chars_.size()];
      w_.text() += char(c >> 8);
      w_.text() += char(c & 0xFF);
    }
  }

  // Clauses of 4 to 14 characters joined by "，" and ended by "。", until about `bytes`.
  void prose(unsigned bytes) {
    const std::size_t start = w_.text().size();
    for (;;) {
      chars(rng_.range(4, 14));
      if (w_.text().size() - start + 2 >= bytes) break;
      w_.text() += kComma;
    }
    w_.text() += kStop;
  }

  // A body line of about 100 bytes: indent, prose, line end.
  void body_line(unsigned lo, unsigned hi) {
    w_.text() += kIndent;
    prose(rng_.range(lo, hi) - unsigned(kIndent.size()));
    w_.end_line();
  }

  void heading(unsigned n, std::string_view unit, unsigned name_lo, unsigned name_hi) {
    w_.text() += kDi;
    w_.text() += chinese_numeral(n);
    w_.text() += unit;
    w_.text() += ' ';
    chars(rng_.range(name_lo, name_hi));
    w_.end_line();
  }

  void preamble() {
    w_.text() += kOpenTitle;
    chars(rng_.range(3, 6));
    w_.text() += kCloseTitle;
    w_.end_line();
    w_.text() += kAuthor;
    chars(rng_.range(2, 3));
    w_.end_line();
    w_.end_line();
    w_.text() += script_.blurb;
    w_.end_line();
    for (int i = 0; i < 3; ++i) body_line(80, 120);
    w_.end_line();
    w_.text() += kStartMark;
    w_.end_line();
  }

  Rng& rng() { return rng_; }
  std::string_view section() const { return script_.section; }

 private:
  Writer& w_;
  Rng rng_;
  std::vector<std::uint16_t> chars_;
  Script script_;
};

constexpr unsigned kChaptersPerVolume = 250;

// The regular books: chapters of about 20 KB in lines of about 100 bytes, a volume
// heading every 250 chapters, two sections in every fifth chapter; stops after the
// chapter that reaches `target` bytes of code page 936 text.
void novel(Writer& w, std::uint64_t seed, std::uint64_t target, const Script& script = kPlain) {
  Book b(w, seed, script);
  b.preamble();
  // Counted as code page 936 with CR LF, so that the UTF-8 book, converted and with LF,
  // holds exactly the same lines.
  std::uint64_t gbk_bytes = 0;
  for (unsigned ch = 1; gbk_bytes < target; ++ch) {
    const std::size_t before = w.text().size();
    const std::uint64_t lines_before = w.lines();
    if (ch % kChaptersPerVolume == 1) b.heading(ch / kChaptersPerVolume + 1, kJuan, 2, 4);
    b.heading(ch, kZhang, 2, 6);
    const unsigned lines = b.rng().range(150, 210);
    const bool sections = ch % 5 == 0;
    for (unsigned i = 0; i < lines; ++i) {
      if (sections && i == lines / 3) b.heading(1, b.section(), 2, 5);
      if (sections && i == 2 * lines / 3) b.heading(2, b.section(), 2, 5);
      b.body_line(80, 120);
    }
    gbk_bytes += w.text().size() - before + (w.lines() - lines_before) * (2 - w.eol_size());
    w.flush();
  }
}

// 200,000 chapters of a heading and two short body lines each (volumes as above).
void tiny_chapters(Writer& w, std::uint64_t seed, unsigned count) {
  Book b(w, seed);
  b.preamble();
  for (unsigned ch = 1; ch <= count; ++ch) {
    if (ch % kChaptersPerVolume == 1) b.heading(ch / kChaptersPerVolume + 1, kJuan, 2, 4);
    b.heading(ch, kZhang, 2, 6);
    b.body_line(24, 40);
    b.body_line(24, 40);
    if (ch % 1000 == 0) w.flush();
  }
  w.flush();
}

// One line of `target` bytes without any line break: a chapter heading that runs on into
// prose, so a matcher has to look through the whole line. The heading's title ends at
// the first "。", which keeps the file name short.
void one_line(Writer& w, std::uint64_t seed, std::uint64_t target) {
  Book b(w, seed);
  w.text() += kDi;
  w.text() += chinese_numeral(1);
  w.text() += kZhang;
  w.text() += ' ';
  b.chars(b.rng().range(2, 6));
  w.text() += kStop;
  while (w.written() < target) {
    b.prose(1000);
    w.text() += kComma;
    if (w.text().size() > 1 << 20) w.flush();
  }
  w.flush();
}

struct Kind {
  const char* name;
  const char* what;
};

constexpr Kind kKinds[] = {
    {"gbk-10", "10 MiB, code page 936, CR LF"},
    {"gbk-100", "100 MiB, code page 936, CR LF"},
    {"gbk-400", "400 MiB, code page 936, CR LF"},
    {"utf8-100", "the gbk-100 text in UTF-8 (about 150 MiB), LF"},
    {"utf16-100", "the gbk-100 text in UTF-16 LE with a byte-order mark (about 150 MiB), CR LF"},
    {"gbk-big5-100", "100 MiB, code page 936, CR LF: characters Big5 has too, sections 第N節"},
    {"big5-100", "the gbk-big5-100 text in Big5 (code page 950), CR LF"},
    {"oneline-50", "50 MiB on one line without a line break, code page 936"},
    {"tiny-200k", "200,000 chapters of a heading and two body lines, code page 936, LF"},
};

int usage() {
  std::fprintf(stderr, "usage: bench-gen BOOK PATH\nbooks:\n");
  for (const auto& k : kKinds) std::fprintf(stderr, "  %-11s %s\n", k.name, k.what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--format") == 0) {
    std::printf("%d\n", kFormat);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const auto& k : kKinds) std::printf("%s\n", k.name);
    return 0;
  }
  if (argc != 3) return usage();
  const std::string_view book = argv[1];
  const std::string path = argv[2];
  const std::string part = path + ".part";

  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    std::perror(part.c_str());
    return 1;
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);

  constexpr std::uint64_t kNovelSeed = 0x46494C4546470001ull;
  if (book == "gbk-10" || book == "gbk-100" || book == "gbk-400") {
    Writer w(f, nullptr, "\r\n");
    novel(w, kNovelSeed, std::strtoull(argv[1] + 4, nullptr, 10) * kMiB);
  } else if (book == "utf8-100") {
    Writer w(f, "UTF-8", "\n");
    novel(w, kNovelSeed, 100 * kMiB);
  } else if (book == "utf16-100") {
    Writer w(f, "UTF-16LE", "\r\n", "\xFF\xFE"sv);
    novel(w, kNovelSeed, 100 * kMiB);
  } else if (book == "gbk-big5-100") {
    Writer w(f, nullptr, "\r\n");
    novel(w, kNovelSeed, 100 * kMiB, kBig5Too);
  } else if (book == "big5-100") {
    Writer w(f, "CP950", "\r\n");
    novel(w, kNovelSeed, 100 * kMiB, kBig5Too);
  } else if (book == "oneline-50") {
    Writer w(f, nullptr, "");
    one_line(w, 0x46494C4546470002ull, 50 * kMiB);
  } else if (book == "tiny-200k") {
    Writer w(f, nullptr, "\n");
    tiny_chapters(w, 0x46494C4546470003ull, 200000);
  } else {
    std::fclose(f);
    std::remove(part.c_str());
    return usage();
  }
  if (std::fclose(f) != 0) {
    std::perror(part.c_str());
    return 1;
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
