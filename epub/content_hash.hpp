// A 128-bit hash of a text taken in as it streams, in pieces of any size, and the UUID
// made from it. Two runs of XXH64 (seeds 0 and 1) over the same bytes: the same text
// gives the same value on every machine and in every build, whatever the pieces it came
// in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace filefg {

class ContentHash {
 public:
  ContentHash();
  void add(std::string_view bytes);
  // The two 64-bit values of everything added so far (add() may go on afterwards).
  std::array<std::uint64_t, 2> value() const;
  // "xxxxxxxx-xxxx-8xxx-yxxx-xxxxxxxxxxxx": the value as a UUID of version 8 (a UUID
  // whose bits are the maker's own), variant bits 10.
  std::string uuid() const;

 private:
  struct Lanes {
    std::uint64_t v[4];
  };
  Lanes lanes_[2];
  std::uint64_t seeds_[2] = {0, 1};
  unsigned char stripe_[32];
  std::size_t held_ = 0;  // bytes in stripe_
  std::uint64_t total_ = 0;
};

}  // namespace filefg
