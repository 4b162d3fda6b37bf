// The EPUB builder: the fixed files at the start, one XHTML entry per section streamed
// through the zip writer, and the contents and package made at the end from the titles
// kept.
#include "epub/epub_builder.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "encoding/engine_text.hpp"
#include "epub/xml_text.hpp"
#include "text/bytes.hpp"

namespace filefg {

namespace {

constexpr std::size_t kFlushAt = 128 * 1024;  // staging bytes handed to deflate at once
constexpr std::size_t kTextPart = 64 * 1024;  // engine bytes of a line converted at once
constexpr std::size_t kTitleMost = 240;       // engine bytes of a title kept
constexpr std::string_view kUntitled = "\xCE\xDE\xCC\xE2";  // 无题
// Folder of the book files, matching the full-path kContainer gives for the package.
constexpr std::string_view kDir = "EPUB/";

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

// The book's own full-width blanks indent its paragraphs, so the sheet adds no indent of
// its own; lines of ASCII blanks and runs of them are kept as the book has them. Nothing
// is !important: a reader's settings win.
constexpr std::string_view kStyle =
    "/* The book's text: line height and spacing for CJK text. */\n"
    "body { line-height: 1.75; margin: 0 4%; }\n"
    "h1, h2, h3 { line-height: 1.4; text-align: center; margin: 1.2em 0 0.8em; }\n"
    "h1 { font-size: 1.5em; }\n"
    "h2 { font-size: 1.3em; }\n"
    "h3 { font-size: 1.15em; }\n"
    "p { margin: 0; text-indent: 0; white-space: pre-wrap; }\n";

std::string two(int v) {
  return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// The title as kept: blanks trimmed, at most kTitleMost bytes on a character boundary,
// "无题" when nothing is left.
std::string_view kept_title(std::string_view t) {
  // A two-byte sequence is then peeled off both ends as often as it appears, with a trim after
  // each. The view returned points into t or at kUntitled, so callers copy it.
  t = trim(t);
  while (t.size() >= 2 && t.substr(0, 2) == "\xA1\xA1") t = trim(t.substr(2));
  while (t.size() >= 2 && t.substr(t.size() - 2) == "\xA1\xA1") t = trim(t.substr(0, t.size() - 2));
  if (t.empty()) return kUntitled;
  // This is the whole of t when it is at most 240 bytes; otherwise it ends at the last character
  // boundary within 240, or at the first character's end if that character alone is longer.
  return t.substr(0, xml_chunk_end(t, 0, kTitleMost));
}

}  // namespace

// The staged text of an XHTML entry into UTF-8, in the deflating threads; the ASCII letters
// and the bytes of longer characters of its text are counted on the way.
class EpubBuilder::Staged final : public BlockFilter {
 public:
  // Several deflating threads run this at once, hence a scratch string per thread and atomic sums.
  // Relaxed order suffices because finish() reads them only after zip_.wait().
  void apply(std::string_view in, std::string& out) const override {
    thread_local std::string scratch;
    const LetterCount n = append_xml_staged(in, out, scratch);
    latin_.fetch_add(n.latin, std::memory_order_relaxed);
    other_.fetch_add(n.other, std::memory_order_relaxed);
  }
  std::uint64_t latin() const { return latin_.load(); }
  std::uint64_t other() const { return other_.load(); }

