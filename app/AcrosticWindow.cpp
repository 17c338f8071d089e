// SPDX-License-Identifier: MIT
#include "AcrosticWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

#include "BoxText.h"
#include "Controls.h"

namespace {

// At most this much of a line shows, around its letter.
constexpr qsizetype kShownLine = 300;

// The steps of the search's progress bar.
constexpr int kProgressSteps = 1000;

// Draws a line's text with its letter marked: yellow where it counts, red
// where it is not the intended word's.
class LineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    const QVariant letter = index.data(LinesModel::kLetterRole);
    if (!letter.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);

    // Laid out whole, so that the mark stands where its letter is drawn,
    // after tabs too.
    const QPoint at = letter.toPoint();
    const auto state = static_cast<LineMark::State>(index.data(LinesModel::kStateRole).toInt());
    const QRect r = o.rect.adjusted(3, 0, -3, 0);
    QTextLayout layout(text, o.font);
    QTextOption noWrap;
    noWrap.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(noWrap);
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    marked.setForeground(QColor(Qt::black));
    layout.setFormats({{at.x(), at.y(), marked}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    const int from = int(line.cursorToX(at.x())), to = int(line.cursorToX(at.x() + at.y()));
    painter->save();
    painter->setClipRect(o.rect);
    const bool selected = o.state & QStyle::State_Selected;
    const bool wrong = state == LineMark::Different || state == LineMark::Extra;
    painter->fillRect(QRect(r.left() + from, r.top() + 1, std::max(to - from, 2), r.height() - 2),
                      wrong ? QColor(255, 120, 120) : QColor(255, 230, 90));
    painter->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(r.left(), r.top() + (r.height() - line.height()) / 2));
    painter->restore();
  }
};

// A list whose rows are a line of text each, as high as the text needs,
// without row numbers.
void RowsOfOneLine(QTableView* view) {
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(QFontMetrics(view->font()).lineSpacing() + 4);
}

}  // namespace

void LinesModel::Show(std::shared_ptr<const Analysis> analysis) {
  beginResetModel();
  analysis_ = std::move(analysis);
  endResetModel();
}

int LinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !analysis_ ? 0 : static_cast<int>(analysis_->lines.size());
}

int LinesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Columns;
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
  if (!analysis_ || !index.isValid() || index.row() >= rowCount()) return {};
  const LineMark& line = analysis_->lines[static_cast<std::size_t>(index.row())];
  // Of a long line, the part around its letter.
  qsizetype from = 0;
  if (line.length > kShownLine && line.letter > kShownLine / 3)
    from = std::min(line.letter - kShownLine / 3, line.length - kShownLine);
  const qsizetype shown = std::min(line.length - from, kShownLine);
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case Number:
          return index.row() + 1;
        case Letter:  // as read down; the line shows it as written
          return line.read < 0 ? QString() : analysis_->letters.mid(line.read, line.read_length);
        case Text: {
          QString text = analysis_->text.mid(line.start + from, shown);
          if (from > 0) text.prepend(u'…');
          if (from + shown < line.length) text.append(u'…');
          return text;
        }
      }
      break;
    case kLetterRole:
      if (index.column() == Text && line.letter >= 0 && line.letter < from + shown)
        return QPoint(int(line.letter - from + (from > 0 ? 1 : 0)), int(line.letter_length));
      break;
    case kStateRole:
      return int(line.state);
    case Qt::TextAlignmentRole:
      if (index.column() == Number) return int(Qt::AlignRight | Qt::AlignVCenter);
      break;
    case Qt::ToolTipRole: {
      QStringList tips;
      if (line.look_alike)
        tips << QStringLiteral("Латинская «%1» в слове кириллицей: читается как «%2»")
                    .arg(analysis_->text.mid(line.start + line.letter, line.letter_length),
                         analysis_->letters.mid(line.read, line.read_length));
      if (line.state == LineMark::Different) tips << QStringLiteral("Эта буква не та, что в слове");
      if (line.state == LineMark::Extra) tips << QStringLiteral("Эта буква лишняя для слова");
      if (!tips.isEmpty()) return tips.join(u'\n');
      break;
    }
    default:
      break;
  }
  return {};
}

