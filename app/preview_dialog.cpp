// The preview dialog over the editable plan.
#include "app/preview_dialog.hpp"

#include <QBrush>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

#include "app/logic/plan_io.hpp"
#include "encoding/paths.hpp"
#include "plan/heading_plan.hpp"
#include "text/bytes.hpp"

namespace filefg::app {

namespace {

// What the plan noted of a heading, in a few words each.
QString notes_of(const window::EditRow& r, const window::RowShape& s) {
  // Each flag bit of a row has its own words, and this table's order is the order in which the
  // notes are joined.
  static const std::pair<unsigned, const char*> kWords[] = {{kGapBefore, "前有缺号"},
                                                            {kFillsGap, "补缺号"},
                                                            {kRepeatKept, "重复"},
                                                            {kSameNumber, "同号"},
                                                            {kRestart, "重新编号"},
                                                            {kUnnumbered, "无编号"},
                                                            {kFromContents, "据目录"},
                                                            {kGluedBefore, "标题在上行末"},
                                                            {kRunsOn, "连正文"},
                                                            {kProse, "像句子"},
                                                            {kCut, "截短"}};
  QStringList words;
  // The preamble note and the 新加 note come before every flag note.
  if (s.in_preamble) words << QStringLiteral("在起始标志前");
  if (r.added) words << QStringLiteral("新加");
  for (const auto& [bit, word] : kWords)
    if (r.flags & bit) words << QString::fromUtf8(word);
  // Only a kept row whose shape is marked carried gets this note; a row that is left out never
  // does.
  if (r.kept && s.carried) words << QStringLiteral("行少，并入下一标题的文件");
  return words.join(QStringLiteral("，"));
}

QString level_text(int level) {
  // The contents' level shows as 目录; every other level shows as its number.
  return level == kContentsLevel ? QStringLiteral("目录") : QString::number(level);
}

}  // namespace

PlanModel::PlanModel(window::PlanEditor& editor, QObject* parent)
    : QAbstractItemModel(parent), editor_(editor) {
  // The positions are filled before any view asks for an index.
  reset();
}

void PlanModel::reset() {
  beginResetModel();
  // There is one slot per editor row. The loop walks every parent, from -1 (the root) through each
  // row, and records each child's place in its parent's list; parent() and index_of() need that
  // place to build an index.
  position_.assign(editor_.size(), 0);
  for (int p = -1; p < static_cast<int>(editor_.size()); ++p) {
    const std::vector<std::size_t>& c = editor_.children(p);
    for (std::size_t k = 0; k < c.size(); ++k) position_[c[k]] = static_cast<int>(k);
  }
  endResetModel();
}

QModelIndex PlanModel::index(int row, int column, const QModelIndex& parent) const {
  // Each index carries its editor row in internalId, and the root stands as parent -1.
  const int p = parent.isValid() ? static_cast<int>(row_of(parent)) : -1;
  const std::vector<std::size_t>& c = editor_.children(p);
  // A row or column outside the parent's children gives an invalid index.
  if (row < 0 || static_cast<std::size_t>(row) >= c.size() || column < 0 || column >= kColumns)
    return {};
  return createIndex(row, column, static_cast<quintptr>(c[static_cast<std::size_t>(row)]));
}

QModelIndex PlanModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // The parent's own place among its siblings comes from position_, so reset() must have run after
  // the last change to the editor.
  const int p = editor_.shape(row_of(child)).parent;
  if (p < 0) return {};
  return createIndex(position_[static_cast<std::size_t>(p)], 0, static_cast<quintptr>(p));
}

int PlanModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as a Qt tree model expects.
  if (parent.isValid() && parent.column() != 0) return 0;
  const int p = parent.isValid() ? static_cast<int>(row_of(parent)) : -1;
  return static_cast<int>(editor_.children(p).size());
}

int PlanModel::columnCount(const QModelIndex&) const {
  return kColumns;
}

std::size_t PlanModel::row_of(const QModelIndex& index) {
  return static_cast<std::size_t>(index.internalId());
}

QModelIndex PlanModel::index_of(std::size_t row) const {
  // A row past the editor's size gives an invalid index, and select_row then does nothing.
  if (row >= editor_.size()) return {};
  return createIndex(position_[row], 0, static_cast<quintptr>(row));
}

