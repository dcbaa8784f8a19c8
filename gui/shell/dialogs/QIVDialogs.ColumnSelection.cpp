/*
 * Lets the user pick shell columns from a filterable list, one at a time or by check marks.
 * CollectColumns gathers candidates from the folder's provider and the caller, the model shows
 * them through a sorted list of indexes, and Confirm turns the check marks or the selected row
 * into the selected and deselected lists. Those lists live in the dialog component, so they can be
 * read after the window is gone. ChooseShellListColumns runs the whole round for a shell list and
 * merges the answer into the columns it shows.
 */
#include "gui/shell/dialogs/QIVDialogs.ColumnSelection.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Shell.Controls.SearchEdit.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/QivItemIdList.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <algorithm>

// --- TQivShellColumnSelectionModel ---------------------------------------------------------

void TQivShellColumnSelectionModel::SetColumns(const QList<TColInfoWithState>& pColumns)
{
  // fFilteredColumns holds indexes into fAllColumns, so it must be emptied when that list is
  // replaced. The view has no rows until ApplyFilter runs again.
  beginResetModel();
  fAllColumns = pColumns;
  fFilteredColumns.clear();
  endResetModel();
}

void TQivShellColumnSelectionModel::SetMultiSelect(bool pValue)
{
  if (pValue == fMultiSelect)
    return;
  // Check marks and item flags change for every row, hence the full reset. The row order follows
  // at the next ApplyFilter.
  beginResetModel();
  fMultiSelect = pValue;
  endResetModel();
}

bool TQivShellColumnSelectionModel::Matches(const TColInfoWithState& pColumn, const QString& pFilter)
{
  if (pFilter.isEmpty())
    return true;
  // Titles match on any part, ignoring case. The column's own name is searched only if the filter
  // contains a dot: for a column whose ToString gives Music.Artist, "music.a" finds it by that
  // name, while "music" looks at titles alone.
  const QString lFilter = pFilter.toUpper();
  if (pColumn.Info.fTitle.toUpper().contains(lFilter))
    return true;
  return pFilter.contains(QLatin1Char('.')) && pColumn.Info.fShellColumn.ToString().toUpper().contains(lFilter);
}

bool TQivShellColumnSelectionModel::ComesBefore(int pLeft, int pRight) const
{
  const TColInfoWithState& lLeft = fAllColumns[pLeft];
  const TColInfoWithState& lRight = fAllColumns[pRight];
  // With multiple selection, checked columns come first. Two checked ones compare as equal, so the
  // stable sort keeps them in fAllColumns order; unchecked ones follow by title. Checked Size and
  // Name, collected in that order, stay Size, Name ahead of an unchecked Album.
  if (fMultiSelect && (lLeft.Checked || lRight.Checked))
    return lLeft.Checked && !lRight.Checked;
  return lLeft.Info.fTitle.compare(lRight.Info.fTitle, Qt::CaseInsensitive) < 0;
}

void TQivShellColumnSelectionModel::ApplyFilter(const QString& pFilter)
{
  // Only the indexes are rebuilt, so check marks on filtered-out columns survive. Checking a row
  // does not move it; it takes its new place the next time a filter is applied.
  beginResetModel();
  fFilter = pFilter;
  fFilteredColumns.clear();
  for (int lIndex = 0; lIndex < fAllColumns.size(); ++lIndex)
    if (Matches(fAllColumns[lIndex], pFilter))
      fFilteredColumns.append(lIndex);
  std::stable_sort(fFilteredColumns.begin(), fFilteredColumns.end(),
                   [this](int pLeft, int pRight) { return ComesBefore(pLeft, pRight); });
  endResetModel();
}

int TQivShellColumnSelectionModel::rowCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : int(fFilteredColumns.size());
}

