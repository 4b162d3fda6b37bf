// The main window's design, control by control, and its handlers. Places and sizes are in
// device-independent pixels; Qt scales them with the screen.
#include "app/TFfilefg.hpp"

#include "app/logic/advice.hpp"
#include "app/logic/book_index.hpp"
#include "app/logic/plan_edit.hpp"
#include "app/logic/run_view.hpp"
#include "app/logic/scale.hpp"
#include "app/logic/texts.hpp"
#include "app/preview_dialog.hpp"
#include "plan/mark_hits.hpp"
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
#include <thread>

#include "app/app_icon.hpp"
#include "app/placement.hpp"
#include "plan/book_plan.hpp"

#ifndef FILEFG_HOME_PAGE
#error "FILEFG_HOME_PAGE must be defined by the build"
#endif
#ifndef FILEFG_SUPPORT_LINE
#error "FILEFG_SUPPORT_LINE must be defined by the build"
#endif

namespace {

using filefg::app::FileDialogRequest;
using filefg::window::Job;
namespace text = filefg::window::text;

QString q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A label stands beside its field, its text centred on the field's height.
void centre_on(QLabel* label, const QWidget* field) {
  label->move(label->x(), field->y() + (field->height() - label->height()) / 2);
}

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
  // EPUB: one e-book beside the book instead of the folder, in the rest of that row, under
  // 预览.
  CheckBox2 = place(new QCheckBox(QStringLiteral("EPUB"), Panel10), "CheckBox2", 408, 224, 75, 17);
  Button16 =
      place(new QPushButton(QStringLiteral("开始处理"), Panel10), "Button16", 232, 256, 75, 33);
  // Beside the Start button, in the free part of its row, out of the design's tab cycle.
  Button19 =
      place(new QPushButton(QStringLiteral("自动识别"), Panel10), "Button19", 320, 256, 75, 33);
  Button20 = place(new QPushButton(QStringLiteral("预览"), Panel10), "Button20", 408, 256, 75, 33);
  // The line under the marks: the hint once a book is chosen, 自动识别's result; one line,
  // cut with an ellipsis (the whole text as its tip).
  Label21 = place(new QLabel(Panel10), "Label21", 96, 199, 401, 20);
  set_text_colour(Label21, QColor(0, 0, 160));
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
  surface_ = client_->size();
  scroll_->setWidget(client_);

  QWidget::setTabOrder(Button16, Edit10);
  QWidget::setTabOrder(Edit10, Button17);
  QWidget::setTabOrder(Button17, Edit15);
  QWidget::setTabOrder(Edit15, ComboBox1);
  QWidget::setTabOrder(ComboBox1, ComboBox2);
  QWidget::setTabOrder(ComboBox2, CheckBox1);
  // After the design's controls: the output encoding, 自动识别 and 预览, then round again.
  QWidget::setTabOrder(CheckBox1, ComboBox3);
  QWidget::setTabOrder(ComboBox3, CheckBox2);
  QWidget::setTabOrder(CheckBox2, Button19);
  QWidget::setTabOrder(Button19, Button20);
  Button16->setFocus();  // the first tab stop

  // Labels centred on their fields.
  centre_on(Label17, Edit10);
  centre_on(Label18, Edit15);
  centre_on(Label2, ComboBox1);
  centre_on(Label3, ComboBox2);
  centre_on(Label20, ComboBox3);

  // Alt keys that change no caption: each presses its button when the button takes input.
  const std::pair<Qt::Key, QPushButton*> alt_keys[] = {
      {Qt::Key_A, Button19}, {Qt::Key_P, Button20}, {Qt::Key_S, Button16}, {Qt::Key_B, Button17}};
  for (const auto& [key, button] : alt_keys) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, b = button] {
      if (!state_.locked() && b->isEnabled()) b->click();
    });
  }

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

  post_ = std::make_unique<filefg::app::QtGuiPost>(this);
  runner_ = std::make_unique<filefg::window::JobRunner>(*post_);
  look_runner_ = std::make_unique<filefg::window::JobRunner>(*post_);
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { numbering_ = on; });
  numbering_ = CheckBox1->isChecked();
  // A new book (Browse, a drop, the command line): a look at its headings for the hint.
  connect(Edit10, &QLineEdit::textChanged, this, [this] {
    set_note(QString());
    study_.reset();
    look_at_book();
  });

  // Every control as designed, for the design's scale.
  for (QWidget* parent : {client_, static_cast<QWidget*>(Panel10), static_cast<QWidget*>(Panel1)})
    for (QWidget* c : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      designed_.push_back(
          {c, c->geometry(), c->font().pixelSize(), qobject_cast<QLabel*>(c) != nullptr});

  move(kDesignPos);
  resize(kDesignSize);
  place_on_screen();
}