void DifferencesModel::Show(std::shared_ptr<const Analysis> analysis) {
  beginResetModel();
  analysis_ = std::move(analysis);
  endResetModel();
}

int DifferencesModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !analysis_ || !analysis_->checked) return 0;
  return static_cast<int>(analysis_->check.differences.size());
}

QVariant DifferencesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const bukvoplet::LetterDifference& d =
      analysis_->check.differences[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return DescribeDifference(d);
    case kLineRole:
      return quint64(LineOf(d));
    default:
      return {};
  }
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Number:
      return QStringLiteral("№");
    case Letter:
      return QStringLiteral("Буква");
    case Text:
      return QStringLiteral("Строка");
    default:
      return {};
  }
}

TAcrosticWindow::TAcrosticWindow(QTextEdit* input, QWidget* form)
    : QWidget(form, Qt::Window),
      input_(input),
      model_(new LinesModel(this)),
      differences_(new DifferencesModel(this)),
      delay_(new QTimer(this)),
      searching_(new QFutureWatcher<HiddenPlaces>(this)) {
  setWindowTitle(QStringLiteral("Акростих — Буквоплет"));
  setObjectName(QStringLiteral("AcrosticWindow"));

  Pick = new QComboBox;
  Pick->addItems({QStringLiteral("первая буква строки"), QStringLiteral("последняя буква строки"),
                  QStringLiteral("буква строки номер"), QStringLiteral("по диагонали")});
  Pick->setToolTip(
      QStringLiteral("Какая буква каждой строки читается: первая (акростих), "
                     "последняя (телестих), N-я (мезостих) или k-я буква k-й строки "
                     "(по диагонали)"));
  Nth = new QSpinBox;
  Nth->setRange(1, 999);
  Nth->setValue(2);
  Nth->setEnabled(false);
  auto* pickRow = new QHBoxLayout;
  pickRow->addWidget(new QLabel(QStringLiteral("Читать:")));
  pickRow->addWidget(Pick, 1);
  pickRow->addWidget(Nth);

  Letters = new TResultEdit;
  Letters->setReadOnly(true);
  Letters->setFixedHeight(QFontMetrics(Letters->font()).lineSpacing() * 2 + 12);
  Letters->setToolTip(QStringLiteral("Буквы, прочитанные вниз по строкам"));

  Word = new QLineEdit;
  Word->setPlaceholderText(QStringLiteral("слово или имя, которое должно выйти"));
  Word->setClearButtonEnabled(true);
  Word->setMaxLength(std::numeric_limits<int>::max());  // a word as long as any text
  Fold = new QCheckBox(QStringLiteral("Ё = Е, Й = И"));
  Fold->setToolTip(QStringLiteral("Считать Ё за Е и Й за И, как во многих книгах"));
  Counts = new QLabel;
  auto* wordRow = new QHBoxLayout;
  wordRow->addWidget(new QLabel(QStringLiteral("Проверить:")));
  wordRow->addWidget(Word, 1);
  wordRow->addWidget(Fold);

  Lines = new QTableView;
  Lines->setModel(model_);
  Lines->setItemDelegateForColumn(LinesModel::Text, new LineDelegate(Lines));
  Lines->setSelectionBehavior(QAbstractItemView::SelectRows);
  Lines->setShowGrid(false);
  Lines->setWordWrap(false);
  RowsOfOneLine(Lines);
  Lines->horizontalHeader()->setStretchLastSection(true);
  Lines->setColumnWidth(LinesModel::Number, 56);
  Lines->setColumnWidth(LinesModel::Letter, 48);

  Differences = new QListView;
  Differences->setModel(differences_);
  Differences->setUniformItemSizes(true);
  Differences->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FindButton = new QPushButton(QStringLiteral("Найти скрытые"));
  FindButton->setToolTip(
      QStringLiteral("Искать в тексте строки, первые или последние буквы "
                     "которых складываются в слова"));
  CancelButton = new QPushButton(QStringLiteral("Отмена"));
  CancelButton->setEnabled(false);
  Progress = new QProgressBar;
  Progress->setRange(0, kProgressSteps);
  Progress->setValue(0);
  Progress->setTextVisible(false);
  Places = new QTableWidget(0, 5);
  Places->setHorizontalHeaderLabels({QStringLiteral("Строки"), QStringLiteral("Буквы"),
                                     QStringLiteral("Акростих"), QStringLiteral("Слова"),
                                     QStringLiteral("expect")});
  Places->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Places->setSelectionBehavior(QAbstractItemView::SelectRows);
  Places->setSelectionMode(QAbstractItemView::SingleSelection);
  RowsOfOneLine(Places);
  Places->horizontalHeader()->setStretchLastSection(true);
  Places->setToolTip(QStringLiteral("expect: сколько таких мест дал бы случай во всём тексте"));
  auto* findPage = new QWidget;
  auto* findLayout = new QVBoxLayout(findPage);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(FindButton);
  findRow->addWidget(Progress, 1);
  findRow->addWidget(CancelButton);
  findLayout->addLayout(findRow);
  findLayout->addWidget(Places);

  Tabs = new QTabWidget;
  Tabs->addTab(Differences, QStringLiteral("Отличия от слова"));
  Tabs->addTab(findPage, QStringLiteral("Скрытые акростихи"));

  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(Lines);
  split->addWidget(Tabs);
  // The lines and the tabs share the height alike: the list of places
  // shows ten of them at the window's first size.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pickRow);
  layout->addWidget(Letters);
  layout->addLayout(wordRow);
  layout->addWidget(Counts);
  layout->addWidget(split, 1);
  resize(560, 680);

  delay_->setSingleShot(true);
  delay_->setInterval(kDelayMs);
  connect(delay_, &QTimer::timeout, this, &TAcrosticWindow::Refresh);
  connect(input_, &QTextEdit::textChanged, this, &TAcrosticWindow::InputChanged);
  connect(Pick, &QComboBox::currentIndexChanged, this, [this](int i) {
    Nth->setEnabled(i == 2);
    InputChanged();
  });
  connect(Nth, &QSpinBox::valueChanged, this, &TAcrosticWindow::InputChanged);
  connect(Word, &QLineEdit::textChanged, this, &TAcrosticWindow::InputChanged);
  connect(Fold, &QCheckBox::toggled, this, &TAcrosticWindow::InputChanged);
  connect(&analysing_, &QFutureWatcher<std::shared_ptr<const Analysis>>::finished, this,
          [this] { ShowAnalysis(analysing_.result()); });
  connect(FindButton, &QPushButton::clicked, this, &TAcrosticWindow::FindHidden);
  connect(CancelButton, &QPushButton::clicked, this, &TAcrosticWindow::CancelFind);
  connect(searching_, &QFutureWatcher<HiddenPlaces>::progressValueChanged, Progress,
          &QProgressBar::setValue);
  connect(searching_, &QFutureWatcher<HiddenPlaces>::finished, this, [this] {
    // A search cancelled gives nothing.
    if (search_wanted_ && searching_->future().resultCount() > 0) PlacesFound(searching_->result());
  });
  connect(Places, &QTableWidget::cellClicked, this, [this](int row, int) { ShowPlace(row); });
  connect(Places, &QTableWidget::cellActivated, this, [this](int row, int) { ShowPlace(row); });
  connect(Lines->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TAcrosticWindow::LinesSelected);
  const auto showDifference = [this](const QModelIndex& index) {
    if (const quint64 line = index.data(DifferencesModel::kLineRole).toULongLong())
      ScrollToLine(line);
  };
  connect(Differences, &QListView::activated, this, showDifference);
  connect(Differences, &QListView::clicked, this, showDifference);

  Refresh();
}