 private:
  mutable std::atomic<std::uint64_t> latin_{0}, other_{0};
};

EpubBuilder::EpubBuilder(ByteSink& out, const EpubOptions& options)
    : staged_(std::make_unique<Staged>()),
      zip_(out,
           [&] {
             ZipOptions z = options.zip;
             z.level = options.deflate_level;
             z.strategy = options.strategy;
             // hardware_concurrency may return 0; 0 or 1 cores give no extra threads, and 8 cores
             // give min(7, 4) = 4.
             const unsigned cores = std::thread::hardware_concurrency();
             z.threads = options.threads >= 0 ? static_cast<unsigned>(options.threads)
                                              : std::min(cores > 1 ? cores - 1 : 0u, 4u);
             const std::time_t t = options.made ? options.made : std::time(nullptr);
             std::tm tm{};
#ifdef _WIN32
             gmtime_s(&tm, &t);
#else
             gmtime_r(&t, &tm);
#endif
             const int year = std::max(tm.tm_year + 1900, 1980);
             // Years since 1980 go in the top seven bits, the month in four and the day in five.
             z.stamp.date =
                 static_cast<std::uint16_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
             // Hour in five bits, minute in six, seconds halved into five: 59 seconds are stored
             // as 29.
             z.stamp.time =
                 static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
             return z;
           }()),
      options_(options) {
  const std::time_t t = options.made ? options.made : std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  modified_ = std::to_string(tm.tm_year + 1900) + "-" + two(tm.tm_mon + 1) + "-" + two(tm.tm_mday) +
              "T" + two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec) + "Z";
  // Room for a flush's worth, one text part and a tag, so that appends before a flush need not
  // reallocate.
  staging_.reserve(kFlushAt + kTextPart + 64);
  zip_.add_stored("mimetype", "application/epub+zip");
  zip_.begin_entry("META-INF/container.xml");
  zip_.write(kContainer);
  zip_.end_entry();
  zip_.begin_entry(std::string(kDir) + "style.css");
  zip_.write(kStyle);
  zip_.end_entry();
}

// Defined here, where Staged is complete, because unique_ptr's deleter needs the full type.
EpubBuilder::~EpubBuilder() = default;

// With nothing staged it only reports the writer's state. After a hand-off, staging_ is reserved
// again if its capacity fell below kFlushAt.
bool EpubBuilder::flush() {
  if (staging_.empty()) return zip_.ok();
  const bool ok = zip_.write_owned(staging_);
  if (staging_.capacity() < kFlushAt) staging_.reserve(kFlushAt + kTextPart + 64);
  return ok;
}

// Markup is fenced by kMarkupMark on both sides; append_xml_staged reads each mark as a toggle and
// copies what lies between unescaped. Each call adds two marks, and flushes fall only between
// calls or text parts, so every block the filter gets begins in text mode.
bool EpubBuilder::put(std::string_view s) {
  staging_ += kMarkupMark;
  staging_ += s;
  staging_ += kMarkupMark;
  return staging_.size() < kFlushAt ? zip_.ok() : flush();
}

// Parts end on character boundaries, so no character is split between two blocks.
void EpubBuilder::text(std::string_view engine) {
  for (std::size_t from = 0; from < engine.size();) {
    const std::size_t end = xml_chunk_end(engine, from, kTextPart);
    std::string_view part = engine.substr(from, end - from);
    // A line never holds a CR, which marks the markup; one that did would show its picture.
    while (const void* cr = std::memchr(part.data(), kMarkupMark, part.size())) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - part.data());
      staging_.append(part.substr(0, at));
      // As markup, the picture cannot flip the toggle: a\rb stages as a, the fenced picture, then
      // b.
      put("\xE2\x90\x8D");  // U+240D
      part.remove_prefix(at + 1);
    }
    staging_.append(part);
    // Keeps one long line from growing staging_ past kFlushAt plus one part.
    if (staging_.size() >= kFlushAt) flush();
    from = end;
  }
}

std::string_view EpubBuilder::title_of(const Entry& e) const {
  return std::string_view(titles_).substr(e.title_at, e.title_size);
}

bool EpubBuilder::add_entry(std::string_view title, int depth, std::uint32_t file,
                            std::uint8_t anchor) {
  // The first entry sits at depth 0 and each later one at most one deeper than the one before, as
  // the nav and NCX nesting need. After depth 1, a request of 4 becomes 2 and -1 becomes 0.
  const int most = entries_.empty() ? 0 : entries_.back().depth + 1;
  depth = std::clamp(depth, 0, std::min(most, 255));
  max_depth_ = std::max(max_depth_, depth);
  const std::string_view t = kept_title(title);
  entries_.push_back(Entry{static_cast<std::uint32_t>(titles_.size()),
                           static_cast<std::uint32_t>(t.size()), file,
                           static_cast<std::uint8_t>(depth), anchor});
  titles_ += t;
  return true;
}

bool EpubBuilder::group(int level, std::string_view title, int depth) {
  (void)level;
  if (!zip_.ok()) return false;
  if (in_section_ && !end_section()) return false;
  // Taken before add_entry appends, so it is the group's own index; begin_section fills in its
  // file and anchor.
  pending_groups_.push_back(entries_.size());
  return add_entry(title, depth, 0, 0);
}

