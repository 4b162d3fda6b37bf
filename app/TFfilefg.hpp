// The main window: the inputs of a split run, the Browse button, the home-page link and the
// progress panel that covers the inputs while a run goes on. The run, the preview's reading
// and 自动识别 go on a worker thread (app/logic/job_runner.hpp) while the window stays free
// to paint and move; from the start of a job until its end the inputs are locked, and Esc
// or the panel's cancel button stops it. What the window decides (the states, the question
// before a one-file run, the hint, the preview's plan) is the toolkit-free logic of
// app/logic; this class is its controls and their wiring.
#pragma once

#include <filesystem>
#include <vector>

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "app/logic/batch.hpp"
#include "app/logic/controls.hpp"
#include "app/logic/job_runner.hpp"
#include "app/logic/plan_edit.hpp"
#include "app/logic/window_state.hpp"
#include "app/services.hpp"
#include "app/window_host.hpp"
#include "plan/book_study.hpp"
#include "split/run.hpp"

class QCheckBox;
class QDialog;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QShortcut;

class TFfilefg : public QWidget {
  Q_OBJECT

 public:
  explicit TFfilefg(QWidget* parent = nullptr);
  ~TFfilefg() override;

  // The controls, each also findable by its name as object name.
  QLabel* Label6 = nullptr;         // the big red title
  QFrame* Panel10 = nullptr;        // holds every input of the run
  QLabel* Label17 = nullptr;        // "源文件："
  QLineEdit* Edit10 = nullptr;      // source path, set only by the Browse button
  QPushButton* Button17 = nullptr;  // Browse
  QLabel* Label18 = nullptr;
  QComboBox* Edit15 = nullptr;  // mark 1
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // mark 2
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox2 = nullptr;   // mark 3
  QCheckBox* CheckBox1 = nullptr;   // the numbering option
  QLabel* Label20 = nullptr;        // "输出编码："
  QComboBox* ComboBox3 = nullptr;   // the output encoding: GBK (default) or UTF-8
  QCheckBox* CheckBox2 = nullptr;   // "EPUB": an e-book beside the book, not the folder
  QPushButton* Button16 = nullptr;  // Start
  QLabel* Label9 = nullptr;
  QLabel* Label19 = nullptr;
  QLabel* Label7 = nullptr;
  QFrame* Panel1 = nullptr;              // the progress panel
  QLabel* Label1 = nullptr;              // the progress text, elided to the panel's width
  QProgressBar* ProgressBar1 = nullptr;  // percent of the book's lines taken
  QPushButton* Button18 = nullptr;       // "取消": stops the run at the next line
  QPushButton* Button19 = nullptr;       // "自动识别": fills the marks with the suggestion
  QPushButton* Button20 = nullptr;       // "预览": the pieces a run would write
  QLabel* Label21 = nullptr;  // the line under the marks: the hint, 自动识别's result
  QLabel* Label4 = nullptr;   // the home-page link
  QLabel* Label8 = nullptr;   // the support line

  // The desktop as the window uses it; the real one unless a test puts another in place.
  filefg::app::Services services = filefg::app::desktop_services();
  // The file system the runs read and write; the real one unless a test puts another in
  // place.
  filefg::FileSystem* fs = &filefg::native_fs();
  // How the progress panel is painted during a run.
  filefg::app::ProgressPace progress_pace;

