// The window's own words, whatever draws it: captions, messages, the question before a run
// that would write the whole book as one file, and the buttons' names. UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filefg::window::text {

inline constexpr std::string_view kCaption = "提示";  // every message box and question
inline constexpr std::string_view kNoHeadings = "没有找到章节标题";
inline constexpr std::string_view kDropOneFile = "一次只能拖入一个文件!";
inline constexpr std::string_view kDropFolder = "不能拖入文件夹，请拖入一个文本文件!";
inline constexpr std::string_view kDropNotLocal = "只能拖入本机上的一个文件!";

// The question's three answers, in the order the buttons stand.
inline constexpr std::string_view kAnswerAutodetect = "自动识别";
inline constexpr std::string_view kAnswerSplitAnyway = "仍然分割";
inline constexpr std::string_view kAnswerCancel = "取消";
// The first answer of the question before several books (app/logic/batch.hpp): the books
// mark 1 takes no line of are left out.
inline constexpr std::string_view kAnswerSkipBooks = "跳过这些书";

// The preview dialog's title and buttons.
inline constexpr std::string_view kPreviewTitle = "预览";
inline constexpr std::string_view kSplitByPreview = "按预览分割";
inline constexpr std::string_view kSavePlan = "保存方案";
inline constexpr std::string_view kOpenPlan = "打开方案";
inline constexpr std::string_view kAddHeading = "添加标题";
inline constexpr std::string_view kPlanFilter = "标题方案(*.plan *.txt)";

// "已写入 N 个文件：" and the folder: said after a run when no file manager opened it.
std::string written(std::size_t pieces, std::string_view folder_utf8);
// "已写入电子书：" and the .epub: the same after a run that made an e-book.
std::string written_epub(std::string_view file_utf8);

}  // namespace filefg::window::text