QVariant TQivShellColumnSelectionModel::data(const QModelIndex& pIndex, int pRole) const
{
  // The check bounds the row before it is used to index fFilteredColumns.
  if (!pIndex.isValid() || !checkIndex(pIndex, CheckIndexOption::ParentIsInvalid))
    return {};
  const int lColumn = fFilteredColumns[pIndex.row()];
  const TColInfoWithState& lInfo = fAllColumns[lColumn];
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole: return lInfo.Info.fTitle;
  case Qt::ToolTipRole: {
    const QString lName = lInfo.Info.fShellColumn.ToString();
    return lName.isEmpty() ? QVariant() : QVariant(lName);
  }
  case Qt::CheckStateRole: return fMultiSelect ? QVariant(lInfo.Checked ? Qt::Checked : Qt::Unchecked) : QVariant();
  // The position in AllColumns, not the row; Confirm needs it to get from a sorted and filtered
  // row back to its column.
  case ColumnIndexRole: return lColumn;
  default: return {};
  }
}

bool TQivShellColumnSelectionModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (pRole != Qt::CheckStateRole || !fMultiSelect ||
      !checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return false;
  // The mark is stored in the full list, which is why Confirm can read it whatever the filter
  // shows.
  TColInfoWithState& lInfo = fAllColumns[fFilteredColumns[pIndex.row()]];
  // the name column stays checked
  if (lInfo.Info.fShellColumn == TShellColumns::Name())
    return false;
  // Anything other than Qt::Checked, a partial state included, counts as unchecked. An unchanged
  // value still reports success but emits no signal.
  const bool lChecked = pValue.toInt() == Qt::Checked;
  if (lChecked != lInfo.Checked) {
    lInfo.Checked = lChecked;
    Q_EMIT dataChanged(pIndex, pIndex, {Qt::CheckStateRole});
  }
  return true;
}

Qt::ItemFlags TQivShellColumnSelectionModel::flags(const QModelIndex& pIndex) const
{
  // the views ask for the root's flags too
  if (!pIndex.isValid() || !checkIndex(pIndex, CheckIndexOption::ParentIsInvalid))
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Must agree with setData: the name column gets no user-checkable flag because setData refuses
  // to change it.
  if (fMultiSelect && !(fAllColumns[fFilteredColumns[pIndex.row()]].Info.fShellColumn == TShellColumns::Name()))
    lFlags |= Qt::ItemIsUserCheckable;
  return lFlags;
}

// --- TQivShellColumnSelectionForm ----------------------------------------------------------

namespace {

// The window's measures at 96 dpi; Qt scales them to the screen.
constexpr int cClientWidth = 343;
// These measures are used by the form's constructor, which places the controls by hand without a
// layout.
constexpr int cMargin = 16;
constexpr int cLabelTop = 21;
constexpr int cGap = 6;
constexpr int cListHeight = 335;
constexpr int cButtonWidth = 75;
constexpr int cButtonHeight = 25;
constexpr int cButtonGap = 10;

} // namespace

