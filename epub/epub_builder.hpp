// An EPUB 3 book (with an EPUB 2 toc.ncx beside its navigation document) written as its
// sections come, into a ZIP archive over a byte sink. It knows sections, headings, lines
// and a table of contents, and nothing of how a book was split.
//
// What the archive holds, in this order:
//   mimetype                  stored, first, no extra field
//   META-INF/container.xml
//   EPUB/style.css            line height and paragraph spacing for CJK text
//   EPUB/p1.xhtml, p2.xhtml   one per section, in order, written as its lines come
//   EPUB/nav.xhtml            the contents, nested as the entries were placed
//   EPUB/toc.ncx              the same entries, in the same order and nesting
//   EPUB/package.opf          metadata, manifest, spine
//
// A section's XHTML: its title in <title>, its heading lines as <h1>/<h2>/<h3> by the
// level given, each other line a <p>, an empty line <p><br/></p> (kept as spacing). The
// text is every character of the lines, escaped (see epub/xml_text.hpp for the few XML
// cannot hold). Reading the files back, tags stripped and entities unescaped, gives the
// lines in order, one per element.
//
// Contents: every section is an entry, at the depth the caller gives; group() adds an
// entry with no file of its own (a volume whose heading went into its first chapter's
// file), which links to the next section's file. Entries that share a file are told apart
// by a fragment (#n1, #n2, anchors at the top of that file), so that the NCX can give each
// its own playOrder, 1..n in document order.
//
// The text is handed to the zip writer as it comes, engine text and markup together (see
// epub/xml_text.hpp, append_xml_staged), and turned into UTF-8 and escaped in its
// deflating threads, where the letters that decide the language are counted too.
//
// Memory: the zip writer's, a staging buffer of a few hundred kilobytes, and per entry its
// title and a few numbers, until finish(). A line of any length goes out in parts.
// Failures: the first failure of the sink is kept; every later call does nothing and
// returns false; error() tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "epub/content_hash.hpp"
#include "epub/zip_writer.hpp"

namespace filefg {

struct EpubOptions {
  // The moment the book is made: dcterms:modified and the entries' ZIP time stamps.
  std::time_t made = 0;  // 0: now
  // Level 1 with Huffman codes only: on a Chinese book about twice as fast as level 1's
  // matches, for a file about a sixth larger (the 100 MiB bench book: 125 MB against 108 MB;
  // stored, 167 MB).
  int deflate_level = 1;
  DeflateStrategy strategy = DeflateStrategy::huffman_only;
  // Threads deflating beside the caller's: -1, one fewer than the processors, at most 4.
  int threads = -1;
  ZipOptions zip;  // its level, strategy, threads and stamp are set from the above
};

struct EpubMetadata {
  std::string title;     // engine text; empty: "无题"
  std::string language;  // empty: "en" when the text was mostly Latin letters, else "zh-CN"
};

class EpubBuilder {
 public:
  EpubBuilder(ByteSink& out, const EpubOptions& options = {});
  ~EpubBuilder();
  EpubBuilder(const EpubBuilder&) = delete;
  EpubBuilder& operator=(const EpubBuilder&) = delete;

  // An entry of the contents without a file: the title (engine text) at `depth` (0: top
  // level; at most one deeper than the entry before). The next section is its first
  // child, at depth + 1. level: of its heading (1..3), for the fragment it is linked by.
  bool group(int level, std::string_view title, int depth);

  // A new section and its file. level: 0 (a preamble, text before any heading) .. 3; its
  // heading lines are <h1> for 0 and 1, <h2>, <h3>. title: engine text, for the contents
  // and <title> ("无题" when it names nothing). depth: its place in the contents, as for
  // group(). A section begun ends the one before.
  bool begin_section(int level, std::string_view title, int depth);
  // A line of the section (engine text, without its line break). heading: the line is a
  // heading (of the section's level, or the level given).
  bool line(std::string_view raw, bool heading = false, int heading_level = -1);
  bool end_section();

  // The contents, the package and the archive's end. An archive without any section gets
  // one empty section, so that it is still a book. Ends an open section.
  bool finish(const EpubMetadata& meta);

  bool ok() const { return zip_.ok(); }
  std::error_code error() const { return zip_.error(); }

  // What finish() wrote into the package, and counts for tests and reports.
  const std::string& identifier() const { return identifier_; }  // "urn:uuid:..."
  const std::string& language() const { return language_; }
  std::size_t sections() const { return sections_; }
  std::size_t entries() const { return entries_.size(); }
  int depth() const { return max_depth_ + 1; }

 private:
  struct Entry {
    std::uint32_t title_at, title_size;  // in titles_
    std::uint32_t file;                  // 1-based section number
    std::uint8_t depth;
    std::uint8_t anchor;  // 0: the file itself; k: "#nk"
  };

  class Staged;  // the filter of the XHTML entries

  bool add_entry(std::string_view title, int depth, std::uint32_t file, std::uint8_t anchor);
  bool put(std::string_view s);        // markup into the staging buffer, flushed when large
  bool flush();                        // staging buffer into the open entry
  void text(std::string_view engine);  // text into the staging buffer, in parts
  std::string_view title_of(const Entry& e) const;
  bool write_nav();
  bool write_ncx();
  bool write_package();

  std::unique_ptr<Staged> staged_;  // before zip_, which may use it until it is gone
  ZipWriter zip_;
  EpubOptions options_;
  std::string staging_;
  std::string scratch_;
  std::string titles_;
  std::vector<Entry> entries_;
  std::vector<std::size_t> pending_groups_;  // entries of groups waiting for their file
  ContentHash hash_;
  std::size_t sections_ = 0;
  int level_ = 0;
  int max_depth_ = 0;
  bool in_section_ = false;
  bool started_ = false;
  std::string identifier_, language_, modified_;
  std::string title_;  // the book's title, escaped UTF-8
};

}  // namespace filefg
