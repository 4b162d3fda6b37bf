// The run's decisions over the loaded lines: preamble, heading state machine, names of
// pieces and folders. Pieces go to a PieceSink; nothing here touches the disk.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "split/host.hpp"
#include "split/pieces.hpp"

namespace filefg {

struct Marks {
  std::string mark1, mark2, mark3;  // code page 936
};

struct SplitOutcome {
  bool completed = true;  // false when a piece could not be written or the host cancelled
  bool cancelled = false;
  bool out_of_memory = false;
  std::size_t pieces_written = 0;
  std::string failed_target;  // the target path of the piece that failed, as it then stood
  std::string failed_reason;  // the system's reason, code page 936
};

// The preamble and the body of one run over `lines`. A piece that cannot be written (the
// preamble too) ends the split with completed=false; so does the host's cancel, asked once
// per body line. Nothing is thrown.
// heads, when given, holds for each line the first byte of the line trimmed, 0 for a line
// of blanks (see split_lines_replacing); it spares reading the text again.
SplitOutcome split_book(std::span<const std::string_view> lines, const Marks& marks, RunHost& host,
                        PieceSink& sink, std::span<const unsigned char> heads = {});

}  // namespace filefg