QVariant PlanModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const std::size_t i = row_of(index);
  const window::EditRow& r = editor_.row(i);
  const window::RowShape& s = editor_.shape(i);
  // Only the heading column carries the check box.
  if (role == Qt::CheckStateRole && index.column() == kHeading)
    return r.kept ? Qt::Checked : Qt::Unchecked;
  // This test comes before the notes' colour, so a left-out or preamble row stays grey in every
  // column, notes included.
  if (role == Qt::ForegroundRole && (!r.kept || s.in_preamble)) return QBrush(Qt::gray);
  if (role == Qt::ForegroundRole && index.column() == kNotes && r.flags != 0)
    return QBrush(QColor(0xB0, 0x40, 0x00));
  // The three number columns are right-aligned.
  if (role == Qt::TextAlignmentRole &&
      (index.column() == kLines || index.column() == kChars || index.column() == kLine))
    return int(Qt::AlignRight | Qt::AlignVCenter);
  // Display and tooltip share the same text, except in the file column.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kHeading:
      return from_cp936(trim(r.text));
    case kLevel:
      return level_text(r.level);
    case kLine:
      // Lines are stored from 0 and shown from 1.
      return QString::number(r.line + 1);
    case kFile: {
      if (s.file.empty()) return QString();
      const QString path = from_cp936(s.file);
      // The tooltip holds the whole path, and the cell holds only what follows the last '/'. For
      // example, "out/卷一/第1章.txt" shows as "第1章.txt".
      return role == Qt::ToolTipRole ? path : path.section(QLatin1Char('/'), -1);
    }
    case kLines:
      // Lines and characters are blank for a row that is left out or in the preamble.
      return r.kept && !s.in_preamble ? QString::number(s.lines) : QString();
    case kChars:
      return r.kept && !s.in_preamble ? QString::number(s.chars) : QString();
    case kNotes:
      return notes_of(r, s);
    default:
      return {};
  }
}

bool PlanModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the heading's check box can be changed through the model.
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != kHeading) return false;
  editor_.set_kept(row_of(index), value.toInt() == Qt::Checked);
  // The whole tree is reset rather than one cell signalled, so that every row's file, counts and
  // place are read again from the editor.
  reset();
  return true;
}

Qt::ItemFlags PlanModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kHeading) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant PlanModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* kNames[] = {"标题", "级别", "行", "文件", "行数", "字数", "提示"};
  // A section outside the seven columns gives an empty QVariant.
  return section >= 0 && section < kColumns ? QString::fromUtf8(kNames[section]) : QVariant();
}

