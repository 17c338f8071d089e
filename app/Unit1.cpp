// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <cstdint>

#include "AcrosticWindow.h"
#include "Application.h"
#include "Controls.h"
#include "Languages.h"
#include "bukvoplet/acrostic.h"
#include "bukvoplet/read.h"
#include "bukvoplet/utf16.h"

namespace {

// Where the window is placed on the screen; the form gives only its size.
constexpr int kLeft = 578;
constexpr int kTop = 245;

// The window was laid out at 96 pixels per inch with a text height of 13.
constexpr int kDesignDpi = 96;
constexpr int kDesignTextHeight = 13;

// a * b / c rounded to the nearest whole number, halves away from zero.
int MulDiv(int a, int b, int c) {
  const std::int64_t p = std::int64_t{a} * b;
  const std::int64_t q = (p >= 0) == (c > 0) ? (2 * p + c) / (2 * c) : (2 * p - c) / (2 * c);
  return static_cast<int>(q);
}

// Font heights are whole pixels, as the form gives them in points for a
// 96 pixels-per-inch screen.
int DesignPixels(const QFont& font) { return MulDiv(font.pointSize(), kDesignDpi, 72); }

// The letters down the lines, as text views, read as `bukvoplet-cli
// acrostic` reads them.
std::u16string FirstLetters(std::u16string_view text, std::u16string_view line_ends) {
  return bukvoplet::LineLettersOf(text, bukvoplet::LinePick::First, line_ends, 0,
                                  bukvoplet::LetterForm::Read);
}
std::u16string LastLetters(std::u16string_view text, std::u16string_view line_ends) {
  return bukvoplet::LineLettersOf(text, bukvoplet::LinePick::Last, line_ends, 0,
                                  bukvoplet::LetterForm::Read);
}

// An entry of the input box's context menu, with a shortcut (function keys:
// no editing key of Qt's and no keyboard layout takes them) that works
// anywhere in `window`.
QAction* MenuItem(QWidget* window, const QString& text, const QString& tip,
                  const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, window);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  action->setToolTip(tip);
  action->setStatusTip(tip);
  window->addAction(action);
  return action;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  AcrosticItem = MenuItem(this, QStringLiteral("Акростих (первые буквы строк)"),
                          QStringLiteral("Выписать подряд первую букву каждой строки. Тире, "
                                         "кавычки, скобки и отступы в начале строки "
                                         "пропускаются, строки без букв тоже."),
                          {Qt::Key_F7});
  TelestichItem = MenuItem(this, QStringLiteral("Телестих (последние буквы строк)"),
                           QStringLiteral("Выписать подряд последнюю букву каждой строки. Знаки "
                                          "препинания в конце строки пропускаются, строки без "
                                          "букв тоже."),
                           {Qt::Key_F8});
  AcrosticWindowItem =
      MenuItem(this, QStringLiteral("Акростих…"),
               QStringLiteral("Открыть окно акростиха: строки с отмеченной буквой, буквы подряд, "
                              "проверка по слову и поиск скрытых акростихов."),
               {Qt::Key_F9});
  OpenItem = MenuItem(this, QStringLiteral("Открыть файл…"),
                      QStringLiteral("Открыть текст из файла: в любой кодировке, сжатый, "
                                     "книгу EPUB или FB2, веб-страницу."),
                      QKeySequence::keyBindings(QKeySequence::Open));
  SaveItem = MenuItem(this, QStringLiteral("Сохранить результат…"),
                      QStringLiteral("Сохранить текст нижнего поля в файл, в UTF-8."),
                      QKeySequence::keyBindings(QKeySequence::Save));
  ZoomInItem =
      MenuItem(this, QStringLiteral("Крупнее"), QStringLiteral("Увеличить текст полей."),
               {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
  ZoomOutItem = MenuItem(this, QStringLiteral("Мельче"), QStringLiteral("Уменьшить текст полей."),
                         {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  ZoomResetItem = MenuItem(this, QStringLiteral("Обычный размер"),
                           QStringLiteral("Вернуть текст полей к обычному размеру."),
                           {QKeySequence(Qt::CTRL | Qt::Key_0)});
  // The input box's own key: elsewhere Ctrl+Shift+V is no paste.
  PlainPasteItem = new QAction(QStringLiteral("Вставить как простой текст"), RichEdit1);
  PlainPasteItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  PlainPasteItem->setShortcutContext(Qt::WidgetShortcut);
  PlainPasteItem->setToolTip(QStringLiteral("Вставить только текст, без шрифтов и оформления."));
  RichEdit1->addAction(PlainPasteItem);
  connect(AcrosticItem, &QAction::triggered, this, &TForm1::AcrosticItemClick);
  connect(TelestichItem, &QAction::triggered, this, &TForm1::TelestichItemClick);
  connect(AcrosticWindowItem, &QAction::triggered, this, &TForm1::AcrosticWindowItemClick);
  connect(OpenItem, &QAction::triggered, this, &TForm1::OpenItemClick);
  connect(SaveItem, &QAction::triggered, this, &TForm1::SaveItemClick);
  connect(ZoomInItem, &QAction::triggered, this, [this] { Zoom(1); });
  connect(ZoomOutItem, &QAction::triggered, this, [this] { Zoom(-1); });
  connect(ZoomResetItem, &QAction::triggered, this, [this] { Zoom(0); });
  connect(PlainPasteItem, &QAction::triggered, RichEdit1, &TRichEdit::PastePlainText);
  connect(RichEdit1, &TRichEdit::FilesDropped, this,
          [this](const QStringList& paths) { OpenFiles(paths); });
  setAcceptDrops(true);
  RichEdit1->viewport()->installEventFilter(this);
  RichEdit2->viewport()->installEventFilter(this);
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RichEdit1, &QWidget::customContextMenuRequested, this, &TForm1::RichEdit1ContextPopup);
  HideSelectionWhileUnfocused(RichEdit1);
  HideSelectionWhileUnfocused(RichEdit2);
  AdaptToScreen();
  box_pixels_[0] = RichEdit1->font().pixelSize();
  box_pixels_[1] = RichEdit2->font().pixelSize();
  move(kLeft, kTop);
  RichEdit1->setFocus();
}

void TForm1::AdaptToScreen() {
  const int dpi = logicalDpiY();

  // The window font's height follows the screen's density.
  QFont windowFont = font();
  const int windowPixels = DesignPixels(windowFont);
  windowFont.setPixelSize(dpi == kDesignDpi ? windowPixels : MulDiv(windowPixels, dpi, kDesignDpi));
  windowFont.setStyleHint(QFont::SansSerif);
  setFont(windowFont);

  QWidget* const boxes[] = {RichEdit1, RichEdit2};
  for (QWidget* box : boxes) {
    QFont boxFont = box->font();
    boxFont.setPixelSize(DesignPixels(boxFont));
    boxFont.setStyleHint(QFont::TypeWriter);
    box->setFont(boxFont);
  }

  // If the window font draws text of another height than the layout was
  // made for, every edge, the boxes' font sizes and the client area scale
  // by that height over 13. The window's place on the screen stays.
  QSize client = size();
  const int h = QFontMetrics(windowFont).height();
  if (h != kDesignTextHeight) {
    QWidget* const components[] = {Label1,  RichEdit1, BitBtn1, BitBtn2,
                                   BitBtn3, RichEdit2, BitBtn4};
    for (QWidget* c : components) {
      const QRect g = c->geometry();
      const int left = MulDiv(g.x(), h, kDesignTextHeight);
      const int top = MulDiv(g.y(), h, kDesignTextHeight);
      const int right = MulDiv(g.x() + g.width(), h, kDesignTextHeight);
      const int bottom = MulDiv(g.y() + g.height(), h, kDesignTextHeight);
      c->setGeometry(left, top, right - left, bottom - top);
    }
    for (QWidget* box : boxes) {
      QFont boxFont = box->font();
      const int points = MulDiv(boxFont.pixelSize(), 72, dpi);
      boxFont.setPixelSize(MulDiv(MulDiv(points, h, kDesignTextHeight), dpi, 72));
      box->setFont(boxFont);
    }
    client = QSize(MulDiv(client.width(), h, kDesignTextHeight),
                   MulDiv(client.height(), h, kDesignTextHeight));
  }
  setFixedSize(client);

  // The label is as large as its text.
  const QFontMetrics labelMetrics(Label1->font());
  Label1->resize(labelMetrics.horizontalAdvance(Label1->text()), labelMetrics.height());
}

void TForm1::ShowView(TextView view) {
  Dispatch(this, [&] {
    const BusyCursor busy;  // a view of a whole book takes a moment
    ReplaceBoxText(*RichEdit2, ApplyView(view, *RichEdit1->document()));
  });
}

void TForm1::BitBtn1Click() { ShowView(bukvoplet::MaskWordTails); }

void TForm1::BitBtn4Click() {
  Dispatch(this, [this] { close(); });
}

void TForm1::BitBtn2Click() { ShowView(bukvoplet::ExtractInitials); }

void TForm1::BitBtn3Click() { ShowView(bukvoplet::ExtractCapitalInitials); }

void TForm1::AcrosticItemClick() { ShowView(FirstLetters); }

void TForm1::TelestichItemClick() { ShowView(LastLetters); }

QMenu* TForm1::CreateInputMenu() {
  QMenu* menu = RichEdit1->createStandardContextMenu();
  // Plain paste right after Qt's paste, when there is something to paste.
  const QList<QAction*> entries = menu->actions();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (entries[i]->objectName() != QStringLiteral("edit-paste")) continue;
    PlainPasteItem->setEnabled(entries[i]->isEnabled());
    menu->insertAction(i + 1 < entries.size() ? entries[i + 1] : nullptr, PlainPasteItem);
    break;
  }
  menu->addSeparator();
  menu->addAction(AcrosticItem);
  menu->addAction(TelestichItem);
  menu->addAction(AcrosticWindowItem);
  menu->setToolTipsVisible(true);
  return menu;
}

void TForm1::RichEdit1ContextPopup(const QPoint& pos) {
  QMenu* menu = CreateInputMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A scroll area gives the place in its viewport.
  menu->popup(RichEdit1->viewport()->mapToGlobal(pos));
}

TAcrosticWindow* TForm1::AcrosticWindow() {
  if (!acrostic_window_) acrostic_window_ = new TAcrosticWindow(RichEdit1, this);
  return acrostic_window_;
}

void TForm1::AcrosticWindowItemClick() {
  Dispatch(this, [this] {
    TAcrosticWindow* window = AcrosticWindow();
    if (!window->isVisible()) {
      // Beside the form, on its right where the screen has room, else on
      // its left; no taller than the screen, its frame too (a 768-pixel
      // screen has no room for its first height below the form).
      const QRect form = frameGeometry();
      const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
      int x = form.right() + 8;
      if (screen.isValid() && x + window->width() > screen.right())
        x = std::max(screen.left(), form.left() - 8 - window->frameGeometry().width());
      int y = form.top();
      if (screen.isValid()) {
        // Its frame is known once it has been shown; a title bar's room until then.
        const int frame = window->frameGeometry().height() - window->height();
        const int above = frame > 0 ? frame : 32;
        window->resize(window->width(), std::min(window->height(), screen.height() - above));
        y = std::clamp(y, screen.top(), screen.bottom() + 1 - window->height() - above);
      }
      window->move(x, y);
    }
    window->show();
    window->raise();
    window->activateWindow();
  });
}

bool TForm1::OpenFiles(const QStringList& paths) {
  bool opened = false;
  Dispatch(this, [&] {
    const BusyCursor busy;  // a book takes a moment
    const bukvoplet::input::ReadOptions options = ReadingOptions();
    std::string text;
    for (const QString& path : paths) {
      bukvoplet::input::ReadResult result;
      const std::vector<bukvoplet::input::Text> texts =
          bukvoplet::input::TextsOfFile(QFile::encodeName(path).toStdString(), options, &result);
      using Outcome = bukvoplet::input::ReadResult::Outcome;
      if (result.outcome != Outcome::Read) {
        ShowFailure(this, result.outcome == Outcome::Binary
                              ? QStringLiteral("Не удалось открыть «%1»: это не текст").arg(path)
                              : QStringLiteral("Не удалось открыть «%1»: %2")
                                    .arg(path, QString::fromStdString(result.error)));
        return;
      }
      // The texts of a book, and the files, one after another.
      for (const bukvoplet::input::Text& t : texts) bukvoplet::input::AppendText(text, t.utf8);
    }
    opened = RichEdit1->ReplaceText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // Shown from its beginning, as a file is read.
    if (opened) {
      RichEdit1->moveCursor(QTextCursor::Start);
      RichEdit1->verticalScrollBar()->setValue(0);  // its margin too
    }
  });
  return opened;
}

bool TForm1::SaveResult(const QString& path) {
  bool saved = false;
  Dispatch(this, [&] {
    QString text = BoxText(*RichEdit2->document());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      ShowFailure(this,
                  QStringLiteral("Не удалось сохранить «%1»: %2").arg(path, file.errorString()));
      return;
    }
    saved = true;
  });
  return saved;
}

void TForm1::OpenItemClick() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Открыть файл"), QString(),
      QStringLiteral(
          "Тексты и книги (*.txt *.text *.fb2 *.epub *.html *.htm *.xhtml *.zip *.gz *.bz2 *.xz);;"
          "Все файлы (*)"));
  if (!path.isEmpty()) OpenFiles({path});
}

void TForm1::SaveItemClick() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить результат"),
                                                    QString(), QStringLiteral("Текст (*.txt)"));
  if (!path.isEmpty()) SaveResult(path);
}

void TForm1::Zoom(int steps) {
  zoom_ = steps == 0 ? 0 : std::clamp(zoom_ + steps, -4, 16);
  QWidget* const boxes[] = {RichEdit1, RichEdit2};
  for (int i = 0; i < 2; ++i) {
    QFont font = boxes[i]->font();
    font.setPixelSize(std::max(6, int(std::lround(box_pixels_[i] * std::pow(1.15, zoom_)))));
    boxes[i]->setFont(font);
  }
  RefitBoxText(*RichEdit2);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (TRichEdit::LocalFiles(*event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList paths = TRichEdit::LocalFiles(*event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl and the wheel zoom both boxes; the boxes zoom only a read-only
  // text of their own, and not for a size in pixels.
  if (event->type() == QEvent::Wheel &&
      (watched == RichEdit1->viewport() || watched == RichEdit2->viewport())) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int delta = wheel->angleDelta().y();
      if (delta != 0) Zoom(delta > 0 ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