TQivShellColumnSelectionForm::TQivShellColumnSelectionForm(QWidget* pParent)
    : QDialog(pParent)
    , fPromptLabel(new QLabel(this))
    , fFilterEdit(new TQivSearchEdit(this))
    , fColumnsList(new QListView(this))
    , fOkButton(new QPushButton(this))
    , fCancelButton(new QPushButton(this))
    , fModel(new TQivShellColumnSelectionModel(this))
{
  setObjectName(QStringLiteral("ShellColumnSelection"));
  fColumnsList->setModel(fModel);
  fColumnsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fColumnsList->setUniformItemSizes(true);
  fFilterEdit->setAccessibleName(ResStr("Filter"));
  fColumnsList->setAccessibleName(ResStr("Columns"));
  fPromptLabel->setBuddy(fFilterEdit);

  // 343 less two margins of 16 leaves 311 for the label, filter and list.
  const int lWidth = cClientWidth - 2 * cMargin;
  fPromptLabel->setGeometry(cMargin, cLabelTop, lWidth, fPromptLabel->sizeHint().height());
  // QRect::bottom is top + height - 1, so the 1 is added back before the gap.
  const int lFilterTop = fPromptLabel->geometry().bottom() + 1 + cGap;
  fFilterEdit->setGeometry(cMargin, lFilterTop, lWidth, fFilterEdit->sizeHint().height());
  const int lListTop = fFilterEdit->geometry().bottom() + 1 + cGap;
  fColumnsList->setGeometry(cMargin, lListTop, lWidth, cListHeight);
  const int lButtonTop = lListTop + cListHeight + cButtonGap;
  // Buttons are placed from the right edge: Cancel at 16 + 311 - 75 = 252, then OK at 252 - 10 -
  // 75 = 167.
  fCancelButton->setGeometry(cMargin + lWidth - cButtonWidth, lButtonTop, cButtonWidth, cButtonHeight);
  fOkButton->setGeometry(fCancelButton->x() - cButtonGap - cButtonWidth, lButtonTop, cButtonWidth, cButtonHeight);
  fOkButton->setDefault(true);
  // The height follows from the controls above, whose size hints vary with font and style; only
  // the width is a constant.
  setFixedSize(cClientWidth, lButtonTop + cButtonHeight + cButtonGap);
  setTabOrder(fFilterEdit, fColumnsList);
  setTabOrder(fColumnsList, fOkButton);
  setTabOrder(fOkButton, fCancelButton);

  connect(fFilterEdit, &TQivSearchEdit::InvokeSearch, this,
          [this](const QString& pQuery) { fModel->ApplyFilter(pQuery.trimmed()); });
  connect(fFilterEdit, &TQivSearchEdit::Reset, this, [this] {
    fFilterEdit->Clear();
    fModel->ApplyFilter({});
  });
  // A double click chooses the row when one column is wanted. With check boxes it must not close
  // the window, as the user may still be marking others. Going through click() reaches Confirm,
  // which CreateForm connects.
  connect(fColumnsList, &QListView::doubleClicked, this, [this] {
    if (!fModel->MultiSelect())
      fOkButton->click();
  });
}

// --- TQivShellColumnSelectionDialog --------------------------------------------------------

TQivShellColumnSelectionDialog::TQivShellColumnSelectionDialog(QObject* pOwner)
    : TQivBaseDialog(pOwner)
    , fTitle(ResStr("Select columns..."))
    , fPrompt(fTitle)
    , fCaptionOk(ResStr("OK"))
    , fCaptionCancel(ResStr("Cancel"))
{
}

TQivShellColumnSelectionDialog::~TQivShellColumnSelectionDialog() = default;

void TQivShellColumnSelectionDialog::SetMultiSelect(bool pValue)
{
  fMultiSelect = pValue;
  if (fForm)
    fForm->Model()->SetMultiSelect(pValue);
}

TQivShellFolder TQivShellColumnSelectionDialog::SpecialFolder() const
{
  // A missing folder and an invalid one both read as SF_INVALID.
  return fFolderIdList && !fFolderIdList->IsInvalid() ? fFolderIdList->SpecialFolder() : SF_INVALID;
}

void TQivShellColumnSelectionDialog::SetSpecialFolder(TQivShellFolder pValue)
{
  // Keeps the present item when it already stands for this folder, instead of replacing it with a
  // new one.
  if (pValue == SpecialFolder())
    return;
  fFolderIdList = pValue == SF_INVALID ? Ref<IItemIdList>() : TQivItemIdList::CreateForSpecialFolder(pValue);
}

int TQivShellColumnSelectionDialog::AddCustomColumn(const TShellColumnId& pShColumnId, const QString& pCaption)
{
  // Returns the position of the entry, 0 for the first. The entries stay for later runs, since
  // neither Clear nor Execute removes them.
  fCustomColumns.append({pShColumnId, pCaption});
  return int(fCustomColumns.size()) - 1;
}

void TQivShellColumnSelectionDialog::Clear()
{
  // Empties the open window's list only; custom columns and the selected lists are kept.
  if (fForm)
    fForm->Model()->SetColumns({});
}

