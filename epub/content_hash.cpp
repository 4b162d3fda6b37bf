// XXH64, taken in stripes of 32 bytes, for the two seeds side by side.
#include "epub/content_hash.hpp"

#include <bit>
#include <cstring>

namespace filefg {

namespace {

// Multipliers and addends shared by the lane steps, the lane start values, and the tail and final
// mixing in value().
constexpr std::uint64_t P1 = 11400714785074694791ull;
constexpr std::uint64_t P2 = 14029467366897019727ull;
constexpr std::uint64_t P3 = 1609587929392839161ull;
constexpr std::uint64_t P4 = 9650029242287828579ull;
constexpr std::uint64_t P5 = 2870177450012600261ull;

// Little-endian reads, whatever the machine's order.
std::uint64_t read64(const unsigned char* p) {
  // Starting from the last byte and shifting up puts byte i in bits 8i..8i+7, so 01 followed by
  // seven 00 bytes reads as 1 on any host.
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
std::uint32_t read32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
  acc += input * P2;
  acc = std::rotl(acc, 31);
  return acc * P1;
}
std::uint64_t merge(std::uint64_t acc, std::uint64_t v) {
  acc ^= round(0, v);
  return acc * P1 + P4;
}

}  // namespace

ContentHash::ContentHash() {
  for (int k = 0; k < 2; ++k) {
    const std::uint64_t s = seeds_[k];
    lanes_[k].v[0] = s + P1 + P2;
    lanes_[k].v[1] = s + P2;
    lanes_[k].v[2] = s;
    lanes_[k].v[3] = s - P1;
  }
}

// Whole 32-byte stripes go to the lanes at once and a shorter tail waits in stripe_, so held_
// stays under 32 and the value never depends on how the text was split. Example: with held_ 20 and
// 50 new bytes, 12 finish the stripe, 32 go through the loop and 6 stay held.
void ContentHash::add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  total_ += n;
  auto take = [this](const unsigned char* s) {
    for (Lanes& l : lanes_)
      for (int i = 0; i < 4; ++i) l.v[i] = round(l.v[i], read64(s + 8 * i));
  };
  if (n == 0) return;
  if (held_ > 0) {
    const std::size_t more = std::min(n, sizeof stripe_ - held_);
    std::memcpy(stripe_ + held_, p, more);
    held_ += more;
    p += more;
    n -= more;
    if (held_ < sizeof stripe_) return;
    take(stripe_);
    held_ = 0;
  }
  for (; n >= 32; p += 32, n -= 32) take(p);
  if (n > 0) std::memcpy(stripe_, p, n);  // p may be null only when n is 0
  held_ = n;
}

// Under 32 bytes in all, no stripe was taken, so the lanes are skipped and the hash starts from
// the seed. The held tail is then folded in 8, 4 and then 1 byte at a time before the final shifts
// and multiplies.
std::array<std::uint64_t, 2> ContentHash::value() const {
  std::array<std::uint64_t, 2> out{};
  for (int k = 0; k < 2; ++k) {
    const Lanes& l = lanes_[k];
    std::uint64_t h;
    if (total_ >= 32) {
      h = std::rotl(l.v[0], 1) + std::rotl(l.v[1], 7) + std::rotl(l.v[2], 12) +
          std::rotl(l.v[3], 18);
      for (int i = 0; i < 4; ++i) h = merge(h, l.v[i]);
    } else {
      h = seeds_[k] + P5;
    }
    h += total_;
    const unsigned char* p = stripe_;
    std::size_t n = held_;
    for (; n >= 8; p += 8, n -= 8) {
      h ^= round(0, read64(p));
      h = std::rotl(h, 27) * P1 + P4;
    }
    if (n >= 4) {
      h ^= static_cast<std::uint64_t>(read32(p)) * P1;
      h = std::rotl(h, 23) * P2 + P3;
      p += 4;
      n -= 4;
    }
    for (; n > 0; ++p, --n) {
      h ^= *p * P5;
      h = std::rotl(h, 11) * P1;
    }
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    out[k] = h;
  }
  return out;
}

// v[0] gives bytes 0..7 and v[1] bytes 8..15, most significant first. Hyphens before bytes 4, 6, 8
// and 10 give groups of 8, 4, 4, 4 and 12 hex digits.
std::string ContentHash::uuid() const {
  const std::array<std::uint64_t, 2> v = value();
  unsigned char b[16];
  for (int i = 0; i < 8; ++i) {
    b[i] = static_cast<unsigned char>(v[0] >> (56 - 8 * i));
    b[8 + i] = static_cast<unsigned char>(v[1] >> (56 - 8 * i));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x80);  // version 8
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 10
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 0xF];
  }
  return s;
}

}  // namespace filefg
