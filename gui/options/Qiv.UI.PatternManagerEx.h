// The include and exclude pattern editor (TPatternManagerEx): the patterns as rows of a
// table under the header "Active", "Action", "Pattern", "Match Against", "Type", edited in
// place (the Action, target and Type cells with drop-down lists), with an "&Add" and a
// "&Remove" button below; a double click on a row previews its pattern. The rows, their rules and the patterns read and
// written are the headless core's (windows/options/Qiv.UI.PatternManagerEx.Core.h); the table asks only for the rows it
// shows, so a long list opens without building every row. Main thread.
#pragma once

#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

class TPatternManagerEx : public QWidget
{
  Q_OBJECT

public:
  explicit TPatternManagerEx(QWidget* pParent = nullptr);
  // The view goes first: a cell editor still open commits into the rows as it closes.
  ~TPatternManagerEx() override;

  TPatternRowList& Rows() { return fRows; }
  TPatternEditorModel* Model() const { return fModel; }
  QTableView* View() const { return fView; }
  QPushButton* AddButton() const { return fAddButton; }
  QPushButton* RemoveButton() const { return fRemoveButton; }

  TOptionalColumns OptionalColumns() const { return fRows.OptionalColumns(); }
  // The columns shown besides "Match Against" and "Pattern"; the editor becomes
  // cWidthWithButtons wide with hcButtons, else cWidthWithoutButtons.
  void SetOptionalColumns(TOptionalColumns pValue);
  static constexpr int cWidthWithButtons = 660;
  static constexpr int cWidthWithoutButtons = 560;
  // The Match Against lists end with "Other...", which picks any column as a target.
  bool AllowCustomTargets() const { return fRows.AllowCustomTargets(); }
  void SetAllowCustomTargets(bool pValue) { fRows.SetAllowCustomTargets(pValue); }
  // The columns picked for "Other..." (empty: cancelled); the column chooser of the shell
  // lists unless replaced.
  std::function<QList<TShellColumnId>(QWidget* pParent)> ChooseCustomTargets;
  // "Other..." of row pRow: the chosen columns become targets of every row and the last is
  // selected in this one; cancelled: the first target.
  void ChooseCustomTarget(int pRow);
  // The buttons of a row (shown with hcButtons): "Delete" removes the row (a single row is
  // emptied instead), "Add" adds an empty row below it.
  void RowDeleteButtonClick(int pRow);
  void RowAddButtonClick(int pRow);
  bool ShowBottomButtons() const { return fShowBottomButtons; }
  void SetShowBottomButtons(bool pValue);
  // With it, a list without rows gets one empty row; without it, empty rows go.
  bool InsertEmptyPanel() const { return fInsertEmptyPanel; }
  void SetInsertEmptyPanel(bool pValue);

  // The patterns into rows (the rows there were go); a pattern longer than the editor
  // takes is refused with a message and nothing changes.
  void Assign(const Ref<IPatternEnumerable>& pPatterns);
  Ref<IPatterns> GetPatterns(TIncludeType pIncludeType);

  // "&Add": an empty row below the current one, its text being edited.
  void AddPattern();
  // "&Remove": the selected rows.
  void RemoveSelected();
  // The preview window over the row's pattern (a row matched against file contents asks
  // first); the pattern the window closes with OK goes into the row. A double click on a
  // row with text opens it, unless a preview window is shown at the moment.
  void ShowPreview(int pRow);
  // The popup menu of the list (also through the keyboard's menu key), made anew for the
  // rows as they are each time it opens; the caller owns it.
  QMenu* CreatePopupMenu();

  // A modal dialog with one editor over pPatterns, set up by pConfig, always with at least
  // one row. OK writes every row into pPatterns (cleared first) and answers
  // QDialog::Accepted; Cancel leaves pPatterns as it was.
  static int ShowPatternDialog(const Ref<IPatterns>& pPatterns, const TPatternDialogConfig& pConfig);

Q_SIGNALS:
  void Changed();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void SyncSelection();
  void ApplyInsertEmptyPanel();
  void UpdateButtons();
  void RunCommand(TPatternEditorCommand pCommand);
  // After rows changed without the user editing them (activation, import, paste, clear): the
  // view shows them, and no Changed is sent.
  void ShowRowsChanged(bool pRowsReplaced);

  TPatternRowList fRows;
  TPatternEditorModel* fModel;
  QTableView* fView;
  QWidget* fButtonStrip;
  QPushButton* fAddButton;
  QPushButton* fRemoveButton;
  bool fShowBottomButtons = true;
  bool fInsertEmptyPanel = false;
  bool fQuietChange = false;
};

// The pattern edit box (TQivPatternManagerEditEx): a one-line edit showing a pattern list as
// its active include patterns separated by ";", and a "..." button that opens the pattern
// dialog over a copy of the list. Typing runs ahead of the list until Text is read or the
// button is pressed, which parse the typed text first.
class TQivPatternManagerEditEx : public QWidget
{
  Q_OBJECT

public:
  explicit TQivPatternManagerEditEx(QWidget* pParent = nullptr);

  QLineEdit* Edit() const { return fEdit; }
  QPushButton* Button() const { return fButton; }
  // The patterns of the text (include by default); the edit shows the text as given.
  void SetText(const QString& pValue);
  QString Text();
  // All patterns of pValue, active or not; the edit shows the list's text form.
  void SetPatterns(const Ref<IPatterns>& pValue);
  Ref<IPatterns> Patterns();
  TPatternDialogConfig PatternDialogConfig = TPatternDialogConfig::Simple();
  void SetPatternManagerButtonEnabled(bool pValue);
  // The "..." button: the dialog over a copy; after OK the box takes its active patterns.
  void ButtonClick();

private:
  void RefreshEdit();

  QLineEdit* fEdit;
  QPushButton* fButton;
  Ref<IPatterns> fPatterns;
  bool fEditChanged = false;
};
