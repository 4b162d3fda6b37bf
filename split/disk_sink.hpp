// The writer that puts pieces on disk under the output folder: one write per piece from
// a buffer assembled once, folders created as needed, and a target path already written
// in this run never overwritten (the later piece gets "name (2)", "name (3)", ...).
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/fs.hpp"
#include "split/pieces.hpp"

namespace filefg {

class DiskSink : public PieceSink {
 public:
  // root: the output folder, ending with a separator.
  DiskSink(FileSystem& fs, std::filesystem::path root);

  WriteResult write(const Piece& piece) override;

 private:
  // The native path of a file or folder below the root, named in code page 936.
  std::filesystem::path below_root(std::string_view relative_cp936) const;

  FileSystem& fs_;
  std::filesystem::path root_;
  std::string root_cp936_;
  std::unordered_set<std::filesystem::path::string_type>
      written_;  // native target paths of this run
  std::unordered_map<std::filesystem::path::string_type, unsigned>
      next_copy_;  // next "(n)" to try per target
  std::unordered_set<std::filesystem::path::string_type> folders_made_;
  std::string buffer_;  // the piece's bytes, reused from piece to piece
};

}  // namespace filefg
