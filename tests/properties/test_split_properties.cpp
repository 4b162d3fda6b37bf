// Properties of the run's decisions over thousands of random books, checked without a
// disk: every line but the start-mark line goes to exactly one piece, pieces come in book
// order, and the folders of a piece follow its level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books.hpp"
#include "hosts.hpp"
#include "split/run.hpp"
#include "split/splitter.hpp"

namespace filefg {
namespace {

using test::BookGen;
using test::MemorySink;
using test::RecordingHost;

// The index of the start-mark line, or lines.size() when there is none.
std::size_t start_mark(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("////") != std::string::npos) return i;
  return lines.size();
}

// Source indices of the lines the pieces hold, in the order written; checks on the way
// that each piece holds the source lines it claims to.
std::vector<std::size_t> covered(const MemorySink& sink, const std::vector<std::string>& lines) {
  std::vector<std::size_t> got;
  for (const auto& p : sink.pieces) {
    for (std::size_t k = 0; k < p.lines.size(); ++k) {
      const std::size_t i = p.first_line + k;
      EXPECT_LT(i, lines.size());
      if (i < lines.size()) {
        EXPECT_EQ(p.lines[k], lines[i]) << "piece " << p.name;
      }
      got.push_back(i);
    }
  }
  return got;
}

void check_folders(const MemorySink& sink) {
  for (std::size_t n = 0; n < sink.pieces.size(); ++n) {
    const auto& p = sink.pieces[n];
    if (p.preamble) {
      EXPECT_EQ(n, 0u) << "only the first piece is the preamble";
      EXPECT_TRUE(p.folders.empty());
    }
    const std::size_t most = p.level <= 1 ? 0 : p.level == 2 ? 1 : 2;
    EXPECT_LE(p.folders.size(), most) << "level " << p.level;
    for (const auto& f : p.folders) {
      EXPECT_FALSE(f.empty()) << "an empty name adds no folder level";
      EXPECT_EQ(f.find('/'), std::string::npos);
    }
  }
}

TEST(SplitProperties, EveryLineLandsInOnePieceInBookOrder) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BookGen g(seed);
    const std::vector<std::string> lines = g.book(80);
    const Marks marks{g.mark1(), g.mark2(), g.mark3()};
    RecordingHost host;
    host.number = g.chance(50);
    MemorySink sink;
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const SplitOutcome out = split_book(views, marks, host, sink);

    ASSERT_TRUE(out.completed);
    EXPECT_EQ(out.pieces_written, sink.pieces.size());
    const std::size_t start = start_mark(lines);
    std::vector<std::size_t> want;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (i != start) want.push_back(i);
    EXPECT_EQ(covered(sink, lines), want);
    check_folders(sink);
    if (start < lines.size()) {
      ASSERT_FALSE(sink.pieces.empty());
      EXPECT_TRUE(sink.pieces[0].preamble);
    }
    if (HasFailure()) break;
  }
}

// A write that fails ends the split there: what was written before is a leading part of
// the book, nothing after it is written, and the failure names the piece's target.
TEST(SplitProperties, AFailedWriteKeepsWhatCameBeforeAndStops) {
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BookGen g(seed * 7919u);
    const std::vector<std::string> lines = g.book(80);
    const Marks marks{g.mark1(), g.mark2(), g.mark3()};
    RecordingHost host;
    MemorySink sink;
    sink.fail_at = g.pick(4);
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const std::size_t start = start_mark(lines);
    const SplitOutcome out = split_book(views, marks, host, sink);
    const bool preamble_fails = sink.fail_at == 0 && start < lines.size();
    std::vector<std::size_t> want;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (i != start) want.push_back(i);
    const std::vector<std::size_t> got = covered(sink, lines);
    ASSERT_LE(got.size(), want.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    EXPECT_LE(sink.pieces.size(), static_cast<std::size_t>(sink.fail_at));
    EXPECT_EQ(out.pieces_written, sink.pieces.size());
    if (preamble_fails) {
      EXPECT_FALSE(out.completed) << "the preamble failed";
    }
    if (!out.completed) {
      EXPECT_FALSE(out.cancelled);
      EXPECT_EQ(sink.pieces.size(), static_cast<std::size_t>(sink.fail_at));
      EXPECT_FALSE(out.failed_target.empty());
      EXPECT_EQ(out.failed_target.substr(out.failed_target.size() - 4), ".txt");
      EXPECT_EQ(out.failed_reason, "injected");
    } else {
      EXPECT_EQ(got, want);
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace filefg
