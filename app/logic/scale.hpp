// How large the main window is drawn on a screen: its designed size where it fits the
// screen's available area, otherwise the whole design scaled down (places, sizes and fonts
// alike) until it fits, down to kMinScale; only below that does the window scroll.
#pragma once

namespace filefg::window {

inline constexpr double kMinScale = 0.6;

struct Size {
  int width = 0, height = 0;
};

// The scale (0 < scale <= 1) at which a client area of `design` size fits in `available`
// with a frame of `frame_width` and `frame_height` around it; kMinScale when even that does
// not fit; 1 when the area is empty (nothing known).
double fit_scale(Size design, int frame_width, int frame_height, Size available);

// A designed length at a scale, rounded to the nearest pixel, never below 1 when it was not 0.
int scaled(int length, double scale);

}  // namespace filefg::window
