// The include and exclude pattern editor (TPatternManagerEx): the patterns as rows of a
// table under the header "Active", "Action", "Pattern", "Match Against", "Type", edited in
// place (the Action, target and Type cells with drop-down lists), with an "&Add" and a
// "&Remove" button below. The rows, their rules and the patterns read and written are the
// headless core's (windows/options/Qiv.UI.PatternManagerEx.Core.h); the table asks only
// for the rows it shows, so a long list opens without building every row. Main thread.
#pragma once

#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

#include <QWidget>

class QPushButton;
class QTableView;

class TPatternManagerEx : public QWidget
{
  Q_OBJECT

public:
  explicit TPatternManagerEx(QWidget* pParent = nullptr);

  TPatternRowList& Rows() { return fRows; }
  TPatternEditorModel* Model() const { return fModel; }
  QTableView* View() const { return fView; }
  QPushButton* AddButton() const { return fAddButton; }
  QPushButton* RemoveButton() const { return fRemoveButton; }

  TOptionalColumns OptionalColumns() const { return fRows.OptionalColumns(); }
  void SetOptionalColumns(TOptionalColumns pValue);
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

Q_SIGNALS:
  void Changed();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void SyncSelection();
  void ApplyInsertEmptyPanel();
  void UpdateButtons();

  TPatternRowList fRows;
  TPatternEditorModel* fModel;
  QTableView* fView;
  QWidget* fButtonStrip;
  QPushButton* fAddButton;
  QPushButton* fRemoveButton;
  bool fShowBottomButtons = true;
  bool fInsertEmptyPanel = false;
};
