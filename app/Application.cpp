// SPDX-License-Identifier: MIT
#include "Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "Unit1.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString ApplicationTitleFromPath(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  const qsizetype first =
      name.at(0).isHighSurrogate() && name.size() > 1 && name.at(1).isLowSurrogate() ? 2 : 1;
  return name.left(first) + name.mid(first).toLower();
}

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

QString FailureText(const QString& message) {
  if (message.isEmpty()) return message;
  char32_t last = message.back().unicode();
  if (message.size() > 1 && message.back().isLowSurrogate() &&
      message.at(message.size() - 2).isHighSurrogate())
    last = QChar::surrogateToUcs4(message.at(message.size() - 2), message.back());
  return last > U'.' ? message + u'.' : message;
}

void ShowFailure(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), FailureText(message), QMessageBox::Ok,
                  parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

ShowMode ShowModeForCommand(int command) {
  switch (command) {
    case 3:  // SW_SHOWMAXIMIZED
      return ShowMode::Maximized;
    case 7:  // SW_SHOWMINNOACTIVE
      return ShowMode::Minimized;
    default:
      return ShowMode::Normal;
  }
}

int StartupShowCommand() {
  constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT
#ifdef Q_OS_WIN
  STARTUPINFOW info{};
  info.cb = sizeof info;
  GetStartupInfoW(&info);
  if (info.dwFlags & STARTF_USESHOWWINDOW) return info.wShowWindow;
#endif
  return kShowDefault;
}

void ShowMainWindow(QWidget& window, ShowMode mode) {
  switch (mode) {
    case ShowMode::Maximized:
      window.showMaximized();
      break;
    case ShowMode::Minimized:
      window.showMinimized();
      return;
    case ShowMode::Normal:
      window.show();
      break;
  }
  // A program's first window is the active one, keys go to it, also where
  // no window manager gives it the focus.
  window.activateWindow();
}

void InitialiseApplication(QApplication& app) {
  // The title is the platform's default, made from the executable's name;
  // no display name is set, since Qt would add it to every window caption.
  QCoreApplication::setApplicationName(
      ApplicationTitleFromPath(QCoreApplication::applicationFilePath()));
  QGuiApplication::setDesktopFileName(QStringLiteral(BUKVOPLET_APP_ID));
  app.setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));

  // Qt's own texts (the failure box's button, the boxes' context menus) in
  // the user's language where Qt has a translation.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);

  // The window is drawn for MS Sans Serif and Courier New. Where they are
  // missing: a sans-serif of the same text height, and Liberation Mono,
  // which has Courier New's metrics.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                              QStringLiteral("Liberation Sans")});
  QFont::insertSubstitutions(QStringLiteral("Courier New"),
                             {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                              QStringLiteral("DejaVu Sans Mono")});
}

QStringList FilesToOpen(const QStringList& arguments) {
  QStringList files;
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (options && arguments[i] == QStringLiteral("--")) {
      options = false;
      continue;
    }
    files << arguments[i];
  }
  return files;
}

int RunApplication(QApplication& app) {
  InitialiseApplication(app);
  TForm1 form;
  ShowMainWindow(form, ShowModeForCommand(StartupShowCommand()));
  const QStringList files = FilesToOpen(QCoreApplication::arguments());
  if (!files.isEmpty()) form.OpenFiles(files);
  return app.exec();  // 0 once the window has closed: nothing asks for another status
}
