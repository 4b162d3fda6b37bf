// The preview window: a tree view whose items are the plan's rows, the other columns drawn
// beside each item under a header; a list of the book's lines around the selected heading;
// the summary, the last action's note and the buttons. Every edit goes to the plan editor
// of the logic, and the tree is made anew from it.
#include "app/win32/preview_window.hpp"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "app/logic/plan_io.hpp"
#include "app/logic/scale.hpp"
#include "app/logic/texts.hpp"
#include "app/logic/window_jobs.hpp"
#include "app/win32/desktop.hpp"
#include "app/win32/wide.hpp"
#include "plan/heading_plan.hpp"

namespace filefg::win32 {

namespace {

using window::kNoLine;
using window::scaled;
namespace text = window::text;

// Registered on each run of the preview; the instance pointer travels through CreateWindowExW's
// last argument and is picked up in proc.
constexpr wchar_t kClass[] = L"FilefgPreview";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
// The designed client size at 96 dpi; run scales it by the owner's DPI before turning it into a
// frame size.
constexpr SIZE kSize{900, 640};
// The columns' widths: the numbers and the notes keep theirs (seven digits fit), the heading
// (0) and its file (3) share what they leave, so that every column shows at any width.
constexpr int kColumnWidths[window::kPreviewColumns] = {0, 44, 68, 0, 60, 76, 100};
// The least width, at 96 dpi, of each of the two shared columns, so that a narrow window still
// shows them. The header also starts them at this width before layout first runs.
constexpr int kMinShared = 40;

// Child control ids, consecutive from 2001. GetDlgItem finds the summary, note and buttons by
// these ids, and WM_COMMAND and WM_DRAWITEM tell their senders apart with them.
enum Id : int {
  kSummary = 2001,
  kHeader,
  kTree,
  kText,
  kNote,
  kAdd,
  kSave,
  kOpen,
  kSplit,
  kClose,
};

// Owns the modal preview window for one call of run_preview. It edits the plan through the
// caller's editor pointer and rebuilds the tree after every change.
class Preview {
 public:
  Preview(HINSTANCE instance, HWND owner, std::unique_ptr<window::PlanEditor>& editor)
      : instance_(instance), owner_(owner), editor_(editor) {}
  // run has already destroyed the window and its controls by the time this runs, so no control
  // still draws with these fonts.
  ~Preview() {
    for (HFONT f : {font_, bold_})
      if (f) DeleteObject(f);
  }

  // Shows the window modally and pumps messages until done_ is set. Returns true only when the
  // user chose to split by the preview.
  bool run();

 private:
  static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  LRESULT handle(UINT m, WPARAM wp, LPARAM lp);
  bool take_key(const MSG& msg);
  void make_controls();
  void layout();
  void rebuild(std::size_t select);
  std::size_t selected_row() const;
  void select_row(std::size_t row);
  void show_text_around(std::size_t row);
  LRESULT custom_draw(NMTVCUSTOMDRAW& cd);
  void draw_text_line(const DRAWITEMSTRUCT& d);

  void toggle_selected();
  void set_selected_level(int level);
  void make_selected_contents();
  void add_selected_line();
  void save_plan();
  void open_plan();
  void set_note(const std::wstring& t) { set_window_text(GetDlgItem(hwnd_, kNote), t); }
  // The book's own file system when it has one, else the native one; saving and opening plans go
  // through it.
  FileSystem& fs() const { return editor_->book().fs ? *editor_->book().fs : native_fs(); }

  HINSTANCE instance_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  HWND tree_ = nullptr, header_ = nullptr, text_ = nullptr;
  // A reference to the caller's pointer, not a copy: open_plan replaces the editor through it, and
  // the caller keeps the new one after run returns.
  std::unique_ptr<window::PlanEditor>& editor_;
  // Indexed by plan row; rows that rebuild never reaches stay null, and select_row skips them.
  std::vector<HTREEITEM> items_;  // the tree's item of each row
  HFONT font_ = nullptr, bold_ = nullptr;
  double scale_ = 1.0;
  std::size_t text_first_ = 0;  // the book line of the text list's first item
  // Set while the tree is emptied and filled, so that the selection changes this causes do not
  // refill the text list with rows that no longer match.
  bool rebuilding_ = false;
  bool done_ = false;
  bool split_ = false;
};

// One cell of the plan's table as wide text; column 0 is the tree item's label, and columns 1 to 6
// are drawn beside it in custom_draw.
std::wstring cell(const window::PlanEditor& e, std::size_t row, std::size_t column) {
  return from_utf8(window::preview_cell(e, row, column));
}

bool Preview::run() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);

