// The column chooser of the shell lists: a modal window that lists the columns a folder
// offers (through the shell column provider, as the shell lists see them) and the
// caller's own columns, with a filter box above. In the check-box mode (MultiSelect) it
// answers the checked columns and the unchecked ones; otherwise the one selected.
//
// The list is TQivShellColumnSelectionModel: a flat model over every offered column, of
// which the rows show those the filter lets through, checked ones first (in the order they
// were offered) and then the others by caption. A check does not move a row; the order is
// made anew when the filter changes. The name column is always checked.
//
// Main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "gui/shell/dialogs/QIVDialogs.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QListView;
class TQivShellList;
class QPushButton;
class TQivSearchEdit;

// One offered column and whether it is checked.
struct TColInfoWithState
{
  TColumnInfo Info;
  bool Checked = false;
};

class TQivShellColumnSelectionModel : public QAbstractListModel
{
  Q_OBJECT

public:
  // The index of the row's column in AllColumns.
  static constexpr int ColumnIndexRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  void SetColumns(const QList<TColInfoWithState>& pColumns);
  const QList<TColInfoWithState>& AllColumns() const { return fAllColumns; }
  // Check boxes on the rows.
  bool MultiSelect() const { return fMultiSelect; }
  void SetMultiSelect(bool pValue);
  // Rows for the columns whose caption holds pFilter, or, for a filter with a ".", whose
  // canonical property name does (case ignored); then sorted.
  void ApplyFilter(const QString& pFilter);
  QString Filter() const { return fFilter; }
  static bool Matches(const TColInfoWithState& pColumn, const QString& pFilter);

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

private:
  // With check boxes, a checked column before an unchecked one (two checked ones keep
  // their order), else the captions, case ignored.
  bool ComesBefore(int pLeft, int pRight) const;

  QList<TColInfoWithState> fAllColumns;
  QList<int> fFilteredColumns;
  QString fFilter;
  bool fMultiSelect = true;
};

class TQivShellColumnSelectionForm : public QDialog
{
  Q_OBJECT

public:
  explicit TQivShellColumnSelectionForm(QWidget* pParent = nullptr);

  QLabel* PromptLabel() const { return fPromptLabel; }
  TQivSearchEdit* FilterEdit() const { return fFilterEdit; }
  QListView* ColumnsList() const { return fColumnsList; }
  QPushButton* OkButton() const { return fOkButton; }
  QPushButton* CancelButton() const { return fCancelButton; }
  TQivShellColumnSelectionModel* Model() const { return fModel; }

private:
  QLabel* fPromptLabel;
  TQivSearchEdit* fFilterEdit;
  QListView* fColumnsList;
  QPushButton* fOkButton;
  QPushButton* fCancelButton;
  TQivShellColumnSelectionModel* fModel;
};

class TQivShellColumnSelectionDialog : public TQivBaseDialog
{
  Q_OBJECT

public:
  // (Sender, column, caption, hide): for each of the folder's columns before it is added.
  using TBeforeColumnsAddEvent =
      std::function<void(QObject* pSender, const TShellColumnId& pColumn, QString& pCaption, bool& pHide)>;
  // (Sender, column, caption, finished): one more column per call.
  using TColumnsAddEvent =
      std::function<void(QObject* pSender, TShellColumnId& pColumn, QString& pCaption, bool& pFinished)>;

  // The most columns OnColumnsAdd may supply in one fill.
  static constexpr int cMaxSuppliedColumns = 10000;

  explicit TQivShellColumnSelectionDialog(QObject* pOwner = nullptr);
  ~TQivShellColumnSelectionDialog() override;

  // Default "Select columns...".
  QString Title() const { return fTitle; }
  void SetTitle(const QString& pValue) { fTitle = pValue; }
  // The text above the filter box; default the same as Title.
  QString Prompt() const { return fPrompt; }
  void SetPrompt(const QString& pValue) { fPrompt = pValue; }
  // Check boxes (true, the default), or one column picked by selection.
  bool MultiSelect() const { return fMultiSelect; }
  void SetMultiSelect(bool pValue);
  // The folder whose columns are listed; SF_INVALID without a valid one.
  TQivShellFolder SpecialFolder() const;
  void SetSpecialFolder(TQivShellFolder pValue);
  Ref<IItemIdList> FolderIdList() const { return fFolderIdList; }
  void SetFolderIdList(const Ref<IItemIdList>& pValue) { fFolderIdList = pValue; }
  // Before Execute the columns shown checked; after OK the result.
  QList<TShellColumnId> SelectedColumns() const { return fSelectedColumns; }
  void SetSelectedColumns(const QList<TShellColumnId>& pValue) { fSelectedColumns = pValue; }
  QList<TShellColumnId> DeselectedColumns() const { return fDeselectedColumns; }

  TBeforeColumnsAddEvent OnBeforeColumnsAdd;
  TColumnsAddEvent OnColumnsAdd;

  // Appends a column of the caller, listed after the folder's; its index.
  int AddCustomColumn(const TShellColumnId& pShColumnId, const QString& pCaption);
  // Removes every row of the open window's list.
  void Clear();
  // Empties SelectedColumns and closes the open window with Cancel.
  void Cancel();

  using TQivBaseDialog::Execute;
  // The list is filled anew from SelectedColumns each time.
  bool Execute(QWidget* pParentWnd) override;

  // The window Execute shows, its list filled anew from SelectedColumns (which, with
  // DeselectedColumns, is emptied) and its buttons answering to this dialog.
  std::unique_ptr<TQivShellColumnSelectionForm> CreateForm(QWidget* pParent);

  // The open window; nullptr outside Execute.
  TQivShellColumnSelectionForm* Form() const { return fForm; }

private:
  QList<TColInfoWithState> CollectColumns() const;
  void Confirm();

  Ref<IItemIdList> fFolderIdList;
  QList<TShellColumnId> fSelectedColumns;
  QList<TShellColumnId> fDeselectedColumns;
  QList<QPair<TShellColumnId, QString>> fCustomColumns;
  QString fTitle;
  QString fPrompt;
  QString fCaptionOk;
  QString fCaptionCancel;
  bool fMultiSelect = true;
  QPointer<TQivShellColumnSelectionForm> fForm;
};

// Chooses the shown columns of pList with pDialog over the list's folder. The columns the
// list shows come checked; after OK those that stay checked keep their places and widths,
// the newly checked follow in the chooser's order, the unchecked go, and columns the
// chooser did not offer (the list's own) stay. True after OK.
bool ChooseShellListColumns(TQivShellList& pList, TQivShellColumnSelectionDialog& pDialog);
