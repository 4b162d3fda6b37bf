// Loads the icon from the compiled-in resources. The resources live in a static library,
// so they are registered here explicitly: nothing else would pull their object file in.
#include "app/app_icon.hpp"

static void register_app_resources() {
  Q_INIT_RESOURCE(filefg);
}

namespace filefg::app {

QIcon app_icon() {
  static const bool registered = (register_app_resources(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/filefg/filefg.png"));
}

}  // namespace filefg::app
