// The main window's design, control by control, and its handlers. Places and sizes are the
// design's device-independent pixels, scaled with the monitor's dots per inch and, where the
// design does not fit the monitor, scaled down as a whole (app/logic/scale.hpp).
#include "app/win32/main_window.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/logic/advice.hpp"
#include "app/logic/batch.hpp"
#include "app/logic/run_view.hpp"
#include "app/logic/scale.hpp"
#include "app/logic/texts.hpp"
#include "app/logic/window_jobs.hpp"
#include "app/win32/preview_window.hpp"
#include "app/win32/wide.hpp"
#include "plan/mark_hits.hpp"

#ifndef FILEFG_HOME_PAGE
#error "FILEFG_HOME_PAGE must be defined by the build"
#endif
#ifndef FILEFG_SUPPORT_LINE
#error "FILEFG_SUPPORT_LINE must be defined by the build"
#endif

namespace filefg::win32 {

namespace {

using window::Job;
using window::scaled;
namespace text = window::text;

constexpr wchar_t kClass[] = L"FilefgMainWindow";
constexpr wchar_t kPanelClass[] = L"FilefgProgressPanel";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
constexpr UINT_PTR kPauseTimer = 1;

// The designed place of the window's frame, the size of its client area, and Panel10, which
// holds every input of the run (its children are placed from its corner).
constexpr POINT kDesignPos{407, 220};
constexpr SIZE kDesignSize{581, 621};
constexpr RECT kPanel10{24, 96, 24 + 513, 96 + 401};
constexpr int kPanelBevel = 2;  // Panel1 fills Panel10 inside its bevels: 509 x 397

enum Id : int {
  kButton16 = 1001,  // 开始处理
  kEdit10,           // the source field, set by 浏览, a drop or the command line
  kButton17,         // 浏览
  kEdit15,           // 特征标志1
  kComboBox1,        // 特征标志2
  kComboBox2,        // 特征标志3
  kCheckBox1,        // 章节用3位数字编号
  kComboBox3,        // 输出编码
  kButton19,         // 自动识别
  kButton20,         // 预览
  kLabel6,           // the big red title
  kLabel17,
  kLabel18,
  kLabel2,
  kLabel3,
  kLabel21,  // the line under the marks: the hint, 自动识别's result
  kLabel20,
  kLabel9,
  kLabel19,
  kLabel7,
  kLabel4,  // the home-page link
  kLabel8,  // the support line
  kLabel1,  // the progress text
  kProgressBar1,
  kButton18,  // 取消
};

enum class Where { client, panel10, panel1 };
enum class Font { song, bold, none };

const std::wstring& home_page() {
  static const std::wstring url = from_utf8(FILEFG_HOME_PAGE);
  return url;
}

bool is_class(HWND w, const wchar_t* name) {
  wchar_t cls[32] = {};
  GetClassNameW(w, cls, 32);
  return lstrcmpiW(cls, name) == 0;
}

bool is_push_button(HWND w) {
  if (!w || !is_class(w, WC_BUTTONW)) return false;
  const LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The combo box a focused window belongs to (its edit field is a child of it), or null.
HWND combo_of(HWND w) {
  if (w && is_class(w, WC_COMBOBOXW)) return w;
  HWND parent = w ? GetParent(w) : nullptr;
  return parent && is_class(parent, WC_COMBOBOXW) ? parent : nullptr;
}

// The main window as a run shows itself, on the GUI thread.
class View final : public window::RunView {
 public:
  explicit View(MainWindow& w) : w_(w) {}
  void show_panel() override { w_.show_panel(); }
  void hide_panel() override { w_.hide_panel(); }
  void phase_text(const std::string& t) override { w_.set_progress_text(from_engine(t)); }
  void line_progress(std::size_t index, std::size_t count, const std::string& label) override {
    w_.set_progress_text(from_engine(label));
    w_.set_bar(window::progress_percent(index, count));
  }
  void bar_full() override { w_.set_bar(100); }
  void message(const std::string& t) override { w_.show_message(from_engine(t)); }
  void start_pause(std::chrono::milliseconds ms, std::function<void()> done) override {
    w_.start_pause(static_cast<UINT>(ms.count()), std::move(done));
  }
  bool open_folder(const std::filesystem::path& folder) override {
    return win32::open_folder(w_.hwnd(), folder);
  }
  void pausing(bool on) override { w_.run_paused(on); }

 private:
  MainWindow& w_;
};

}  // namespace

struct MainWindow::Control {
  int id;
  Where where;
  int x, y, w, h;  // designed; w == 0: a label as large as its text
  Font font;
  int centre_on;  // the id of the field a label is centred on, 0: none
  HWND hwnd = nullptr;
};

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() {
  // The runners wait for their jobs, which may still post to the window: they go first.
  runner_.reset();
  look_runner_.reset();
  for (HFONT f : {song_, song_bold_, lishu_})
    if (f) DeleteObject(f);
}

bool MainWindow::create(HINSTANCE instance, const std::wstring& book) {
  instance_ = instance;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  WNDCLASSEXW pc = wc;
  pc.lpfnWndProc = panel_proc;
  pc.hIcon = pc.hIconSm = nullptr;
  pc.lpszClassName = kPanelClass;
  RegisterClassExW(&pc);

  const std::wstring title = L"青禾文件分割器-自动按章节分解文件 " + from_utf8(FILEFG_VERSION);
  hwnd_ = CreateWindowExW(kExStyle, kClass, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          kDesignSize.cx, kDesignSize.cy, nullptr, nullptr, instance, this);
  if (!hwnd_) return false;
  post_.set_target(hwnd_);
  runner_ = std::make_unique<window::JobRunner>(post_);
  look_runner_ = std::make_unique<window::JobRunner>(post_);
  make_controls();
  place_on_screen(window_dpi(hwnd_), nullptr);
  if (!book.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(text_path(book), ec);
    set_window_text(GetDlgItem(hwnd_, kEdit10), path_text(ec ? text_path(book) : absolute));
  }
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  SetFocus(GetDlgItem(hwnd_, kButton16));  // the first tab stop
  return true;
}

HWND MainWindow::add(int id, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD ex_style,
                     HWND parent) {
  return CreateWindowExW(ex_style, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0,
                         0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                         nullptr);
}

void MainWindow::make_controls() {
  using W = Where;
  // In the design's tab order first (Windows takes it from the order of creation), then
  // everything that takes no focus.
  controls_ = {
      {kButton16, W::panel10, 232, 256, 75, 33, Font::song, 0},
      {kEdit10, W::panel10, 96, 64, 337, 21, Font::song, 0},
      {kButton17, W::panel10, 440, 64, 49, 25, Font::song, 0},
      {kEdit15, W::panel10, 96, 96, 193, 21, Font::song, 0},
      {kComboBox1, W::panel10, 96, 136, 193, 21, Font::song, 0},
      {kComboBox2, W::panel10, 96, 176, 377, 21, Font::song, 0},
      {kCheckBox1, W::panel10, 24, 224, 177, 17, Font::song, 0},
      // After the design's controls: the output encoding, 自动识别 and 预览.
      {kComboBox3, W::panel10, 312, 222, 81, 21, Font::song, 0},
      {kButton19, W::panel10, 320, 256, 75, 33, Font::song, 0},
      {kButton20, W::panel10, 408, 256, 75, 33, Font::song, 0},
      {kLabel6, W::client, 56, 24, 448, 65, Font::none, 0},
      {kLabel17, W::panel10, 16, 72, 0, 0, Font::song, kEdit10},
      {kLabel18, W::panel10, 16, 104, 0, 0, Font::song, kEdit15},
      {kLabel2, W::panel10, 16, 144, 0, 0, Font::song, kComboBox1},
      {kLabel3, W::panel10, 16, 184, 0, 0, Font::song, kComboBox2},
      {kLabel21, W::panel10, 96, 199, 401, 20, Font::song, 0},
      {kLabel20, W::panel10, 232, 230, 0, 0, Font::song, kComboBox3},
      {kLabel9, W::panel10, 24, 320, 0, 0, Font::song, 0},
      {kLabel19, W::panel10, 24, 348, 0, 0, Font::song, 0},
      {kLabel7, W::panel10, 24, 376, 0, 0, Font::song, 0},
      {kLabel4, W::client, 32, 520, 0, 0, Font::bold, 0},
      {kLabel8, W::client, 272, 520, 0, 0, Font::song, 0},
      // The progress panel's own, placed for the panel as it fills Panel10.
      {kLabel1, W::panel1, 24, 40, 0, 0, Font::song, 0},
      {kProgressBar1, W::panel1, 24, 64, 461, 17, Font::none, 0},
      {kButton18, W::panel1, 217, 96, 75, 25, Font::song, 0},
  };
  panel1_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"",
                            WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, hwnd_,
                            nullptr, instance_, this);
  const DWORD label = SS_LEFT | SS_NOPREFIX;
  const DWORD combo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
  for (Control& c : controls_) {
    HWND parent = c.where == Where::panel1 ? panel1_ : hwnd_;
    switch (c.id) {
      case kButton16:
        c.hwnd = add(c.id, WC_BUTTONW, L"开始处理", BS_PUSHBUTTON | WS_TABSTOP, 0, parent);
        break;
      case kEdit10:
        c.hwnd = add(c.id, WC_EDITW, L"", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP,
                     WS_EX_CLIENTEDGE, parent);
        break;
      case kButton17:
        c.hwnd = add(c.id, WC_BUTTONW, L"浏览", BS_PUSHBUTTON | WS_TABSTOP, 0, parent);
        break;
      case kEdit15:
      case kComboBox1:
      case kComboBox2:
        c.hwnd = add(c.id, WC_COMBOBOXW, L"", combo, 0, parent);
        break;
      case kCheckBox1:
        c.hwnd =
            add(c.id, WC_BUTTONW, L"章节用3位数字编号", BS_AUTOCHECKBOX | WS_TABSTOP, 0, parent);
        SendMessageW(c.hwnd, BM_SETCHECK, BST_CHECKED, 0);
        break;
      case kComboBox3:
        c.hwnd =
            add(c.id, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, parent);
        SendMessageW(c.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"GBK"));
        SendMessageW(c.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"UTF-8"));
        SendMessageW(c.hwnd, CB_SETCURSEL, 0, 0);
        break;
      case kButton19:
        c.hwnd = add(c.id, WC_BUTTONW, L"自动识别", BS_PUSHBUTTON | WS_TABSTOP, 0, parent);
        break;
      case kButton20:
        c.hwnd = add(c.id, WC_BUTTONW, L"预览", BS_PUSHBUTTON | WS_TABSTOP, 0, parent);
        break;
      case kLabel6:
        c.hwnd = add(c.id, WC_STATICW, L"青禾文件分割器", SS_OWNERDRAW, 0, parent);
        break;
      case kLabel17:
        c.hwnd = add(c.id, WC_STATICW, L"源文件：", label, 0, parent);
        break;
      case kLabel18:
        c.hwnd = add(c.id, WC_STATICW, L"特征标志1：", label, 0, parent);
        break;
      case kLabel2:
        c.hwnd = add(c.id, WC_STATICW, L"特征标志2：", label, 0, parent);
        break;
      case kLabel3:
        c.hwnd = add(c.id, WC_STATICW, L"特征标志3：", label, 0, parent);
        break;
      case kLabel21:
        c.hwnd = add(c.id, WC_STATICW, L"", label | SS_ENDELLIPSIS | SS_NOTIFY, 0, parent);
        break;
      case kLabel20:
        c.hwnd = add(c.id, WC_STATICW, L"输出编码：", label, 0, parent);
        break;
      case kLabel9:
        c.hwnd = add(c.id, WC_STATICW, L"本软件可按卷、章、节三级结构对一个复杂的文本文件进行分割",
                     label, 0, parent);
        break;
      case kLabel19:
        c.hwnd =
            add(c.id, WC_STATICW, L"用%表示任意长度字符串；用?号表示定量字符", label, 0, parent);
        break;
      case kLabel7:
        c.hwnd = add(c.id, WC_STATICW, L"在处理的正文前加标志 //////，可更准确的分割文件", label, 0,
                     parent);
        break;
      case kLabel4:
        c.hwnd =
            add(c.id, WC_STATICW, (L"主站：" + home_page()).c_str(), label | SS_NOTIFY, 0, parent);
        break;
      case kLabel8:
        c.hwnd = add(c.id, WC_STATICW, from_utf8(FILEFG_SUPPORT_LINE).c_str(), label, 0, parent);
        break;
      case kLabel1:
        c.hwnd = add(c.id, WC_STATICW, L"", label | SS_ENDELLIPSIS, 0, parent);
        break;
      case kProgressBar1:
        c.hwnd = add(c.id, PROGRESS_CLASSW, L"", 0, 0, parent);
        SendMessageW(c.hwnd, PBM_SETRANGE32, 0, 100);
        break;
      case kButton18:
        c.hwnd = add(c.id, WC_BUTTONW, L"取消", BS_PUSHBUTTON | WS_TABSTOP, 0, parent);
        break;
      default:
        break;
    }
  }
  // The marks: editable drop-downs with a fixed list; nothing typed is added to it.
  const struct {
    int id;
    std::vector<const wchar_t*> items;
    const wchar_t* text;
  } marks[] = {
      {kEdit15, {L"第%卷", L"第%编", L"第%节", L"第%章", L"??月??日%"}, L"第%卷"},
      {kComboBox1, {L"第%节", L"第%章", L" "}, L"第%章"},
      {kComboBox2, {L"第%节", L"第%部分", L"第%节//第%部分//"}, L"第%部分//第%节//"},
  };
  for (const auto& m : marks) {
    HWND box = GetDlgItem(hwnd_, m.id);
    int current = -1;
    for (std::size_t k = 0; k < m.items.size(); ++k) {
      SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.items[k]));
      if (lstrcmpW(m.items[k], m.text) == 0) current = static_cast<int>(k);
    }
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    SetWindowTextW(box, m.text);
  }
  DragAcceptFiles(hwnd_, TRUE);  // a book dropped anywhere on the window becomes the source
}

