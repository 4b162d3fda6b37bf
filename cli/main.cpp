// filefg: the command line. Cuts one book into one file per volume, chapter and section,
// with the window's defaults, for batch use; several books, or folders of them, each on its
// own and a few at once (cli/batch.hpp).
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
// clang-format off
#include <io.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on
#define isatty _isatty
#define fileno _fileno
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>

#include "cli/batch.hpp"
#include "cli/by_plan.hpp"
#include "cli/find_marks.hpp"
#include "cli/print_plan.hpp"
#include "cli/terminal.hpp"
#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"
#include "platform/fs.hpp"
#include "platform/shell.hpp"
#include "split/run.hpp"
#include "text/literals.hpp"

namespace {

constexpr const char* kUsage =
    "用法：filefg [--mark1 PATTERN] [--mark2 PATTERN] [--mark3 RULES] [--match-case] "
    "[--no-number] [--source-encoding ENC] [--encoding ENC] [--format FMT] [--open] [-q] "
    "[--suggest | --auto | "
    "--headings FILE | --plan] [--list] [--json] [-r] [-j N] SOURCE...";

constexpr const char* kHelpHint = "请用 filefg --help 查看用法";

constexpr const char* kHelp =
    "把一本长篇文本书按卷、章、节切成一个个文件，放在书旁边的“<书名>分割数据”文件夹里。\n"
    "\n"
    "  --mark1 PATTERN  特征标志1，卷的标题（默认 \"第%卷\"，不能为空）\n"
    "  --mark2 PATTERN  特征标志2，章的标题（默认 \"第%章\"；空参数表示不分章）\n"
    "  --mark3 RULES    特征标志3，节的规则表（默认 \"第%部分//第%节//\"；空参数表示不分节）\n"
    "  --match-case     特征标志中的英文字母区分大小写（默认不区分）\n"
    "  --no-number      文件名中的章节号不改写成3位数字（默认改写：第二十三章 -> 第023章）\n"
    "  --source-encoding ENC\n"
    "                   源文件编码：auto（默认，自动识别）、gbk、gb18030、big5（含香港\n"
    "                   增补字符集）、utf-8、utf-16le、utf-16be、windows-1252（西文，\n"
    "                   也可写 cp1252、latin1、iso-8859-1）\n"
    "  --encoding ENC   写出的文件的编码：gbk（默认；GBK 没有的字符用 GB18030 的写法）、\n"
    "                   utf-8（不带字节顺序标记）；行尾都是 CR LF\n"
    "  --format FMT     输出形式：folder（默认，“<书名>分割数据”文件夹）、epub（书旁边的\n"
    "                   “<书名>.epub”电子书，目录按卷、章、节嵌套）\n"
    "  --open           完成后在桌面打开输出文件夹\n"
    "  -q, --quiet      成功时什么也不输出（错误信息照样写到标准错误）\n"
    "  --suggest        只找出书的章节标题，输出建议的特征标志（什么也不写）\n"
    "  --auto           按自动找出的章节方案分割（并在标准错误上给出最接近的特征标志）\n"
    "  --plan           只列出书的章节方案：行号、级别（1、2、3，目录为 C）、标题行（什么也不写）\n"
    "  --headings FILE  按方案文件分割：--plan 输出的格式，可以手工删行、改级别、加行\n"
    "  --list           只列出将要写入的文件：级别（目录为 "
    "C）、起始行、行数、路径（什么也不写）；\n"
    "                   可与 --auto 或 --headings 同用\n"
    "  --json           与 --suggest、--list 或 --plan 同用：输出一个 JSON 文档\n"
    "  -r, --recursive  给出的文件夹连同其子文件夹里的书都分割（默认只分割文件夹里的书）\n"
    "  -j, --jobs N     同时分割 N 本书（默认为处理器个数，最多 4）\n"
    "  -h, --help       显示本帮助\n"
    "  --version        显示版本号\n"
    "\n"
    "用%表示任意长度字符串；用?号表示定量字符（一个?为一个字节，一个汉字占两个字节）。\n"
    "在正文前加一行 //// ，它前面的内容单独存为一个文件。\n"
    "可以给出多本书和文件夹（文件夹里名字以 .txt 结尾的文件，不分大小写）：每本书单独分割\n"
    "（--auto 为每本书各找方案），每本一行结果，最后是总数；一本失败不影响其他书。\n"
    "退出码：0 成功；1 处理失败（信息见标准错误；多本书时为其中最坏的）；2 参数错误；\n"
    "128 + 信号值：已取消。\n";

// The signal that asked the run to stop (SIGINT, SIGTERM, SIGHUP; on Windows a Ctrl-C,
// Ctrl-Break or the console closing), 0 while none has. The run stops at its next line as
// the window's cancel stops it: the previous output stays, the hidden folder goes.
std::atomic<int> g_stop{0};

#ifdef _WIN32
std::atomic<bool> g_run_over{false};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      g_stop = 2;  // as SIGINT
      return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_stop = 15;  // as SIGTERM
      // The console is going: the process ends when this returns, so the run is given the
      // few seconds Windows allows to put things back.
      for (int i = 0; i < 450 && !g_run_over; ++i) Sleep(10);
      return TRUE;
    default:
      return FALSE;
  }
}

