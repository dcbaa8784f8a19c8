// The chooser of all the folder's columns that the header menu's "Additional..." opens: the
// program's column chooser over the folder's columns, the shown ones ticked. Apart from the
// base's other columns code because the chooser's column records share a name with the
// view settings' (it is compiled on its own).
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/foundation/Qiv.UI.ColumnSelection.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "presenters/columns/Qiv.ColumnManager.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.Errors.h"

#include <QDialog>

void TQivBaseShellListView::ChooseColumns()
{
  QList<TCanonicalColumnInfo> lOffered;
  QList<TShellColumnId> lKeys;
  const auto lOffer = [&](const TShellColumnId& pId, const QString& pCaption) {
    // a column without a caption could not be told from the others
    if (pCaption.isEmpty() || lKeys.contains(pId))
      return;
    lKeys.append(pId);
    lOffered.append(TCanonicalColumnInfo{pId, IsColumnVisible(pId), pCaption, TMetaDataHelper::GetCanonicalName(pId)});
  };
  if (const Ref<IItemIdList> lFolder = ColumnFolder())
    try {
      for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, true))
        lOffer(lId, DescribeColumn(lFolder, lId).fTitle);
    } catch (const ENavloraError&) {
      // a folder without columns of its own: the shown ones
    }
  for (const TColumnInfo& lShown : fModel->Columns())
    lOffer(lShown.fShellColumn, lShown.fTitle);

  TColumnSelectionDialog lDialog(this);
  lDialog.RegisterColumns(lOffered, TBaseColumnManager::ShellColumnType());
  if (lDialog.ShowModal() != QDialog::Accepted)
    return;
  for (const TCanonicalColumnInfo& lColumn : lDialog.GetColumns())
    if (lColumn.Visible != IsColumnVisible(lColumn.ColumnID) && !(lColumn.ColumnID == TShellColumns::Name()))
      SetColumnVisibility(lColumn.ColumnID, lColumn.Visible);
  UpdateSortArrows();
}
