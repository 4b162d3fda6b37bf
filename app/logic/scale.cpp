// The design's scale on a screen.
#include "app/logic/scale.hpp"

#include <algorithm>
#include <cmath>

namespace filefg::window {

// Each axis divides the space left after the frame by the design, and the smaller ratio wins so
// both fit: available 1366x728, frame 16x40, design 1200x900 gives 1.125 across and 0.764 down, so
// 0.764; a negative leftover clamps to kMinScale.
double fit_scale(Size design, int frame_width, int frame_height, Size available) {
  if (available.width <= 0 || available.height <= 0 || design.width <= 0 || design.height <= 0)
    return 1.0;
  const double across = double(available.width - frame_width) / design.width;
  const double down = double(available.height - frame_height) / design.height;
  return std::clamp(std::min(across, down), kMinScale, 1.0);
}

int scaled(int length, double scale) {
  if (length == 0) return 0;
  // A non-zero length never rounds to 0 and keeps its sign: length 1 at scale 0.4 rounds to 0 and
  // becomes 1, -1 becomes -1.
  const int s = static_cast<int>(std::lround(length * scale));
  return length > 0 ? std::max(s, 1) : std::min(s, -1);
}

}  // namespace filefg::window
