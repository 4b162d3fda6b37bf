// The preview over the editable plan, as a modal window of Win32's own controls: the
// heading plan the split would follow as a tree (卷 > 章 > 节) with a check box per heading
// (kept or left out) and the columns 级别, 行, 文件, 行数, 字数, 提示 beside it; under it the
// book's text around the selected heading, read when it is selected. Space keeps or leaves
// out the selected heading, Ctrl+1..3 set its level, Ctrl+T makes it the contents' entry,
// 添加标题 (Ctrl+N) makes the selected text line a heading; names, counts and tree follow at
// once. 按预览分割 (Ctrl+Return) closes it to split by the edited plan; 保存方案 (Ctrl+S) and
// 打开方案 (Ctrl+O) write and read the plan file of the command line's --headings.
#pragma once

#include <windows.h>

#include <memory>

#include "app/logic/plan_edit.hpp"

namespace filefg::win32 {

// Shows the preview over `owner` (disabled meanwhile) until it is closed; true when closed by
// 按预览分割. `editor` holds the plan as edited; a plan file opened takes its place.
bool run_preview(HINSTANCE instance, HWND owner, std::unique_ptr<window::PlanEditor>& editor);

}  // namespace filefg::win32