  const UINT dpi = window_dpi(owner_);
  scale_ = dpi / 96.0;
  // The frame that yields the scaled client size. At 144 dpi, for example, the scale is 1.5 and
  // the client asked for is 1350 by 960.
  const RECT frame = frame_for_client(
      RECT{0, 0, scaled(kSize.cx, scale_), scaled(kSize.cy, scale_)}, kStyle, 0, dpi);
  // Centred over the main window, inside its monitor's work area.
  RECT over;
  GetWindowRect(owner_, &over);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &mi);
  // Its designed size, or less where the screen is smaller.
  const int w =
      std::min<int>(frame.right - frame.left, (mi.rcWork.right - mi.rcWork.left) * 9 / 10);
  const int h =
      std::min<int>(frame.bottom - frame.top, (mi.rcWork.bottom - mi.rcWork.top) * 9 / 10);
  const int x =
      std::clamp<int>((over.left + over.right - w) / 2, mi.rcWork.left, mi.rcWork.right - w);
  const int y =
      std::clamp<int>((over.top + over.bottom - h) / 2, mi.rcWork.top, mi.rcWork.bottom - h);
  hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kClass,
                          from_utf8(text::kPreviewTitle).c_str(), kStyle, x, y, w, h, owner_,
                          nullptr, instance_, this);
  if (!hwnd_) return false;
  make_controls();
  layout();
  rebuild(window::first_selected_row(*editor_));
  // Disabling the owner makes the window modal, since this loop, not the main one, pumps messages
  // until done_.
  EnableWindow(owner_, FALSE);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetFocus(tree_);

  MSG msg;
  while (!done_) {
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end this loop.
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      break;
    }
    // take_key sees each message first, for the plan's shortcuts and clicks on check boxes;
    // IsDialogMessageW then handles Tab between controls.
    if (take_key(msg) || IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The owner takes the focus back before this window goes, so that no other program's
  // window comes to the front.
  EnableWindow(owner_, TRUE);
  SetActiveWindow(owner_);
  DestroyWindow(hwnd_);
  return split_;
}

void Preview::make_controls() {
  // Controls are created with zero size; layout places them once all of them exist.
  auto add = [&](int id, const wchar_t* cls, const wchar_t* t, DWORD style, DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, t, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0,
                             0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                             nullptr);
    return c;
  };
  font_ = make_font(Face::song, scaled(13, scale_));
  bold_ = make_font(Face::song, scaled(13, scale_), true);
  add(kSummary, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
  header_ = add(kHeader, WC_HEADERW, L"", HDS_HORZ | HDS_FULLDRAG);
  tree_ = add(kTree, WC_TREEVIEWW, L"",
              WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                  TVS_SHOWSELALWAYS | TVS_NOHSCROLL | TVS_DISABLEDRAGDROP);
  // The check boxes are set once the tree exists, before it holds an item.
  SetWindowLongW(tree_, GWL_STYLE, GetWindowLongW(tree_, GWL_STYLE) | TVS_CHECKBOXES);
  text_ = add(kText, WC_LISTBOXW, L"",
              WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                  LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT);
  add(kNote, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
  add(kAdd, WC_BUTTONW, from_utf8(text::kAddHeading).c_str(), BS_PUSHBUTTON | WS_TABSTOP);
  add(kSave, WC_BUTTONW, from_utf8(text::kSavePlan).c_str(), BS_PUSHBUTTON | WS_TABSTOP);
  add(kOpen, WC_BUTTONW, from_utf8(text::kOpenPlan).c_str(), BS_PUSHBUTTON | WS_TABSTOP);
  add(kSplit, WC_BUTTONW, from_utf8(text::kSplitByPreview).c_str(), BS_PUSHBUTTON | WS_TABSTOP);
  add(kClose, WC_BUTTONW, L"关闭", BS_PUSHBUTTON | WS_TABSTOP);
  // The whole window uses one scaled font; the bold one is only selected while heading lines are
  // drawn in the text list.
  for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (std::size_t k = 0; k < window::kPreviewColumns; ++k) {
    const std::wstring name = from_utf8(window::preview_column(k));
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    // Shared columns (width 0 in the table) start at kMinShared; layout gives them their real
    // share.
    item.cxy = scaled(kColumnWidths[k] ? kColumnWidths[k] : kMinShared, scale_);
    item.pszText = const_cast<wchar_t*>(name.c_str());
    // Columns 2, 4 and 5 are right-aligned here and in custom_draw alike, so each cell lines up
    // under its heading.
    item.fmt = HDF_STRING | (k == 2 || k == 4 || k == 5 ? HDF_RIGHT : HDF_LEFT);
    SendMessageW(header_, HDM_INSERTITEMW, k, reinterpret_cast<LPARAM>(&item));
  }
  // The fixed item height comes from the font's height plus 2 pixels, measured on the list's own
  // DC with the font selected and then deselected.
  HDC dc = GetDC(text_);
  HGDIOBJ was = SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, was);
  ReleaseDC(text_, dc);
  SendMessageW(text_, LB_SETITEMHEIGHT, 0, tm.tmHeight + 2);
}

