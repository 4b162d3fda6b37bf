// The hidden viewer: its place and size are the design's (262, 94; 771 x 756), its view fills
// the client area at once, and a request to show it is turned down, as the design has it.
#include "app/win32/viewer_window.hpp"

#include "app/win32/desktop.hpp"

namespace filefg::win32 {

namespace {
constexpr wchar_t kClass[] = L"FilefgViewer";
}  // namespace

ViewerWindow::~ViewerWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

bool ViewerWindow::create(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  hwnd_ = CreateWindowExW(0, kClass, L"网页浏览", WS_OVERLAPPEDWINDOW, 262, 94, 771, 756, nullptr,
                          nullptr, instance, nullptr);
  if (!hwnd_) return false;
  RECT client;
  GetClientRect(hwnd_, &client);
  view_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0,
                          client.right, client.bottom, hwnd_, nullptr, instance, nullptr);
  font_ = make_font(Face::sans, 11);
  if (view_) SendMessageW(view_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return true;
}

LRESULT CALLBACK ViewerWindow::proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
      if (HWND view = GetWindow(w, GW_CHILD)) MoveWindow(view, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SHOWWINDOW:
      return 0;  // stays hidden whatever asks it to show
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      pos->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
      return 0;
    }
    case WM_CLOSE:
      return 0;  // goes with the program, not before
    default:
      return DefWindowProcW(w, m, wp, lp);
  }
}

}  // namespace filefg::win32