void MainWindow::layout() {
  const double s = scale_;
  if (controls_.empty()) return;
  // The fonts at this scale; the old ones go once no control holds them.
  HFONT old[] = {nullptr, nullptr, nullptr};
  const bool new_fonts = font_scale_ != s || !song_;
  if (new_fonts) {
    old[0] = song_, old[1] = song_bold_, old[2] = lishu_;
    song_ = make_font(Face::song, scaled(13, s));
    song_bold_ = make_font(Face::song, scaled(13, s), true);
    lishu_ = make_font(Face::lishu, scaled(64, s));
    font_scale_ = s;
  }
  const POINT panel{scaled(kPanel10.left, s) - scroll_x_, scaled(kPanel10.top, s) - scroll_y_};
  HDC dc = GetDC(hwnd_);
  auto find = [&](int id) -> Control* {
    for (Control& c : controls_)
      if (c.id == id) return &c;
    return nullptr;
  };
  struct Placed {
    int x, y, w, h;
  };
  std::vector<Placed> placed(controls_.size());
  // Fields first: the labels are centred on them.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < controls_.size(); ++k) {
      Control& c = controls_[k];
      if ((c.centre_on != 0) != (pass == 1)) continue;
      HFONT font = c.font == Font::bold ? song_bold_ : c.font == Font::song ? song_ : nullptr;
      if (font && new_fonts)
        SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      POINT origin{-scroll_x_, -scroll_y_};
      if (c.where == Where::panel10) origin = panel;
      if (c.where == Where::panel1) origin = {0, 0};
      Placed p{origin.x + scaled(c.x, s), origin.y + scaled(c.y, s), scaled(c.w, s),
               scaled(c.h, s)};
      if (c.w == 0) {  // a label is as large as its text
        const std::wstring t = window_text(c.hwnd);
        HGDIOBJ was = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, t.empty() ? L" " : t.c_str(), std::max<int>(1, t.size()), &size);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, was);
        p.w = size.cx + 1;
        p.h = tm.tmHeight;
        if (c.id == kLabel1)  // up to the panel's inner edge, as far from it as from the left
          p.w = scaled(kPanel10.right - kPanel10.left - 2 * kPanelBevel, s) - 2 * p.x;
      }
      if (c.centre_on != 0) {
        const std::size_t field = static_cast<std::size_t>(find(c.centre_on) - controls_.data());
        p.y = placed[field].y + (placed[field].h - p.h) / 2;
      }
      placed[k] = p;
      const bool combo =
          c.id == kEdit15 || c.id == kComboBox1 || c.id == kComboBox2 || c.id == kComboBox3;
      // A combo box's height holds its dropped list; its field is as high as designed.
      MoveWindow(c.hwnd, p.x, p.y, p.w, combo ? p.h + scaled(200, s) : p.h, FALSE);
      if (combo) SendMessageW(c.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), p.h - 6);
    }
  }
  ReleaseDC(hwnd_, dc);
  MoveWindow(panel1_, panel.x + scaled(kPanelBevel, s), panel.y + scaled(kPanelBevel, s),
             scaled(kPanel10.right - kPanel10.left - 2 * kPanelBevel, s),
             scaled(kPanel10.bottom - kPanel10.top - 2 * kPanelBevel, s), FALSE);
  // The surface is as large as the controls reach.
  surface_ = {scaled(kPanel10.right, s), scaled(kPanel10.bottom, s)};
  for (std::size_t k = 0; k < controls_.size(); ++k)
    if (controls_[k].where == Where::client) {
      surface_.cx = std::max<LONG>(surface_.cx, placed[k].x + placed[k].w + scroll_x_);
      surface_.cy = std::max<LONG>(surface_.cy, placed[k].y + placed[k].h + scroll_y_);
    }
  for (HFONT f : old)
    if (f) DeleteObject(f);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::place_on_screen(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  const double dpi_scale = dpi / 96.0;
  POINT at{scaled(kDesignPos.x, dpi_scale), scaled(kDesignPos.y, dpi_scale)};
  if (suggested) at = {suggested->left, suggested->top};
  HMONITOR monitor = suggested ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                               : MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(monitor, &mi);
  const RECT work = mi.rcWork;
  const RECT frame = frame_for_client(RECT{0, 0, 0, 0}, kStyle, kExStyle, dpi);
  const int frame_w = frame.right - frame.left, frame_h = frame.bottom - frame.top;
  // Where the design does not fit, it is drawn smaller as a whole before anything scrolls.
  const double fit =
      window::fit_scale({scaled(kDesignSize.cx, dpi_scale), scaled(kDesignSize.cy, dpi_scale)},
                        frame_w, frame_h, {work.right - work.left, work.bottom - work.top});
  scale_ = dpi_scale * fit;
  scroll_x_ = scroll_y_ = 0;
  layout();
  const int w = std::min<int>(scaled(kDesignSize.cx, scale_) + frame_w, work.right - work.left);
  const int h = std::min<int>(scaled(kDesignSize.cy, scale_) + frame_h, work.bottom - work.top);
  const int x = std::max<int>(std::min<int>(at.x, work.right - w), work.left);
  const int y = std::max<int>(std::min<int>(at.y, work.bottom - h), work.top);
  SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  update_scroll();
}