bool EpubBuilder::begin_section(int level, std::string_view title, int depth) {
  if (!zip_.ok()) return false;
  if (in_section_ && !end_section()) return false;
  const auto file = static_cast<std::uint32_t>(++sections_);
  // The entries of this file: the groups waiting for it, then the section itself. The
  // first is linked by the file's name, the others by the anchors at its top.
  std::uint8_t anchor = 0;
  // Example: two waiting groups get anchors 0 and 1 and the section gets 2, so they link to
  // p5.xhtml, p5.xhtml#n1 and p5.xhtml#n2, with the spans written below.
  for (const std::size_t g : pending_groups_) {
    entries_[g].file = file;
    entries_[g].anchor = anchor++;
  }
  pending_groups_.clear();
  add_entry(title, depth, file, anchor);
  level_ = std::clamp(level, 0, 3);
  in_section_ = true;
  if (!zip_.begin_entry(std::string(kDir) + "p" + std::to_string(file) + ".xhtml", staged_.get()))
    return false;
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
      "<head>\n<title>");
  text(title_of(entries_.back()));
  put("</title>\n<link rel=\"stylesheet\" type=\"text/css\" "
      "href=\"style.css\"/>\n</head>\n<body>\n");
  for (std::uint8_t k = 1; k <= anchor; ++k)
    put("<span id=\"n" + std::to_string(k) + "\"></span>\n");
  return zip_.ok();
}

bool EpubBuilder::line(std::string_view raw, bool heading, int heading_level) {
  if (!zip_.ok()) return false;
  if (!in_section_) return zip_.ok();  // no section to hold it: the caller's mistake, dropped
  // Only the raw engine bytes of lines written, each with a \n, go into the hash, so the
  // identifier follows the text alone.
  hash_.add(raw);
  hash_.add("\n");
  if (!heading) {
    if (raw.empty()) return put("<p><br/></p>\n");
    put("<p>");
    text(raw);
    return put("</p>\n");
  }
  // A heading without a level of its own takes the section's; 0 or less gives h1, and anything
  // above 3 gives h3.
  const int level = std::clamp(heading_level < 0 ? level_ : heading_level, 1, 3);
  const char open[] = {'<', 'h', static_cast<char>('0' + level), '>'};
  const char close[] = {'<', '/', 'h', static_cast<char>('0' + level), '>', '\n'};
  put(std::string_view(open, sizeof open));
  text(raw);
  return put(std::string_view(close, sizeof close));
}

bool EpubBuilder::end_section() {
  if (!in_section_) return zip_.ok();
  // Cleared first, so that after a failure below, a later call does not end the section again.
  in_section_ = false;
  put("</body>\n</html>\n");
  // All staged text must reach this entry before end_entry closes it. The flush result can be
  // dropped because the writer keeps the failure for end_entry.
  flush();
  return zip_.end_entry();
}

bool EpubBuilder::write_nav() {
  const bool en = language_ == "en";
  const std::string_view heading = en ? "Contents" : "\xE7\x9B\xAE\xE5\xBD\x95";  // 目录
  if (!zip_.begin_entry(std::string(kDir) + "nav.xhtml", staged_.get())) return false;
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "xml:lang=\"" +
      language_ + "\" lang=\"" + language_ + "\">\n<head>\n<title>");
  put(heading);
  put("</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>");
  put(heading);
  put("</h1>\n<ol>\n");
  // prev is the depth whose <li> is still open. A deeper entry opens an <ol> inside it; otherwise
  // that <li> closes, with one </ol></li> per level climbed. Depths 0, 1, 1, 0 give a top item
  // holding two, then a second top item.
  int prev = -1;
  for (const Entry& e : entries_) {
    if (prev >= 0) {
      if (e.depth > prev) {
        put("\n<ol>\n");
      } else {
        put("</li>\n");
        for (int d = prev; d > e.depth; --d) put("</ol>\n</li>\n");
      }
    }
    put("<li><a href=\"p" + std::to_string(e.file) + ".xhtml");
    if (e.anchor) put("#n" + std::to_string(e.anchor));
    put("\">");
    text(title_of(e));
    put("</a>");
    prev = e.depth;
  }
  put("</li>\n");
  for (int d = prev; d > 0; --d) put("</ol>\n</li>\n");
  put("</ol>\n</nav>\n</body>\n</html>\n");
  flush();
  return zip_.end_entry();
}