void TQivShellColumnSelectionDialog::Cancel()
{
  // fDeselectedColumns needs no clearing here during a run, because CreateForm emptied it and only
  // Confirm fills it.
  fSelectedColumns.clear();
  if (fForm)
    fForm->reject();
}

QList<TColInfoWithState> TQivShellColumnSelectionDialog::CollectColumns() const
{
  QList<TColInfoWithState> lColumns;
  // All three sources pass through here: the provider, the custom columns and OnColumnsAdd. A
  // column supplied by two of them is listed twice, as nothing compares the ids.
  const auto lAdd = [&](const TShellColumnId& pId, const QString& pCaption) {
    // a column without a caption could not be told from the others
    if (pCaption.isEmpty())
      return;
    TColInfoWithState lColumn;
    lColumn.Info.fShellColumn = pId;
    lColumn.Info.fTitle = pCaption;
    // The name column starts checked even if the caller did not select it, in keeping with
    // setData, which will not uncheck it.
    lColumn.Checked = pId == TShellColumns::Name() || fSelectedColumns.contains(pId);
    lColumns.append(lColumn);
  };
  // Linux has no Windows folder; a folder of the file system lists the same file columns
  Ref<IItemIdList> lFolder = fFolderIdList;
  if (!lFolder || lFolder->IsInvalid())
    lFolder = TQivItemIdList::CreateForSpecialFolder(SF_WINDOWS);
  if (!lFolder || lFolder->IsInvalid())
    lFolder = TQivItemIdList::CreateForSpecialFolder(SF_PROFILE);
  const Ref<IQivShellColumnProvider> lProvider = Make<TQivShellColumnProvider>();
  try {
    for (const TShellColumnId& lId : lProvider->GetColumns(lFolder, true)) {
      const TColumnInfo lInfo = lProvider->GetColumnInfo(lFolder, lId);
      if (lInfo.fTitle.isEmpty())
        continue;
      QString lCaption = lInfo.fTitle;
      // The handler may rename the column or hide it; emptying the caption hides it too, since
      // lAdd drops such columns. The const_cast is there because this method is const and handlers
      // take a non-const sender.
      bool lHide = false;
      if (OnBeforeColumnsAdd)
        OnBeforeColumnsAdd(const_cast<TQivShellColumnSelectionDialog*>(this), lId, lCaption, lHide);
      if (!lHide)
        lAdd(lId, lCaption);
    }
  } catch (const ENavloraError&) {
    // a folder without columns of its own: the caller's columns alone
  }
  for (const auto& [lId, lCaption] : fCustomColumns)
    lAdd(lId, lCaption);
  if (OnColumnsAdd) {
    TShellColumnId lId = TShellColumns::Invalid();
    QString lCaption;
    bool lFinished = false;
    // Id and caption carry over from call to call, and the call that sets lFinished is still
    // added. A handler that gives Artist, then Album with lFinished set, adds two columns in two
    // calls; to finish without adding one it must clear the caption. cMaxSuppliedColumns ends the
    // loop for a handler that does not finish.
    for (int lCall = 0; !lFinished && lCall < cMaxSuppliedColumns; ++lCall) {
      OnColumnsAdd(const_cast<TQivShellColumnSelectionDialog*>(this), lId, lCaption, lFinished);
      lAdd(lId, lCaption);
    }
  }
  return lColumns;
}

void TQivShellColumnSelectionDialog::Confirm()
{
  if (!fForm)
    return;
  fSelectedColumns.clear();
  fDeselectedColumns.clear();
  const TQivShellColumnSelectionModel* lModel = fForm->Model();
  if (fMultiSelect) {
    // Goes through the full list, so columns hidden by the filter are reported as well.
    for (const TColInfoWithState& lColumn : lModel->AllColumns())
      (lColumn.Checked ? fSelectedColumns : fDeselectedColumns).append(lColumn.Info.fShellColumn);
  } else {
    // A view can have a current index that is not selected, so both are checked. Without a
    // selected row the dialog still closes as confirmed, with both lists empty.
    const QModelIndex lCurrent = fForm->ColumnsList()->currentIndex();
    if (lCurrent.isValid() && fForm->ColumnsList()->selectionModel()->isSelected(lCurrent))
      fSelectedColumns.append(
          lModel->AllColumns()[lCurrent.data(TQivShellColumnSelectionModel::ColumnIndexRole).toInt()]
              .Info.fShellColumn);
  }
  fForm->accept();
}

