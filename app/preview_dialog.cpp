// The preview dialog: a tree of folders and files built from the pieces' relative paths.
#include "app/preview_dialog.hpp"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <map>

#include "app/services.hpp"
#include "text/bytes.hpp"

namespace filefg::app {

PreviewDialog::PreviewDialog(const PreviewResult& preview, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PreviewDialog"));
  setWindowTitle(QStringLiteral("预览"));
  setModal(true);
  resize(720, 480);

  model = new QStandardItemModel(this);
  model->setHorizontalHeaderLabels({QStringLiteral("文件"), QStringLiteral("行数"),
                                    QStringLiteral("起始行"), QStringLiteral("首行")});

  // Folders are made once, in the order the pieces first name them.
  std::map<QString, QStandardItem*> folders;
  std::size_t lines = 0;
  for (const PreviewPiece& p : preview.pieces) {
    const QStringList parts = from_cp936(p.path).split(QLatin1Char('/'));
    QStandardItem* parent_item = model->invisibleRootItem();
    QString so_far;
    for (int k = 0; k + 1 < parts.size(); ++k) {
      so_far += parts[k] + QLatin1Char('/');
      auto it = folders.find(so_far);
      if (it == folders.end()) {
        auto* folder = new QStandardItem(parts[k]);
        folder->setEditable(false);
        QList<QStandardItem*> row = {folder, new QStandardItem, new QStandardItem,
                                     new QStandardItem};
        for (QStandardItem* i : row) i->setEditable(false);
        parent_item->appendRow(row);
        it = folders.emplace(so_far, folder).first;
      }
      parent_item = it->second;
    }
    QList<QStandardItem*> row = {new QStandardItem(parts.back()),
                                 new QStandardItem(QString::number(p.line_count)),
                                 new QStandardItem(QString::number(p.first_line)),
                                 new QStandardItem(from_cp936(trim(p.first_text)))};
    for (QStandardItem* i : row) i->setEditable(false);
    parent_item->appendRow(row);
    lines += p.line_count;
  }

  tree = new QTreeView(this);
  tree->setObjectName(QStringLiteral("PreviewTree"));
  tree->setModel(model);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->expandAll();
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

  auto* summary = new QLabel(QStringLiteral("将写入 %1 个文件，共 %2 行：%3")
                                 .arg(preview.pieces.size())
                                 .arg(lines)
                                 .arg(path_to_qstring(preview.output_folder)),
                             this);
  summary->setObjectName(QStringLiteral("PreviewSummary"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary);
  layout->addWidget(tree);
  layout->addWidget(buttons);
}

}  // namespace filefg::app