TFfilefg::~TFfilefg() {
  // The runners wait for their jobs, which may still post to the window: they go first.
  runner_.reset();
  look_runner_.reset();
}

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
  // Where the design does not fit, it is drawn smaller as a whole before anything scrolls.
  const double scale = filefg::window::fit_scale(
      {kDesignSize.width(), kDesignSize.height()}, frame.left() + frame.right(),
      frame.top() + frame.bottom(), {available.width(), available.height()});
  if (scale != scale_) apply_scale(scale);
  const QSize size(filefg::window::scaled(kDesignSize.width(), scale),
                   filefg::window::scaled(kDesignSize.height(), scale));
  const QRect client(kDesignPos + QPoint(frame.left(), frame.top()), size);
  const QRect fitted = filefg::app::fit_client(client, frame, available);
  move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
  resize(fitted.size());
}

void TFfilefg::apply_scale(double scale) {
  scale_ = scale;
  using filefg::window::scaled;
  for (const Designed& d : designed_) {
    if (!d.widget) continue;
    QFont f = d.widget->font();
    if (d.font_pixels > 0) f.setPixelSize(scaled(d.font_pixels, scale));
    d.widget->setFont(f);
    const QRect g = d.geometry;
    if (d.label && d.widget != Label6 && d.widget != Label21) {
      d.widget->move(scaled(g.x(), scale), scaled(g.y(), scale));
      d.widget->adjustSize();  // a label is as large as its text
    } else {
      d.widget->setGeometry(scaled(g.x(), scale), scaled(g.y(), scale), scaled(g.width(), scale),
                            scaled(g.height(), scale));
    }
  }
  centre_ink(Label6);
  centre_on(Label17, Edit10);
  centre_on(Label18, Edit15);
  centre_on(Label2, ComboBox1);
  centre_on(Label3, ComboBox2);
  centre_on(Label20, ComboBox3);
  Panel1->setGeometry(Panel10->contentsRect());
  client_->setFixedSize(scaled(surface_.width(), scale), scaled(surface_.height(), scale));
}

void TFfilefg::Button17Click() {
  if (state_.locked() || !services.choose_file) return;
  FileDialogRequest request;
  request.title = QStringLiteral("导入要处理的文件");
  request.file_name = QString();
  request.filter_description = QStringLiteral("导入要处理的文件(*.txt)");
  request.filter_pattern = QStringLiteral("*.txt");
  request.existing_only = true;
  request.resizable = true;
  if (const std::optional<QString> file = services.choose_file(this, request)) {
    batch_.clear();  // one book chosen: no batch any more
    Edit10->setText(*file);
  }
}

void TFfilefg::Label4Click() {
  if (services.open_url) services.open_url(QUrl(QString::fromUtf8(FILEFG_HOME_PAGE)));
}

filefg::window::ControlValues TFfilefg::control_values() const {
  filefg::window::ControlValues v;
  v.source = filefg::app::qstring_to_path(Edit10->text());
  v.mark1 = Edit15->currentText().toStdString();
  v.mark2 = ComboBox1->currentText().toStdString();
  v.mark3 = ComboBox2->currentText().toStdString();
  v.numbering = CheckBox1->isChecked();
  v.utf8_output = ComboBox3->currentIndex() == 1;
  v.epub_output = CheckBox2->isChecked();
  return v;
}

filefg::RunInputs TFfilefg::run_inputs() const {
  return filefg::window::run_inputs(control_values(), fs);
}

bool TFfilefg::begin_job(Job job, std::function<void(filefg::window::JobContext&)> work,
                         std::function<void()> ended) {
  if (!state_.begin(job)) return false;
  lock_inputs();
  escape_->setEnabled(true);
  if (!runner_->start(std::move(work), [this, ended = std::move(ended)] {
        if (ended) ended();
        end_job();
      })) {
    end_job();
    return false;
  }
  return true;
}

void TFfilefg::end_job() {
  // A normal end has hidden the panel already; after a failure its message has been closed
  // by now, and the panel goes as well.
  Panel1->hide();
  escape_->setEnabled(false);
  unlock_inputs();
  if (state_.ended()) close();
}

