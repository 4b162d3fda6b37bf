// The ZIP writer: local headers, zlib's raw deflate, data descriptors, the central
// directory and the (ZIP64) end records, in the little-endian layouts of the format.
#include "epub/zip_writer.hpp"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace filefg {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kDescriptorSig = 0x08074b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
constexpr std::uint16_t kVersion = 20, kVersionZip64 = 45;
constexpr std::size_t kOutBuffer = 256 * 1024;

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

const std::error_category& zip_category() noexcept {
  static const ZipErrorCategory category;
  return category;
}

std::error_code make_error_code(ZipError e) noexcept {
  return {static_cast<int>(e), zip_category()};
}

struct ZipWriter::Deflater {
  z_stream s{};
  bool ready = false;
  std::unique_ptr<unsigned char[]> out = std::make_unique<unsigned char[]>(kOutBuffer);
  std::uint32_t crc = 0;
  std::uint64_t size = 0;        // bytes taken in
  std::uint64_t compressed = 0;  // bytes given out
  ~Deflater() {
    if (ready) deflateEnd(&s);
  }
};

ZipWriter::ZipWriter(ByteSink& out, const ZipOptions& options)
    : out_(out), options_(options), z_(std::make_unique<Deflater>()) {
  // Raw deflate (negative window bits): the ZIP entry holds no zlib header or trailer.
  if (deflateInit2(&z_->s, options_.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    fail(make_error_code(ZipError::deflate_failed));
  else
    z_->ready = true;
}

ZipWriter::~ZipWriter() = default;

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

bool ZipWriter::begin_entry(std::string_view name) {
  if (error_) return false;
  if (open_ || finished_) return fail(make_error_code(ZipError::misuse));
  if (name.size() > 0xFFFF) return fail(make_error_code(ZipError::name_too_long));
  Record r{};
  r.name_at = static_cast<std::uint32_t>(names_.size());
  r.name_size = static_cast<std::uint32_t>(name.size());
  r.method = kDeflated;
  r.flags = kFlagDescriptor;
  r.offset = out_.position();
  if (!local_header(r, name)) return false;
  names_.append(name);
  records_.push_back(r);
  if (deflateReset(&z_->s) != Z_OK) return fail(make_error_code(ZipError::deflate_failed));
  z_->crc = 0;
  z_->size = 0;
  z_->compressed = 0;
  open_ = true;
  return true;
}

bool ZipWriter::deflate_some(const unsigned char* data, std::size_t size, int flush) {
  z_stream& s = z_->s;
  while (true) {
    // avail_in is a uInt: a very large write goes in parts.
    const std::size_t part = std::min<std::size_t>(size, 1u << 30);
    s.next_in = const_cast<unsigned char*>(data);
    s.avail_in = static_cast<uInt>(part);
    const int f = part == size ? flush : Z_NO_FLUSH;
    int rc;
    do {
      s.next_out = z_->out.get();
      s.avail_out = static_cast<uInt>(kOutBuffer);
      rc = ::deflate(&s, f);
      if (rc == Z_STREAM_ERROR) return fail(make_error_code(ZipError::deflate_failed));
      const std::size_t made = kOutBuffer - s.avail_out;
      z_->compressed += made;
      if (!put(std::string_view(reinterpret_cast<const char*>(z_->out.get()), made))) return false;
    } while (s.avail_out == 0 || (f == Z_FINISH && rc != Z_STREAM_END));
    data += part;
    size -= part;
    if (size == 0) return true;
  }
}

bool ZipWriter::write(std::string_view bytes) {
  if (error_) return false;
  if (!open_) return fail(make_error_code(ZipError::misuse));
  if (bytes.empty()) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  z_->crc = crc_of(z_->crc, p, bytes.size());
  z_->size += bytes.size();
  return deflate_some(p, bytes.size(), Z_NO_FLUSH);
}

bool ZipWriter::end_entry() {
  if (error_) return false;
  if (!open_) return fail(make_error_code(ZipError::misuse));
  open_ = false;
  if (!deflate_some(nullptr, 0, Z_FINISH)) return false;
  Record& r = records_.back();
  r.crc = z_->crc;
  r.size = z_->size;
  r.compressed = z_->compressed;
  scratch_.clear();
  put32(scratch_, kDescriptorSig);
  put32(scratch_, r.crc);
  if (r.size >= options_.zip64_from || r.compressed >= options_.zip64_from) {
    put64(scratch_, r.compressed);
    put64(scratch_, r.size);
  } else {
    put32(scratch_, static_cast<std::uint32_t>(r.compressed));
    put32(scratch_, static_cast<std::uint32_t>(r.size));
  }
  return put(scratch_);
}

bool ZipWriter::finish() {
  if (error_) return false;
  if (open_ || finished_) return fail(make_error_code(ZipError::misuse));
  finished_ = true;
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

  const std::uint64_t count = records_.size();
  const bool zip64 =
      count >= options_.zip64_entries_from || directory_size >= limit || directory_at >= limit;
  scratch_.clear();
  if (zip64) {
    const std::uint64_t record_at = out_.position();
    put32(scratch_, kZip64EndSig);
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
