// The preview dialog: the heading plan the split would follow, one row per heading as a
// tree (卷 > 章 > 节), each with its check box (kept or left out), its level, its line, the
// file it goes to, its lines and characters, and what the plan noted of it; under the tree
// the book's text around the selected heading, read when it is selected. The plan is edited
// here: Space keeps or leaves out the selected heading, Ctrl+1..3 set its level, Ctrl+T makes
// it the contents entry, 添加标题 (Ctrl+N) makes the selected text line a heading; the
// names, counts and tree follow at once. 按预览分割 (Ctrl+Return) closes the dialog to run the
// split by the edited plan; 保存方案 (Ctrl+S) and 打开方案 (Ctrl+O) write and read the plan
// file of the command line's --headings.
#pragma once

#include <memory>

#include <QAbstractItemModel>
#include <QDialog>

#include "app/logic/plan_edit.hpp"
#include "app/services.hpp"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace filefg::app {

// The editor's rows as a tree model. Column 0 holds the heading and its check box.
class PlanModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column { kHeading, kLevel, kLine, kFile, kLines, kChars, kNotes, kColumns };
  explicit PlanModel(window::PlanEditor& editor, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

  // The model index of editor row i (column 0), and back.
  QModelIndex index_of(std::size_t row) const;
  static std::size_t row_of(const QModelIndex& index);
  // The editor changed: the whole tree is told anew.
  void reset();

 private:
  window::PlanEditor& editor_;
  std::vector<int> position_;  // each row's place among its parent's children
};

class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  PreviewDialog(std::unique_ptr<window::PlanEditor> editor, const Services& services,
                QWidget* parent = nullptr);
  ~PreviewDialog() override;

  QTreeView* tree = nullptr;
  PlanModel* model = nullptr;
  QListWidget* text = nullptr;  // the book's lines around the selected heading
  QLabel* summary = nullptr;
  QLabel* note = nullptr;  // what the last action said (a plan saved, a file refused)
  QPushButton* add_button = nullptr;
  QPushButton* split_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* open_button = nullptr;

  window::PlanEditor& editor() { return *editor_; }
  // The selected heading's row, kNoLine when none.
  std::size_t selected_row() const;
  void select_row(std::size_t row);

  // The editing actions, as their keys and buttons do them.
  void toggle_selected();
  void set_selected_level(int level);
  void make_selected_contents();
  void add_selected_line();
  void split_by_preview();
  void save_plan();
  void open_plan();

  bool eventFilter(QObject* watched, QEvent* event) override;

  // Whether the dialog was closed by 按预览分割.
  bool split_requested() const { return split_requested_; }

  // Lines shown before and after the selected heading.
  static constexpr std::size_t kBefore = 3, kAfter = 12;

 private:
  void edited(std::size_t row_to_select);
  void show_text_around(std::size_t row);
  void update_summary();

  std::unique_ptr<window::PlanEditor> editor_;
  Services services_;
  std::size_t text_first_ = 0;  // the book line of the text list's first item
  bool split_requested_ = false;
};

}  // namespace filefg::app
