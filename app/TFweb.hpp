// The web-page viewer: created at start-up with its one view, and never shown.
#pragma once

#include <QWidget>

class QTextBrowser;

class TFweb : public QWidget {
  Q_OBJECT

 public:
  explicit TFweb(QWidget* parent = nullptr);
  ~TFweb() override;

  // A plain rich-text view standing in for the browser control; it is never given a page.
  QTextBrowser* WebBrowser1 = nullptr;

  // Makes WebBrowser1 fill the client area.
  void FormCreate();

  // The viewer stays hidden whatever asks it to show.
  void setVisible(bool visible) override;
};
