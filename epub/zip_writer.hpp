// A ZIP archive written front to back into a byte sink, never read back or rewritten, so
// that it can go straight to a file (or anywhere else) as it is made. Entries are either
// stored whole (their bytes known up front: the EPUB's "mimetype") or deflated by zlib as
// their bytes come, their CRC and sizes then following them in a data descriptor. ZIP64
// fields are written where a size, an offset or the number of entries needs them, and
// only there; a streamed entry whose sizes pass 4 GiB gets the 64-bit data descriptor and
// its central directory record the ZIP64 extra field, which is where readers take the
// sizes from.
//
// Deflating is most of the work, so it is shared out: an entry's bytes are cut into blocks
// of kBlock bytes, each deflated on its own (no match reaches back into the block before),
// the blocks ending on a byte boundary (a sync flush) but the last, and their CRCs
// combined; so the blocks may be deflated by worker threads in any order and are written
// in order by the caller's thread. The archive is the same, byte for byte, whatever the
// number of threads. An entry may also have its bytes made in those threads: it is given
// a BlockFilter, and its blocks are what the caller wrote, each turned by the filter into
// the entry's bytes before its CRC and its deflating.
//
// Contract: begin_entry / write / end_entry in that order, one entry at a time, then
// finish() once; all from one thread. The first failure of the sink (or of zlib) is kept;
// every later call then does nothing and returns false, and error() tells it; the sink's
// failure may show a few blocks after the write that met it. Memory: the blocks in flight
// (at most in_flight_for(threads), input, filtered and output), a deflate state per thread,
// and a small record per entry until finish().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace filefg {

// Where the archive's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes the bytes, all of them, or fails with the reason.
  virtual std::error_code write(std::string_view bytes) = 0;
  // How many bytes the archive has at this point: its size so far, plus whatever stood in
  // front of it (a sink that appends to an existing file counts those bytes too).
  virtual std::uint64_t position() const = 0;
};

// A DOS date and time, as ZIP entries carry them (two-second steps, local time by custom).
struct DosTime {
  std::uint16_t time = 0;                        // hour << 11 | minute << 5 | second / 2
  std::uint16_t date = (0 << 9) | (1 << 5) | 1;  // (year - 1980) << 9 | month << 5 | day
};

// How deflate looks for what it can leave out: zlib's strategies. matches: repeated strings
// and Huffman codes (zlib's default); huffman_only: Huffman codes of single bytes, several
// times faster, a larger output on text that repeats itself; runs: Huffman codes and runs of
// one byte.
enum class DeflateStrategy { matches, huffman_only, runs };

// Turns a block of what the caller wrote into the entry's bytes, in the deflating threads.
// A block is one or more whole write() calls, never a part of one, so each call must hold
// something the filter can turn on its own.
class BlockFilter {
 public:
  virtual ~BlockFilter() = default;
  // Appends to out what `in` stands for. Called from several threads at once, each call on
  // a block of its own.
  virtual void apply(std::string_view in, std::string& out) const = 0;
};

struct ZipOptions {
  int level = 1;  // zlib's deflate level, 0 (stored in deflate's blocks) .. 9 (smallest)
  DeflateStrategy strategy = DeflateStrategy::matches;
  // Threads that deflate beside the caller's; 0: the caller deflates each block itself.
  unsigned threads = 0;
  DosTime stamp;  // given to every entry
  // Sizes and offsets from this value on are written in ZIP64 fields. 0xFFFFFFFF is what
  // the format needs; a test lowers it to go through those fields with small archives.
  std::uint64_t zip64_from = 0xFFFFFFFFu;
  // Entries from this count on need the ZIP64 end record; 0xFFFF unless lowered likewise.
  std::uint64_t zip64_entries_from = 0xFFFFu;
};

class ZipWriter {
 public:
  static constexpr std::size_t kBlock = 128 * 1024;  // bytes of an entry deflated at once
  // Blocks taken and not yet written: two per thread, enough to keep them all busy.
  static constexpr std::size_t in_flight_for(unsigned threads) { return 2 * threads + 2; }

  explicit ZipWriter(ByteSink& out, const ZipOptions& options = {});
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A whole entry stored as it is, its CRC and size in its local header (no descriptor,
  // no extra field).
  bool add_stored(std::string_view name, std::string_view bytes);

  // A deflated entry whose bytes follow through write(). With a filter (which must outlive
  // the entry's blocks: until wait() or finish()), the bytes written are the filter's input,
  // and a block ends only where a call ends.
  bool begin_entry(std::string_view name, const BlockFilter* filter = nullptr);
  bool write(std::string_view bytes);
  // As write(), for bytes the caller gives up: a whole block of them is taken over without
  // a copy. bytes is left empty (with room the writer no longer needs, to refill).
  bool write_owned(std::string& bytes);
  bool end_entry();
  // Waits until every block taken so far is deflated and written.
  bool wait();

  // The central directory and the end records. No entry may be open.
  bool finish();

  bool ok() const { return !error_; }
  std::error_code error() const { return error_; }
  std::size_t entries() const { return records_.size(); }

 private:
  struct Record {
    std::uint32_t name_at, name_size;  // in names_
    std::uint32_t crc;
    std::uint16_t method;
    std::uint16_t flags;
    std::uint64_t compressed, size, offset;
  };

  struct Job;
  class Pool;

  bool put(std::string_view bytes);
  bool fail(std::error_code ec);
  bool local_header(const Record& r, std::string_view name);
  // The block gathered so far goes to be deflated; last: the entry's last one.
  bool submit_block(bool last);
  // Writes the jobs at the front that are done; all of them (waiting) when `all`, else
  // waits only while more than kInFlight are taken.
  bool drain(bool all);
  bool write_job(Job& job);

  ByteSink& out_;
  ZipOptions options_;
  std::unique_ptr<Pool> pool_;
  std::string block_;                    // the open entry's bytes not yet submitted
  const BlockFilter* filter_ = nullptr;  // the open entry's
  std::vector<Record> records_;
  std::string names_;
  std::string scratch_;  // headers as they are assembled
  bool open_ = false;
  bool first_ = false;  // no block of the open entry submitted yet
  bool finished_ = false;
  std::error_code error_;
};

// The error codes of this writer's own failures.
enum class ZipError { deflate_failed = 1, misuse, name_too_long };
const std::error_category& zip_category() noexcept;
std::error_code make_error_code(ZipError e) noexcept;

}  // namespace filefg
