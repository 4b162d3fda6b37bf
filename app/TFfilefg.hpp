// The main window: the inputs of a split run, the Browse button, the home-page link and the
// progress panel that covers the inputs while a run goes on. From the press of the Start
// button until the run has ended the inputs are locked; Esc or the panel's cancel button
// stops the run at the next line.
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/services.hpp"
#include "app/window_host.hpp"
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
  QLabel* Label4 = nullptr;              // the home-page link
  QLabel* Label8 = nullptr;              // the support line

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
  // The Start button: one split run with this window as its host. A start request that
  // arrives while a run is going on is ignored.
  void Button16Click();
  // The cancel button of the progress panel, and Esc during a run: the run stops at its
  // next line and leaves the output of the previous run as it was.
  void Button18Click();
  // Fills the three marks with the ones suggested for the chosen book; says so when the
  // book shows no heading style. Refused while a run goes on.
  void Button19Click();
  // Shows, in a modal dialog, the folder tree the run would write with the inputs as they
  // stand; writes nothing. Refused while a run goes on.
  void Button20Click();
  // How the preview dialog is shown: modally (exec) unless a test puts another way in
  // place.
  std::function<void(QDialog&)> show_preview;

  // Puts the window at its designed place and size where they fit the available area of
  // its screen; otherwise moves it and, if it must, shrinks it into that area.
  void place_on_screen();
  // Sets the source field to a dropped or named file; refuses (with a message) what is not
  // one regular file. Nothing changes while a run goes on. Returns whether it was taken.
  bool take_source_files(const QStringList& local_files);

  // The inputs of a run, as the controls stand now.
  filefg::RunInputs run_inputs() const;
  bool running() const { return running_; }
  bool cancel_requested() const { return cancel_requested_; }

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

  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;  // the fixed-size surface the controls lie on
  QShortcut* escape_ = nullptr;
  bool running_ = false;
  bool cancel_requested_ = false;
  bool close_pending_ = false;             // a close request came during the run
  bool placed_with_frame_ = false;         // placed again once the real frame was known
  std::vector<QPointer<QWidget>> locked_;  // the inputs disabled for the run
  QPointer<QWidget> focus_before_run_;
};
