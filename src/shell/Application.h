#pragma once
// The program entry and what it sets up for the whole application.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

class QApplication;

namespace zv {

class TForm1;

// The program entry: application object, title, main window, the windows created once
// after it (afterMainWindow), message loop.
int runApplication(int argc, char** argv, const std::function<void(TForm1&)>& afterMainWindow = {});

// `zvuchar BOOK`: once the message loop runs, the window opens BOOK (a path or a file://
// URL, the first argument after the program's own) as the open command would. The
// window has made its start-up by then, the last project's autoload included.
void openFromCommandLine(TForm1& form, const QStringList& arguments);

// The application-wide settings of the entry: title, version, icon, desktop entry and
// Qt's own texts in Russian. Tests call it on their own application object.
void setUpApplication(QApplication& app);

// Loads Qt's Russian translation for Qt's own dialogs and buttons, whatever the user's
// locale: the whole interface is Russian. False when the translation is not installed.
bool installQtTranslation(QApplication& app);

// The program's icon: the windows', the desktop entry's and the tray icon's.
QIcon programIcon();

// The window caption before any file is loaded: the program's name and version.
QString programCaption();

}  // namespace zv