TAcrosticWindow::~TAcrosticWindow() {
  // The work on the text and the search end when told; what they give is
  // dropped.
  analysing_.disconnect(this);
  searching_->disconnect(this);
  stopping_.request_stop();
  searching_->cancel();
  analysing_.waitForFinished();
  searching_->waitForFinished();
}

LetterChoice TAcrosticWindow::Choice() const {
  LetterChoice choice;
  constexpr bukvoplet::LinePick kPicks[] = {bukvoplet::LinePick::First, bukvoplet::LinePick::Last,
                                            bukvoplet::LinePick::Nth,
                                            bukvoplet::LinePick::Diagonal};
  choice.pick = kPicks[std::clamp(Pick->currentIndex(), 0, 3)];
  choice.nth = Nth->value();
  return choice;
}

bool TAcrosticWindow::Settled() const { return !stale_ && !delay_->isActive() && !awaited_; }

void TAcrosticWindow::InputChanged() {
  stale_ = true;
  if (awaited_) stopping_.request_stop();
  delay_->start();
}

void TAcrosticWindow::Refresh() {
  delay_->stop();
  if (awaited_) {
    stale_ = true;  // again once this work is done, stopped now
    stopping_.request_stop();
    return;
  }
  stale_ = false;
  awaited_ = true;
  const QString text = BoxText(*input_->document());
  const LetterChoice choice = Choice();
  const QString word = Word->text();
  const bool fold = Fold->isChecked();
  stopping_ = std::stop_source();
  const std::stop_token stop = stopping_.get_token();
  analysing_.setFuture(QtConcurrent::run([text, choice, word, fold, stop] {
    return std::shared_ptr<const Analysis>(std::make_shared<Analysis>(
        Analyse(text, choice, word, fold, [&stop] { return !stop.stop_requested(); })));
  }));
}

