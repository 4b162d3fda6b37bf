// filefg-gui.exe: the common controls, the main window and the hidden viewer, then the
// message loop until the main window closes. `filefg-gui BOOK` starts with BOOK as the source
// file; the arguments are read as UTF-16 from Windows, never through a code page. Nothing is
// read at start and nothing is written at the end.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "app/win32/main_window.hpp"
#include "app/win32/viewer_window.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES |
              ICC_LISTVIEW_CLASSES | ICC_LINK_CLASS;
  InitCommonControlsEx(&icc);

  std::wstring book;
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    if (argc > 1) book = argv[1];
    LocalFree(argv);
  }

  filefg::win32::MainWindow window;
  if (!window.create(instance, book)) return 1;
  filefg::win32::ViewerWindow viewer;
  viewer.create(instance);

  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got < 0) return 1;
    if (window.take_key(msg)) continue;
    if (window.hwnd() && IsDialogMessageW(window.hwnd(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
