// A ZIP archive written front to back into a byte sink, never read back or rewritten, so
// that it can go straight to a file (or anywhere else) as it is made. Entries are either
// stored whole (their bytes known up front: the EPUB's "mimetype") or deflated by zlib as
// their bytes come, their CRC and sizes then following them in a data descriptor. ZIP64
// fields are written where a size, an offset or the number of entries needs them, and
// only there; a streamed entry whose sizes pass 4 GiB gets the 64-bit data descriptor and
// its central directory record the ZIP64 extra field, which is where readers take the
// sizes from.
//
// Contract: begin_entry / write / end_entry in that order, one entry at a time, then
// finish() once. The first failure of the sink (or of zlib) is kept; every later call
// then does nothing and returns false, and error() tells it. Memory: the deflate state
// (about 256 KiB at the default settings), one output buffer, and a small record per
// entry until finish().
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

struct ZipOptions {
  int level = 1;  // zlib's deflate level, 1 (fastest) .. 9 (smallest)
  DosTime stamp;  // given to every entry
  // Sizes and offsets from this value on are written in ZIP64 fields. 0xFFFFFFFF is what
  // the format needs; a test lowers it to go through those fields with small archives.
  std::uint64_t zip64_from = 0xFFFFFFFFu;
  // Entries from this count on need the ZIP64 end record; 0xFFFF unless lowered likewise.
  std::uint64_t zip64_entries_from = 0xFFFFu;
};

class ZipWriter {
 public:
  explicit ZipWriter(ByteSink& out, const ZipOptions& options = {});
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A whole entry stored as it is, its CRC and size in its local header (no descriptor,
  // no extra field).
  bool add_stored(std::string_view name, std::string_view bytes);

  // A deflated entry whose bytes follow through write().
  bool begin_entry(std::string_view name);
  bool write(std::string_view bytes);
  bool end_entry();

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

  bool put(std::string_view bytes);
  bool fail(std::error_code ec);
  bool local_header(const Record& r, std::string_view name);
  // Runs deflate over the input given (flush: Z_NO_FLUSH or Z_FINISH), writing its output.
  bool deflate_some(const unsigned char* data, std::size_t size, int flush);

  ByteSink& out_;
  ZipOptions options_;
  struct Deflater;
  std::unique_ptr<Deflater> z_;
  std::vector<Record> records_;
  std::string names_;
  std::string scratch_;  // headers as they are assembled
  bool open_ = false;
  bool finished_ = false;
  std::error_code error_;
};

// The error codes of this writer's own failures.
enum class ZipError { deflate_failed = 1, misuse, name_too_long };
const std::error_category& zip_category() noexcept;
std::error_code make_error_code(ZipError e) noexcept;

}  // namespace filefg
