// The main window: the inputs of a split run, the Browse button, the home-page link and the
// progress panel that covers the inputs while a run goes on.
#pragma once

#include <QWidget>

#include "app/services.hpp"
#include "split/run.hpp"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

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
  QPushButton* Button16 = nullptr;  // Start
  QLabel* Label9 = nullptr;
  QLabel* Label19 = nullptr;
  QLabel* Label7 = nullptr;
  QFrame* Panel1 = nullptr;  // the progress panel
  QLabel* Label1 = nullptr;  // the progress text
  QLabel* Label4 = nullptr;  // the home-page link
  QLabel* Label8 = nullptr;  // the support line

  // The desktop as the window uses it; the real one unless a test puts another in place.
  filefg::app::Services services = filefg::app::desktop_services();
  // The file system the runs write to; null: the real one.
  filefg::FileSystem* fs = nullptr;

  // Once, after the controls exist and before the window is shown.
  void FormCreate();
  // The Browse button.
  void Button17Click();
  // The home-page link.
  void Label4Click();
  // The Start button: one split run with this window as its host. A start request that
  // arrives while a run is going on is ignored.
  void Button16Click();

  // The inputs of a run, as the controls stand now.
  filefg::RunInputs run_inputs() const;
  bool running() const { return running_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_message(const QString& text);

  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;  // the fixed-size surface the controls lie on
  bool running_ = false;
  bool close_pending_ = false;  // a close request came during the run
};
