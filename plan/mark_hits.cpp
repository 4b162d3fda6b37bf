// Which marks take a line of the book, read no further than needed.
#include "plan/mark_hits.hpp"

#include <optional>
#include <string>

#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "source/book.hpp"
#include "text/bytes.hpp"

namespace filefg {

MarkHits find_mark_hits(const std::filesystem::path& source, FileSystem& fs, const Marks& marks,
                        SourceEncoding encoding) {
  MarkHits hits;
  OpenedBook book = loadsource(source, fs, encoding);
  struct Look : LineReceiver {
    const Pattern m1, m2;
    const RuleList m3;
    MarkHits& hits;
    bool all = false;  // every mark has taken a line: the rest need not be read
    std::string scratch;
    Look(const Marks& m, MarkHits& h)
        : m1(m.mark1, m.match_case), m2(m.mark2, m.match_case), m3(m.mark3, m.match_case), hits(h) {
      hits.mark2 = m.mark2.empty();
      hits.mark3 = m.mark3.empty();
    }
    bool line(std::string_view text, unsigned char head, bool) override {
      if (!head) return true;
      const std::string_view t = trim(questions_as_blanks(text, scratch));
      hits.mark1 = hits.mark1 || m1.matches(t);
      hits.mark2 = hits.mark2 || m2.matches(t);
      hits.mark3 = hits.mark3 || m3.matches(t);
      all = hits.mark1 && hits.mark2 && hits.mark3;
      return !all;
    }
    // Every line is looked at alike, preamble or body.
    bool needs_preamble() const override { return false; }
  };
  std::optional<Look> look;
  const auto fresh = [&](const BookSurvey&) -> LineReceiver* {
    hits = MarkHits{};
    look.emplace(marks, hits);
    return &*look;
  };
  hits.read = read_book(book, fresh) == BookStatus::ok;
  return hits;
}

}  // namespace filefg