void catch_stop_signals() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
}
#else
extern "C" void on_stop_signal(int sig) {
  g_stop = sig;  // the handler was reset: a second signal ends the program at once
}

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}
#endif

// Large books get a progress bar; small ones finish before it would be seen.
constexpr std::uintmax_t kProgressMinBytes = 8u << 20;

class CliHost : public filefg::RunHost {
 public:
  CliHost(const std::filesystem::path& source, bool numbering, bool open, bool progress)
      : source_(source), numbering_(numbering), open_(open), progress_(progress), bar_(stderr) {}

  // One line on stderr: a message of several lines (a path, then the system's reason) has
  // its lines joined by ": ". A missing source is named, as the window's field shows it.
  void message(std::string_view text) override {
    bar_.finish();
    if (text == filefg::lit::kMsgSourceMissing) {
      std::fprintf(stderr, "filefg: %s: %s\n", filefg::cli::printable(text).c_str(),
                   filefg::cli::escape_controls(filefg::utf8_path(source_)).c_str());
      return;
    }
    std::string line;
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      if (!line.empty()) line += ": ";
      line += filefg::cli::printable(text.substr(at, end - at));
      at = end + 1;
    }
    std::fprintf(stderr, "filefg: %s\n", line.c_str());
  }
  bool numbering() override { return numbering_; }
  void line_progress(std::size_t index, std::size_t count, std::string_view text) override {
    if (checker_) checker_->line(index, text);
    if (progress_) bar_.update(index + 1, count);
  }
  // The checker of a plan file's rows, given every body line as the run reads it.
  void check_lines(filefg::PlanFileChecker* checker) { checker_ = checker; }
  void hide_progress() override { bar_.finish(); }
  void open_folder(const std::filesystem::path& folder) override {
    if (open_ && !filefg::open_in_shell(folder))
      std::fprintf(
          stderr, "filefg: %s\n",
          filefg::cli::escape_controls("无法打开文件夹：" + filefg::utf8_path(folder)).c_str());
  }
  bool cancel_requested() override { return g_stop != 0; }
  bool keep_new_output() override {
    bar_.finish();
    return !keep_ || keep_();
  }
  void keep_new_output_if(std::function<bool()> keep) { keep_ = std::move(keep); }
  void finish() { bar_.finish(); }

 private:
  std::filesystem::path source_;
  bool numbering_, open_, progress_;
  filefg::cli::ProgressBar bar_;
  std::function<bool()> keep_;
  filefg::PlanFileChecker* checker_ = nullptr;
};

int usage_error(const std::string& what) {
  std::fprintf(stderr, "filefg: %s\n%s\n%s\n", filefg::cli::escape_controls(what).c_str(), kUsage,
               kHelpHint);
  return 2;
}

// The arguments as UTF-8. Windows hands main() its arguments in the ANSI code page, which
// cannot hold every name; they are read again from the UTF-16 command line.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argv;
  int n = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) args.push_back(filefg::utf8_path(std::filesystem::path(wide[i])));
    LocalFree(wide);
    return args;
  }
#endif
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Everything printed is UTF-8; the console shows it as such.
  SetConsoleOutputCP(CP_UTF8);
#else
  // The system's reasons for a failure in the user's language, as the window gives them;
  // numbers stay as the program prints them.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
