// The writer thread: operations carried out in the order given, nothing after the first
// failure, the failure told with its own piece however much was handed over behind it,
// the bytes in flight bounded, and cancel dropping what was not begun.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "split/background_writer.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;

// Records every operation instead of touching the disk. Writes wait at a gate the test
// opens, so that it can hand over work while the writer is held up; one write may fail.
class GatedFs : public FileSystem {
 public:
  int fail_at = -1;  // the write (from 0) that fails with ENOSPC
  std::vector<std::string> done;
  std::size_t most_in_flight = 0;

  std::error_code write_file(const fs::path& p, std::string_view b) override {
    return write("write " + p.string() + " " + std::string(b));
  }
  std::error_code append_file(const fs::path& p, std::string_view b) override {
    return write("append " + p.string() + " " + std::string(b));
  }

  void open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    gate_.notify_all();
  }
  std::vector<std::string> record() {
    std::lock_guard<std::mutex> lock(m_);
    return done;
  }

 private:
  std::error_code write(std::string what) {
    std::unique_lock<std::mutex> lock(m_);
    gate_.wait(lock, [&] { return open_; });
    if (writes_++ == fail_at) return std::error_code(ENOSPC, std::generic_category());
    done.push_back(std::move(what));
    return {};
  }
  std::mutex m_;
  std::condition_variable gate_;
  bool open_ = false;
  int writes_ = 0;
};

TEST(BackgroundWriter, CarriesOutEveryOperationInOrder) {
  GatedFs fs;
  BackgroundWriter w(fs);
  w.write("v/a", false, "1", "A", false);
  w.write("v/a", true, "2", "A", true);
  w.write("v/b", false, "3", "B", true);
  w.end_piece();  // a piece whose bytes went out before
  fs.open();
  w.wait();
  EXPECT_FALSE(w.failed());
  EXPECT_EQ(w.pieces_done(), 3u);
  EXPECT_EQ(fs.record(), (std::vector<std::string>{"write v/a 1", "append v/a 2", "write v/b 3"}));
}

// Whichever write fails, the writes before it are on disk, none after it, and the failure
// names the piece it belongs to, though the caller handed over more pieces meanwhile.
TEST(BackgroundWriter, NothingIsWrittenAfterTheFirstFailure) {
  for (int at = 0; at < 4; ++at) {
    SCOPED_TRACE(at);
    GatedFs fs;
    fs.fail_at = at;
    BackgroundWriter w(fs);
    const char* shown[] = {"P0", "P1", "P2", "P3"};
    for (int k = 0; k < 4; ++k)
      w.write("f" + std::to_string(k), false, std::to_string(k), shown[k], true);
    fs.open();
    w.wait();
    ASSERT_TRUE(w.failed());
    EXPECT_EQ(w.failure().shown, shown[at]);
    EXPECT_EQ(w.failure().ec, std::errc::no_space_on_device);
    EXPECT_EQ(w.pieces_done(), static_cast<std::size_t>(at));
    EXPECT_EQ(fs.record().size(), static_cast<std::size_t>(at));
    // Work handed over after the failure is dropped too.
    w.write("late", false, "x", "L", true);
    w.wait();
    EXPECT_EQ(fs.record().size(), static_cast<std::size_t>(at));
    EXPECT_EQ(w.failure().shown, shown[at]);
  }
}

// The caller is held back once the bytes handed over reach the bound, so a run's memory
// does not grow with a slow disk.
TEST(BackgroundWriter, BytesInFlightAreBounded) {
  struct SlowFs : FileSystem {
    std::mutex m;
    std::size_t written = 0;
    std::error_code write_file(const fs::path&, std::string_view b) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a disk slower than the caller
      std::lock_guard<std::mutex> lock(m);
      written += b.size();
      return {};
    }
  } fs;
  BackgroundWriter w(fs);
  const std::size_t piece = BackgroundWriter::kInFlight / 8;
  std::size_t handed = 0;
  for (int k = 0; k < 64; ++k) {
    w.write("f", false, std::string(piece, 'x'), "F", true);
    handed += piece;
    std::lock_guard<std::mutex> lock(fs.m);
    // What is not yet written is at most the bound (and the piece just handed over).
    EXPECT_LE(handed - fs.written, BackgroundWriter::kInFlight + piece);
  }
  w.wait();
  EXPECT_EQ(fs.written, handed);
  EXPECT_EQ(w.pieces_done(), 64u);
}

TEST(BackgroundWriter, CancelDropsWhatWasNotBegun) {
  GatedFs fs;
  BackgroundWriter w(fs);
  for (int k = 0; k < 10; ++k) w.write("f", false, "x", "F", true);
  // The writer holds at most the first write at the gate; the rest is dropped.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs.open();
  });
  w.cancel();
  opener.join();
  w.wait();
  EXPECT_LE(fs.record().size(), 1u);
  EXPECT_LE(w.pieces_done(), 1u);
  EXPECT_FALSE(w.failed());
}

}  // namespace
}  // namespace filefg
