// The program's start-up order, shared by the entry point, the tests and the timing
// program: Qt's translations, the application title, then the main window, then the hidden
// viewer.
#pragma once

#include <QString>
#include <memory>

#include "app/TFfilefg.hpp"
#include "app/TFweb.hpp"

namespace filefg::app {

// Qt's own texts (the file dialog, the buttons of message boxes) in Simplified Chinese,
// whatever the system's language: Qt's translations for zh_CN are loaded from Qt's
// translations folder, or from "translations" beside the program. Returns whether they
// were found. Needs the application object.
bool install_translations();

// The title of the task-bar button and the task-switcher entry.
void set_application_title();

struct Windows {
  std::unique_ptr<TFfilefg> Ffilefg;  // the main window; closing it ends the program
  std::unique_ptr<TFweb> Fweb;        // created hidden, and hidden for good
};

// Creates the main window and runs its FormCreate, then the viewer and its FormCreate, and
// shows the main window. A book given (the program's argument, as a desktop entry passes
// the file it was asked to open) becomes the source file, as an absolute path in the
// system's form. Needs the application object.
Windows create_windows(const QString& book = QString());

}  // namespace filefg::app
