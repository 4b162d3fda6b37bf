// What the Win32 window asks of Windows: the design's fonts (the first installed face of a
// list), the monitor's scale, the file chooser, the message box and the question box (small
// modal windows of the program's own, so that their buttons read in Chinese whatever the
// system's language), the browser and Explorer, and the calls the worker thread hands to the
// window's thread as posted messages.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/job_runner.hpp"

namespace filefg::win32 {

// The message a posted call arrives as: its lParam owns a std::function<void()>.
inline constexpr UINT kCallMessage = WM_APP + 1;

// Posts each call to `target`'s thread; a call the window can no longer take is dropped.
class MessagePost final : public window::GuiPost {
 public:
  void set_target(HWND target) { target_ = target; }
  void post(std::function<void()> call) override;
  // Runs the call a kCallMessage carries (and frees it).
  static void run(LPARAM call);
  // Frees the calls still queued for `target` once it is going away.
  static void drop_pending(HWND target);

 private:
  HWND target_ = nullptr;
};

// The design's faces: 宋体 (SimSun) and 华文隶书 (STLiti), each with the faces that take its
// place where it is missing, in order, and the faces Windows itself has last.
enum class Face { song, lishu, sans };
std::wstring face_name(Face face);
// A font of `pixels` (the em's height in device pixels) of that face.
HFONT make_font(Face face, int pixels, bool bold = false);

// Dots per inch of the window's monitor (96 when nothing better is known), and the frame a
// window of this style has around a client area at that scale.
UINT window_dpi(HWND w);
RECT frame_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi);

struct FileChoice {
  std::wstring title;
  std::wstring filter_name;  // the one entry of the filter list...
  std::wstring pattern;      // ...and its files, ";" between patterns
  std::wstring default_ext;  // added to a name typed without one (saving)
  std::wstring file_name;    // the name field the dialog starts with
  std::wstring folder;       // where it starts; empty: where Windows last was
  bool save = false;
};
// The system's file dialog; the chosen file's full path, or nothing when the user cancels.
std::optional<std::wstring> choose_file(HWND owner, const FileChoice& choice);

// A modal message with one button 确定 and no icon; returns when it is closed.
void message_box(HWND owner, const std::wstring& caption, const std::wstring& text);
// A modal question with one button per answer, the first the default and Esc the last; the
// index of the button pressed, -1 when it could not be asked.
int ask_box(HWND owner, const std::wstring& caption, const std::wstring& text,
            const std::vector<std::wstring>& answers);

// Hands a web address to the browser, a folder to Explorer; false when Windows could not.
bool open_url(HWND owner, const std::wstring& url);
bool open_folder(HWND owner, const std::filesystem::path& folder);

}  // namespace filefg::win32