void MainWindow::update_scroll() {
  // Only where even the smallest scale does not fit: scroll bars then show.
  for (int round = 0; round < 2; ++round) {  // a bar shown takes room from the other way
    RECT client;
    GetClientRect(hwnd_, &client);
    const int sizes[] = {client.right, client.bottom};
    const LONG reach[] = {surface_.cx, surface_.cy};
    int* offsets[] = {&scroll_x_, &scroll_y_};
    for (int bar : {SB_HORZ, SB_VERT}) {
      const int k = bar == SB_HORZ ? 0 : 1;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      if (reach[k] > sizes[k]) {
        *offsets[k] = std::clamp(*offsets[k], 0, static_cast<int>(reach[k] - sizes[k]));
        si.nMax = reach[k] - 1;
        si.nPage = static_cast<UINT>(sizes[k]);
        si.nPos = *offsets[k];
      } else {
        *offsets[k] = 0;
      }
      SetScrollInfo(hwnd_, bar, &si, TRUE);
    }
  }
}

void MainWindow::scroll(int bar, WPARAM how) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(hwnd_, bar, &si);
  int pos = si.nPos;
  const int line = scaled(16, scale_);
  switch (LOWORD(how)) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= static_cast<int>(si.nPage);
      break;
    case SB_PAGEDOWN:
      pos += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      pos = si.nTrackPos;
      break;
    default:
      break;
  }
  pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1));
  (bar == SB_HORZ ? scroll_x_ : scroll_y_) = pos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd_, bar, &si, TRUE);
  layout();
}