#endif
  const std::vector<std::string> argv_utf8 = utf8_arguments(argc, argv);
  const int count = static_cast<int>(argv_utf8.size());
  // Marks are typed in UTF-8 and used in code page 936; these are the window's defaults.
  std::string mark1 = "第%卷", mark2 = "第%章", mark3 = "第%部分//第%节//";
  std::string source_encoding = "auto", output_encoding = "gbk", format = "folder";
  bool numbering = true, open = false, quiet = false;
  // What is done: the split (default), or one of the ways of finding the marks.
  enum class Mode { split, suggest, automatic, headings, plan } mode = Mode::split;
  bool json = false, match_case = false, marks_given = false, list = false;
  std::string headings_file, jobs_text;
  std::vector<std::string> sources;
  bool recurse = false;

  bool options_done = false;
  for (int i = 0; i < count; ++i) {
    std::string_view a = argv_utf8[i];
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      sources.emplace_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::printf("%s\n\n%s", kUsage, kHelp);
      return 0;
    }
    if (a == "--version") {
      std::printf("filefg %s\n", FILEFG_VERSION);
      return 0;
    }
    if (a == "--no-number") {
      numbering = false;
      continue;
    }
    if (a == "--open") {
      open = true;
      continue;
    }
    if (a == "-q" || a == "--quiet") {
      quiet = true;
      continue;
    }
    if (a == "--match-case") {
      match_case = true;
      continue;
    }
    if (a == "--json") {
      json = true;
      continue;
    }
    if (a == "--list") {
      list = true;
      continue;
    }
    if (a == "-r" || a == "--recursive") {
      recurse = true;
      continue;
    }
    if (a.size() > 2 && a.substr(0, 2) == "-j" && a[2] != '=') {
      jobs_text = std::string(a.substr(2));
      continue;
    }
    std::string_view name = a.substr(0, a.find('='));
    if (a == "--suggest" || a == "--auto" || a == "--plan" || name == "--headings") {
      const Mode m = a == "--suggest" ? Mode::suggest
                     : a == "--auto"  ? Mode::automatic
                     : a == "--plan"  ? Mode::plan
                                      : Mode::headings;
      if (mode != Mode::split && mode != m)
        return usage_error("--suggest、--auto、--headings 和 --plan 只能用其中一个");
      mode = m;
      if (m != Mode::headings) continue;
    }
    std::string* target = nullptr;
    if (name == "--headings") target = &headings_file;
    if (name == "--source-encoding") target = &source_encoding;
    if (name == "--encoding") target = &output_encoding;
    if (name == "--format") target = &format;
    if (name == "--mark1") target = &mark1;
    if (name == "--mark2") target = &mark2;
    if (name == "--mark3") target = &mark3;
    if (name == "-j" || name == "--jobs") target = &jobs_text;
    if (!target) return usage_error("未知选项 " + std::string(a));
    if (name.substr(0, 6) == "--mark") marks_given = true;
    if (name.size() < a.size()) {
      *target = std::string(a.substr(name.size() + 1));
    } else if (i + 1 < count) {
      *target = argv_utf8[++i];
    } else {
      return usage_error("选项 " + std::string(a) + " 缺少参数");
    }
  }
  if (sources.empty()) return usage_error("缺少源文件");
  // Several books, or a folder of them: each split on its own (cli/batch.hpp).
  bool batch = sources.size() > 1 || recurse;
  for (const std::string& s : sources) {
    std::error_code ec;
    batch = batch || std::filesystem::is_directory(filefg::path_from_utf8(s), ec);
  }
  unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  if (!jobs_text.empty()) {
    char* end = nullptr;
    const long n = std::strtol(jobs_text.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > 64) return usage_error("-j 要求 1 到 64 之间的数");
    jobs = static_cast<unsigned>(n);
  }
  if (batch && (mode == Mode::suggest || mode == Mode::plan || mode == Mode::headings || list ||
                json || open))
    return usage_error("--suggest、--plan、--headings、--list、--json 和 --open 只能用于一本书");
  if (list && (mode == Mode::suggest || mode == Mode::plan))
    return usage_error("--list 不能与 --suggest 或 --plan 同用");
  if (json && mode != Mode::suggest && !list && mode != Mode::plan)
    return usage_error("--json 只能与 --suggest、--list 或 --plan 同用");
  if (marks_given && (mode == Mode::suggest || mode == Mode::automatic))
    return usage_error("--suggest 和 --auto 自己找特征标志，不能再给 --mark1/--mark2/--mark3");
  if (marks_given && mode == Mode::plan)
    return usage_error("--plan 自己找章节标题，不能再给 --mark1/--mark2/--mark3");
  if (marks_given && mode == Mode::headings)
    return usage_error("--headings 按方案文件分割，不能再给 --mark1/--mark2/--mark3");
  if (mode == Mode::headings && headings_file.empty())
    return usage_error("--headings 缺少方案文件");

  const auto requested = filefg::parse_source_encoding(source_encoding);
  if (!requested) return usage_error("未知的源文件编码 " + source_encoding);

  filefg::OutputEncoding written;
  if (output_encoding == "gbk" || output_encoding == "GBK")
    written = filefg::OutputEncoding::gbk;
  else if (output_encoding == "utf-8" || output_encoding == "utf8" || output_encoding == "UTF-8")
    written = filefg::OutputEncoding::utf8;
  else
    return usage_error("未知的输出编码 " + output_encoding);

  if (format != "folder" && format != "epub") return usage_error("未知的输出形式 " + format);
  if (format == "epub" && list)
    return usage_error("--list 列出文件夹里的文件，不能与 --format epub 同用");

  filefg::RunInputs in;
  in.format = format == "epub" ? filefg::OutputFormat::epub : filefg::OutputFormat::folder;
  in.source_encoding = *requested;
  in.output_encoding = written;
  // Marks are engine text: a character that code page 936 lacks keeps its GB18030 form
  // (it would otherwise become "?", which a mark reads as any byte).
  in.mark1 = filefg::utf8_to_engine(mark1);
  in.mark2 = filefg::utf8_to_engine(mark2);
  in.mark3 = filefg::utf8_to_engine(mark3);
  in.match_case = match_case;
  in.reset_mode = filefg::ResetMode::create_at_once;

  if (batch) {
    if (mode == Mode::split) filefg::cli::warn_about_marks(in, false);
    const filefg::cli::BatchList found = filefg::cli::collect_books(sources, recurse);
    for (const std::string& note : found.notes) std::fprintf(stderr, "filefg: %s\n", note.c_str());
    if (found.books.empty()) {
      std::fprintf(stderr, "filefg: 没有可分割的书\n");
      return 1;
    }
    filefg::cli::BatchOptions o;
    o.in = in;
    o.automatic = mode == Mode::automatic;
    o.numbering = numbering;
    o.default_marks = !marks_given;
    o.quiet = quiet;
    o.jobs = jobs;
    o.stop = &g_stop;
    catch_stop_signals();
    const int code = filefg::cli::run_batch(found.books, o);
#ifdef _WIN32
    g_run_over = true;
#endif
    return code;
  }
  in.source = filefg::path_from_utf8(sources[0]);

  if (mode == Mode::suggest)
    return filefg::cli::print_suggestion(in.source, in.source_encoding, json);
  if (mode == Mode::plan) return filefg::cli::print_plan(in.source, in.source_encoding, json);
  if (mode == Mode::automatic && !filefg::cli::choose_plan(in)) return 1;
  filefg::cli::HeadingsFile headings;
  if (mode == Mode::headings) {
    if (!headings.read(filefg::path_from_utf8(headings_file), in)) return 1;
    if (list && !headings.held(in)) return 1;
  }
  if (mode == Mode::split) filefg::cli::warn_about_marks(in, marks_given);
  if (list) return filefg::cli::print_list(in, numbering, json);

  std::error_code ec;
  const bool big = std::filesystem::file_size(in.source, ec) >= kProgressMinBytes && !ec;
  CliHost host(in.source, numbering, open, !quiet && big && isatty(fileno(stderr)));
  // A run by a plan file keeps its tree only once the file's rows hold against the book.
  bool plan_refused = false;
  if (mode == Mode::headings) {
    host.check_lines(headings.checker());
    host.keep_new_output_if([&] {
      plan_refused = !headings.held(in);
      return !plan_refused;
    });
  }
  catch_stop_signals();
  const filefg::RunResult r = filefg::run_split(in, host);
