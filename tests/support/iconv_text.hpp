// Test helper: a text in another encoding, made with the system's iconv, for fixtures in
// the encodings a book may come in (GB18030, Big5, UTF-16). Characters the target lacks
// make the conversion fail, so a fixture never silently differs from its UTF-8 form.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace filefg::test {

inline std::string iconv_text(std::string_view from, std::string_view to, std::string_view in) {
  iconv_t cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(in.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(in.data());
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv: not convertible");
  out.resize(out.size() - ol);
  return out;
}

}  // namespace filefg::test