bool EpubBuilder::write_ncx() {
  if (!zip_.begin_entry(std::string(kDir) + "toc.ncx", staged_.get())) return false;
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" +
      language_ + "\">\n<head>\n<meta name=\"dtb:uid\" content=\"" + identifier_ +
      "\"/>\n<meta name=\"dtb:depth\" content=\"" + std::to_string(max_depth_ + 1) +
      "\"/>\n<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
      "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n<docTitle><text>");
  // title_ is escaped UTF-8 already, so it goes in as markup; passing it through text() would
  // convert it again.
  put(title_);
  put("</text></docTitle>\n<navMap>\n");
  int prev = -1;
  std::size_t order = 0;
  for (const Entry& e : entries_) {
    // A navPoint stays open for its children, and an entry at the same or a shallower depth closes
    // prev - depth + 1 of them. Depths 0, 1, 1, 0 close none, none, one, then two.
    if (prev >= 0 && e.depth <= prev)
      for (int d = prev; d >= e.depth; --d) put("</navPoint>\n");
    const std::string n = std::to_string(++order);
    put("<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>");
    text(title_of(e));
    put("</text></navLabel><content src=\"p" + std::to_string(e.file) + ".xhtml");
    if (e.anchor) put("#n" + std::to_string(e.anchor));
    put("\"/>\n");
    prev = e.depth;
  }
  for (int d = prev; d >= 0; --d) put("</navPoint>\n");
  put("</navMap>\n</ncx>\n");
  flush();
  return zip_.end_entry();
}

bool EpubBuilder::write_package() {
  if (!zip_.begin_entry(std::string(kDir) + "package.opf", staged_.get())) return false;
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"uid\" xml:lang=\"" +
      language_ +
      "\">\n"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:identifier id=\"uid\">" +
      identifier_ + "</dc:identifier>\n<dc:title>");
  put(title_);
  put("</dc:title>\n<dc:language>" + language_ +
      "</dc:language>\n"
      "<meta property=\"dcterms:modified\">" +
      modified_ +
      "</meta>\n</metadata>\n<manifest>\n"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n"
      "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
      "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n");
  // Manifest and spine come from the same count, so each section file is listed once, in reading
  // order.
  for (std::size_t k = 1; k <= sections_; ++k) {
    const std::string n = std::to_string(k);
    put("<item id=\"p" + n + "\" href=\"p" + n +
        ".xhtml\" media-type=\"application/xhtml+xml\"/>\n");
  }
  put("</manifest>\n<spine toc=\"ncx\">\n");
  for (std::size_t k = 1; k <= sections_; ++k)
    put("<itemref idref=\"p" + std::to_string(k) + "\"/>\n");
  put("</spine>\n</package>\n");
  flush();
  return zip_.end_entry();
}

bool EpubBuilder::finish(const EpubMetadata& meta) {
  if (!zip_.ok()) return false;
  if (in_section_ && !end_section()) return false;
  // A second call writes nothing more and only reports the state.
  if (started_) return zip_.ok();
  started_ = true;
  const std::string_view title = kept_title(meta.title);
  // Groups with no section after them, or a book of no section at all, get an empty
  // section, so that every entry has a file and the spine is not empty.
  if (!pending_groups_.empty() || sections_ == 0) {
    // Trailing groups need a file to link to, so the empty section goes one level under the last
    // group and takes its title. With no section and no group, it sits at depth 0 under the book's
    // title.
    const int depth = pending_groups_.empty() ? 0 : entries_[pending_groups_.back()].depth + 1;
    // Copied because begin_section appends to titles_, which the view points into.
    const std::string own(pending_groups_.empty() ? title
                                                  : title_of(entries_[pending_groups_.back()]));
    if (!begin_section(0, own, depth) || !end_section()) return false;
  }
  // Every section's text counted: the blocks still in flight are written first.
  if (!zip_.wait()) return false;
  // Example: 300 Latin letters and 500 bytes of longer characters give 600 > 500, so en. Only text
  // parts staged so far are counted, section titles included, but not markup.
  language_ = !meta.language.empty()                    ? meta.language
              : staged_->latin() * 2 > staged_->other() ? "en"
                                                        : "zh-CN";
  identifier_ = "urn:uuid:" + hash_.uuid();
  scratch_.clear();
  title_.clear();
  // Converted and escaped here rather than by the filter, because the files put it in as markup.
  append_xml_text(title, title_, scratch_);
  return write_nav() && write_ncx() && write_package() && zip_.finish();
}

}  // namespace filefg
