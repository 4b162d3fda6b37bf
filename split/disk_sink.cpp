// Writing pieces below the output folder.
#include "split/disk_sink.hpp"

#include "text/lines.hpp"

namespace filefg {

DiskSink::DiskSink(FileSystem& fs, std::filesystem::path root)
    : fs_(fs), root_(std::move(root)), root_cp936_(cp936_path(root_)) {}

std::filesystem::path DiskSink::below_root(std::string_view relative_cp936) const {
  std::filesystem::path p = root_;
  p += native_path(relative_cp936);
  return p;
}

WriteResult DiskSink::write(const Piece& piece) {
  std::string folder;  // relative to the root, code page 936, ending with a separator
  for (const std::string& f : piece.folders) {
    folder += f;
    folder += kSeparator;
  }
  if (!folder.empty()) {
    std::filesystem::path dir = below_root(folder);
    if (folders_made_.insert(dir.native()).second) (void)fs_.create_dirs(dir);
  }

  // A name this run has written already gets the first free " (n)"; a file left over from
  // an earlier run is replaced as usual.
  std::string relative = folder + piece.name + ".txt";
  std::filesystem::path target = below_root(relative);
  if (written_.count(target.native())) {
    const auto base = target.native();
    unsigned& n = next_copy_.try_emplace(base, 2).first->second;
    do {
      relative = folder + piece.name + " (" + std::to_string(n++) + ").txt";
      target = below_root(relative);
    } while (written_.count(target.native()));
  }

  WriteResult result;
  result.target = root_cp936_ + relative;
  buffer_.clear();
  append_joined(buffer_, piece.lines);
  if (std::error_code ec = fs_.write_file(target, buffer_)) {
    result.ok = false;
    result.error = ec.message();
    return result;
  }
  written_.insert(target.native());
  return result;
}

}  // namespace filefg
