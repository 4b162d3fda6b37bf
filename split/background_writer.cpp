// The writer thread of a run.
#include "split/background_writer.hpp"

#include <new>
#include <utility>

namespace filefg {

namespace {
// Emptied buffers kept for the caller, up to this many bytes in all; a buffer larger than
// a write buffer (a giant piece's) is let go. A new buffer starts small, since the room
// in flight is counted by buffer: a book of many tiny pieces still keeps the writer fed.
constexpr std::size_t kSpareBytes = 4u << 20;
constexpr std::size_t kKeptCapacity = 1u << 20;
constexpr std::size_t kNewBuffer = 8u << 10;
}  // namespace

BackgroundWriter::BackgroundWriter(FileSystem& fs) : fs_(fs), thread_([this] { work(); }) {}

BackgroundWriter::~BackgroundWriter() {
  cancel();
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  work_ready_.notify_one();
  thread_.join();
}

void BackgroundWriter::write(std::filesystem::path file, bool append, std::string bytes,
                             const std::string& shown, bool ends_piece) {
  Op op;
  op.kind = append ? Kind::append : Kind::create;
  op.ends_piece = ends_piece;
  op.path = std::move(file);
  op.bytes = std::move(bytes);
  op.shown = shown;
  submit(std::move(op));
}

void BackgroundWriter::end_piece() {
  Op op;
  op.kind = Kind::end_piece;
  op.ends_piece = true;
  submit(std::move(op));
}

void BackgroundWriter::submit(Op op) {
  std::unique_lock<std::mutex> lock(m_);
  if (failed_) return;  // skipped, as every operation behind a failure
  // The room is made before the bytes are added, so one operation larger than the limit
  // still goes through, alone.
  op.weight = op.bytes.capacity();
  if (in_flight_ > 0 && in_flight_ + op.weight > kInFlight) {
    caller_waiting_ = true;
    room_.wait(lock, [&] { return in_flight_ + op.weight <= kInFlight || in_flight_ == 0; });
    caller_waiting_ = false;
    if (failed_) return;
  }
  in_flight_ += op.weight;
  queue_.push_back(std::move(op));
  if (writer_waiting_) {
    lock.unlock();
    work_ready_.notify_one();
  }
}

std::string BackgroundWriter::spare() {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!spares_.empty()) {
      std::string s = std::move(spares_.back());
      spares_.pop_back();
      spare_bytes_ -= s.capacity();
      return s;
    }
  }
  std::string s;
  s.reserve(kNewBuffer);
  return s;
}

bool BackgroundWriter::failed() const {
  return failed_.load(std::memory_order_acquire);
}

BackgroundWriter::Failure BackgroundWriter::failure() const {
  std::lock_guard<std::mutex> lock(m_);
  return failure_;
}

std::size_t BackgroundWriter::pieces_done() const {
  std::lock_guard<std::mutex> lock(m_);
  return pieces_done_;
}

void BackgroundWriter::wait() {
  std::unique_lock<std::mutex> lock(m_);
  caller_waiting_ = true;
  room_.wait(lock, [&] { return queue_.empty() && !busy_; });
  caller_waiting_ = false;
}

void BackgroundWriter::cancel() {
  std::unique_lock<std::mutex> lock(m_);
  for (const Op& op : queue_) in_flight_ -= op.weight;
  queue_.clear();
  caller_waiting_ = true;
  room_.wait(lock, [&] { return !busy_; });
  caller_waiting_ = false;
}

void BackgroundWriter::carry_out(Op& op) {
  std::error_code ec;
  try {
    switch (op.kind) {
      case Kind::create:
        ec = fs_.write_file(op.path, op.bytes);
        break;
      case Kind::append:
        ec = fs_.append_file(op.path, op.bytes);
        break;
      case Kind::end_piece:
        break;
    }
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  } catch (...) {
    ec = std::make_error_code(std::errc::io_error);
  }
  std::lock_guard<std::mutex> lock(m_);
  if (ec) {
    failure_ = Failure{std::move(op.shown), ec};
    failed_.store(true, std::memory_order_release);
    // Nothing behind a failure is carried out.
    for (const Op& rest : queue_) in_flight_ -= rest.weight;
    queue_.clear();
  } else if (op.ends_piece) {
    ++pieces_done_;
  }
}

void BackgroundWriter::work() {
  std::unique_lock<std::mutex> lock(m_);
  while (true) {
    if (queue_.empty()) {
      if (caller_waiting_) room_.notify_one();
      if (stop_) return;
      writer_waiting_ = true;
      work_ready_.wait(lock, [&] { return !queue_.empty() || stop_; });
      writer_waiting_ = false;
      continue;
    }
    Op op = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    carry_out(op);
    lock.lock();
    busy_ = false;
    in_flight_ -= op.weight;
    if (const std::size_t c = op.bytes.capacity();
        c > 0 && c <= kKeptCapacity && spare_bytes_ + c <= kSpareBytes) {
      op.bytes.clear();
      spares_.push_back(std::move(op.bytes));
      spare_bytes_ += c;
    }
    // The caller waits for room (half the limit free, so it is not woken for every
    // operation) or for the end of the work.
    if (caller_waiting_ && (in_flight_ <= kInFlight / 2 || queue_.empty())) room_.notify_one();
  }
}

}  // namespace filefg
