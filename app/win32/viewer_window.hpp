// The hidden web-page viewer of the design: a top-level window 网页浏览 with one read-only
// view filling its client area, made at start-up beside the main window and never shown.
#pragma once

#include <windows.h>

namespace filefg::win32 {

class ViewerWindow {
 public:
  ViewerWindow() = default;
  ~ViewerWindow();
  ViewerWindow(const ViewerWindow&) = delete;
  ViewerWindow& operator=(const ViewerWindow&) = delete;

  // Makes the window and its view at the design's place; shows neither. False when Windows
  // refused the window.
  bool create(HINSTANCE instance);
  HWND hwnd() const { return hwnd_; }
  HWND view() const { return view_; }

 private:
  static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
  HWND view_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace filefg::win32
