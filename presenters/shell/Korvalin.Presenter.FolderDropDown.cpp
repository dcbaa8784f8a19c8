/*
 * Binds a folder combo box to the shown scan: both of the box's events end in adding the recent
 * folders, and Update selects the root of the shown object in the box. The handlers capture a bare
 * this pointer, so Dispose unhooks them before it drops the view.
 */
#include "presenters/shell/Korvalin.Presenter.FolderDropDown.h"

#include "enumerators/Qiv.IO.Drive.h"

TShellComboPresenter::TShellComboPresenter(IQivFolderComboView* pView, TRecentlyScannedPaths pRecentlyScannedPaths)
    : fView(pView)
    , fRecentlyScannedPaths(std::move(pRecentlyScannedPaths))
{
  if (!fView)
    return;
  fView->SetIncludeDrives(true);
  fView->SetIncludeMobileDevices(true);
  fView->SetIncludeMyDocuments(true);
  // The view outlives its handlers only until Dispose clears them.
  fView->SetOnDropDown([this] { FolderComboDropDown(); });
  fView->SetOnPopulated([this] { FolderComboPopulated(); });
}

void TShellComboPresenter::Dispose()
{
  TPresenter<IHierarchicalElement>::Dispose();
  if (fView) {
    fView->SetOnDropDown({});
    fView->SetOnPopulated({});
  }
  fView = nullptr;
}

void TShellComboPresenter::AddRecentFolders()
{
  if (!fView || !fRecentlyScannedPaths)
    return;
  for (const QString& lPath : fRecentlyScannedPaths())
    if (!IsDriveLetterRoot(lPath, false))
      fView->AddFolder(lPath, 0, false);
}

void TShellComboPresenter::FolderComboDropDown()
{
  AddRecentFolders();
}

void TShellComboPresenter::FolderComboPopulated()
{
  if (!fView)
    return;
  // An existing selection is kept; without a matching caption -1 is set, which selects none.
  if (fView->ItemIndex() < 0)
    fView->SetItemIndex(fView->IndexOfCaption(cDefaultRootCaption));
  AddRecentFolders();
}

void TShellComboPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // Read before the base call, which may replace the shown object.
  const bool lChanged = pToDisplay || GetCurrentHierarchicalObject();
  TPresenter<IHierarchicalElement>::Update(pToDisplay, pUpdateLevel);
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  if (!lShown || !lChanged || !fView)
    return;
  const Ref<IHierarchicalRoot> lRoot = lShown->GetRoot();
  if (lRoot && (lRoot->GetState() & rsVirtual) == 0 && fView->HandleAllocated())
    fView->SelectFolder(lRoot->ToString());
}
