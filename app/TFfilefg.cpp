// The main window's design, control by control, and its handlers. Places and sizes are in
// device-independent pixels; Qt scales them with the screen.
#include "app/TFfilefg.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/app_icon.hpp"
#include "app/window_host.hpp"

#ifndef FILEFG_HOME_PAGE
#error "FILEFG_HOME_PAGE must be defined by the build"
#endif
#ifndef FILEFG_SUPPORT_LINE
#error "FILEFG_SUPPORT_LINE must be defined by the build"
#endif

namespace {

using filefg::app::FileDialogRequest;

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
  Button16 =
      place(new QPushButton(QStringLiteral("开始处理"), Panel10), "Button16", 232, 256, 75, 33);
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

  move(407, 220);
  resize(581, 621);
}

TFfilefg::~TFfilefg() = default;

void TFfilefg::FormCreate() {
  setWindowTitle(windowTitle() + QLatin1Char(' ') + QStringLiteral(FILEFG_VERSION));
  Panel1->setGeometry(Panel10->contentsRect());  // inside the bevels; still hidden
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
  in.reset_mode = filefg::ResetMode::create_after_pause;
  in.fs = fs;
  return in;
}

void TFfilefg::Button16Click() {
  // One run at a time: the Start button can keep the focus under the progress panel, and a
  // click can be queued during the pause; a nested run would empty the output folder under
  // the run that is writing into it.
  if (running_) return;
  running_ = true;
  {
    filefg::app::WindowHost host(*this);
    // The run shows its own messages through the host and throws nothing; whatever a
    // handler run from inside it might throw is still never let through the event loop.
    try {
      filefg::run_split(run_inputs(), host);
    } catch (const std::exception& e) {
      show_message(QString::fromLocal8Bit(e.what()));
    }
  }
  // A normal end has hidden the panel already. After a failure its message has been closed
  // by now; the panel goes as well, so the inputs are reachable and another run can start.
  Panel1->hide();
  running_ = false;
  if (close_pending_) {
    close_pending_ = false;
    close();
  }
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

bool TFfilefg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && Label4->rect().contains(me->position().toPoint())) {
      Label4Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
