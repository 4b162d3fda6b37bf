// The main window, drawn with Win32's own controls: the inputs of a split run, 浏览, 自动识别
// and 预览, the home-page link, and the progress panel that covers the inputs while a run
// goes on. Places, sizes, captions, fonts, colours and tab order are the design's (as the Qt
// window has them), scaled with the monitor. The run, the preview's reading and 自动识别 go
// on a worker thread (app/logic/job_runner.hpp) whose reports arrive as posted messages;
// from the start of a job until its end the inputs are locked, and Esc or 取消 stops it.
// What the window decides is the toolkit-free logic of app/logic; this class is its controls
// and their wiring.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/controls.hpp"
#include "app/logic/job_runner.hpp"
#include "app/logic/plan_edit.hpp"
#include "app/logic/window_state.hpp"
#include "app/win32/desktop.hpp"
#include "plan/book_study.hpp"

namespace filefg::win32 {

class MainWindow {
 public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window at its designed place (fitted into the monitor) and shows it; a book
  // given becomes the source file, as an absolute path.
  bool create(HINSTANCE instance, const std::wstring& book);
  HWND hwnd() const { return hwnd_; }

  // Keys the window takes before the dialog keys (Tab, arrows): Return on a focused button
  // presses it, Esc stops a job, Alt+A/P/S/B press 自动识别, 预览, 开始处理, 浏览. True when
  // the message was taken.
  bool take_key(const MSG& msg);

  // The handlers, as the controls call them.
  void browse();  // 浏览
  // 开始处理: one split run; when mark 1 takes no line of the book, a question first
  // (自动识别 / 仍然分割 / 取消). After a drop of several books, the batch of them.
  void start();
  void cancel();      // 取消, Esc
  void autodetect();  // 自动识别
  void preview();     // 预览
  void open_home();   // the home-page link
  // A dropped or named book; several files are the books of a batch, the first shown in the
  // source field. Refuses (with a message) a drop holding what is not a regular file.
  bool take_source_files(const std::vector<std::wstring>& files);
  // The dropped books split one after the other with the marks in the fields, as one job with
  // one bar; when mark 1 takes no line of some, a question first (跳过这些书 / 仍然分割 /
  // 取消); at the end a message tells what became of each book. No folder is opened.
  void start_batch();

  // The controls' values as the logic takes them.
  window::ControlValues control_values() const;

  // The run's view (on the GUI thread).
  void show_panel();
  void hide_panel();
  void set_progress_text(const std::wstring& text);
  void set_bar(int percent);
  void show_message(const std::wstring& text);
  void start_pause(UINT ms, std::function<void()> done);
  void run_paused(bool on) { state_.pause(on); }

 private:
  struct Control;
  static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK panel_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  LRESULT handle(UINT m, WPARAM wp, LPARAM lp);
  void make_controls();
  HWND add(int id, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD ex_style,
           HWND parent);
  // Places, sizes and fonts for the scale, less the scroll offset.
  void layout();
  void place_on_screen(UINT dpi, const RECT* suggested);
  void update_scroll();
  void scroll(int bar, WPARAM how);
  void paint();
  void draw_title(const DRAWITEMSTRUCT& d);
  HBRUSH control_colour(HDC dc, HWND control);
  void command(int id, int code, HWND from);

  bool begin_job(window::Job job, std::function<void(window::JobContext&)> work,
                 std::function<void()> ended);
  void end_job();
  void start_split(std::shared_ptr<const PlanRows> plan);
  void autodetect_done(const std::shared_ptr<const BookStudy>& study);
  void show_preview(std::shared_ptr<window::PlanEditor> editor);
  void look_at_book();
  void set_note(const std::wstring& text);
  void lock_inputs();
  void unlock_inputs();
  void source_changed();

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND panel1_ = nullptr;  // the progress panel
  std::vector<Control> controls_;
  HFONT song_ = nullptr, song_bold_ = nullptr, lishu_ = nullptr;
  double scale_ = 1.0;     // the design's scale: the monitor's and the fit's
  double font_scale_ = 0;  // the scale the fonts were made for
  UINT dpi_ = 96;
  int scroll_x_ = 0, scroll_y_ = 0;
  SIZE surface_{};  // what the controls reach, at the scale

  MessagePost post_;
  std::unique_ptr<window::JobRunner> runner_;       // the jobs that lock the inputs
  std::unique_ptr<window::JobRunner> look_runner_;  // the look at a chosen book
  bool look_again_ = false;
  window::WindowState state_;
  std::atomic<bool> numbering_{true};
  std::shared_ptr<const BookStudy> study_;
  std::vector<std::filesystem::path> batch_;  // the books of a drop of several
  window::ControlValues study_values_;
  std::vector<HWND> locked_;
  HWND focus_before_run_ = nullptr;
  std::function<void()> pause_done_;
  std::wstring note_;
  HWND note_tip_ = nullptr;  // the whole note as the tip of its line
};

}  // namespace filefg::win32
