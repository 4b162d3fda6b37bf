// The window's texts that take a value.
#include "app/logic/texts.hpp"

namespace filefg::window::text {

std::string written(std::size_t pieces, std::string_view folder_utf8) {
  return "已写入 " + std::to_string(pieces) + " 个文件：" + std::string(folder_utf8);
}

std::string written_epub(std::string_view file_utf8) {
  return "已写入电子书：" + std::string(file_utf8);
}

}  // namespace filefg::window::text
