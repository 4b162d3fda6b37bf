// The hidden web-page viewer.
#include "app/TFweb.hpp"

#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/app_icon.hpp"

// Qt::Window makes this a top-level window even when it has a parent; its font, palette and
// designed places are set before FormCreate.
TFweb::TFweb(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Fweb"));
  setWindowTitle(QStringLiteral("网页浏览"));
  setWindowIcon(filefg::app::app_icon());
  QFont f;
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
  f.setPixelSize(11);
  setFont(f);
  {
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
  }
  WebBrowser1 = new QTextBrowser(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  // A clicked link is followed neither inside the view nor in the desktop browser.
  WebBrowser1->setOpenLinks(false);
  WebBrowser1->setOpenExternalLinks(false);
  WebBrowser1->setGeometry(88, 40, 289, 201);
  move(262, 94);
  resize(771, 756);
}

TFweb::~TFweb() = default;

void TFweb::FormCreate() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // SetNoConstraint keeps the layout from sizing the window from the view's hints.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->addWidget(WebBrowser1);
  WebBrowser1->setGeometry(rect());  // at once, though the window is never laid out on screen
}

// Every show request arrives here, so the argument is dropped and the widget stays hidden.
void TFweb::setVisible(bool /*visible*/) {
  QWidget::setVisible(false);
}
