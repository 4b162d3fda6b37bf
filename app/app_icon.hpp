// The application icon, compiled into the program from app/resources.
#pragma once

#include <QIcon>

namespace filefg::app {

// The 128 x 128 picture both windows and the task bar show.
QIcon app_icon();

}  // namespace filefg::app
