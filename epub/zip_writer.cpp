// The ZIP writer: local headers, zlib's raw deflate, data descriptors, the central
// directory and the (ZIP64) end records, in the little-endian layouts of the format.
#include "epub/zip_writer.hpp"

#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace filefg {

namespace {

// ZIP signatures as put32 writes them, low byte first: kLocalSig comes out as the bytes 'P', 'K',
// 3, 4, and every other record starts with "PK" in the same way.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kDescriptorSig = 0x08074b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
// The header ID of the ZIP64 extended information extra field.
constexpr std::uint16_t kZip64Extra = 0x0001;
// General purpose bit 3: the CRC and sizes in the local header are zero, and the real values
// follow the data in a descriptor.
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
// Version 2.0 is enough for deflate; 4.5 is needed once any ZIP64 field is present.
constexpr std::uint16_t kVersion = 20, kVersionZip64 = 45;

// Little-endian, as the format wants: put16(s, 0x0814) appends 0x14 and then 0x08.
void put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Continues a running CRC: passing the CRC of earlier bytes as crc extends it over p. For example,
// 3 GiB goes to zlib as three calls of 1 GiB each, and 1 GiB always fits in a uInt.
std::uint32_t crc_of(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  // crc32 takes a uInt length: a very long run goes in parts.
  while (n > 0) {
    const uInt part = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    crc = static_cast<std::uint32_t>(::crc32(crc, p, part));
    p += part;
    n -= part;
  }
  return crc;
}

class ZipErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "zip"; }
  // A value outside the enum falls through the switch to the generic message.
  std::string message(int ev) const override {
    switch (static_cast<ZipError>(ev)) {
      case ZipError::deflate_failed:
        return "deflate failed";
      case ZipError::misuse:
        return "zip entries written out of order";
      case ZipError::name_too_long:
        return "zip entry name too long";
    }
    return "zip error";
  }
};

}  // namespace

// A single function-local instance, so every error_code of this category compares equal by
// category address.
const std::error_category& zip_category() noexcept {
  static const ZipErrorCategory category;
  return category;
}

std::error_code make_error_code(ZipError e) noexcept {
  return {static_cast<int>(e), zip_category()};
}

// Jobs are reused through the pool's free list. Every field but the buffers is set again by
// submit_block, submit and run before use.
struct ZipWriter::Job {
  std::size_t record = 0;  // the entry it belongs to
  bool first = false;      // the entry's first block: its local header goes before it
  bool last = false;       // the entry's last block: its data descriptor follows it
  bool done = false;
  bool failed = false;
  const BlockFilter* filter = nullptr;
  std::string in;
  std::string made;      // the filter's output, when there is a filter
  std::size_t size = 0;  // the entry's bytes this block stands for
  // The deflated bytes: a buffer of its own rather than a string, so that making room
  // does not fill it with zeros first.
  std::unique_ptr<unsigned char[]> out;
  std::size_t out_room = 0, out_size = 0;
  std::uint32_t crc = 0;
  // Only grows. The first out_size bytes are kept across a growth, so run can enlarge the buffer
  // in the middle of a deflate.
  void room(std::size_t n) {
    if (n <= out_room) return;
    auto more = std::make_unique<unsigned char[]>(n);
    if (out_size > 0) std::memcpy(more.get(), out.get(), out_size);
    out = std::move(more);
    out_room = n;
  }
  std::string_view output() const { return {reinterpret_cast<const char*>(out.get()), out_size}; }
};