void TFfilefg::Button16Click() {
  if (batch_.size() > 1 && Edit10->text() == filefg::app::path_to_qstring(batch_.front())) {
    start_batch();
  } else {
    start_split(nullptr);
  }
}

void TFfilefg::start_batch() {
  if (state_.locked()) return;
  const filefg::RunInputs inputs = filefg::window::run_inputs(control_values(), fs, nullptr);
  auto batch = std::make_shared<filefg::window::Batch>();
  auto view = std::make_shared<filefg::app::WindowView>(*this);
  const filefg::app::ProgressPace pace = progress_pace;
  auto work = [this, inputs, books = batch_, batch, view, pace](filefg::window::JobContext& job) {
    filefg::window::run_batch(
        job, *batch, books, inputs, *view, numbering_, pace, [this](const std::string& question) {
          if (!services.ask) return int(filefg::window::BatchAnswer::split_anyway);
          return services.ask(
              this, q(text::kCaption), q(question),
              {q(text::kAnswerSkipBooks), q(text::kAnswerSplitAnyway), q(text::kAnswerCancel)});
        });
  };
  auto ended = [this, batch, view] {
    if (batch->refused) return;
    view->hide_panel();
    show_message(q(filefg::window::batch_summary(batch->books)));
  };
  begin_job(Job::split, std::move(work), std::move(ended));
}

void TFfilefg::start_split(std::shared_ptr<const filefg::PlanRows> plan) {
  // One job at a time: the inputs are locked for it, but a direct call can still come; a
  // second run would empty the output folder under the run that is writing into it.
  if (state_.locked()) return;
  const filefg::RunInputs inputs = filefg::window::run_inputs(control_values(), fs, plan);
  struct Outcome {
    filefg::RunResult result;
    bool unopened = false;
    bool ran = false;
    bool autodetect = false;  // the question's answer 自动识别
  };
  auto outcome = std::make_shared<Outcome>();
  auto view = std::make_shared<filefg::app::WindowView>(*this);
  const filefg::app::ProgressPace pace = progress_pace;
  auto work = [this, inputs, outcome, view, pace](filefg::window::JobContext& job) {
    // No silent one-file run: when mark 1 takes no line of the book, ask first.
    if (!inputs.plan && !inputs.mark1.empty()) {
      filefg::FileSystem& files = inputs.fs ? *inputs.fs : filefg::native_fs();
      const filefg::MarkHits hits = filefg::find_mark_hits(
          inputs.source, files, filefg::Marks{inputs.mark1, inputs.mark2, inputs.mark3});
      if (const auto question = filefg::window::question_before_run(inputs, hits)) {
        const int answer = job.ask<int>(
            [this, sentence = *question] {
              if (!services.ask) return int(filefg::window::Answer::split_anyway);
              return services.ask(this, q(text::kCaption), q(sentence),
                                  {q(text::kAnswerAutodetect), q(text::kAnswerSplitAnyway),
                                   q(text::kAnswerCancel)});
            },
            int(filefg::window::Answer::cancel));
        if (answer == int(filefg::window::Answer::autodetect)) outcome->autodetect = true;
        if (answer != int(filefg::window::Answer::split_anyway)) return;
      }
    }
    filefg::window::WorkerHost host(job, *view, numbering_, pace);
    outcome->result = filefg::run_split(inputs, host);
    outcome->unopened = host.folder_unopened();
    outcome->ran = true;
  };
  auto ended = [this, outcome, view] {
    if (outcome->ran && outcome->result.status == filefg::RunStatus::done && outcome->unopened) {
      // Without a file manager nothing else would say where the files went.
      const filefg::RunResult& r = outcome->result;
      show_message(
          q(r.output_file.empty()
                ? text::written(r.pieces_written,
                                filefg::app::path_to_qstring(r.output_folder).toStdString())
                : text::written_epub(filefg::app::path_to_qstring(r.output_file).toStdString())));
    }
    if (outcome->autodetect)
      QMetaObject::invokeMethod(this, &TFfilefg::Button19Click, Qt::QueuedConnection);
  };
  begin_job(Job::split, std::move(work), std::move(ended));
}

