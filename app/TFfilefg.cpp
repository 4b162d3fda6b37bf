// The main window's design, control by control, and its handlers. Places and sizes are in
// device-independent pixels; Qt scales them with the screen.
#include "app/TFfilefg.hpp"

#include "app/preview_dialog.hpp"
#include "plan/suggest_book.hpp"
#include "split/preview.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "app/app_icon.hpp"
#include "app/placement.hpp"

#ifndef FILEFG_HOME_PAGE
#error "FILEFG_HOME_PAGE must be defined by the build"
#endif
#ifndef FILEFG_SUPPORT_LINE
#error "FILEFG_SUPPORT_LINE must be defined by the build"
#endif

namespace {

using filefg::app::FileDialogRequest;

// The designed place of the window's frame and the size of its client area.
constexpr QPoint kDesignPos(407, 220);
constexpr QSize kDesignSize(581, 621);

// The design's fonts are SimSun and STLiti; where they are missing, the first installed
// CJK face of the list takes their place.
QFont song_font(int pixels) {
  QFont f;
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                 QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Source Han Serif SC"), QStringLiteral("WenQuanYi Zen Hei"),
                 QStringLiteral("AR PL UMing CN")});
  f.setPixelSize(pixels);
  return f;
}

QFont lishu_font(int pixels) {
  QFont f = song_font(pixels);
  QStringList families{QStringLiteral("华文隶书"), QStringLiteral("STLiti"), QStringLiteral("隶书"),
                       QStringLiteral("LiSu")};
  families += f.families();
  f.setFamilies(families);
  return f;
}

void set_text_colour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

// The title keeps the design's box. A substitute face has a taller line than the designed
// one, so the text is placed by its ink, centred in the box, instead of by its line.
void centre_ink(QLabel* label) {
  const QFontMetrics fm(label->font());
  const QRect ink = fm.tightBoundingRect(label->text());  // relative to the baseline
  const int box = label->height();
  const int line_top = (box - ink.height()) / 2 - ink.top() - fm.ascent();
  // The label centres its line in its contents; a margin on one side moves that centre.
  const int shift = 2 * line_top - (box - fm.height());
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label->setContentsMargins(0, std::max(shift, 0), 0, std::max(-shift, 0));
}

QLabel* make_label(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  label->adjustSize();  // a label is as large as its text
  return label;
}

template <class W>
W* place(W* w, const char* name, int left, int top, int width, int height) {
  w->setObjectName(QLatin1String(name));
  w->setGeometry(left, top, width, height);
  return w;
}

// An editable drop-down with a fixed list: nothing typed is ever added to it, and nothing
// is completed from it, so the field holds exactly what the user typed or picked.
QComboBox* make_mark_box(QWidget* parent, const char* name, int left, int top, int width,
                         const QStringList& items, const QString& text) {
  auto* box = place(new QComboBox(parent), name, left, top, width, 21);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  box->addItems(items);
  box->setCurrentIndex(items.indexOf(text));
  box->setEditText(text);
  return box;
}

// The files of a drag, or nothing when it carries no URL. A URL that is not a local file
// gives an empty entry, which names no file.
std::optional<QStringList> dragged_files(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return std::nullopt;
  QStringList files;
  for (const QUrl& url : mime->urls()) files << (url.isLocalFile() ? url.toLocalFile() : QString());
  return files;
}

}  // namespace