  // Once, after the controls exist and before the window is shown.
  void FormCreate();
  // The Browse button.
  void Button17Click();
  // The home-page link.
  void Label4Click();
  // The Start button: one split run on the worker thread. When mark 1 takes no line of the
  // book, a question comes first (自动识别 / 仍然分割 / 取消). After a drop of several books,
  // the batch of them (start_batch). A start request that arrives while a job is going on is
  // ignored.
  void Button16Click();
  // The dropped books split one after the other with the marks in the fields, as one job with
  // one bar; when mark 1 takes no line of some, a question first (跳过这些书 / 仍然分割 /
  // 取消); at the end a message tells what became of each book. No folder is opened.
  void start_batch();
  // The books of the last drop of several, the first of them the one in the source field;
  // empty after a drop of one book.
  const std::vector<std::filesystem::path>& batch_books() const { return batch_; }
  // A split run by a heading plan's rows (按预览分割): the same run, the marks unused.
  void start_split(std::shared_ptr<const filefg::PlanRows> plan);
  // The cancel button of the progress panel, and Esc during a run: the run stops at its
  // next line and leaves the output of the previous run as it was.
  void Button18Click();
  // Fills the three marks with the ones suggested for the chosen book, and says under them
  // what they take; says so when the book shows no heading style. Refused during a job.
  void Button19Click();
  // Opens the preview dialog on the book's heading plan (after 自动识别) or on what the
  // marks take, to edit it and split by it; writes nothing itself. Refused during a job.
  void Button20Click();
  // How the preview dialog is shown: modally (exec) unless a test puts another way in
  // place.
  std::function<void(QDialog&)> show_preview;

  // Puts the window at its designed place and size where they fit the available area of
  // its screen; otherwise moves it and, if it must, shrinks it into that area.
  void place_on_screen();
  // Sets the source field to a dropped or named file; several files are the books of a
  // batch, the first shown in the field. Refuses (with a message) a drop holding what is not
  // a regular file. Nothing changes while a run goes on. Returns whether it was taken.
  bool take_source_files(const QStringList& local_files);

  // The inputs of a run, as the controls stand now.
  filefg::RunInputs run_inputs() const;
  // A job is under way (a run, 自动识别, the preview's reading).
  bool running() const { return state_.busy(); }
  bool cancel_requested() const { return state_.phase() == filefg::window::Phase::cancelling; }
  const filefg::window::WindowState& state() const { return state_; }
  // The book's look when it was chosen (the hint) is under way.
  bool looking() const { return look_runner_ && look_runner_->busy(); }
  // The numbering option as the run on the worker reads it.
  const std::atomic<bool>& numbering_option() const { return numbering_; }
  // The run's pause begins or ends (from the run's view).
  void run_paused(bool on) { state_.pause(on); }
  // The design scaled by `scale` (1: as designed), places, sizes and fonts alike.
  void apply_scale(double scale);
  double design_scale() const { return scale_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void show_message(const QString& text);
  void lock_inputs();
  void unlock_inputs();
  // Starts a job that locks the inputs; false when another is under way.
  bool begin_job(filefg::window::Job job, std::function<void(filefg::window::JobContext&)> work,
                 std::function<void()> ended);
  // The job's end: the inputs unlocked, the window closed if that was asked meanwhile.
  void end_job();
  filefg::window::ControlValues control_values() const;
  // The look at a newly chosen book: the hint under the marks.
  void look_at_book();
  void autodetect_done(const std::shared_ptr<const filefg::BookStudy>& study);
  void set_note(const QString& text);
  void show_preview_dialog(std::shared_ptr<filefg::window::PlanEditor> editor);

  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;  // the fixed-size surface the controls lie on
  QShortcut* escape_ = nullptr;
  filefg::window::WindowState state_;
  std::unique_ptr<filefg::app::QtGuiPost> post_;
  std::unique_ptr<filefg::window::JobRunner> runner_;       // the jobs that lock the inputs
  std::unique_ptr<filefg::window::JobRunner> look_runner_;  // the look at a chosen book
  bool look_again_ = false;            // another book was chosen during the look
  std::atomic<bool> numbering_{true};  // the check box, as the run on the worker reads it
  // 自动识别's study, and the marks it filled in: the preview opens on its plan while the
  // fields still hold them.
  std::shared_ptr<const filefg::BookStudy> study_;
  std::vector<std::filesystem::path> batch_;  // the books of a drop of several
  filefg::window::ControlValues study_values_;
  double scale_ = 1.0;
  QSize surface_;  // the designed surface the controls lie on
  struct Designed {
    QPointer<QWidget> widget;
    QRect geometry;
    int font_pixels;
    bool label;
  };
  std::vector<Designed> designed_;
  bool placed_with_frame_ = false;         // placed again once the real frame was known
  std::vector<QPointer<QWidget>> locked_;  // the inputs disabled for the run
  QPointer<QWidget> focus_before_run_;
};