void MainWindow::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // Panel10: raised outside, lowered inside.
  RECT r{scaled(kPanel10.left, scale_) - scroll_x_, scaled(kPanel10.top, scale_) - scroll_y_,
         scaled(kPanel10.right, scale_) - scroll_x_, scaled(kPanel10.bottom, scale_) - scroll_y_};
  DrawEdge(dc, &r, EDGE_BUMP, BF_RECT);
  EndPaint(hwnd_, &ps);
}

void MainWindow::draw_title(const DRAWITEMSTRUCT& d) {
  // The title keeps the design's box. A substitute face has a taller line than the designed
  // one, so the text is placed by its characters' square, centred in the box.
  FillRect(d.hDC, &d.rcItem, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ was = SelectObject(d.hDC, lishu_);
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, RGB(255, 0, 0));
  const std::wstring t = window_text(d.hwndItem);
  SIZE size{};
  GetTextExtentPoint32W(d.hDC, t.c_str(), static_cast<int>(t.size()), &size);
  TEXTMETRICW tm{};
  GetTextMetricsW(d.hDC, &tm);
  const int em = tm.tmHeight - tm.tmInternalLeading;
  const int square_top = tm.tmAscent - em * 88 / 100;  // a CJK face's square: 0.88 em up
  const int box_w = d.rcItem.right - d.rcItem.left, box_h = d.rcItem.bottom - d.rcItem.top;
  TextOutW(d.hDC, d.rcItem.left + (box_w - size.cx) / 2,
           d.rcItem.top + (box_h - em) / 2 - square_top, t.c_str(), static_cast<int>(t.size()));
  SelectObject(d.hDC, was);
}

