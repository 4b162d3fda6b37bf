// The preview dialog: the pieces a run would write, as the folder tree they would make,
// each file with its number of lines, its first line in the book and its first line's
// text. Read-only; nothing is written.
#pragma once

#include <QDialog>

#include "split/preview.hpp"

class QStandardItemModel;
class QTreeView;

namespace filefg::app {

class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  PreviewDialog(const PreviewResult& preview, QWidget* parent = nullptr);

  QTreeView* tree = nullptr;
  QStandardItemModel* model = nullptr;
};

}  // namespace filefg::app