std::unique_ptr<TQivShellColumnSelectionForm> TQivShellColumnSelectionDialog::CreateForm(QWidget* pParent)
{
  auto lForm = std::make_unique<TQivShellColumnSelectionForm>(pParent);
  fForm = lForm.get();
  // The mode comes first because sorting depends on it, and the empty filter comes last because it
  // is what creates the rows.
  lForm->Model()->SetMultiSelect(fMultiSelect);
  lForm->Model()->SetColumns(CollectColumns());
  lForm->Model()->ApplyFilter({});
  // CollectColumns has just read fSelectedColumns to set the check marks, so clearing must wait
  // until here. After that, closing the window by a way that skips Cancel, such as Escape, still
  // leaves both lists empty.
  fSelectedColumns.clear();
  fDeselectedColumns.clear();
  lForm->setWindowTitle(fTitle);
  lForm->PromptLabel()->setText(fPrompt);
  lForm->OkButton()->setText(fCaptionOk);
  lForm->CancelButton()->setText(fCaptionCancel);
  connect(lForm->OkButton(), &QPushButton::clicked, this, &TQivShellColumnSelectionDialog::Confirm);
  connect(lForm->CancelButton(), &QPushButton::clicked, this, &TQivShellColumnSelectionDialog::Cancel);
  return lForm;
}

bool TQivShellColumnSelectionDialog::Execute(QWidget* /*pParentWnd*/)
{
  // centred on the program's window, whatever the caller names
  const std::unique_ptr<TQivShellColumnSelectionForm> lForm = CreateForm(OwnerWindow());
  const bool lConfirmed = RunModal(lForm.get());
  // lForm is destroyed on return, so the pointer is dropped first; the setters then store their
  // values without touching a window.
  fForm = nullptr;
  return lConfirmed;
}

bool ChooseShellListColumns(TQivShellList& pList, TQivShellColumnSelectionDialog& pDialog)
{
  const Ref<IItemIdList> lFolder = pList.FolderIdList();
  const QList<TColumnInfo> lShown = pList.CurrentColumnInfos();
  QList<TShellColumnId> lShownIds;
  for (const TColumnInfo& lColumn : lShown)
    lShownIds.append(lColumn.fShellColumn);
  pDialog.SetFolderIdList(lFolder);
  pDialog.SetSelectedColumns(lShownIds);
  // When cancelled, the shell list keeps its columns untouched, though the dialog keeps the folder
  // set above.
  if (!pDialog.Execute())
    return false;
  const QList<TShellColumnId> lSelected = pDialog.SelectedColumns();
  const QList<TShellColumnId> lDeselected = pDialog.DeselectedColumns();
  QList<TColumnInfo> lColumns;
  // Shown columns keep their order and their own info, and go only if the user unchecked them; one
  // the dialog did not offer is in neither list and stays. With Name, Size and Date shown,
  // unchecking Size and checking Type gives Name, Date, Type.
  for (const TColumnInfo& lColumn : lShown)
    if (lSelected.contains(lColumn.fShellColumn) || !lDeselected.contains(lColumn.fShellColumn))
      lColumns.append(lColumn);
  // Newly checked columns have no info in the shell list yet, so it is read for this folder. They
  // are appended in the order the dialog collected them, not the order its rows were sorted in.
  for (const TShellColumnId& lId : lSelected)
    if (!lShownIds.contains(lId))
      lColumns.append(TQivShellColumnProvider::ReadColumnInfo(lFolder, lId));
  pList.ApplyColumnInfos(lColumns);
  return true;
}
