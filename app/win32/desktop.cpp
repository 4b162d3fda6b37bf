// Windows' dialogs, fonts, monitors and shell, as the window uses them.
#include "app/win32/desktop.hpp"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <set>

namespace filefg::win32 {

void MessagePost::post(std::function<void()> call) {
  auto* owned = new std::function<void()>(std::move(call));
  if (!target_ || !PostMessageW(target_, kCallMessage, 0, reinterpret_cast<LPARAM>(owned)))
    delete owned;
}

void MessagePost::run(LPARAM call) {
  const std::unique_ptr<std::function<void()>> owned(
      reinterpret_cast<std::function<void()>*>(call));
  if (owned && *owned) (*owned)();
}

void MessagePost::drop_pending(HWND target) {
  MSG msg;
  while (PeekMessageW(&msg, target, kCallMessage, kCallMessage, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {  // some systems hand it out whatever the filter
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    delete reinterpret_cast<std::function<void()>*>(msg.lParam);
  }
}

namespace {

// The faces installed, read once.
const std::set<std::wstring>& installed_faces() {
  static const std::set<std::wstring> faces = [] {
    std::set<std::wstring> found;
    HDC dc = GetDC(nullptr);
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM into) -> int {
          reinterpret_cast<std::set<std::wstring>*>(into)->insert(font->lfFaceName);
          return 1;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
  }();
  return faces;
}

std::wstring first_installed(std::initializer_list<const wchar_t*> faces) {
  for (const wchar_t* f : faces)
    if (installed_faces().count(f)) return f;
  return *faces.begin();  // the system's own substitute then
}

}  // namespace

std::wstring face_name(Face face) {
  // SimSun under its Chinese and its English name, the CJK faces of the free desktops, and
  // the CJK faces every Windows since 7 has.
#define FILEFG_SONG_FACES                                                                  \
  L"宋体", L"SimSun", L"NSimSun", L"Noto Serif CJK SC", L"Noto Sans CJK SC",               \
      L"Source Han Serif SC", L"WenQuanYi Zen Hei", L"AR PL UMing CN", L"Microsoft YaHei", \
      L"微软雅黑", L"SimHei", L"黑体"
  static const std::wstring song = first_installed({FILEFG_SONG_FACES});
  static const std::wstring lishu =
      first_installed({L"华文隶书", L"STLiti", L"隶书", L"LiSu", FILEFG_SONG_FACES});
#undef FILEFG_SONG_FACES
  static const std::wstring sans =
      first_installed({L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma"});
  switch (face) {
    case Face::lishu:
      return lishu;
    case Face::sans:
      return sans;
    case Face::song:
    default:
      return song;
  }
}

HFONT make_font(Face face, int pixels, bool bold) {
  LOGFONTW f{};
  f.lfHeight = -pixels;  // the em, not the cell
  f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  f.lfCharSet = DEFAULT_CHARSET;
  f.lfQuality = CLEARTYPE_QUALITY;
  const std::wstring name = face_name(face);
  lstrcpynW(f.lfFaceName, name.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&f);
}

namespace {

// The functions of Windows 10 (1607) and later, looked up where they are, so that the
// program still starts on Windows 7.
template <class F>
F user32_function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

}  // namespace

UINT window_dpi(HWND w) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
  if (get && w) {
    const UINT dpi = get(w);
    if (dpi) return dpi;
  }
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

RECT frame_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = user32_function<AdjustFn>("AdjustWindowRectExForDpi");
  RECT r = client;
  if (!adjust || !adjust(&r, style, FALSE, ex_style, dpi))
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return r;
}

std::optional<std::wstring> choose_file(HWND owner, const FileChoice& c) {
  // The filter: pairs of name and patterns, each ended by a zero, the list by another.
  std::wstring filter = c.filter_name;
  filter.push_back(L'\0');
  filter += c.pattern;
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  // Room for a long path.
  std::wstring buffer(32768, L'\0');
  c.file_name.copy(buffer.data(), std::min(c.file_name.size(), buffer.size() - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = c.title.c_str();
  ofn.lpstrInitialDir = c.folder.empty() ? nullptr : c.folder.c_str();
  ofn.lpstrDefExt = c.default_ext.empty() ? nullptr : c.default_ext.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_LONGNAMES | OFN_NOCHANGEDIR |
              OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  ofn.Flags |= c.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  const BOOL chosen = c.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!chosen) return std::nullopt;
  return std::wstring(buffer.c_str());
}

namespace {

// The message and the question are one small modal window of the program's own: the text
// in the design's font, a row of buttons under it, the first the default and Esc the last.
// Windows' own boxes name their buttons in the system's language, and its task dialogs are
// not drawn by every system the program meets (wine draws none).
constexpr wchar_t kBoxClass[] = L"FilefgBox";
constexpr int kFirstButton = 100;

struct Box {
  int answer = -1;
  bool done = false;
  std::size_t buttons = 0;
};

LRESULT CALLBACK box_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (m) {
    case WM_COMMAND:
      if (box && HIWORD(wp) == BN_CLICKED) {
        const int k = LOWORD(wp) - kFirstButton;
        if (k >= 0 && k < static_cast<int>(box->buttons)) {
          box->answer = k;
          box->done = true;
        }
      }
      return 0;
    case WM_CLOSE:  // the close box: the last answer, as Esc
      if (box) {
        box->answer = static_cast<int>(box->buttons) - 1;
        box->done = true;
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      return DefWindowProcW(w, m, wp, lp);
  }
}

int show_box(HWND owner, const std::wstring& caption, const std::wstring& text,
             const std::vector<std::wstring>& answers) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = box_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kBoxClass;
  RegisterClassExW(&wc);  // a second registration fails harmlessly

  const UINT dpi = window_dpi(owner);
  auto px = [dpi](int designed) { return MulDiv(designed, static_cast<int>(dpi), 96); };
  HFONT font = make_font(Face::song, px(13));
  // The text's size, wrapped at a width a sentence of the program fits in.
  HDC dc = GetDC(owner);
  HGDIOBJ was = SelectObject(dc, font);
  RECT measured{0, 0, px(420), 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  int button_w = px(75);
  for (const std::wstring& a : answers) {
    SIZE size{};
    GetTextExtentPoint32W(dc, a.c_str(), static_cast<int>(a.size()), &size);
    button_w = std::max<int>(button_w, size.cx + px(24));
  }
  SelectObject(dc, was);
  ReleaseDC(owner, dc);

  const int margin = px(16), gap = px(8), button_h = px(25);
  const int row_w = static_cast<int>(answers.size()) * (button_w + gap) - gap;
  const int client_w = std::max<int>(measured.right, row_w) + 2 * margin;
  const int client_h = margin + measured.bottom + margin + button_h + margin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  const RECT frame = frame_for_client(RECT{0, 0, client_w, client_h}, style, ex_style, dpi);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // Centred over the owner, inside its monitor's work area.
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &over);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromRect(&over, MONITOR_DEFAULTTONEAREST), &mi);
  const int x = std::clamp<int>((over.left + over.right - w) / 2, mi.rcWork.left,
                                std::max(mi.rcWork.left, mi.rcWork.right - w));
  const int y = std::clamp<int>((over.top + over.bottom - h) / 2, mi.rcWork.top,
                                std::max(mi.rcWork.top, mi.rcWork.bottom - h));

  Box box;
  box.buttons = answers.size();
  HWND w_box = CreateWindowExW(ex_style, kBoxClass, caption.c_str(), style, x, y, w, h, owner,
                               nullptr, instance, nullptr);
  if (!w_box) {
    DeleteObject(font);
    return -1;
  }
  SetWindowLongPtrW(w_box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
  HWND label = CreateWindowExW(
      0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin, margin,
      client_w - 2 * margin, measured.bottom, w_box, nullptr, instance, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  std::vector<HWND> buttons;
  int bx = (client_w - row_w) / 2;
  for (std::size_t k = 0; k < answers.size(); ++k) {
    HWND b = CreateWindowExW(
        0, L"BUTTON", answers[k].c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (k == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
        client_h - margin - button_h, button_w, button_h, w_box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButton + static_cast<int>(k))), instance,
        nullptr);
    SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    buttons.push_back(b);
    bx += button_w + gap;
  }

  const bool owner_enabled = owner && IsWindowEnabled(owner);
  if (owner_enabled) EnableWindow(owner, FALSE);
  ShowWindow(w_box, SW_SHOWNORMAL);
  if (!buttons.empty()) SetFocus(buttons.front());
  MSG msg;
  while (!box.done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    if (msg.message == WM_KEYDOWN && (msg.hwnd == w_box || IsChild(w_box, msg.hwnd))) {
      if (msg.wParam == VK_ESCAPE) {
        box.answer = static_cast<int>(answers.size()) - 1;
        box.done = true;
        continue;
      }
      if (msg.wParam == VK_RETURN) {  // the focused button, else the first
        HWND focus = GetFocus();
        const auto it = std::find(buttons.begin(), buttons.end(), focus);
        box.answer = it != buttons.end() ? static_cast<int>(it - buttons.begin()) : 0;
        box.done = true;
        continue;
      }
    }
    if (IsDialogMessageW(w_box, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The owner takes the focus back before the box goes, so that no other program's window
  // comes to the front.
  if (owner_enabled) EnableWindow(owner, TRUE);
  if (owner) SetActiveWindow(owner);
  DestroyWindow(w_box);
  DeleteObject(font);
  return box.answer;
}

}  // namespace

void message_box(HWND owner, const std::wstring& caption, const std::wstring& text) {
  show_box(owner, caption, text, {L"确定"});
}

int ask_box(HWND owner, const std::wstring& caption, const std::wstring& text,
            const std::vector<std::wstring>& answers) {
  return show_box(owner, caption, text, answers);
}

bool open_url(HWND owner, const std::wstring& url) {
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(owner, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

bool open_folder(HWND owner, const std::filesystem::path& folder) {
  return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"explore", folder.c_str(), nullptr,
                                                 nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace filefg::win32