void TFfilefg::Button18Click() {
  if (state_.cancel()) runner_->cancel();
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
  // What reached the window during the job was queued before the job's end, which comes as
  // a queued call too: it has been handled, by disabled inputs, before this runs.
  for (const QPointer<QWidget>& c : locked_)
    if (c) c->setEnabled(true);
  locked_.clear();
  if (focus_before_run_ && focus_before_run_->isEnabled() && focus_before_run_->isVisible())
    focus_before_run_->setFocus(Qt::OtherFocusReason);
  focus_before_run_ = nullptr;
}

bool TFfilefg::take_source_files(const QStringList& local_files) {
  if (state_.locked() || local_files.isEmpty()) return false;
  // Every file must be one: a folder or what is no local file among them refuses the drop.
  std::vector<std::filesystem::path> books;
  QString first;
  for (const QString& file : local_files) {
    const QFileInfo info(file);
    if (info.isDir()) {
      show_message(q(text::kDropFolder));
      return false;
    }
    if (!info.isFile()) {  // not local, gone, or a device
      show_message(q(text::kDropNotLocal));
      return false;
    }
    const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
    if (first.isEmpty()) first = path;
    books.push_back(filefg::app::qstring_to_path(path));
  }
  batch_.clear();
  Edit10->setText(first);
  if (books.size() > 1) {
    // Several books: 开始处理 splits them one after the other; the first is the one shown,
    // which 自动识别 and 预览 look at.
    batch_ = std::move(books);
    set_note(q(filefg::window::batch_note(batch_.size())));
  }
  return true;
}