HBRUSH MainWindow::control_colour(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id == kEdit10) {  // read-only, but drawn as a field
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }
  COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
  if (id == kLabel4) colour = RGB(0, 0, 255);
  if (id == kLabel21) colour = RGB(0, 0, 160);
  SetTextColor(dc, colour);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  return GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT CALLBACK MainWindow::proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = w;
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return self ? self->handle(m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

LRESULT CALLBACK MainWindow::panel_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(w), m, wp, lp);  // the main window handles its controls
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      EndPaint(w, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(w, m, wp, lp);
  }
}

LRESULT MainWindow::handle(UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case kCallMessage:
      MessagePost::run(lp);
      return 0;
    case WM_COMMAND:
      command(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(
          control_colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (d->CtlID == kLabel6) {
        draw_title(*d);
        return TRUE;
      }
      break;
    }
    case WM_PAINT:
      paint();
      return 0;
    case WM_SETCURSOR:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(wp)) == kLabel4) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wp);
      std::vector<std::wstring> files;
      const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT k = 0; k < n; ++k) {
        std::wstring f(DragQueryFileW(drop, k, nullptr, 0) + 1, L'\0');
        f.resize(DragQueryFileW(drop, k, f.data(), static_cast<UINT>(f.size())));
        files.push_back(std::move(f));
      }
      DragFinish(drop);
      if (!state_.locked()) take_source_files(files);
      return 0;
    }
    case WM_TIMER:
      if (wp == kPauseTimer) {
        KillTimer(hwnd_, kPauseTimer);
        if (auto done = std::move(pause_done_)) done();
        return 0;
      }
      break;
    case WM_SIZE:
      update_scroll();
      layout();
      return 0;
    case WM_HSCROLL:
      scroll(SB_HORZ, wp);
      return 0;
    case WM_VSCROLL:
      scroll(SB_VERT, wp);
      return 0;
    case 0x02E0:  // WM_DPICHANGED: the window went to a monitor of another scale
      place_on_screen(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_CLOSE:
      // During a job the window closes once the job has ended.
      if (state_.close_requested()) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd_, kPauseTimer);
      runner_.reset();
      look_runner_.reset();
      // The calls the jobs posted go before the quit is posted: a look for them would find
      // the quit too and take it.
      post_.set_target(nullptr);
      MessagePost::drop_pending(hwnd_);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, m, wp, lp);
}