PreviewDialog::PreviewDialog(std::unique_ptr<window::PlanEditor> editor, const Services& services,
                             QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), services_(services) {
  setObjectName(QStringLiteral("PreviewDialog"));
  setWindowTitle(QStringLiteral("预览"));
  setModal(true);
  // Its designed size, or less where the screen is smaller.
  QSize size(900, 640);
  // The screen's available size is scaled by 9/10 before bounding. For example, a 1024×600 screen
  // gives 921×540, so the dialog opens at 900×540.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);

  model = new PlanModel(*editor_, this);
  tree = new QTreeView(this);
  tree->setObjectName(QStringLiteral("PreviewTree"));
  tree->setModel(model);
  // Nothing is edited in place; changes come only through the check box, the shortcuts and the
  // buttons.
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setUniformRowHeights(true);  // a long tree scrolls without measuring every row
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setAllColumnsShowFocus(true);
  // The heading and its file share what the numbers leave, so that every column shows
  // whatever the dialog's width; the numbers keep widths that hold seven digits.
  QHeaderView* header = tree->header();
  // The heading and file columns stretch instead of the last one, so the notes column keeps its
  // own width.
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(40);
  const std::pair<int, int> fixed[] = {{PlanModel::kLevel, 44},
                                       {PlanModel::kLine, 68},
                                       {PlanModel::kLines, 60},
                                       {PlanModel::kChars, 76}};
  for (const auto& [column, width] : fixed) {
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->resizeSection(column, width);
  }
  header->setSectionResizeMode(PlanModel::kHeading, QHeaderView::Stretch);
  header->setSectionResizeMode(PlanModel::kFile, QHeaderView::Stretch);
  // The filter catches a bare Space in the tree (see eventFilter).
  tree->installEventFilter(this);
  // Every level is expanded, so every heading is visible at once.
  tree->expandAll();

  text = new QListWidget(this);
  text->setObjectName(QStringLiteral("PreviewText"));
  text->setUniformItemSizes(true);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tree);
  split->addWidget(text);
  // The tree takes three parts of the height and the text one part.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);

  summary = new QLabel(this);
  summary->setObjectName(QStringLiteral("PreviewSummary"));
  note = new QLabel(this);
  note->setObjectName(QStringLiteral("PreviewNote"));

  add_button = new QPushButton(QStringLiteral("添加标题"), this);
  save_button = new QPushButton(QStringLiteral("保存方案"), this);
  open_button = new QPushButton(QStringLiteral("打开方案"), this);
  split_button = new QPushButton(QStringLiteral("按预览分割"), this);
  auto* close_button = new QPushButton(QStringLiteral("关闭"), this);
  // No button becomes the default, so Return alone presses nothing; the split needs Ctrl+Return.
  for (QPushButton* b : {add_button, save_button, open_button, split_button, close_button})
    b->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(add_button);
  row->addWidget(save_button);
  row->addWidget(open_button);
  row->addStretch(1);
  row->addWidget(split_button);
  row->addWidget(close_button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary);
  layout->addWidget(split, 1);
  layout->addWidget(note);
  layout->addLayout(row);

  connect(add_button, &QPushButton::clicked, this, &PreviewDialog::add_selected_line);
  connect(save_button, &QPushButton::clicked, this, &PreviewDialog::save_plan);
  connect(open_button, &QPushButton::clicked, this, &PreviewDialog::open_plan);
  connect(split_button, &QPushButton::clicked, this, &PreviewDialog::split_by_preview);
  // Closing rejects the dialog, so split_requested_ stays false.
  connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
  auto key = [this](QKeySequence k, auto f) {
    auto* s = new QShortcut(k, this);
    // Each shortcut belongs to the dialog at window scope, so it works whether the focus is in the
    // tree or in the text list.
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, f);
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { set_selected_level(1); });
  key(QKeySequence(Qt::CTRL | Qt::Key_2), [this] { set_selected_level(2); });
  key(QKeySequence(Qt::CTRL | Qt::Key_3), [this] { set_selected_level(3); });
  key(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { make_selected_contents(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { add_selected_line(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { split_by_preview(); });
  // Ctrl with the keypad Enter does the same as Ctrl+Return.
  key(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { split_by_preview(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save_plan(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { open_plan(); });
  // This connection is to the current selection model; open_plan must make it again after it
  // replaces the model.
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) {
            if (now.isValid()) show_text_around(PlanModel::row_of(now));
          });

  update_summary();
  if (editor_->size() > 0) {
    // The first heading that is not in the preamble.
    std::size_t first = 0;
    while (first + 1 < editor_->size() && editor_->shape(first).in_preamble) ++first;
    select_row(first);
  }
  tree->setFocus();
}

PreviewDialog::~PreviewDialog() = default;

std::size_t PreviewDialog::selected_row() const {
  const QModelIndex i = tree->currentIndex();
  // Returns kNoLine when the tree has no current index.
  return i.isValid() ? PlanModel::row_of(i) : window::kNoLine;
}

void PreviewDialog::select_row(std::size_t row) {
  const QModelIndex i = model->index_of(row);
  if (!i.isValid()) return;
  tree->setCurrentIndex(i);
  tree->scrollTo(i);
  // The text is refreshed here as well, because setting an index that is already current emits no
  // currentChanged.
  show_text_around(row);
}

void PreviewDialog::toggle_selected() {
  const std::size_t i = selected_row();
  if (i == window::kNoLine) return;
  editor_->toggle(i);
  edited(i);
}

void PreviewDialog::set_selected_level(int level) {
  const std::size_t i = selected_row();
  if (i == window::kNoLine) return;
  editor_->set_level(i, level);
  edited(i);
}

void PreviewDialog::make_selected_contents() {
  const std::size_t i = selected_row();
  if (i == window::kNoLine) return;
  editor_->set_contents(i);
  edited(i);
}

void PreviewDialog::add_selected_line() {
  QListWidgetItem* item = text->currentItem();
  if (!item) return;
  // The list's row is turned back into a book line. For example, with text_first_ at 117 and item
  // 5 current, the line is 122.
  const std::size_t line = text_first_ + static_cast<std::size_t>(text->row(item));
  const std::size_t around = selected_row();
  // The new heading takes the selected row's level, except the contents' level; with no row
  // selected it takes 2.
  int level = 2;
  if (around != window::kNoLine && editor_->row(around).level != kContentsLevel)
    level = editor_->row(around).level;
  std::string line_text;
  // The line's text is read through the index, capped at kPlanTextBytes; it stays empty when the
  // book has no index.
  if (const auto& index = editor_->book().index) {
    const std::vector<std::string> l = index->read_lines(line, 1, kPlanTextBytes);
    if (!l.empty()) line_text = l.front();
  }
  // add_heading gives the new row's place, and that row is then selected.
  const std::size_t row = editor_->add_heading(line, std::move(line_text), level);
  edited(row);
}

void PreviewDialog::split_by_preview() {
  // The flag is set before accept() so that the caller sees it once exec() returns.
  split_requested_ = true;
  accept();
}

void PreviewDialog::save_plan() {
  // Without a plan-file chooser, nothing happens.
  if (!services_.choose_plan_file) return;
  // The suggested name is the book's file name plus ".plan". For example, "book.txt" gives
  // "book.txt.plan".
  const QString suggested = path_to_qstring(editor_->book().source).section(QLatin1Char('/'), -1) +
                            QStringLiteral(".plan");
  const std::optional<QString> file = services_.choose_plan_file(this, true, suggested);
  if (!file) return;
  const std::string failed = window::save_plan(
      *editor_, qstring_to_path(*file), editor_->book().fs ? *editor_->book().fs : native_fs());
  // The note shows the saved path, or the failure converted from engine text.
  note->setText(failed.empty() ? QStringLiteral("方案已保存：") + *file : from_cp936(failed));
}

void PreviewDialog::open_plan() {
  // A plan is read against the book's index, so there is nothing to open without one.
  if (!services_.choose_plan_file || !editor_->book().index) return;
  const std::optional<QString> file = services_.choose_plan_file(this, false, QString());
  if (!file) return;
  FileSystem& fs = editor_->book().fs ? *editor_->book().fs : native_fs();
  window::LoadedPlan loaded =
      window::load_plan(qstring_to_path(*file), editor_->book().source, fs, *editor_->book().index);
  // On a failure the message is shown and the current editor stays as it was.
  if (!loaded.message.empty()) {
    note->setText(from_cp936(loaded.message));
    return;
  }
  window::PreviewBook book = editor_->book();
  // The first row's line of the loaded plan, or kNoLine when it has no row, is handed to
  // preview_book.
  const std::size_t first = loaded.rows.empty() ? window::kNoLine : loaded.rows.front().line;
  window::PreviewBook fresh =
      window::preview_book(book.source, book.fs, book.index, book.preamble_end, first);
  // The new editor keeps the old editor's numbering setting.
  editor_ = std::make_unique<window::PlanEditor>(std::move(fresh), std::move(loaded.rows),
                                                 editor_->numbering());
  // The model holds the editor by reference: it is made anew with it.
  auto* old = model;
  model = new PlanModel(*editor_, this);
  // The tree is switched to the new model before the old model is deleted.
  tree->setModel(model);
  delete old;
  // setModel gives the tree a new selection model, so the text pane's connection is made again.
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) {
            if (now.isValid()) show_text_around(PlanModel::row_of(now));
          });
  // When any lines differ from the book, the note counts them.
  note->setText(loaded.changed ? QStringLiteral("已打开方案：%1（%2 行与书中的文字已不同）")
                                     .arg(*file)
                                     .arg(loaded.changed)
                               : QStringLiteral("已打开方案：") + *file);
  // After opening, the first row is selected.
  edited(0);
}

void PreviewDialog::edited(std::size_t row_to_select) {
  // Resetting collapses the tree, so it is expanded again before the summary and selection follow.
  model->reset();
  tree->expandAll();
  update_summary();
  select_row(row_to_select);
}

void PreviewDialog::show_text_around(std::size_t row) {
  text->clear();
  const auto& index = editor_->book().index;
  if (!index || row >= editor_->size()) return;
  const std::size_t line = editor_->row(row).line;
  text_first_ = line > kBefore ? line - kBefore : 0;
  const std::vector<std::string> lines =
      index->read_lines(text_first_, line - text_first_ + 1 + kAfter, 400);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t at = text_first_ + k;
    // The line number is shown from 1 and right-aligned in six places, followed by two blanks.
    auto* item = new QListWidgetItem(QStringLiteral("%1  ").arg(at + 1, 6) + from_cp936(lines[k]));
    // Lines that are headings in the plan are shown in bold.
    if (editor_->row_at_line(at) != window::kNoLine) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
    }
    text->addItem(item);
  }
  // The heading's own line is made current, so 添加标题 starts from it.
  text->setCurrentRow(static_cast<int>(line - text_first_));
}

void PreviewDialog::update_summary() {
  std::size_t kept = 0;
  // Each kept row adds one, because the bool converts to 0 or 1.
  for (std::size_t i = 0; i < editor_->size(); ++i) kept += editor_->row(i).kept;
  summary->setText(QStringLiteral("%1 个标题（保留 %2 个），将写入 %3 个文件：%4")
                       .arg(editor_->size())
                       .arg(kept)
                       .arg(editor_->files())
                       .arg(path_to_qstring(editor_->book().output_folder)));
}

bool PreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Only a Space without modifiers toggles the row, and the event is consumed so the tree does
    // not handle it as well.
    if (k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
      toggle_selected();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace filefg::app