void TFfilefg::dragEnterEvent(QDragEnterEvent* event) {
  if (!state_.locked() && dragged_files(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TFfilefg::dragMoveEvent(QDragMoveEvent* event) {
  if (!state_.locked() && dragged_files(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TFfilefg::dropEvent(QDropEvent* event) {
  const std::optional<QStringList> files = dragged_files(event->mimeData());
  if (state_.locked() || !files) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  take_source_files(*files);
}

void TFfilefg::Button19Click() {
  if (state_.locked()) return;
  const std::filesystem::path source = filefg::app::qstring_to_path(Edit10->text());
  filefg::FileSystem* files = fs;
  auto study = std::make_shared<std::shared_ptr<const filefg::BookStudy>>();
  begin_job(
      Job::autodetect,
      [source, files, study](filefg::window::JobContext&) {
        // The window has no case option: only marks that work case-blind are proposed.
        *study = std::make_shared<const filefg::BookStudy>(
            filefg::study_book(source, files ? *files : filefg::native_fs(),
                               filefg::SourceEncoding::automatic, filefg::SuggestOptions{false}));
      },
      [this, study] { autodetect_done(*study); });
}

void TFfilefg::autodetect_done(const std::shared_ptr<const filefg::BookStudy>& study) {
  if (!study) return;
  if (study->status != filefg::RunStatus::done)
    return show_message(filefg::app::from_cp936(study->message));
  if (study->proposals.empty() && !study->plan.has_headings())
    return show_message(q(text::kNoHeadings));
  if (!study->proposals.empty()) {
    const filefg::Suggestion& s = study->proposals[0];
    Edit15->setCurrentText(filefg::app::from_cp936(s.mark1));
    ComboBox1->setCurrentText(filefg::app::from_cp936(s.mark2));
    ComboBox2->setCurrentText(filefg::app::from_cp936(s.mark3));
  }
  study_ = study;
  study_values_ = control_values();
  set_note(q(filefg::window::autodetect_line(*study)));
}

void TFfilefg::Button20Click() {
  if (state_.locked()) return;
  const filefg::window::ControlValues values = control_values();
  const filefg::RunInputs inputs = filefg::window::run_inputs(values, fs);
  // After 自动识别, while the fields hold what it filled in: the book's heading plan.
  const auto& v = study_values_;
  std::shared_ptr<const filefg::BookStudy> study =
      study_ && v.source == values.source && v.mark1 == values.mark1 && v.mark2 == values.mark2 &&
              v.mark3 == values.mark3
          ? study_
          : nullptr;
  struct Made {
    std::unique_ptr<filefg::window::PlanEditor> editor;
    std::string message;  // engine text: why there is none
  };
  auto made = std::make_shared<Made>();
  auto work = [inputs, study, made, numbering = values.numbering](filefg::window::JobContext& job) {
    filefg::FileSystem& files = inputs.fs ? *inputs.fs : filefg::native_fs();
    std::vector<filefg::window::EditRow> rows;
    std::size_t preamble_end = filefg::window::kNoLine;
    std::shared_ptr<const filefg::window::BookIndex> index;
    std::atomic<bool> cancelled{false};
    if (study) {
      rows = filefg::window::rows_of_plan(study->plan);
      if (study->preamble_end != static_cast<std::size_t>(-1)) preamble_end = study->preamble_end;
      index = filefg::window::BookIndex::build(inputs.source, files, study->encoding, &cancelled);
    } else {
      // The marks' headings and the book's index, read side by side.
      std::thread indexing([&] {
        index = filefg::window::BookIndex::build(inputs.source, files, inputs.source_encoding,
                                                 &cancelled);
      });
      filefg::window::MarkedRows m = filefg::window::rows_of_marks(inputs);
      if (m.status != filefg::RunStatus::done) cancelled = true;
      indexing.join();
      if (m.status != filefg::RunStatus::done) {
        made->message = m.message;
        return;
      }
      rows = std::move(m.rows);
      preamble_end = m.preamble_end;
      if (rows.empty()) {
        // The marks take no line: the book's own heading plan, if it finds any, is what
        // there is to edit.
        const filefg::BookPlan plan = filefg::plan_for_book(inputs.source, files);
        if (plan.status == filefg::RunStatus::done) rows = filefg::window::rows_of_plan(plan.plan);
      }
    }
    if (job.cancel_requested() || !index || !index->ok()) return;
    const std::size_t first = rows.empty() ? filefg::window::kNoLine : rows.front().line;
    made->editor = std::make_unique<filefg::window::PlanEditor>(
        filefg::window::preview_book(inputs.source, inputs.fs, index, preamble_end, first),
        std::move(rows), numbering);
  };
  auto ended = [this, made] {
    if (!made->message.empty()) return show_message(filefg::app::from_cp936(made->message));
    if (!made->editor) return;
    // Shown once the job has ended and the inputs are free again (the dialog is modal).
    QMetaObject::invokeMethod(
        this,
        [this, editor = std::shared_ptr<filefg::window::PlanEditor>(
                   std::move(made->editor))]() mutable { show_preview_dialog(std::move(editor)); },
        Qt::QueuedConnection);
  };
  begin_job(Job::preview, std::move(work), std::move(ended));
}

void TFfilefg::show_preview_dialog(std::shared_ptr<filefg::window::PlanEditor> editor) {
  // Nothing opens over a window that closed when the reading ended (a close asked during it).
  if (state_.locked() || !isVisible()) return;
  auto own = std::make_unique<filefg::window::PlanEditor>(std::move(*editor));
  filefg::app::PreviewDialog dialog(std::move(own), services, this);
  if (show_preview)
    show_preview(dialog);
  else
    dialog.exec();
  if (dialog.split_requested()) start_split(dialog.editor().run_rows());
}

void TFfilefg::set_note(const QString& note) {
  Label21->setToolTip(note);
  Label21->setText(Label21->fontMetrics().elidedText(note, Qt::ElideRight, Label21->width()));
}

void TFfilefg::look_at_book() {
  if (look_runner_->busy()) {
    look_again_ = true;
    return;
  }
  look_again_ = false;
  const filefg::RunInputs inputs = run_inputs();
  if (inputs.source.empty() || inputs.mark1.empty()) return;
  auto hint = std::make_shared<std::string>();
  const QString source = Edit10->text();
  // The look reads the book only, through the real file system: it is no part of a run.
  look_runner_->start(
      [inputs, hint](filefg::window::JobContext&) {
        filefg::FileSystem& files = filefg::native_fs();
        const filefg::MarkHits hits = filefg::find_mark_hits(
            inputs.source, files, filefg::Marks{inputs.mark1, inputs.mark2, inputs.mark3});
        if (!hits.read || hits.mark1) return;
        const filefg::BookPlan plan = filefg::plan_for_book(inputs.source, files);
        if (plan.status == filefg::RunStatus::done)
          *hint = filefg::window::marks_hint(hits, plan.plan);
      },
      [this, hint, source] {
        if (look_again_) return look_at_book();
        // Said only while the book is the one looked at and nothing else was said since.
        if (Edit10->text() == source && Label21->text().isEmpty()) set_note(q(*hint));
      });
}

void TFfilefg::show_message(const QString& text) {
  if (services.message) services.message(this, QStringLiteral("提示"), text);
}

void TFfilefg::closeEvent(QCloseEvent* event) {
  if (!state_.close_requested()) {
    // The job goes on to its end; the window closes once it has returned.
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
