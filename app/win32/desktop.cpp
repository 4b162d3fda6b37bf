// Windows' dialogs, fonts, monitors and shell, as the window uses them.
#include "app/win32/desktop.hpp"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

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

constexpr int kFirstButton = 100;

// A task dialog with these buttons; the index of the one pressed, -1 when none was (closed
// by Esc where allowed) or the dialog could not be shown (then *shown is false).
int task_dialog(HWND owner, const std::wstring& caption, const std::wstring& text,
                const std::vector<std::wstring>& answers, bool esc_closes, bool* shown) {
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (std::size_t k = 0; k < answers.size(); ++k)
    buttons.push_back({kFirstButton + static_cast<int>(k), answers[k].c_str()});
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags =
      TDF_POSITION_RELATIVE_TO_WINDOW | (esc_closes ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
  config.pszWindowTitle = caption.c_str();
  config.pszContent = text.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = kFirstButton;
  int pressed = 0;
  *shown = SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr));
  if (!*shown) return -1;
  const int k = pressed - kFirstButton;
  return k >= 0 && k < static_cast<int>(answers.size()) ? k : -1;
}

}  // namespace

void message_box(HWND owner, const std::wstring& caption, const std::wstring& text) {
  bool shown = false;
  task_dialog(owner, caption, text, {L"确定"}, true, &shown);
  if (!shown) MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

int ask_box(HWND owner, const std::wstring& caption, const std::wstring& text,
            const std::vector<std::wstring>& answers) {
  bool shown = false;
  const int k = task_dialog(owner, caption, text, answers, false, &shown);
  if (shown || answers.size() != 3) return k;
  // Without task dialogs (common controls older than 6): yes, no and cancel stand for the
  // three answers, named in the text.
  const std::wstring named =
      text + L"\n\n" + answers[0] + L"：是    " + answers[1] + L"：否    " + answers[2] + L"：取消";
  switch (MessageBoxW(owner, named.c_str(), caption.c_str(), MB_YESNOCANCEL)) {
    case IDYES:
      return 0;
    case IDNO:
      return 1;
    default:
      return 2;
  }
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