TFfilefg::TFfilefg(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Ffilefg"));
  // System menu and close button; no minimise or maximise button; a sizing border.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("青禾文件分割器-自动按章节分解文件"));
  setWindowIcon(filefg::app::app_icon());
  setFont(song_font(13));
  {
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
  }

  // The controls lie on a surface of fixed size; when the window is smaller the scroll
  // area offers scroll bars, and resizing never moves a control.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetNoConstraint);  // the window may shrink freely
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("FormScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(false);
  layout->addWidget(scroll_);
  client_ = new QWidget(scroll_);  // a parent at once, so the controls inherit the font
  client_->setObjectName(QStringLiteral("FormClient"));

  Label6 = place(new QLabel(client_), "Label6", 56, 24, 448, 65);
  Label6->setFont(lishu_font(64));
  set_text_colour(Label6, QColor(255, 0, 0));
  Label6->setText(QStringLiteral("青禾文件分割器"));
  centre_ink(Label6);

  Panel10 = place(new QFrame(client_), "Panel10", 24, 96, 513, 401);
  Panel10->setFrameStyle(QFrame::Box | QFrame::Raised);  // raised outside, lowered inside
  Panel10->setLineWidth(1);
  Panel10->setMidLineWidth(0);

  Label17 = make_label(Panel10, "Label17", 16, 72, QStringLiteral("源文件："));
  Edit10 = place(new QLineEdit(Panel10), "Edit10", 96, 64, 337, 21);
  Edit10->setReadOnly(true);
  Button17 = place(new QPushButton(QStringLiteral("浏览"), Panel10), "Button17", 440, 64, 49, 25);
  Label18 = make_label(Panel10, "Label18", 16, 104, QStringLiteral("特征标志1："));
  Edit15 = make_mark_box(Panel10, "Edit15", 96, 96, 193,
                         {QStringLiteral("第%卷"), QStringLiteral("第%编"), QStringLiteral("第%节"),
                          QStringLiteral("第%章"), QStringLiteral("??月??日%")},
                         QStringLiteral("第%卷"));
  Label2 = make_label(Panel10, "Label2", 16, 144, QStringLiteral("特征标志2："));
  ComboBox1 = make_mark_box(Panel10, "ComboBox1", 96, 136, 193,
                            {QStringLiteral("第%节"), QStringLiteral("第%章"), QStringLiteral(" ")},
                            QStringLiteral("第%章"));
  Label3 = make_label(Panel10, "Label3", 16, 184, QStringLiteral("特征标志3："));
  ComboBox2 = make_mark_box(
      Panel10, "ComboBox2", 96, 176, 377,
      {QStringLiteral("第%节"), QStringLiteral("第%部分"), QStringLiteral("第%节//第%部分//")},
      QStringLiteral("第%部分//第%节//"));
  CheckBox1 = place(new QCheckBox(QStringLiteral("章节用3位数字编号"), Panel10), "CheckBox1", 24,
                    224, 177, 17);
  CheckBox1->setChecked(true);
  // The output encoding, in the free part of the check box's row, above the Start button
  // and out of the design's tab cycle.
  Label20 = make_label(Panel10, "Label20", 232, 230, QStringLiteral("输出编码："));
  ComboBox3 = place(new QComboBox(Panel10), "ComboBox3", 312, 222, 81, 21);
  ComboBox3->addItems({QStringLiteral("GBK"), QStringLiteral("UTF-8")});
  ComboBox3->setCurrentIndex(0);
  ComboBox3->setFocusPolicy(Qt::ClickFocus);
  Button16 =
      place(new QPushButton(QStringLiteral("开始处理"), Panel10), "Button16", 232, 256, 75, 33);
  // Beside the Start button, in the free part of its row, out of the design's tab cycle.
  Button19 =
      place(new QPushButton(QStringLiteral("自动识别"), Panel10), "Button19", 320, 256, 75, 33);
  Button20 = place(new QPushButton(QStringLiteral("预览"), Panel10), "Button20", 408, 256, 75, 33);
  Button19->setFocusPolicy(Qt::ClickFocus);
  Button20->setFocusPolicy(Qt::ClickFocus);
  Label9 = make_label(Panel10, "Label9", 24, 320,
                      QStringLiteral("本软件可按卷、章、节三级结构对一个复杂的文本文件进行分割"));
  Label19 = make_label(Panel10, "Label19", 24, 348,
                       QStringLiteral("用%表示任意长度字符串；用?号表示定量字符"));
  Label7 = make_label(Panel10, "Label7", 24, 376,
                      QStringLiteral("在处理的正文前加标志 //////，可更准确的分割文件"));

  Panel1 = place(new QFrame(Panel10), "Panel1", 344, 312, 433, 73);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  Panel1->setAutoFillBackground(true);  // it covers the inputs while shown
  Panel1->hide();
  Label1 = make_label(Panel1, "Label1", 24, 40, QString());
  // Under the text: the share of the book taken, and the button that stops the run. They
  // are placed for the panel as it fills Panel10 (509 x 397 inside the bevels).
  ProgressBar1 = place(new QProgressBar(Panel1), "ProgressBar1", 24, 64, 461, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  Button18 = place(new QPushButton(QStringLiteral("取消"), Panel1), "Button18", 217, 96, 75, 25);

  Label4 = make_label(client_, "Label4", 32, 520, QString());
  {
    QFont f = song_font(13);
    f.setBold(true);
    Label4->setFont(f);
  }
  set_text_colour(Label4, QColor(0, 0, 255));
  Label4->setText(QStringLiteral("主站：") + QString::fromUtf8(FILEFG_HOME_PAGE));
  Label4->adjustSize();
  Label4->setCursor(Qt::PointingHandCursor);
  Label4->installEventFilter(this);
  Label8 = make_label(client_, "Label8", 272, 520, QString::fromUtf8(FILEFG_SUPPORT_LINE));

  // The surface is as large as its controls reach, as the toolkit's auto-scroll range is.
  const QRect reach = client_->childrenRect();
  client_->setFixedSize(reach.right() + 1, reach.bottom() + 1);
  scroll_->setWidget(client_);

  QWidget::setTabOrder(Button16, Edit10);
  QWidget::setTabOrder(Edit10, Button17);
  QWidget::setTabOrder(Button17, Edit15);
  QWidget::setTabOrder(Edit15, ComboBox1);
  QWidget::setTabOrder(ComboBox1, ComboBox2);
  QWidget::setTabOrder(ComboBox2, CheckBox1);
  Button16->setFocus();  // the first tab stop

  connect(Button17, &QPushButton::clicked, this, &TFfilefg::Button17Click);
  connect(Button16, &QPushButton::clicked, this, &TFfilefg::Button16Click);
  connect(Button18, &QPushButton::clicked, this, &TFfilefg::Button18Click);
  connect(Button19, &QPushButton::clicked, this, &TFfilefg::Button19Click);
  connect(Button20, &QPushButton::clicked, this, &TFfilefg::Button20Click);

  // Esc stops a run wherever the focus is in the window; it does nothing when idle.
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &TFfilefg::Button18Click);

  setAcceptDrops(true);  // a book dropped anywhere on the window becomes the source

  move(kDesignPos);
  resize(kDesignSize);
  place_on_screen();
}

TFfilefg::~TFfilefg() = default;

void TFfilefg::FormCreate() {
  setWindowTitle(windowTitle() + QLatin1Char(' ') + QStringLiteral(FILEFG_VERSION));
  Panel1->setGeometry(Panel10->contentsRect());  // inside the bevels; still hidden
  for (QWidget* c : findChildren<QWidget*>()) {
    // Return and Enter press a focused button, as Space does.
    if (auto* b = qobject_cast<QPushButton*>(c)) b->setAutoDefault(true);
    // A field that takes dropped text would take a dropped file's name; files dropped on it
    // go to the window instead.
    if (c->acceptDrops()) c->installEventFilter(this);
  }
}

void TFfilefg::place_on_screen() {
  QScreen* screen = QGuiApplication::screenAt(kDesignPos);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QMargins frame;
  if (windowHandle() && isVisible()) frame = windowHandle()->frameMargins();
  if (frame.isNull()) {
    // Before the window manager has framed the window its frame is not known: reckon with
    // a title bar and borders as the style draws them.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    frame = QMargins(border, title + border, border, border);
  }
  QRect available = screen->availableGeometry();
  const qreal ratio = screen->devicePixelRatio();
  if (ratio != std::floor(ratio)) {
    // At a fractional scale every logical size is rounded from device pixels, the frame's
    // and the screen's too: keep one pixel in hand on every side.
    available = available.marginsRemoved(QMargins(1, 1, 1, 1));
    frame += QMargins(1, 1, 1, 1);
  }
  const QRect client(kDesignPos + QPoint(frame.left(), frame.top()), kDesignSize);
  const QRect fitted = filefg::app::fit_client(client, frame, available);
  move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
  resize(fitted.size());
}

void TFfilefg::Button17Click() {
  if (!services.choose_file) return;
  FileDialogRequest request;
  request.title = QStringLiteral("导入要处理的文件");
  request.file_name = QString();
  request.filter_description = QStringLiteral("导入要处理的文件(*.txt)");
  request.filter_pattern = QStringLiteral("*.txt");
  request.existing_only = true;
  request.resizable = true;
  if (const std::optional<QString> file = services.choose_file(this, request)) {
    Edit10->setText(*file);
  }
}

void TFfilefg::Label4Click() {
  if (services.open_url) services.open_url(QUrl(QString::fromUtf8(FILEFG_HOME_PAGE)));
}

filefg::RunInputs TFfilefg::run_inputs() const {
  filefg::RunInputs in;
  in.source = filefg::app::qstring_to_path(Edit10->text());
  in.mark1 = filefg::app::to_cp936(Edit15->currentText());
  in.mark2 = filefg::app::to_cp936(ComboBox1->currentText());
  in.mark3 = filefg::app::to_cp936(ComboBox2->currentText());
  in.output_encoding =
      ComboBox3->currentIndex() == 1 ? filefg::OutputEncoding::utf8 : filefg::OutputEncoding::gbk;
  in.reset_mode = filefg::ResetMode::create_after_pause;
  in.fs = fs;
  return in;
}

void TFfilefg::Button16Click() {
  // One run at a time: the inputs are locked for the run, but a direct call can still
  // come; a nested run would empty the output folder under the run that is writing into it.
  if (running_) return;
  running_ = true;
  cancel_requested_ = false;
  lock_inputs();
  escape_->setEnabled(true);
  const filefg::RunInputs inputs = run_inputs();
  {
    filefg::app::WindowHost host(*this, progress_pace);
    // The run shows its own messages through the host and throws nothing; whatever a
    // handler run from inside it might throw is still never let through the event loop.
    try {
      const filefg::RunResult result = filefg::run_split(inputs, host);
      if (result.status == filefg::RunStatus::done && host.folder_unopened()) {
        // Without a file manager nothing else would say where the files went.
        show_message(QStringLiteral("已写入 %1 个文件：").arg(result.pieces_written) +
                     filefg::app::path_to_qstring(result.output_folder));
      }
    } catch (const std::exception& e) {
      show_message(QString::fromLocal8Bit(e.what()));
    }
  }
  // A normal end has hidden the panel already. After a failure its message has been closed
  // by now; the panel goes as well, so the inputs are reachable and another run can start.
  Panel1->hide();
  escape_->setEnabled(false);
  unlock_inputs();
  running_ = false;
  cancel_requested_ = false;
  if (close_pending_) {
    close_pending_ = false;
    close();
  }
}

void TFfilefg::Button18Click() {
  if (running_) cancel_requested_ = true;
}

void TFfilefg::lock_inputs() {
  QWidget* focus = QApplication::focusWidget();
  focus_before_run_ = (focus && isAncestorOf(focus)) ? focus : nullptr;
  // Every input of the window, except the read-only source field, which shows the book
  // being processed, and the progress panel, which is the run's own.
  locked_.clear();
  for (QWidget* c : client_->findChildren<QWidget*>()) {
    if (c == Panel1 || Panel1->isAncestorOf(c) || !c->isEnabled()) continue;
    const auto* edit = qobject_cast<QLineEdit*>(c);
    const bool input = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                       qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QAbstractSlider*>(c) ||
                       (edit && !edit->isReadOnly());
    if (!input) continue;
    bool inside_other_input = false;  // the edit field of a combo box goes with its box
    for (QWidget* p = c->parentWidget(); p && p != client_; p = p->parentWidget())
      inside_other_input =
          inside_other_input || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p);
    if (!inside_other_input) locked_.emplace_back(c);
  }
  // The focus goes to the source field first, so that disabling the focused control does
  // not pass it along the controls still to be disabled.
  if (focus_before_run_) Edit10->setFocus(Qt::OtherFocusReason);
  for (const QPointer<QWidget>& c : locked_) c->setEnabled(false);
}

