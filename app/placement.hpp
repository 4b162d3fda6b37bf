// Where the main window goes on a screen: its designed place and size where they fit the
// screen's available area, otherwise moved and, if it must be, shrunk into it.
#pragma once

#include <QMargins>
#include <QRect>

namespace filefg::app {

// The window's frame (title bar and border included) as it lies in `available`: the frame
// itself when it fits; otherwise no larger than the area, and moved just as far as it must
// to lie inside it.
QRect fit_frame(const QRect& frame, const QRect& available);

// The window's client rectangle for a frame with these margins, fitted into `available`.
QRect fit_client(const QRect& client, const QMargins& frame_margins, const QRect& available);

}  // namespace filefg::app