void Preview::layout() {
  RECT r;
  GetClientRect(hwnd_, &r);
  // Summary at the top, buttons and note at the bottom, and between them the header, the tree and
  // the text list. At scale 1 with a 640 high client, middle is 544, the tree 386 and the text
  // list 132.
  const int m = scaled(8, scale_), line = scaled(20, scale_), head = scaled(22, scale_);
  const int button_w = scaled(96, scale_), button_h = scaled(28, scale_);
  const int width = r.right - 2 * m;
  int y = m;
  MoveWindow(GetDlgItem(hwnd_, kSummary), m, y, width, line, TRUE);
  y += line + scaled(4, scale_);
  const int buttons_y = r.bottom - m - button_h;
  const int note_y = buttons_y - scaled(4, scale_) - line;
  const int middle = std::max(0, note_y - scaled(4, scale_) - y);
  // The tree gets three quarters of the middle band, less the header's height above it.
  const int tree_h = std::max(0, middle * 3 / 4 - head);
  MoveWindow(header_, m, y, width, head, TRUE);
  int fixed = 0;
  // The shared columns' zero entries add nothing, so fixed is the sum of the five fixed widths:
  // 348 at scale 1.
  for (int k : kColumnWidths) fixed += scaled(k, scale_);
  // Within the tree's client area, its vertical scroll bar left out.
  const int shared = std::max(scaled(kMinShared, scale_),
                              (width - fixed - GetSystemMetrics(SM_CXVSCROLL) - 4) / 2);
  for (std::size_t k = 0; k < window::kPreviewColumns; ++k) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = kColumnWidths[k] ? scaled(kColumnWidths[k], scale_) : shared;
    SendMessageW(header_, HDM_SETITEMW, k, reinterpret_cast<LPARAM>(&item));
  }
  MoveWindow(tree_, m, y + head, width, tree_h, TRUE);
  MoveWindow(text_, m, y + head + tree_h + scaled(4, scale_), width,
             std::max(0, middle - head - tree_h - scaled(4, scale_)), TRUE);
  MoveWindow(GetDlgItem(hwnd_, kNote), m, note_y, width, line, TRUE);
  int x = m;
  for (int id : {kAdd, kSave, kOpen}) {
    MoveWindow(GetDlgItem(hwnd_, id), x, buttons_y, button_w, button_h, TRUE);
    x += button_w + m;
  }
  // The right-hand buttons are laid out from the right edge: 关闭 last, with the split button to its
  // left.
  x = r.right - m - button_w;
  for (int id : {kClose, kSplit}) {
    MoveWindow(GetDlgItem(hwnd_, id), x, buttons_y, button_w, button_h, TRUE);
    x -= button_w + m;
  }
}