// The blocks in flight, in archive order, and the threads that deflate them.
class ZipWriter::Pool {
 public:
  // With no threads, the caller's own stream is opened here and a failure marks the pool broken.
  // Each worker opens its own stream in work().
  Pool(int level, DeflateStrategy strategy, unsigned threads)
      : level_(level),
        strategy_(strategy == DeflateStrategy::huffman_only ? Z_HUFFMAN_ONLY
                  : strategy == DeflateStrategy::runs       ? Z_RLE
                                                            : Z_DEFAULT_STRATEGY) {
    if (threads == 0 && !init(caller_)) broken_ = true;
    for (unsigned k = 0; k < threads; ++k) workers_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : workers_) t.join();
    if (caller_ready_) deflateEnd(&caller_);
  }
  bool broken() const { return broken_; }

  // An emptied job to fill, from the ones written already when there are.
  Job* fresh() {
    std::lock_guard<std::mutex> lock(m_);
    if (free_.empty()) {
      all_.push_back(std::make_unique<Job>());
      return all_.back().get();
    }
    Job* j = free_.back();
    free_.pop_back();
    return j;
  }

  // Without workers the block is deflated right here and queued already done, so front never has
  // to wait for it.
  void submit(Job* j) {
    j->done = j->failed = false;
    if (workers_.empty()) {
      j->failed = !run(caller_, *j);
      j->done = true;
      std::lock_guard<std::mutex> lock(m_);
      order_.push_back(j);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      order_.push_back(j);
      todo_.push_back(j);
    }
    work_cv_.notify_one();
  }

  std::size_t in_flight() {
    std::lock_guard<std::mutex> lock(m_);
    return order_.size();
  }

  // The oldest job in flight once it is done (waiting for it when wait), else null.
  Job* front(bool wait) {
    std::unique_lock<std::mutex> lock(m_);
    if (order_.empty()) return nullptr;
    if (wait) done_cv_.wait(lock, [&] { return order_.front()->done; });
    return order_.front()->done ? order_.front() : nullptr;
  }

  // Precondition: front just returned this job. The buffers are cleared but keep their capacity
  // for the next block.
  void pop_front() {
    std::lock_guard<std::mutex> lock(m_);
    Job* j = order_.front();
    order_.pop_front();
    j->in.clear();
    j->made.clear();
    j->out_size = 0;
    free_.push_back(j);
  }

 private:
  // caller_ready_ records that the caller's stream needs deflateEnd in the destructor.
  bool init(z_stream& z) {
    z = z_stream{};
    // Raw deflate (negative window bits): the ZIP entry holds no zlib header or trailer.
    if (deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, strategy_) != Z_OK) return false;
    if (&z == &caller_) caller_ready_ = true;
    return true;
  }

  // Deflates the job's block on its own: ended by a sync flush, so that the next block's
  // output may follow it, or by the end of the stream for the entry's last block.
  static bool run(z_stream& z, Job& j) {
    std::string* src = &j.in;
    if (j.filter) {
      j.made.clear();
      j.filter->apply(j.in, j.made);
      src = &j.made;
    }
    j.size = src->size();
    j.crc = crc_of(0, reinterpret_cast<const unsigned char*>(src->data()), src->size());
    if (deflateReset(&z) != Z_OK) return false;
    const int flush = j.last ? Z_FINISH : Z_SYNC_FLUSH;
    j.out_size = 0;
    // The extra 64 bytes leave room for the sync-flush marker on top of deflateBound. If room
    // still runs short, the loop below doubles it.
    j.room(deflateBound(&z, static_cast<uLong>(src->size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(src->data());
    z.avail_in = static_cast<uInt>(src->size());
    while (true) {
      z.next_out = j.out.get() + j.out_size;
      z.avail_out = static_cast<uInt>(j.out_room - j.out_size);
      const int rc = ::deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      j.out_size = j.out_room - z.avail_out;
      // With a sync flush, output space left over means the flush is complete. With Z_FINISH,
      // completion is Z_STREAM_END. When avail_out reaches 0 there may be output still pending, so
      // the loop grows the buffer and calls deflate again.
      const bool complete = flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_out != 0;
      if (complete && z.avail_in == 0) return true;
      j.room(2 * j.out_room);
    }
  }

  // If the stream cannot be opened, every job taken is marked failed instead of left undone, so a
  // caller waiting in front does not hang. The lock is released while deflating. notify_all wakes
  // the caller, which waits on whichever job is oldest.
  void work() {
    z_stream z{};
    const bool ready = deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, strategy_) == Z_OK;
    std::unique_lock<std::mutex> lock(m_);
    while (true) {
      work_cv_.wait(lock, [&] { return stop_ || !todo_.empty(); });
      if (stop_) break;
      Job* j = todo_.front();
      todo_.pop_front();
      lock.unlock();
      const bool ok = ready && run(z, *j);
      lock.lock();
      j->failed = !ok;
      j->done = true;
      done_cv_.notify_all();
    }
    if (ready) deflateEnd(&z);
  }

  const int level_;
  const int strategy_;
  z_stream caller_{};
  bool caller_ready_ = false;
  bool broken_ = false;
  std::mutex m_;
  std::condition_variable work_cv_, done_cv_;
  std::deque<Job*> order_;  // taken and not yet written, in archive order
  std::deque<Job*> todo_;   // not yet taken by a thread
  std::vector<std::unique_ptr<Job>> all_;
  std::vector<Job*> free_;
  std::vector<std::thread> workers_;
  bool stop_ = false;
};

// A pool that failed to start sets error_, so every later call returns false.
ZipWriter::ZipWriter(ByteSink& out, const ZipOptions& options)
    : out_(out),
      options_(options),
      pool_(std::make_unique<Pool>(options.level, options.strategy, options.threads)) {
  if (pool_->broken()) fail(make_error_code(ZipError::deflate_failed));
}

ZipWriter::~ZipWriter() = default;

// Keeps the first error only. It returns false so that a caller can write `return fail(...)`.
bool ZipWriter::fail(std::error_code ec) {
  if (!error_) error_ = ec;
  return false;
}

bool ZipWriter::put(std::string_view bytes) {
  if (error_) return false;
  if (bytes.empty()) return true;
  if (const std::error_code ec = out_.write(bytes)) return fail(ec);
  return true;
}

// For a deflated entry, crc and both sizes are still zero when this runs (the record starts zeroed
// and its first block writes the header); flag bit 3 sends readers to the descriptor. For a stored
// entry they are final.
bool ZipWriter::local_header(const Record& r, std::string_view name) {
  scratch_.clear();
  put32(scratch_, kLocalSig);
  put16(scratch_, kVersion);
  put16(scratch_, r.flags);
  put16(scratch_, r.method);
  put16(scratch_, options_.stamp.time);
  put16(scratch_, options_.stamp.date);
  put32(scratch_, r.crc);
  put32(scratch_, static_cast<std::uint32_t>(r.compressed));
  put32(scratch_, static_cast<std::uint32_t>(r.size));
  put16(scratch_, static_cast<std::uint16_t>(name.size()));
  put16(scratch_, 0);  // no extra field
  scratch_.append(name);
  return put(scratch_);
}

bool ZipWriter::add_stored(std::string_view name, std::string_view bytes) {
  if (error_) return false;
  if (open_ || finished_) return fail(make_error_code(ZipError::misuse));
  // Stored whole with its sizes in the local header: kept below the ZIP64 sizes.
  if (name.size() > 0xFFFF) return fail(make_error_code(ZipError::name_too_long));
  if (bytes.size() >= options_.zip64_from || bytes.size() >= 0xFFFFFFFFu)
    return fail(make_error_code(ZipError::misuse));
  // Every block of the earlier entries must be written before this entry's offset is taken and its
  // bytes go out.
  if (!drain(true)) return false;
  Record r{};
  r.name_at = static_cast<std::uint32_t>(names_.size());
  r.name_size = static_cast<std::uint32_t>(name.size());
  r.crc = crc_of(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  r.method = kStored;
  r.flags = 0;
  r.compressed = r.size = bytes.size();
  r.offset = out_.position();
  if (!local_header(r, name) || !put(bytes)) return false;
  names_.append(name);
  records_.push_back(r);
  return true;
}

// The record and its name are kept now. The offset is set when the first block is written, and the
// CRC and sizes build up block by block in write_job.
bool ZipWriter::begin_entry(std::string_view name, const BlockFilter* filter) {
  if (error_) return false;
  if (open_ || finished_) return fail(make_error_code(ZipError::misuse));
  if (name.size() > 0xFFFF) return fail(make_error_code(ZipError::name_too_long));
  Record r{};
  r.name_at = static_cast<std::uint32_t>(names_.size());
  r.name_size = static_cast<std::uint32_t>(name.size());
  r.method = kDeflated;
  r.flags = kFlagDescriptor;
  names_.append(name);
  records_.push_back(r);
  block_.clear();
  filter_ = filter;
  first_ = true;
  open_ = true;
  return true;
}

// The swap hands the block to the job and gives block_ the job's emptied buffer, so its capacity
// is reused. records_.size() - 1 is the open entry. An entry with no bytes still gets one empty
// last block, which writes both its header and its descriptor.
bool ZipWriter::submit_block(bool last) {
  Job* j = pool_->fresh();
  j->record = records_.size() - 1;
  j->first = first_;
  j->last = last;
  j->filter = filter_;
  j->in.swap(block_);
  block_.clear();
  first_ = false;
  pool_->submit(j);
  return drain(false);
}

// crc32_combine joins the entry's CRC so far with the block's own CRC over j.size bytes. The first
// block combines with 0, the CRC of nothing, and so gives the block's CRC unchanged.
bool ZipWriter::write_job(Job& j) {
  if (j.failed) return fail(make_error_code(ZipError::deflate_failed));
  Record& r = records_[j.record];
  if (j.first) {
    r.offset = out_.position();
    if (!local_header(r, std::string_view(names_).substr(r.name_at, r.name_size))) return false;
  }
  if (!put(j.output())) return false;
  r.crc = static_cast<std::uint32_t>(crc32_combine(r.crc, j.crc, static_cast<z_off_t>(j.size)));
  r.size += j.size;
  r.compressed += j.out_size;
  if (!j.last) return true;
  scratch_.clear();
  put32(scratch_, kDescriptorSig);
  put32(scratch_, r.crc);
  // The 64-bit descriptor is used when either size reaches zip64_from. With the default limit, a 5
  // GiB entry gets 8-byte fields and a 1 MiB entry gets 4-byte ones.
  if (r.size >= options_.zip64_from || r.compressed >= options_.zip64_from) {
    put64(scratch_, r.compressed);
    put64(scratch_, r.size);
  } else {
    put32(scratch_, static_cast<std::uint32_t>(r.compressed));
    put32(scratch_, static_cast<std::uint32_t>(r.size));
  }
  return put(scratch_);
}

// Waits only when all is set or too many blocks are in flight. With 3 threads the limit is 8, so a
// ninth block makes the caller wait for the oldest one. Otherwise only blocks that are already
// done at the front get written.
bool ZipWriter::drain(bool all) {
  while (!error_) {
    const bool must = all || pool_->in_flight() > in_flight_for(options_.threads);
    Job* j = pool_->front(must);
    if (!j) return true;
    const bool ok = write_job(*j);
    pool_->pop_front();
    if (!ok) return false;
  }
  return false;
}

// Without a filter, blocks are cut at exactly kBlock. For example, with 100 KiB gathered, a 50 KiB
// write fills the block with 28 KiB, submits it, and starts the next block with 22 KiB. With a
// filter a whole call is added first, so a block may pass kBlock.
bool ZipWriter::write(std::string_view bytes) {
  if (error_) return false;
  if (!open_) return fail(make_error_code(ZipError::misuse));
  if (filter_) {
    // Filtered bytes are cut only where a call ends.
    block_ += bytes;
    return block_.size() < kBlock || submit_block(false);
  }
  while (!bytes.empty()) {
    const std::size_t room = kBlock - block_.size();
    if (bytes.size() < room) {
      block_ += bytes;
      return true;
    }
    block_.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    if (!submit_block(false)) return false;
  }
  return true;
}

// When part of a block is already gathered, the bytes are copied through write so they join it.
// Otherwise the string itself becomes the block, and one of kBlock or more is submitted as a
// single block.
bool ZipWriter::write_owned(std::string& bytes) {
  if (error_) return false;
  if (!open_) return fail(make_error_code(ZipError::misuse));
  if (!block_.empty()) {
    const bool ok = write(bytes);
    bytes.clear();
    return ok;
  }
  // Taken over rather than copied; a whole block or more goes as it is.
  block_.swap(bytes);
  bytes.clear();
  return block_.size() < kBlock || submit_block(false);
}

bool ZipWriter::wait() {
  return !error_ && drain(true);
}

bool ZipWriter::end_entry() {
  if (error_) return false;
  if (!open_) return fail(make_error_code(ZipError::misuse));
  open_ = false;
  return submit_block(true);
}

// drain(true) first, so every record has its final offset, CRC and sizes before the directory is
// written.
bool ZipWriter::finish() {
  if (error_) return false;
  if (open_ || finished_) return fail(make_error_code(ZipError::misuse));
  finished_ = true;
  if (!drain(true)) return false;
  const std::uint64_t limit = options_.zip64_from;
  const std::uint64_t directory_at = out_.position();
  std::uint64_t directory_size = 0;
  for (const Record& r : records_) {
    std::string extra;
    const bool big_size = r.size >= limit, big_compressed = r.compressed >= limit,
               big_offset = r.offset >= limit;
    // The ZIP64 extra field holds, in this order, only the values whose own field reads
    // 0xFFFFFFFF.
    if (big_size) put64(extra, r.size);
    if (big_compressed) put64(extra, r.compressed);
    if (big_offset) put64(extra, r.offset);
    scratch_.clear();
    put32(scratch_, kCentralSig);
    put16(scratch_, extra.empty() ? kVersion : kVersionZip64);  // made by (MS-DOS attributes)
    put16(scratch_, extra.empty() ? kVersion : kVersionZip64);  // needed to extract
    put16(scratch_, r.flags);
    put16(scratch_, r.method);
    put16(scratch_, options_.stamp.time);
    put16(scratch_, options_.stamp.date);
    put32(scratch_, r.crc);
    put32(scratch_, big_compressed ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r.compressed));
    put32(scratch_, big_size ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r.size));
    put16(scratch_, static_cast<std::uint16_t>(r.name_size));
    // The extra field's length counts its 4-byte header (ID and size) as well as its data.
    put16(scratch_, static_cast<std::uint16_t>(extra.empty() ? 0 : extra.size() + 4));
    put16(scratch_, 0);  // comment
    put16(scratch_, 0);  // disk
    put16(scratch_, 0);  // internal attributes
    put32(scratch_, 0);  // external attributes
    put32(scratch_, big_offset ? 0xFFFFFFFFu : static_cast<std::uint32_t>(r.offset));
    scratch_.append(names_, r.name_at, r.name_size);
    if (!extra.empty()) {
      put16(scratch_, kZip64Extra);
      put16(scratch_, static_cast<std::uint16_t>(extra.size()));
      scratch_ += extra;
    }
    directory_size += scratch_.size();
    if (!put(scratch_)) return false;
  }

  // The ZIP64 end record and locator are written only when the count, the directory's size or its
  // offset needs them. With the default options, 70000 entries would need them.
  const std::uint64_t count = records_.size();
  const bool zip64 =
      count >= options_.zip64_entries_from || directory_size >= limit || directory_at >= limit;
  scratch_.clear();
  if (zip64) {
    const std::uint64_t record_at = out_.position();
    put32(scratch_, kZip64EndSig);
    // 44 is the record's 56 bytes less the 12 taken by the signature and this size field.
    put64(scratch_, 44);  // the size of the record after this field
    put16(scratch_, kVersionZip64);
    put16(scratch_, kVersionZip64);
    put32(scratch_, 0);  // this disk
    put32(scratch_, 0);  // the directory's disk
    put64(scratch_, count);
    put64(scratch_, count);
    put64(scratch_, directory_size);
    put64(scratch_, directory_at);
    put32(scratch_, kZip64LocatorSig);
    put32(scratch_, 0);
    put64(scratch_, record_at);
    put32(scratch_, 1);  // disks
  }
  // Once ZIP64 is in use, every count and size in the classic end record is set to all ones, even
  // those that would fit, so readers take them from the ZIP64 record.
  const auto small16 = [&](std::uint64_t v) {
    return zip64 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(v);
  };
  const auto small32 = [&](std::uint64_t v) {
    return zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
  };
  put32(scratch_, kEndSig);
  put16(scratch_, 0);
  put16(scratch_, 0);
  put16(scratch_, small16(count));
  put16(scratch_, small16(count));
  put32(scratch_, small32(directory_size));
  put32(scratch_, small32(directory_at));
  put16(scratch_, 0);  // comment
  return put(scratch_);
}

}  // namespace filefg