#ifdef _WIN32
  g_run_over = true;
#endif
  host.finish();
  if (r.status == filefg::RunStatus::cancelled && plan_refused) return 1;
  if (r.status == filefg::RunStatus::cancelled) {
    const int sig = g_stop.load();
    std::fprintf(stderr, "filefg: 已取消，原来的输出保持不变\n");
    return 128 + (sig ? sig : 2);
  }
  if (r.bad_bytes > 0 && r.first_bad_line > 0)
    std::fprintf(stderr,
                 "filefg: 警告：源文件有 %zu 个无效字节，已各换成 U+FFFD（第一个在第 %zu 行）\n",
                 r.bad_bytes, r.first_bad_line);
  else if (r.bad_bytes > 0)
    std::fprintf(stderr, "filefg: 警告：源文件有 %zu 个无效字节，已各换成 U+FFFD\n", r.bad_bytes);
  if (r.zero_bytes > 0) std::fprintf(stderr, "filefg: 警告：源文件含 %zu 个零字节\n", r.zero_bytes);
  if (r.status != filefg::RunStatus::done) return 1;
  if (r.headings == 0 && !marks_given && mode == Mode::split)
    filefg::cli::hint_marks(in.source, in.source_encoding);
  if (!quiet && in.format == filefg::OutputFormat::epub)
    std::printf("已写入电子书，%zu 个部分（源文件编码 %s）：%s\n", r.pieces_written,
                std::string(filefg::encoding_name(r.source_encoding)).c_str(),
                filefg::cli::escape_controls(filefg::utf8_path(r.output_file)).c_str());
  else if (!quiet)
    std::printf("已写入 %zu 个文件（源文件编码 %s）：%s\n", r.pieces_written,
                std::string(filefg::encoding_name(r.source_encoding)).c_str(),
                filefg::cli::escape_controls(filefg::utf8_path(r.output_folder)).c_str());
  if (!quiet && r.kept > 0)
    std::printf("输出文件夹中另有 %zu 个不是本程序写的文件或文件夹，已原样保留\n", r.kept);
  return 0;
}
