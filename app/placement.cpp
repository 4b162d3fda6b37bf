// Fitting the main window into a screen.
#include "app/placement.hpp"

#include <algorithm>

namespace filefg::app {

QRect fit_frame(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;
  const int width = std::min(frame.width(), available.width());
  const int height = std::min(frame.height(), available.height());
  // The left edge is pulled back until the right edge lies inside the area, then pushed to the
  // area's left. For example, a 400-wide frame at left 1800 in an area spanning 0..1919 gets left
  // min(1800, 1920-400) = 1520.
  const int left =
      std::max(std::min(frame.left(), available.right() + 1 - width), available.left());
  const int top = std::max(std::min(frame.top(), available.bottom() + 1 - height), available.top());
  return QRect(left, top, width, height);
}

QRect fit_client(const QRect& client, const QMargins& frame_margins, const QRect& available) {
  // The margins are added so that the whole frame is fitted, then removed again to give the client
  // rectangle.
  return fit_frame(client.marginsAdded(frame_margins), available).marginsRemoved(frame_margins);
}

}  // namespace filefg::app