void MainWindow::command(int id, int code, HWND) {
  switch (id) {
    case kButton16:
      if (code == BN_CLICKED) start();
      break;
    case kButton17:
      if (code == BN_CLICKED) browse();
      break;
    case kButton18:
      if (code == BN_CLICKED) cancel();
      break;
    case kButton19:
      if (code == BN_CLICKED) autodetect();
      break;
    case kButton20:
      if (code == BN_CLICKED) preview();
      break;
    case kCheckBox1:
      if (code == BN_CLICKED)
        numbering_ = SendMessageW(GetDlgItem(hwnd_, kCheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
      break;
    case kLabel4:
      if (code == STN_CLICKED) open_home();
      break;
    case kEdit10:
      if (code == EN_CHANGE) source_changed();
      break;
    default:
      break;
  }
}

bool MainWindow::take_key(const MSG& msg) {
  if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  if (msg.message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    if (HWND box = combo_of(focus); box && SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0))
      return false;  // the open list takes Return and Esc
    if (msg.wParam == VK_ESCAPE) {
      cancel();  // does nothing when no job is under way
      return true;
    }
    if (msg.wParam == VK_RETURN && is_push_button(focus) && IsWindowEnabled(focus)) {
      SendMessageW(focus, BM_CLICK, 0, 0);  // Return and Enter press it, as Space does
      return true;
    }
  }
  if (msg.message == WM_SYSKEYDOWN) {
    // Alt keys that change no caption: each presses its button when the button takes input.
    const struct {
      WPARAM key;
      int id;
    } keys[] = {{'A', kButton19}, {'P', kButton20}, {'S', kButton16}, {'B', kButton17}};
    for (const auto& k : keys)
      if (msg.wParam == k.key) {
        HWND b = GetDlgItem(hwnd_, k.id);
        if (!state_.locked() && IsWindowEnabled(b)) SendMessageW(b, BM_CLICK, 0, 0);
        return true;
      }
  }
  return false;
}

window::ControlValues MainWindow::control_values() const {
  window::ControlValues v;
  v.source = text_path(window_text(GetDlgItem(hwnd_, kEdit10)));
  v.mark1 = to_utf8(window_text(GetDlgItem(hwnd_, kEdit15)));
  v.mark2 = to_utf8(window_text(GetDlgItem(hwnd_, kComboBox1)));
  v.mark3 = to_utf8(window_text(GetDlgItem(hwnd_, kComboBox2)));
  v.numbering = SendMessageW(GetDlgItem(hwnd_, kCheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
  v.utf8_output = SendMessageW(GetDlgItem(hwnd_, kComboBox3), CB_GETCURSEL, 0, 0) == 1;
  return v;
}

void MainWindow::browse() {
  if (state_.locked()) return;
  FileChoice c;
  c.title = L"导入要处理的文件";
  c.filter_name = L"导入要处理的文件(*.txt)";
  c.pattern = L"*.txt";
  if (const std::optional<std::wstring> file = choose_file(hwnd_, c)) {
    batch_.clear();  // one book chosen: no batch any more
    set_window_text(GetDlgItem(hwnd_, kEdit10), *file);
  }
}

void MainWindow::open_home() {
  open_url(hwnd_, home_page());
}

bool MainWindow::take_source_files(const std::vector<std::wstring>& files) {
  if (state_.locked() || files.empty()) return false;
  // Every file must be one: a folder or what is no local file among them refuses the drop.
  std::vector<std::filesystem::path> books;
  for (const std::wstring& file : files) {
    std::error_code ec;
    const std::filesystem::path p = text_path(file);
    if (std::filesystem::is_directory(p, ec)) {
      show_message(from_utf8(text::kDropFolder));
      return false;
    }
    if (!std::filesystem::is_regular_file(p, ec)) {  // not local, gone, or a device
      show_message(from_utf8(text::kDropNotLocal));
      return false;
    }
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    books.push_back(ec ? p : absolute);
  }
  batch_.clear();
  set_window_text(GetDlgItem(hwnd_, kEdit10), path_text(books.front()));
  if (books.size() > 1) {
    // Several books: 开始处理 splits them one after the other; the first is the one shown,
    // which 自动识别 and 预览 look at.
    batch_ = std::move(books);
    set_note(from_utf8(window::batch_note(batch_.size())));
  }
  return true;
}

void MainWindow::source_changed() {
  // A new book: the old study and its line go, and the book is looked at for the hint.
  set_note(L"");
  study_.reset();
  look_at_book();
}

void MainWindow::set_note(const std::wstring& text) {
  note_ = text;
  HWND label = GetDlgItem(hwnd_, kLabel21);
  set_window_text(label, text);
  // The line is cut with an ellipsis where it is longer than its place: the whole text is
  // its tip.
  if (!note_tip_) {
    note_tip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
    if (!note_tip_) return;
    SendMessageW(note_tip_, TTM_SETMAXTIPWIDTH, 0, scaled(600, scale_));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(note_tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(label);
  tool.lpszText = const_cast<wchar_t*>(note_.c_str());
  SendMessageW(note_tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(note_tip_, TTM_ACTIVATE, note_.empty() ? FALSE : TRUE, 0);
}

void MainWindow::look_at_book() {
  if (look_runner_->busy()) {
    look_again_ = true;
    return;
  }
  look_again_ = false;
  const RunInputs inputs = window::run_inputs(control_values(), nullptr);
  if (inputs.source.empty() || inputs.mark1.empty()) return;
  auto hint = std::make_shared<std::string>();
  const std::wstring source = window_text(GetDlgItem(hwnd_, kEdit10));
  // The look reads the book only, through the real file system: it is no part of a run.
  look_runner_->start(
      [inputs, hint](window::JobContext&) { *hint = window::book_hint(inputs, native_fs()); },
      [this, hint, source] {
        if (look_again_) return look_at_book();
        // Said only while the book is the one looked at and nothing else was said since.
        if (window_text(GetDlgItem(hwnd_, kEdit10)) == source && note_.empty())
          set_note(from_utf8(*hint));
      });
}

bool MainWindow::begin_job(Job job, std::function<void(window::JobContext&)> work,
                           std::function<void()> ended) {
  if (!state_.begin(job)) return false;
  lock_inputs();
  if (!runner_->start(std::move(work), [this, ended = std::move(ended)] {
        if (ended) ended();
        end_job();
      })) {
    end_job();
    return false;
  }
  return true;
}

void MainWindow::end_job() {
  // A normal end has hidden the panel already; after a failure its message has been closed
  // by now, and the panel goes as well.
  hide_panel();
  unlock_inputs();
  if (state_.ended()) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void MainWindow::lock_inputs() {
  HWND focus = GetFocus();
  focus_before_run_ = focus && IsChild(hwnd_, focus) ? focus : nullptr;
  if (HWND box = combo_of(focus_before_run_)) focus_before_run_ = box;
  // Every input except the read-only source field, which shows the book being processed, and
  // the progress panel's, which are the run's own.
  locked_.clear();
  for (const Control& c : controls_) {
    const bool input = c.id == kButton16 || c.id == kButton17 || c.id == kEdit15 ||
                       c.id == kComboBox1 || c.id == kComboBox2 || c.id == kCheckBox1 ||
                       c.id == kComboBox3 || c.id == kButton19 || c.id == kButton20;
    if (input && IsWindowEnabled(c.hwnd)) locked_.push_back(c.hwnd);
  }
  // The focus goes to the source field first, so that disabling the focused control does
  // not leave the window without one.
  if (focus_before_run_) SetFocus(GetDlgItem(hwnd_, kEdit10));
  for (HWND w : locked_) EnableWindow(w, FALSE);
}

void MainWindow::unlock_inputs() {
  // What reached the window during the job was queued before the job's end, which comes as
  // a posted call too: it has been handled, by disabled inputs, before this runs.
  for (HWND w : locked_) EnableWindow(w, TRUE);
  locked_.clear();
  if (focus_before_run_ && IsWindowEnabled(focus_before_run_) && IsWindowVisible(focus_before_run_))
    SetFocus(focus_before_run_);
  focus_before_run_ = nullptr;
}

void MainWindow::show_panel() {
  set_bar(0);
  SetWindowPos(panel1_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  // The inputs under the panel are locked; 取消 takes the keys (Return, Space; Esc works
  // anywhere in the window).
  SetFocus(GetDlgItem(panel1_, kButton18));
}

void MainWindow::hide_panel() {
  if (IsWindowVisible(panel1_)) ShowWindow(panel1_, SW_HIDE);
}

void MainWindow::set_progress_text(const std::wstring& text) {
  set_window_text(GetDlgItem(panel1_, kLabel1), text);
}

void MainWindow::set_bar(int percent) {
  SendMessageW(GetDlgItem(panel1_, kProgressBar1), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void MainWindow::show_message(const std::wstring& text) {
  message_box(hwnd_, from_utf8(text::kCaption), text);
}

void MainWindow::start_pause(UINT ms, std::function<void()> done) {
  pause_done_ = std::move(done);
  SetTimer(hwnd_, kPauseTimer, ms, nullptr);
}

void MainWindow::cancel() {
  if (state_.cancel()) runner_->cancel();
}

void MainWindow::start() {
  if (batch_.size() > 1 && window_text(GetDlgItem(hwnd_, kEdit10)) == path_text(batch_.front())) {
    start_batch();
  } else {
    start_split(nullptr);
  }
}

void MainWindow::start_batch() {
  if (state_.locked()) return;
  const RunInputs inputs = window::run_inputs(control_values(), nullptr, nullptr);
  auto batch = std::make_shared<window::Batch>();
  auto view = std::make_shared<View>(*this);
  auto work = [this, inputs, books = batch_, batch, view](window::JobContext& job) {
    window::run_batch(job, *batch, books, inputs, *view, numbering_, window::ProgressPace{},
                      [this](const std::string& question) {
                        return ask_box(
                            hwnd_, from_utf8(text::kCaption), from_utf8(question),
                            {from_utf8(text::kAnswerSkipBooks), from_utf8(text::kAnswerSplitAnyway),
                             from_utf8(text::kAnswerCancel)});
                      });
  };
  auto ended = [this, batch, view] {
    if (batch->refused) return;
    view->hide_panel();
    show_message(from_utf8(window::batch_summary(batch->books)));
  };
  numbering_ = control_values().numbering;
  begin_job(Job::split, std::move(work), std::move(ended));
}

void MainWindow::start_split(std::shared_ptr<const PlanRows> plan) {
  // One job at a time: the inputs are locked for it, but a direct call can still come; a
  // second run would empty the output folder under the run that is writing into it.
  if (state_.locked()) return;
  const RunInputs inputs = window::run_inputs(control_values(), nullptr, std::move(plan));
  struct Outcome {
    RunResult result;
    bool unopened = false;
    bool ran = false;
    bool autodetect = false;  // the question's answer 自动识别
  };
  auto outcome = std::make_shared<Outcome>();
  auto view = std::make_shared<View>(*this);
  auto work = [this, inputs, outcome, view](window::JobContext& job) {
    // No silent one-file run: when mark 1 takes no line of the book, ask first.
    if (!inputs.plan && !inputs.mark1.empty()) {
      const MarkHits hits = find_mark_hits(inputs.source, native_fs(),
                                           Marks{inputs.mark1, inputs.mark2, inputs.mark3});
      if (const auto question = window::question_before_run(inputs, hits)) {
        const int answer = job.ask<int>(
            [this, sentence = *question] {
              return ask_box(hwnd_, from_utf8(text::kCaption), from_utf8(sentence),
                             {from_utf8(text::kAnswerAutodetect),
                              from_utf8(text::kAnswerSplitAnyway), from_utf8(text::kAnswerCancel)});
            },
            int(window::Answer::cancel));
        if (answer == int(window::Answer::autodetect)) outcome->autodetect = true;
        if (answer != int(window::Answer::split_anyway)) return;
      }
    }
    window::WorkerHost host(job, *view, numbering_);
    outcome->result = run_split(inputs, host);
    outcome->unopened = host.folder_unopened();
    outcome->ran = true;
  };
  auto ended = [this, outcome, view] {
    if (outcome->ran && outcome->result.status == RunStatus::done && outcome->unopened) {
      // Without a file manager nothing else would say where the files went.
      show_message(from_utf8(text::written(outcome->result.pieces_written,
                                           to_utf8(path_text(outcome->result.output_folder)))));
    }
    if (outcome->autodetect) post_.post([this] { autodetect(); });
  };
  numbering_ = control_values().numbering;
  begin_job(Job::split, std::move(work), std::move(ended));
}

void MainWindow::autodetect() {
  if (state_.locked()) return;
  const std::filesystem::path source = control_values().source;
  auto study = std::make_shared<std::shared_ptr<const BookStudy>>();
  begin_job(
      Job::autodetect,
      [source, study](window::JobContext&) {
        *study = std::make_shared<const BookStudy>(window::autodetect_study(source, native_fs()));
      },
      [this, study] { autodetect_done(*study); });
}

void MainWindow::autodetect_done(const std::shared_ptr<const BookStudy>& study) {
  if (!study) return;
  if (study->status != RunStatus::done) return show_message(from_engine(study->message));
  if (study->proposals.empty() && !study->plan.has_headings())
    return show_message(from_utf8(text::kNoHeadings));
  if (!study->proposals.empty()) {
    const Suggestion& s = study->proposals.front();
    set_window_text(GetDlgItem(hwnd_, kEdit15), from_engine(s.mark1));
    set_window_text(GetDlgItem(hwnd_, kComboBox1), from_engine(s.mark2));
    set_window_text(GetDlgItem(hwnd_, kComboBox2), from_engine(s.mark3));
  }
  study_ = study;
  study_values_ = control_values();
  set_note(from_utf8(window::autodetect_line(*study)));
}

void MainWindow::preview() {
  if (state_.locked()) return;
  const window::ControlValues values = control_values();
  const RunInputs inputs = window::run_inputs(values, nullptr);
  // After 自动识别, while the fields hold what it filled in: the book's heading plan.
  std::shared_ptr<const BookStudy> study =
      study_ && window::study_holds(study_values_, values) ? study_ : nullptr;
  auto made = std::make_shared<window::PreviewMade>();
  auto work = [inputs, study, made, numbering = values.numbering](window::JobContext& job) {
    *made = window::make_preview(inputs, study, numbering, job.cancel_flag());
  };
  auto ended = [this, made] {
    if (!made->message.empty()) return show_message(from_engine(made->message));
    if (!made->editor) return;
    // Shown once the job has ended and the inputs are free again (the preview is modal).
    std::shared_ptr<window::PlanEditor> editor(std::move(made->editor));
    post_.post([this, editor] { show_preview(editor); });
  };
  begin_job(Job::preview, std::move(work), std::move(ended));
}

void MainWindow::show_preview(std::shared_ptr<window::PlanEditor> editor) {
  if (state_.locked() || !hwnd_) return;
  auto own = std::make_unique<window::PlanEditor>(std::move(*editor));
  if (run_preview(instance_, hwnd_, own)) start_split(own->run_rows());
}

}  // namespace filefg::win32
