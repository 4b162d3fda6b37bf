// Naming rules of the writer: untitled names, names that fit, components that stay below
// the output folder.
#include "split/file_names.hpp"

#include "platform/fs.hpp"
#include "text/bytes.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

constexpr bool is_separator(std::filesystem::path::value_type c) {
#ifdef _WIN32
  return c == L'\\' || c == L'/';
#else
  return c == '/';
#endif
}

}  // namespace

std::string portable_name(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 4);
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = char_len(name, i);
    const auto c = static_cast<unsigned char>(name[i]);
    i += n;
    if (n > 1) {
      out.append(name.substr(i - n, n));
      continue;
    }
    if (c < 0x20) continue;  // control characters: no system takes them all
    switch (c) {
      case '"':
        out += "\xA3\xA2";  // ＂
        break;
      case '|':
        out += "\xA3\xFC";  // ｜
        break;
      case '<':
        out += "\xA3\xBC";  // ＜
        break;
      case '>':
        out += "\xA3\xBE";  // ＞
        break;
      case ':':
        out += "\xA3\xBA";  // ：
        break;
      case '?':
        out += "\xA3\xBF";  // ？
        break;
      case '*':
        out += "\xA3\xAA";  // ＊
        break;
      default:
        out += static_cast<char>(c);
    }
  }
  // Windows drops dots and blanks at the end of a name, so "a." would be "a": they go here.
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  // A device's name, in any case and whatever stands after a dot, names the device on
  // Windows: it takes a "_".
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul"};
  static constexpr std::string_view kNumbered[] = {"com", "lpt"};
  // The digits that make COM1..COM9 and LPT1..LPT9, and the superscripts Windows counts as
  // digits there (¹ ² ³, in their GB18030 forms).
  static constexpr std::string_view kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                 "\x81\x30\x86\x31", "\x81\x30\x85\x35",
                                                 "\x81\x30\x85\x36"};
  const std::string stem = to_lower_ascii(std::string_view(out).substr(0, out.find('.')));
  bool device = false;
  for (std::string_view d : kDevices) device = device || stem == d;
  for (std::string_view d : kNumbered)
    for (std::string_view k : kDigits)
      device = device || (stem.size() == d.size() + k.size() && stem.compare(0, d.size(), d) == 0 &&
                          stem.compare(d.size(), k.size(), k) == 0);
  if (device) out += '_';
  return out;
}

bool names_nothing(std::string_view cp936) {
  for (std::size_t i = 0; i < cp936.size(); ++i) {
    const auto c = static_cast<unsigned char>(cp936[i]);
    if (c <= 0x20 || c == '.') continue;
    if (cp936.substr(i, 2) == lit::kFullWidthSpace) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

std::string_view name_or_untitled(std::string_view cp936) {
  return names_nothing(cp936) ? lit::kUntitled : cp936;
}

bool fit_name(NativeString& name, std::size_t tail_units) {
  const std::size_t room = kMaxNameUnits > tail_units ? kMaxNameUnits - tail_units : 0;
  if (name.size() <= room) return false;
  std::size_t n = room;
#ifdef _WIN32
  // The unit after the cut is the low half of a surrogate pair: the pair goes whole.
  if (n > 0 && name[n] >= 0xDC00 && name[n] <= 0xDFFF) --n;
#else
  // The byte after the cut continues a UTF-8 character: the character goes whole.
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
#endif
  name.resize(n);
  return true;
}

bool is_plain_component(NativeView name) {
  if (name.empty()) return false;
  if (name.size() <= 2 &&
      name.find_first_not_of(std::filesystem::path::value_type('.')) == NativeView::npos)
    return false;  // "." or ".."
  for (const auto c : name)
    if (c == 0 || is_separator(c)) return false;
  return true;
}

bool lies_below(NativeView root, NativeView path) {
  if (root.empty() || !is_separator(root.back())) return false;
  if (path.size() <= root.size() || path.substr(0, root.size()) != root) return false;
  NativeView rest = path.substr(root.size());
  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    if (!is_plain_component(rest.substr(0, end))) return false;
    if (end == rest.size()) return true;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace filefg