void TAcrosticWindow::ShowAnalysis(std::shared_ptr<const Analysis> analysis) {
  awaited_ = false;
  if (analysis->stopped) {  // stale: the input has changed since
    if (stale_ && !delay_->isActive()) Refresh();
    return;
  }
  {
    const QScopedValueRollback quiet(selecting_, true);
    model_->Show(analysis);
  }
  differences_->Show(analysis);
  if (!analysis->checked)
    Counts->setText(Word->text().isEmpty() ? QString() : QStringLiteral("в слове нет букв"));
  else
    Counts->setText(DescribeCounts(analysis->check));
  if (Settled()) CheckPlacesCurrent(analysis->text);
  SelectPlace();
  ShowLetters();
  if (stale_ && !delay_->isActive()) Refresh();
  emit Analysed();
}

void TAcrosticWindow::ShowLetters() {
  const Analysis* shown = model_->Shown();
  if (!shown) return;
  ReplaceBoxText(*Letters, PlaceIn(*shown) ? LettersOfLines(*shown, place_first_, place_last_)
                                           : shown->letters);
}

void TAcrosticWindow::SelectPlace() {
  const Analysis* shown = model_->Shown();
  if (!shown || !PlaceIn(*shown)) {
    place_first_ = place_last_ = 0;
    return;
  }
  const QScopedValueRollback quiet(selecting_, true);
  Lines->scrollTo(model_->index(int(place_first_ - 1), LinesModel::Number),
                  QAbstractItemView::PositionAtCenter);
  Lines->selectionModel()->select(
      QItemSelection(model_->index(int(place_first_ - 1), 0),
                     model_->index(int(place_last_ - 1), LinesModel::Columns - 1)),
      QItemSelectionModel::ClearAndSelect);
}

void TAcrosticWindow::LinesSelected() {
  if (selecting_ || place_first_ == 0) return;
  place_first_ = place_last_ = 0;
  ShowLetters();
}

void TAcrosticWindow::ScrollToLine(std::uint64_t line) {
  if (line == 0 || line > std::uint64_t(model_->rowCount())) return;
  const QModelIndex index = model_->index(int(line - 1), LinesModel::Number);
  Lines->scrollTo(index, QAbstractItemView::PositionAtCenter);
  Lines->selectRow(int(line - 1));
}

void TAcrosticWindow::FindHidden() {
  // The text the window shows, when it is the box's: shared, not copied,
  // so that comparing it with the text later is instant.
  const QString text =
      Settled() && model_->Shown() ? model_->Shown()->text : BoxText(*input_->document());
  ShowPlacesNote(QString());
  Progress->setValue(0);
  CancelButton->setEnabled(true);
  FindButton->setEnabled(false);
  search_wanted_ = true;
  searching_->setFuture(QtConcurrent::run([text](QPromise<HiddenPlaces>& promise) {
    promise.setProgressRange(0, kProgressSteps);
    HiddenPlaces found = FindHiddenPlaces(text, [&promise](double share) {
      promise.setProgressValue(int(share * kProgressSteps));
      return !promise.isCanceled();
    });
    if (!found.stopped) promise.addResult(std::move(found));
  }));
}

