// SPDX-License-Identifier: MIT
// The acrostic window: the input box's lines with the letter that counts
// on each marked, the letters read down, a check against the word they
// should spell, and the search for hidden acrostics. A window of its own
// beside the form, which it leaves as it is.
#ifndef BUKVOPLET_APP_ACROSTICWINDOW_H
#define BUKVOPLET_APP_ACROSTICWINDOW_H

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QWidget>

#include <memory>
#include <stop_token>

#include "AcrosticAnalysis.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class TResultEdit;

// The lines of an Analysis, a row each: the line's number, its letter and
// its text with the letter marked.
class LinesModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Number, Letter, Text, Columns };
  // The letter's place in the line's text (Qt::UserRole): a QPoint of its
  // start and length, or none.
  static constexpr int kLetterRole = Qt::UserRole;
  // The line's LineMark::State (Qt::UserRole + 1).
  static constexpr int kStateRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;
  void Show(std::shared_ptr<const Analysis> analysis);
  const Analysis* Shown() const { return analysis_.get(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::shared_ptr<const Analysis> analysis_;
};

// The differences of an Analysis's check, a row each, told as they are
// shown: a check may have tens of thousands.
class DifferencesModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  // The line the difference is shown on (LineOf; Qt::UserRole).
  static constexpr int kLineRole = Qt::UserRole;

  using QAbstractListModel::QAbstractListModel;
  void Show(std::shared_ptr<const Analysis> analysis);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::shared_ptr<const Analysis> analysis_;
};

class TAcrosticWindow final : public QWidget {
  Q_OBJECT

 public:
  // Follows `input`: its text is worked out again a moment after it last
  // changed, away from the form's thread.
  TAcrosticWindow(QTextEdit* input, QWidget* form);
  ~TAcrosticWindow() override;

  // How long after the last change of the input the text is worked out.
  static constexpr int kDelayMs = 300;

  // The window's controls, for the program's tests.
  QComboBox* Pick;
  QSpinBox* Nth;
  TResultEdit* Letters;
  QLineEdit* Word;
  QCheckBox* Fold;
  QLabel* Counts;
  QTableView* Lines;
  QTabWidget* Tabs;
  QListView* Differences;
  QPushButton* FindButton;
  QPushButton* CancelButton;
  QProgressBar* Progress;
  QTableWidget* Places;

  LinesModel* Model() const { return model_; }
  // Whether the work on the text is done: what shows is the input's text
  // as it is now.
  bool Settled() const;

 public slots:
  // Works the input's text out again now.
  void Refresh();
  // Looks for hidden acrostics in the input's text.
  void FindHidden();
  void CancelFind();
  // Selects the lines of place `row` of the list in the input box, and
  // shows them here, read in the place's direction: selected among the
  // lines, and their letters alone read down, until other lines are
  // selected or the text changes.
  void ShowPlace(int row);

 signals:
  // The text shown has been worked out (for tests and the status).
  void Analysed();
  // The search has ended, with or without places.
  void Searched();

 private:
  void InputChanged();
  void ShowAnalysis(std::shared_ptr<const Analysis> analysis);
  void PlacesFound(const HiddenPlaces& found);
  // Empties the list of places, and shows `note` there instead, if any.
  void ShowPlacesNote(const QString& note);
  // Takes the places off the list when they were found in another text
  // than `text`, the input's now: their lines would be others.
  void CheckPlacesCurrent(const QString& text);
  void ScrollToLine(std::uint64_t line);
  // The letters read down: those of the place shown, while its lines are
  // selected in the text it was found in, or else all of them.
  void ShowLetters();
  // Selects the lines of the place shown.
  void SelectPlace();
  // The user has selected other lines: the place is shown no more.
  void LinesSelected();
  LetterChoice Choice() const;

  QTextEdit* input_;
  LinesModel* model_;
  DifferencesModel* differences_;
  QTimer* delay_;
  QFutureWatcher<std::shared_ptr<const Analysis>> analysing_;
  // Stops the work under way, which a change of the input makes stale.
  std::stop_source stopping_;
  bool stale_ = true;     // the input changed since the last work began
  bool awaited_ = false;  // a work began whose result has not shown
  QFutureWatcher<HiddenPlaces>* searching_;
  // A search was started and not cancelled since: what a search cancelled
  // gives is dropped, even when it was done before the cancel came.
  bool search_wanted_ = false;
  // The text the list tells of, its places or that it has none; null when
  // the list tells of no text.
  QString places_text_;
  bool ListTellsOfText() const { return !places_text_.isNull(); }
  // The lines of the place shown, from 1, or 0 when none is.
  std::uint64_t place_first_ = 0, place_last_ = 0;
  // A place is shown, and `shown` is the text it was found in.
  bool PlaceIn(const Analysis& shown) const {
    return place_first_ != 0 && ListTellsOfText() && shown.text == places_text_ &&
           place_last_ <= shown.lines.size();
  }
  bool selecting_ = false;  // the window itself selects lines
};

#endif  // BUKVOPLET_APP_ACROSTICWINDOW_H
