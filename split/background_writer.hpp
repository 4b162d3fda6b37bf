// A thread of its own that writes the files of a run, in the order they were asked for,
// while the caller goes on reading and deciding. Creating and writing thousands of files is
// most of a run's time, and all of it is spent in the system: with the reading on one
// processor and the writing on another, a run takes little longer than its writes alone.
//
// The first write that fails is kept with the piece it belongs to, and every later one is
// skipped, so that the disk sees exactly what a writer in the caller's thread would have
// made before it stopped. The caller learns of the failure at its next call, or when it
// waits for the writer at the end. While the writer holds work, the caller may still make
// folders (before it hands over the files that go in them), and nothing else of the file
// system: the file system must allow create_dirs beside write_file and append_file.
// wait() hands the whole file system back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs.hpp"

namespace filefg {

class BackgroundWriter {
 public:
  // Bytes handed over and not yet written, counted by the room their buffers take: the
  // caller waits beyond this, so the writer holds a few write buffers at most, whatever the
  // book and however small its pieces.
  static constexpr std::size_t kInFlight = 1u << 20;

  explicit BackgroundWriter(FileSystem& fs);
  // Drops the work not yet begun and waits for the operation under way.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Creates (or replaces) the file with the bytes, or appends them to it. `shown` is the
  // target as the user is told of it; `ends_piece` counts the piece as written once this
  // operation has gone through. The bytes are taken; spare() gives a buffer back.
  void write(std::filesystem::path file, bool append, std::string bytes, const std::string& shown,
             bool ends_piece);
  // Counts a piece whose bytes all went out in earlier writes.
  void end_piece();

  // A buffer to fill next: an emptied one the writer is done with, when there is one.
  std::string spare();

  // The first failure: its target as shown and the system's error.
  struct Failure {
    std::string shown;
    std::error_code ec;
  };
  // True once an operation failed; failure() then tells which. Cheap: no waiting.
  bool failed() const;
  Failure failure() const;

  // Waits until every operation handed over has been carried out or skipped.
  void wait();
  // Drops the work not yet begun, then waits for the one under way.
  void cancel();
  // Pieces whose every write went through.
  std::size_t pieces_done() const;

 private:
  enum class Kind { create, append, end_piece };
  struct Op {
    Kind kind = Kind::end_piece;
    bool ends_piece = false;
    std::filesystem::path path;
    std::string bytes;
    std::string shown;
    std::size_t weight = 0;  // the room the bytes take, counted in flight
  };

  void submit(Op op);
  void work();
  void carry_out(Op& op);

  FileSystem& fs_;
  mutable std::mutex m_;
  std::condition_variable work_ready_;  // the writer waits here for work
  std::condition_variable room_;        // the caller waits here for room, or for the end
  std::deque<Op> queue_;
  std::vector<std::string> spares_;
  std::size_t spare_bytes_ = 0;  // their capacity
  std::size_t in_flight_ = 0;    // bytes of the queue and of the operation under way
  bool busy_ = false;            // an operation is under way
  bool writer_waiting_ = false;
  bool caller_waiting_ = false;
  bool stop_ = false;
  std::atomic<bool> failed_ = false;
  Failure failure_;
  std::size_t pieces_done_ = 0;
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace filefg