void TFfilefg::unlock_inputs() {
  // What reached the window during the run and is still queued (a click queued in the
  // pause, keys typed while a large old tree was deleted) is handled now, while the inputs
  // are still disabled, so that none of it acts once they are enabled again.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  for (const QPointer<QWidget>& c : locked_)
    if (c) c->setEnabled(true);
  locked_.clear();
  if (focus_before_run_ && focus_before_run_->isEnabled() && focus_before_run_->isVisible())
    focus_before_run_->setFocus(Qt::OtherFocusReason);
  focus_before_run_ = nullptr;
}

bool TFfilefg::take_source_files(const QStringList& local_files) {
  if (running_) return false;
  if (local_files.size() != 1) {
    show_message(QStringLiteral("一次只能拖入一个文件!"));
    return false;
  }
  const QFileInfo info(local_files.first());
  if (info.isDir()) {
    show_message(QStringLiteral("不能拖入文件夹，请拖入一个文本文件!"));
    return false;
  }
  if (!info.isFile()) {  // not local, gone, or a device
    show_message(QStringLiteral("只能拖入本机上的一个文件!"));
    return false;
  }
  Edit10->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
  return true;
}

void TFfilefg::dragEnterEvent(QDragEnterEvent* event) {
  if (!running_ && dragged_files(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TFfilefg::dragMoveEvent(QDragMoveEvent* event) {
  if (!running_ && dragged_files(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TFfilefg::dropEvent(QDropEvent* event) {
  const std::optional<QStringList> files = dragged_files(event->mimeData());
  if (running_ || !files) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  take_source_files(*files);
}

void TFfilefg::Button19Click() {
  if (running_) return;
  // The window has no case option: only marks that work case-blind are proposed.
  const filefg::BookSuggestion b = filefg::suggest_for_book(
      filefg::app::qstring_to_path(Edit10->text()), *fs, filefg::SuggestOptions{false});
  if (b.status != filefg::RunStatus::done) return show_message(filefg::app::from_cp936(b.message));
  if (b.proposals.empty()) return show_message(QStringLiteral("没有找到章节标题"));
  const filefg::Suggestion& s = b.proposals[0];
  Edit15->setCurrentText(filefg::app::from_cp936(s.mark1));
  ComboBox1->setCurrentText(filefg::app::from_cp936(s.mark2));
  ComboBox2->setCurrentText(filefg::app::from_cp936(s.mark3));
}

void TFfilefg::Button20Click() {
  if (running_) return;
  const filefg::PreviewResult r = filefg::preview_split(run_inputs(), CheckBox1->isChecked());
  if (r.status != filefg::RunStatus::done) return show_message(filefg::app::from_cp936(r.message));
  filefg::app::PreviewDialog dialog(r, this);
  if (show_preview)
    show_preview(dialog);
  else
    dialog.exec();
}

void TFfilefg::show_message(const QString& text) {
  if (services.message) services.message(this, QStringLiteral("提示"), text);
}

void TFfilefg::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The run goes on to its end; the window closes once it has returned.
    close_pending_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

bool TFfilefg::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Placed once more when the window manager's frame is known, so that the whole frame,
  // not only the client area, lies on the screen.
  if (!placed_with_frame_ && isVisible() && windowHandle() &&
      !windowHandle()->frameMargins().isNull()) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
      case QEvent::Expose:
        placed_with_frame_ = true;
        place_on_screen();
        break;
      default:
        break;
    }
  }
  return handled;
}

bool TFfilefg::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (watched != this && dragged_files(drop->mimeData())) {
        if (event->type() == QEvent::Drop) {
          dropEvent(drop);
        } else {
          dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        }
        return true;
      }
      break;
    }
    default:
      break;
  }
  if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && Label4->rect().contains(me->position().toPoint())) {
      Label4Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
