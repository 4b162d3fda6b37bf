// From the controls' values to a run's inputs.
#include "app/logic/controls.hpp"

#include "encoding/engine_text.hpp"

namespace filefg::window {

// Copies the source path as it stands and turns each mark from UTF-8 into engine text;
// values.numbering is not read here, and every RunInputs field not set below keeps its default.
RunInputs run_inputs(const ControlValues& values, FileSystem* fs,
                     std::shared_ptr<const PlanRows> plan) {
  RunInputs in;
  in.source = values.source;
  in.mark1 = utf8_to_engine(values.mark1);
  in.mark2 = utf8_to_engine(values.mark2);
  in.mark3 = utf8_to_engine(values.mark3);
  // Unchecked boxes give GBK and the folder format.
  in.output_encoding = values.utf8_output ? OutputEncoding::utf8 : OutputEncoding::gbk;
  in.format = values.epub_output ? OutputFormat::epub : OutputFormat::folder;
  in.reset_mode = ResetMode::create_after_pause;
  in.plan = std::move(plan);
  in.fs = fs;
  return in;
}

}  // namespace filefg::window
