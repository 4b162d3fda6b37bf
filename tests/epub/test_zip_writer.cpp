// The ZIP writer, read back by Python's zipfile and by unzip: stored and deflated entries
// of every size that matters (empty, one block, many blocks, bytes that do not compress),
// the ZIP64 fields (sizes and offsets past the limit, more entries than the plain end
// record counts), zlib's strategies, an entry made by a filter in the deflating threads
// (its CRC and sizes those of the filter's output), the same archive for any number of threads, and
// the first failure of the sink kept with nothing written after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "epub/zip_writer.hpp"
#include "epub_check.hpp"
#include "hosts.hpp"

namespace filefg {
namespace {

using test::TempDir;

// Keeps the archive in memory. bias: bytes said to stand before it (so that offsets pass
// 4 GiB without writing them); fail_at: the write (from 0) that fails with ENOSPC.
class StringSink : public ByteSink {
 public:
  std::string bytes;
  std::uint64_t bias = 0;
  int fail_at = -1;
  int writes = 0;
  int after_failure = 0;  // writes asked for after the failed one
  std::error_code write(std::string_view b) override {
    const int k = writes++;
    if (fail_at >= 0 && k > fail_at) ++after_failure;
    if (k == fail_at) return std::error_code(ENOSPC, std::generic_category());
    bytes += b;
    return {};
  }
  std::uint64_t position() const override { return bias + bytes.size(); }
};

std::string text_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* const kWords[] = {"the ", "river ", "\xE6\xB2\xB3 ", "runs ", "far ", "\n"};
  std::string s;
  while (s.size() < n) s += kWords[rng() % 6];
  s.resize(n);
  return s;
}

std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Writes every byte twice: an entry's bytes made in the deflating threads, of another size
// than what was written.
class Doubler : public BlockFilter {
 public:
  void apply(std::string_view in, std::string& out) const override {
    for (const char c : in) out.append(2, c);
  }
};
const Doubler kDoubler;

std::string doubled(std::string_view s) {
  std::string out;
  kDoubler.apply(s, out);
  return out;
}

struct Entry {
  std::string name;
  std::string bytes;
  bool stored = false;
  std::size_t piece = 0;                // written in parts of this size (0: one write)
  const BlockFilter* filter = nullptr;  // bytes are then what the filter makes of what is written
};

struct ZipCase {
  const char* label;
  std::vector<Entry> entries;
  ZipOptions options;
  std::uint64_t bias = 0;
};

std::vector<ZipCase> zip_cases() {
  ZipOptions plain;
  ZipOptions threads;
  threads.threads = 3;
  ZipOptions zip64 = threads;
  zip64.zip64_from = 24;  // every size and offset from 24 bytes on in a ZIP64 field
  zip64.zip64_entries_from = 2;
  ZipOptions stored_level = threads;
  stored_level.level = 0;
  ZipOptions huffman = threads;
  huffman.strategy = DeflateStrategy::huffman_only;
  ZipOptions runs = plain;
  runs.strategy = DeflateStrategy::runs;
  const std::string filtered = text_bytes(ZipWriter::kBlock + 999, 4);
  const std::vector<Entry> mixed = {
      {"mimetype", "application/epub+zip", true},
      {"empty.txt", ""},
      {"one.txt", "one line\n"},
      {"dir/blocks.txt", text_bytes(3 * ZipWriter::kBlock + 123, 1), false, 10000},
      {"dir/exact.txt", text_bytes(2 * ZipWriter::kBlock, 2), false, ZipWriter::kBlock},
      {"noise.bin", noise(ZipWriter::kBlock + 5, 3)},
      {"filtered.txt", filtered, false, 1000, &kDoubler},
  };
  return {
      {"caller_deflates", mixed, plain},
      {"threads_deflate", mixed, threads},
      {"zip64_fields", mixed, zip64},
      {"level_0", mixed, stored_level},
      {"huffman_only", mixed, huffman},
      {"runs", mixed, runs},
      {"offsets_past_4GiB", mixed, threads, 5ull << 30},
  };
}

class ZipWriterCase : public ::testing::TestWithParam<ZipCase> {};

TEST_P(ZipWriterCase, ReadsBackAsWritten) {
  const ZipCase& c = GetParam();
  StringSink sink;
  sink.bias = c.bias;
  {
    ZipWriter zip(sink, c.options);
    for (const Entry& e : c.entries) {
      if (e.stored) {
        ASSERT_TRUE(zip.add_stored(e.name, e.bytes));
        continue;
      }
      ASSERT_TRUE(zip.begin_entry(e.name, e.filter));
      const std::size_t piece = e.piece ? e.piece : e.bytes.size() + 1;
      for (std::size_t at = 0; at < e.bytes.size(); at += piece)
        ASSERT_TRUE(zip.write(std::string_view(e.bytes).substr(at, piece)));
      ASSERT_TRUE(zip.end_entry());
    }
    ASSERT_TRUE(zip.finish());
    EXPECT_EQ(zip.entries(), c.entries.size());
  }
  TempDir dir;
  const auto archive = dir / "a.zip";
  test::write_bytes(archive, sink.bytes);
  std::filesystem::create_directories(dir / "want");
  for (std::size_t k = 0; k < c.entries.size(); ++k) {
    std::string name = c.entries[k].name;
    for (char& ch : name)
      if (ch == '/') ch = '%';
    const Entry& e = c.entries[k];
    test::write_bytes(dir / "want" / (std::to_string(k) + "_" + name),
                      e.filter ? doubled(e.bytes) : e.bytes);
  }
  const test::ToolRun py =
      test::run_tool(test::python() + " " + test::quoted(test::checker("check_zip.py")) + " " +
                     test::quoted(archive) + " " + test::quoted(dir / "want"));
  EXPECT_EQ(py.code, 0) << py.output;
  // unzip reads the offsets as they are, so only an archive that starts at 0.
  if (c.bias == 0) {
    const test::ToolRun unzip = test::run_tool("unzip -tq " + test::quoted(archive));
    EXPECT_EQ(unzip.code, 0) << unzip.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, ZipWriterCase, ::testing::ValuesIn(zip_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Blocks are deflated on their own, so the threads change nothing in the archive.
TEST(ZipWriter, SameBytesForAnyNumberOfThreads) {
  const std::string big = text_bytes(5 * ZipWriter::kBlock + 77, 9);
  std::string archives[3];
  const unsigned threads[3] = {0, 1, 5};
  for (int k = 0; k < 3; ++k) {
    StringSink sink;
    ZipOptions o;
    o.threads = threads[k];
    ZipWriter zip(sink, o);
    for (int e = 0; e < 40; ++e) {
      ASSERT_TRUE(zip.begin_entry("e" + std::to_string(e)));
      ASSERT_TRUE(zip.write(std::string_view(big).substr(0, big.size() / (e + 1))));
      ASSERT_TRUE(zip.end_entry());
    }
    ASSERT_TRUE(zip.finish());
    archives[k] = sink.bytes;
  }
  EXPECT_EQ(archives[0], archives[1]);
  EXPECT_EQ(archives[0], archives[2]);
}

// More entries than the plain end record can count: the ZIP64 end record counts them.
TEST(ZipWriter, SeventyThousandEntries) {
  StringSink sink;
  ZipOptions o;
  o.threads = 2;
  {
    ZipWriter zip(sink, o);
    for (int e = 0; e < 70000; ++e) {
      ASSERT_TRUE(zip.begin_entry("p" + std::to_string(e)));
      ASSERT_TRUE(zip.write(std::to_string(e)));
      ASSERT_TRUE(zip.end_entry());
    }
    ASSERT_TRUE(zip.finish());
  }
  TempDir dir;
  test::write_bytes(dir / "many.zip", sink.bytes);
  const test::ToolRun py =
      test::run_tool(test::python() + " " + test::quoted(test::checker("check_zip.py")) + " " +
                     test::quoted(dir / "many.zip") + " --count 70000");
  EXPECT_EQ(py.code, 0) << py.output;
}

// The sink fails at each of the first writes in turn: the writer reports that failure,
// every later call fails, and nothing more is written.
TEST(ZipWriter, FirstFailureOfTheSinkIsKept) {
  for (int fail_at = 0; fail_at < 6; ++fail_at) {
    for (unsigned threads : {0u, 2u}) {
      SCOPED_TRACE("write " + std::to_string(fail_at) + ", threads " + std::to_string(threads));
      StringSink sink;
      sink.fail_at = fail_at;
      ZipOptions o;
      o.threads = threads;
      ZipWriter zip(sink, o);
      bool ok = zip.add_stored("mimetype", "application/epub+zip");
      for (int e = 0; e < 4 && ok; ++e) {
        ok = zip.begin_entry("e" + std::to_string(e)) &&
             zip.write(text_bytes(ZipWriter::kBlock + 10, e)) && zip.end_entry();
      }
      ok = ok && zip.finish();
      EXPECT_FALSE(ok);
      EXPECT_EQ(zip.error(), std::make_error_code(std::errc::no_space_on_device));
      EXPECT_FALSE(zip.begin_entry("later"));
      EXPECT_EQ(sink.after_failure, 0);
    }
  }
}

TEST(ZipWriter, CallsOutOfOrderFail) {
  StringSink sink;
  ZipWriter zip(sink);
  EXPECT_FALSE(zip.write("no entry open"));
  EXPECT_EQ(zip.error(), make_error_code(ZipError::misuse));
  StringSink sink2;
  ZipWriter zip2(sink2);
  ASSERT_TRUE(zip2.begin_entry("a"));
  EXPECT_FALSE(zip2.finish());  // an entry is open
  EXPECT_EQ(zip2.error(), make_error_code(ZipError::misuse));
}

}  // namespace
}  // namespace filefg