void Preview::rebuild(std::size_t select) {
  const window::PlanEditor& e = *editor_;
  rebuilding_ = true;
  // Redraw is off while items are deleted and inserted, so the tree paints once at the end.
  SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(tree_);
  items_.assign(e.size(), nullptr);
  // Parents before children: the rows in book order under each parent, depth first.
  std::vector<std::pair<int, HTREEITEM>> stack{{-1, TVI_ROOT}};
  while (!stack.empty()) {
    const auto [parent, parent_item] = stack.back();
    stack.pop_back();
    const std::vector<std::size_t>& children = e.children(parent);
    for (std::size_t row : children) {
      const std::wstring label = cell(e, row, 0);
      TVINSERTSTRUCTW ins{};
      ins.hParent = parent_item;
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
      ins.item.pszText = const_cast<wchar_t*>(label.c_str());
      ins.item.lParam = static_cast<LPARAM>(row);
      // State image 2 shows a checked box and 1 an empty one; the check mirrors the row's kept
      // flag.
      ins.item.state = TVIS_EXPANDED | INDEXTOSTATEIMAGEMASK(e.row(row).kept ? 2 : 1);
      ins.item.stateMask = TVIS_EXPANDED | TVIS_STATEIMAGEMASK;
      items_[row] = reinterpret_cast<HTREEITEM>(
          SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    // Reversed on the stack, so that the first child's subtree is made first.
    for (auto k = children.rbegin(); k != children.rend(); ++k)
      if (!e.children(static_cast<int>(*k)).empty())
        stack.emplace_back(static_cast<int>(*k), items_[*k]);
  }
  // After the fill, every row that has children is expanded again, now that it holds them.
  for (std::size_t row = 0; row < e.size(); ++row)
    if (items_[row] && !e.children(static_cast<int>(row)).empty())
      TreeView_Expand(tree_, items_[row], TVE_EXPAND);
  SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  rebuilding_ = false;
  set_window_text(GetDlgItem(hwnd_, kSummary), from_utf8(window::preview_summary(
                                                   e, to_utf8(path_text(e.book().output_folder)))));
  // kNoLine leaves the tree without a chosen row and keeps the text list as it was.
  if (select != kNoLine) select_row(select);
  InvalidateRect(tree_, nullptr, TRUE);
}

std::size_t Preview::selected_row() const {
  const HTREEITEM item = TreeView_GetSelection(tree_);
  if (!item) return kNoLine;
  TVITEMW t{};
  t.mask = TVIF_PARAM;
  t.hItem = item;
  TreeView_GetItem(tree_, &t);
  // The lParam is the plan row stored at insertion, so this maps the tree's selection back to the
  // editor's row.
  return static_cast<std::size_t>(t.lParam);
}

void Preview::select_row(std::size_t row) {
  if (row >= items_.size() || !items_[row]) return;
  TreeView_SelectItem(tree_, items_[row]);
  TreeView_EnsureVisible(tree_, items_[row]);
  show_text_around(row);
}

void Preview::show_text_around(std::size_t row) {
  SendMessageW(text_, LB_RESETCONTENT, 0, 0);
  const auto& index = editor_->book().index;
  if (!index || row >= editor_->size()) return;
  const std::size_t line = editor_->row(row).line;
  text_first_ = line > window::kTextBefore ? line - window::kTextBefore : 0;
  const std::vector<std::string> lines =
      index->read_lines(text_first_, line - text_first_ + 1 + window::kTextAfter, 400);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t at = text_first_ + k;
    const std::wstring t = from_utf8(window::text_line(at, lines[k]));
    const LRESULT item = SendMessageW(text_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    // A heading's line is drawn bold.
    SendMessageW(text_, LB_SETITEMDATA, static_cast<WPARAM>(item),
                 editor_->row_at_line(at) != kNoLine ? 1 : 0);
  }
  // Selects the heading's own line, which is its offset from text_first_.
  SendMessageW(text_, LB_SETCURSEL, line - text_first_, 0);
}

void Preview::draw_text_line(const DRAWITEMSTRUCT& d) {
  // An empty list still asks for a draw, for the focus, with item id -1; there is no text to draw
  // then.
  if (d.itemID == static_cast<UINT>(-1)) return;
  const bool selected = d.itemState & ODS_SELECTED;
  FillRect(d.hDC, &d.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const LRESULT n = SendMessageW(text_, LB_GETTEXTLEN, d.itemID, 0);
  // One extra character leaves room for the terminator LB_GETTEXT writes; the string is cut back
  // to the real length afterwards.
  std::wstring t(static_cast<std::size_t>(std::max<LRESULT>(n, 0)) + 1, L'\0');
  SendMessageW(text_, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<std::size_t>(std::max<LRESULT>(n, 0)));
  HGDIOBJ was = SelectObject(d.hDC, d.itemData ? bold_ : font_);
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = d.rcItem;
  r.left += scaled(2, scale_);
  DrawTextW(d.hDC, t.c_str(), static_cast<int>(t.size()), &r,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_EXPANDTABS);
  SelectObject(d.hDC, was);
  if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &d.rcItem);
}

LRESULT Preview::custom_draw(NMTVCUSTOMDRAW& cd) {
  switch (cd.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Asking for item notifications is what makes the tree send the item stages below.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const auto row = static_cast<std::size_t>(cd.nmcd.lItemlParam);
      // Rows the logic marks as greyed get grey text, unless they are selected, where grey would
      // not stand out on the highlight.
      if (row < editor_->size() && window::row_greyed(*editor_, row) &&
          !(cd.nmcd.uItemState & CDIS_SELECTED))
        cd.clrText = GetSysColor(COLOR_GRAYTEXT);
      // Asking for the post-paint stage is what lets the other columns be drawn after the tree has
      // painted the item.
      return CDRF_NOTIFYPOSTPAINT;
    }
    case CDDS_ITEMPOSTPAINT: {
      // The other columns, under the header's sections, over whatever of a long heading
      // reached past its own.
      const auto row = static_cast<std::size_t>(cd.nmcd.lItemlParam);
      if (row >= editor_->size()) return CDRF_DODEFAULT;
      RECT line = cd.nmcd.rc;
      HTREEITEM item = reinterpret_cast<HTREEITEM>(cd.nmcd.dwItemSpec);
      // The full row rectangle, not just the label's. The header sits at the tree's x and width in
      // layout, so its section edges serve as x positions inside the tree.
      TreeView_GetItemRect(tree_, item, &line, FALSE);
      RECT first{};
      Header_GetItemRect(header_, 0, &first);
      RECT rest = line;
      rest.left = first.right;
      // Clearing from column 0's right edge hides any part of a long label that ran into the next
      // columns.
      FillRect(cd.nmcd.hdc, &rest, GetSysColorBrush(COLOR_WINDOW));
      HGDIOBJ was = SelectObject(cd.nmcd.hdc, font_);
      SetBkMode(cd.nmcd.hdc, TRANSPARENT);
      const bool greyed = window::row_greyed(*editor_, row);
      const unsigned notes_flags = editor_->row(row).flags;
      for (std::size_t k = 1; k < window::kPreviewColumns; ++k) {
        RECT section{};
        Header_GetItemRect(header_, static_cast<int>(k), &section);
        RECT r{section.left + scaled(4, scale_), line.top, section.right - scaled(4, scale_),
               line.bottom};
        COLORREF colour = GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        // The notes column is drawn in a fixed orange-brown whenever the row has flags and is not
        // greyed.
        if (k == 6 && notes_flags != 0 && !greyed) colour = RGB(0xB0, 0x40, 0x00);
        SetTextColor(cd.nmcd.hdc, colour);
        const std::wstring t = cell(*editor_, row, k);
        const UINT align = k == 2 || k == 4 || k == 5 ? DT_RIGHT : DT_LEFT;
        DrawTextW(cd.nmcd.hdc, t.c_str(), static_cast<int>(t.size()), &r,
                  align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      }
      SelectObject(cd.nmcd.hdc, was);
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// Each edit below goes through the editor and then rebuilds the tree with the same row selected,
// so the tree always shows the editor's rows.
void Preview::toggle_selected() {
  const std::size_t i = selected_row();
  if (i == kNoLine) return;
  editor_->toggle(i);
  rebuild(i);
}

void Preview::set_selected_level(int level) {
  const std::size_t i = selected_row();
  if (i == kNoLine) return;
  editor_->set_level(i, level);
  rebuild(i);
}

void Preview::make_selected_contents() {
  const std::size_t i = selected_row();
  if (i == kNoLine) return;
  editor_->set_contents(i);
  rebuild(i);
}

void Preview::add_selected_line() {
  const LRESULT sel = SendMessageW(text_, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  // The text list's item index plus its first book line gives the book line to add as a heading.
  const std::size_t line = text_first_ + static_cast<std::size_t>(sel);
  // The new heading's level comes from the logic, given the selected row (possibly kNoLine).
  const int level = window::added_level(*editor_, selected_row());
  std::string line_text;
  if (const auto& index = editor_->book().index) {
    const std::vector<std::string> l = index->read_lines(line, 1, kPlanTextBytes);
    if (!l.empty()) line_text = l.front();
  }
  // add_heading returns the new row, which rebuild then selects.
  rebuild(editor_->add_heading(line, std::move(line_text), level));
}

void Preview::save_plan() {
  const std::filesystem::path& source = editor_->book().source;
  FileChoice c;
  c.title = from_utf8(text::kSavePlan);
  c.filter_name = from_utf8(text::kPlanFilter);
  c.pattern = L"*.plan;*.txt";
  c.default_ext = L"plan";
  // Offered name is the book's whole file name plus .plan, so book.txt is offered as
  // book.txt.plan, in the book's folder.
  c.file_name = source.filename().native() + L".plan";
  c.folder = source.parent_path().native();
  c.save = true;
  const std::optional<std::wstring> file = choose_file(hwnd_, c);
  if (!file) return;
  const std::string failed = window::save_plan(*editor_, text_path(*file), fs());
  // save_plan returns an empty string on success, else the message the note then shows.
  set_note(failed.empty() ? L"方案已保存：" + *file : from_engine(failed));
}

void Preview::open_plan() {
  // Loading needs the book's line index, which matches the plan's rows to lines; without one the
  // button does nothing.
  if (!editor_->book().index) return;
  FileChoice c;
  c.title = from_utf8(text::kOpenPlan);
  c.filter_name = from_utf8(text::kPlanFilter);
  c.pattern = L"*.plan;*.txt";
  c.folder = editor_->book().source.parent_path().native();
  const std::optional<std::wstring> file = choose_file(hwnd_, c);
  if (!file) return;
  // A copy of the book, taken while the current editor still exists.
  const window::PreviewBook book = editor_->book();
  window::LoadedPlan loaded = window::load_plan(text_path(*file), book.source, fs(), *book.index);
  // On a load error the note shows the message and the current plan stays as it was.
  if (!loaded.message.empty()) {
    set_note(from_engine(loaded.message));
    return;
  }
  // The first loaded row's line, or kNoLine for an empty plan, passed to preview_book along with
  // the book's preamble end.
  const std::size_t first = loaded.rows.empty() ? kNoLine : loaded.rows.front().line;
  window::PreviewBook fresh =
      window::preview_book(book.source, book.fs, book.index, book.preamble_end, first);
  // The new editor keeps the old one's numbering setting; the old editor is destroyed by this
  // assignment.
  editor_ = std::make_unique<window::PlanEditor>(std::move(fresh), std::move(loaded.rows),
                                                 editor_->numbering());
  // loaded.changed counts plan lines whose text no longer matches the book; a nonzero count is
  // added to the note.
  set_note(loaded.changed ? L"已打开方案：" + *file + L"（" + std::to_wstring(loaded.changed) +
                                L" 行与书中的文字已不同）"
                          : L"已打开方案：" + *file);
  rebuild(window::first_selected_row(*editor_));
  SetFocus(tree_);  // the keys edit the plan opened
}

bool Preview::take_key(const MSG& msg) {
  // Only messages for this window or its controls are taken; anything else goes on to normal
  // dispatch.
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  if (msg.hwnd == tree_ && (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK)) {
    // A click on a check box goes through the editor, as Space does.
    TVHITTESTINFO hit{};
    // The click position is cast to short so that negative coordinates keep their sign.
    hit.pt = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    const HTREEITEM item = TreeView_HitTest(tree_, &hit);
    // Clicks on the check box are swallowed, so the tree never flips the box itself; the kept flag
    // changes only in the editor and shows after the rebuild.
    if (item && (hit.flags & TVHT_ONITEMSTATEICON)) {
      TreeView_SelectItem(tree_, item);
      toggle_selected();
      return true;
    }
    return false;
  }
  if (msg.message != WM_KEYDOWN) return false;
  // GetKeyState is negative while the key is held down.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (ctrl) {
    switch (msg.wParam) {
      case '1':
      case '2':
      case '3':
        // Ctrl+1, 2 and 3 set the selected heading's level to that number.
        set_selected_level(static_cast<int>(msg.wParam - '0'));
        return true;
      case 'T':
        make_selected_contents();
        return true;
      case 'N':
        add_selected_line();
        return true;
      case VK_RETURN:
        // Ctrl+Return ends the loop and asks for the split, just as the split button does.
        split_ = done_ = true;
        return true;
      case 'S':
        save_plan();
        return true;
      case 'O':
        open_plan();
        return true;
      default:
        return false;
    }
  }
  if (msg.wParam == VK_SPACE && msg.hwnd == tree_) {
    toggle_selected();
    return true;
  }
  // Esc ends the preview without a split; the plan's edits stay in the editor.
  if (msg.wParam == VK_ESCAPE) {
    done_ = true;
    return true;
  }
  if (msg.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    // Sixteen characters hold the class name "Button" and its terminator, which is all the
    // comparison below needs.
    wchar_t cls[16] = {};
    GetClassNameW(focus, cls, 16);
    if (lstrcmpiW(cls, WC_BUTTONW) == 0) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
  }
  // Unhandled keys go on to IsDialogMessageW and normal dispatch.
  return false;
}

LRESULT CALLBACK Preview::proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The instance pointer is stored on WM_NCCREATE; messages arriving before it go to
  // DefWindowProcW. hwnd_ is set here so that handle can use it during creation.
  if (m == WM_NCCREATE) {
    auto* self = static_cast<Preview*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = w;
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Preview*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return self ? self->handle(m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

LRESULT Preview::handle(UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
      // WM_SIZE also arrives during CreateWindowExW, before make_controls, when tree_ is still
      // null.
      if (tree_) layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      // The smallest size the user can drag the window to, scaled like everything else.
      info->ptMinTrackSize = {scaled(480, scale_), scaled(360, scale_)};
      return 0;
    }
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMHDR*>(lp);
      if (n->hwndFrom == tree_ && n->code == NM_CUSTOMDRAW)
        return custom_draw(*reinterpret_cast<NMTVCUSTOMDRAW*>(lp));
      // Both the wide and narrow codes are accepted; either way the new item's lParam is the row
      // whose text is shown.
      if (n->hwndFrom == tree_ && (n->code == TVN_SELCHANGEDW || n->code == TVN_SELCHANGEDA) &&
          !rebuilding_) {
        const auto* s = reinterpret_cast<NMTREEVIEWW*>(lp);
        show_text_around(static_cast<std::size_t>(s->itemNew.lParam));
      }
      // A dragged header edge moves the columns, so the whole tree is repainted with the new
      // section rectangles.
      if (n->hwndFrom == header_ && (n->code == HDN_ITEMCHANGEDW || n->code == HDN_ITEMCHANGEDA))
        InvalidateRect(tree_, nullptr, TRUE);
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (d->CtlID == kText) {
        draw_text_line(*d);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
          case kAdd:
            add_selected_line();
            break;
          case kSave:
            save_plan();
            break;
          case kOpen:
            open_plan();
            break;
          case kSplit:
            split_ = done_ = true;
            break;
          case kClose:
          // IDCANCEL is also accepted and closes the preview like 关闭.
          case IDCANCEL:
            done_ = true;
            break;
          default:
            break;
        }
      }
      return 0;
    case WM_CLOSE:
      // Closing only ends the loop; run re-enables the owner before it destroys the window.
      done_ = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, m, wp, lp);
}

}  // namespace

// Returns false without showing anything when there is no editor. Otherwise it returns whether the
// user chose to split, and editor may point to a plan opened in the preview.
bool run_preview(HINSTANCE instance, HWND owner, std::unique_ptr<window::PlanEditor>& editor) {
  if (!editor) return false;
  Preview preview(instance, owner, editor);
  return preview.run();
}

}  // namespace filefg::win32