void TAcrosticWindow::CancelFind() {
  search_wanted_ = false;
  searching_->cancel();  // it stops within a mebibyte of text
  Progress->setValue(0);
  CancelButton->setEnabled(false);
  FindButton->setEnabled(true);
}

void TAcrosticWindow::ShowPlacesNote(const QString& note) {
  Places->clearSpans();
  Places->setRowCount(0);
  places_text_ = QString();
  if (note.isEmpty()) return;
  Places->setRowCount(1);
  Places->setItem(0, 0, new QTableWidgetItem(note));
  Places->setSpan(0, 0, 1, Places->columnCount());
}

void TAcrosticWindow::PlacesFound(const HiddenPlaces& found) {
  CancelFind();
  if (!found.error.isEmpty()) {
    ShowPlacesNote(found.error);
    emit Searched();
    return;
  }
  if (found.places.empty()) {
    // Said of the text searched: it is taken off once the text has changed.
    ShowPlacesNote(QStringLiteral("ничего не найдено"));
    places_text_ = found.text;
    if (Settled()) CheckPlacesCurrent(model_->Shown()->text);
    emit Searched();
    return;
  }
  ShowPlacesNote(QString());
  Places->setRowCount(int(found.places.size()));
  for (int row = 0; row < int(found.places.size()); ++row) {
    const bukvoplet::find::Found& f = found.places[std::size_t(row)].found;
    const bool first = f.direction == bukvoplet::find::Direction::First;
    auto* lines = new QTableWidgetItem(QStringLiteral("%1–%2").arg(f.first_line).arg(f.last_line));
    lines->setData(Qt::UserRole, QVariantList{quint64(f.first_line), quint64(f.last_line), first});
    Places->setItem(row, 0, lines);
    Places->setItem(
        row, 1,
        new QTableWidgetItem(first ? QStringLiteral("первые") : QStringLiteral("последние")));
    Places->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(f.letters)));
    Places->setItem(row, 3, new QTableWidgetItem(QString::fromStdString(f.words)));
    Places->setItem(
        row, 4,
        new QTableWidgetItem(QString::number(found.places[std::size_t(row)].expect, 'g', 2)));
  }
  Places->resizeColumnsToContents();
  places_text_ = found.text;
  // The text may have changed while it was searched.
  if (Settled()) CheckPlacesCurrent(model_->Shown()->text);
  emit Searched();
}

void TAcrosticWindow::CheckPlacesCurrent(const QString& text) {
  if (!ListTellsOfText()) return;
  if (text == places_text_)
    places_text_ = text;  // shared from now on: the next comparisons are instant
  else
    ShowPlacesNote(QStringLiteral("Текст изменился: найдите скрытые снова"));
}

void TAcrosticWindow::ShowPlace(int row) {
  const QTableWidgetItem* item = Places->item(row, 0);
  if (!item) return;
  const QVariantList place = item->data(Qt::UserRole).toList();
  if (place.size() != 3) return;
  const std::uint64_t first = place[0].toULongLong(), last = place[1].toULongLong();
  if (first == 0 || last < first) return;

  place_first_ = first;
  place_last_ = last;
  // On the text they were found in, the lines in the input box: the text
  // read from it has two characters (CR LF) at each line end where the box
  // has one.
  const Analysis* shown = model_->Shown();
  if (shown && Settled() && PlaceIn(*shown)) {
    const LineMark& a = shown->lines[first - 1];
    const LineMark& b = shown->lines[last - 1];
    // Selected from its end, so that the cursor, which the box shows, is
    // on its first line.
    QTextCursor cursor(input_->document());
    cursor.setPosition(int(b.start + b.length - qsizetype(last - 1)));
    cursor.setPosition(int(a.start - qsizetype(first - 1)), QTextCursor::KeepAnchor);
    input_->setTextCursor(cursor);
    input_->ensureCursorVisible();
    // The input box shows its selection only while it has the focus.
    input_->window()->activateWindow();
    input_->setFocus();
  }
  // Read in the place's direction, and shown there: now, or once the text
  // is read so.
  Pick->setCurrentIndex(place[2].toBool() ? 0 : 1);
  if (Settled()) {
    SelectPlace();
    ShowLetters();
  }
}
