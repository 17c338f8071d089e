// SPDX-License-Identifier: MIT
// The program's start, its handling of failures inside a handler, and its
// end.
#ifndef BUKVOPLET_APP_APPLICATION_H
#define BUKVOPLET_APP_APPLICATION_H

#include <QString>
#include <QStringList>

#include <exception>
#include <new>

class QApplication;
class QWidget;

// The application's title as it follows from the executable's path: the
// file name without its directory and without anything from its first dot
// on, every letter after the first lowercased ("/opt/BUKVOPLET.bin" gives
// "Bukvoplet").
QString ApplicationTitleFromPath(const QString& path);

// The application's title: it names the task-bar entry and captions message
// boxes. Set by InitialiseApplication.
QString ApplicationTitle();

// `message` as a failure box shows it: with a full stop added when its last
// character sorts after the full stop.
QString FailureText(const QString& message);

// Shows `message` (FailureText of it) in a modal critical message box with
// an OK button, captioned with the application title, over `parent`, and
// returns when the user has closed it.
void ShowFailure(QWidget* parent, const QString& message);

// Runs one reaction to the user. An exception that escapes it is reported
// with ShowFailure over `window`, and the program goes on with the next
// event; nothing escapes into Qt.
template <class Handler>
void Dispatch(QWidget* window, Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowFailure(window, QStringLiteral("Недостаточно памяти"));
  } catch (const std::exception& e) {
    ShowFailure(window, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowFailure(window, QStringLiteral("Неизвестная ошибка"));
  }
}

// Shows the busy cursor over all of the application's windows while it
// lives: for a reaction to the user that may take a noticeable time.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// How the main window first shows.
enum class ShowMode { Normal, Maximized, Minimized };

// The show command given to the process at its start (Windows' SW_*
// values): 3 shows maximized, 7 minimized, anything else normally.
ShowMode ShowModeForCommand(int command);

// The show command this process was started with. Only Windows has one; on
// other systems, and on Windows when none was given, it is 10
// (SW_SHOWDEFAULT).
int StartupShowCommand();

// Shows `window` as `mode` says, and makes it the active window unless it
// is minimized.
void ShowMainWindow(QWidget& window, ShowMode mode);

// Readies the application object: its title from the executable's name, the
// program icon, and stand-ins for the window's fonts where those are missing.
void InitialiseApplication(QApplication& app);

// The files the program is started with, from its arguments (the first is
// the program): all of them, but a first "--" that ends the options (the
// program has none) and lets a file's name begin with "-".
QStringList FilesToOpen(const QStringList& arguments);

// The whole program after the application object exists: creates the main
// window, shows it, opens the files it was started with into the input box
// and runs the event loop until the window is closed. Returns the exit
// status, which is 0.
int RunApplication(QApplication& app);

#endif  // BUKVOPLET_APP_APPLICATION_H
