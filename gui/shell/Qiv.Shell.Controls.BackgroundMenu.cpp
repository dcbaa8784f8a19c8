/*
 * Builds the folder background menu once, wiring each entry to a call on the TQivShellList it was
 * made for. The menu keeps no copy of the list's state: handlers act on the list, and Prepare
 * reads the folder, view style, clipboard and columns back to set visibility, enabled state and
 * check marks. Popup runs Prepare before the modal exec, so a change made between two openings
 * shows at the next one. The sort sub-menu is rebuilt on each Prepare, while the New sub-menu
 * keeps the templates found at construction.
 */
#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QIcon>

TQivNewFileMenuItem::TQivNewFileMenuItem(QObject* pOwner, const QString& pName, const QString& pExtension,
                                         const QString& pTemplate)
    : QAction(pName, pOwner)
    , fExtension(pExtension)
    , fTemplate(pTemplate)
    , fName(pName)
{
}

TQivBackgroundContextMenu::TQivBackgroundContextMenu(TQivShellList* pListView)
    : QMenu(pListView)
    , fListView(pListView)
{
  setAccessibleName(ResStr("Folder background menu"));

  QMenu* lView = addMenu(ResStr("&View"));
  auto* lViewGroup = new QActionGroup(this);
  // ExclusiveOptional allows a state with no entry checked, which Prepare needs for small icons.
  // It also lets a click on the checked entry clear its mark; the next Prepare sets the marks from
  // the list again.
  lViewGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const std::array<QString, 4> lViewCaptions = {ResStr("&Thumbnails"), ResStr("E&xtra large icons"), ResStr("&List"),
                                                ResStr("&Details")};
  // The index doubles as TViewItem, so the captions must stay in the enum's order: viThumbnails is
  // 0 and viDetails is 3. A caption moved alone would trigger another entry's view.
  for (size_t i = 0; i < lViewCaptions.size(); ++i) {
    fMenuItemsView[i] = lView->addAction(lViewCaptions[i]);
    fMenuItemsView[i]->setCheckable(true);
    lViewGroup->addAction(fMenuItemsView[i]);
  }
  connect(fMenuItemsView[viThumbnails], &QAction::triggered, this, [this] {
    // Thumbnails show in the icon style: the menu checks them there only.
    fListView->SetThumbnails(true);
    fListView->SetViewStyle(vsIcon);
  });
  connect(fMenuItemsView[viExtraLarge], &QAction::triggered, this, [this] {
    // Thumbnails must go off here: Prepare tests them before the icon size, so with them still on
    // it would check the Thumbnails entry instead of this one.
    fListView->SetThumbnails(false);
    fListView->SetIconSize(TQivIconSize::ExtraLarge);
    fListView->SetViewStyle(vsIcon);
  });
  connect(fMenuItemsView[viList], &QAction::triggered, this, [this] { fListView->SetViewStyle(vsList); });
  connect(fMenuItemsView[viDetails], &QAction::triggered, this, [this] { fListView->SetViewStyle(vsReport); });
  addSeparator();

  fMenuItemSort = addMenu(ResStr("S&ort by"));
  fMenuItemRefresh = addAction(QIcon::fromTheme(QStringLiteral("view-refresh")), ResStr("R&efresh"), this,
                               [this] { fListView->FullRefresh(); });
  addSeparator();

  fMenuItemFilePaste = addAction(QIcon::fromTheme(QStringLiteral("edit-paste")), ShellActionToCaption(saPaste), this,
                                 [this] { fListView->InvokeCommandOnFolder(saPaste); });
  fMenuItemFilePasteShortcut = addAction(ResStr("Paste &shortcut"), this, [this] { fListView->PasteShortcuts(); });
  addSeparator();

  fMenuItemNew = addMenu(QIcon::fromTheme(QStringLiteral("document-new")), ResStr("Ne&w"));
  const auto lCreateFolder = [this] { fListView->InvokeCommandOnFolder(saCreateNewFolder); };
  fMenuItemNew->addAction(QIcon::fromTheme(QStringLiteral("folder-new")), ResStr("New &folder"), this, lCreateFolder);
  const QList<TQivNewFileTemplate> lTemplates = TQivNewMenu::Templates();
  if (!lTemplates.isEmpty())
    fMenuItemNew->addSeparator();
  for (const TQivNewFileTemplate& lTemplate : lTemplates) {
    // The item belongs to the New sub-menu. Its handler may hold the bare pointer, since the
    // connection ends when the item, its sender, is destroyed.
    auto* lItem = new TQivNewFileMenuItem(fMenuItemNew, lTemplate.Name, lTemplate.Extension, lTemplate.Template);
    connect(lItem, &QAction::triggered, this, [this, lItem] { NewFile(lItem); });
    fMenuItemNew->addAction(lItem);
  }
  addSeparator();
  fMenuItemProperties =
      addAction(QIcon::fromTheme(QStringLiteral("document-properties")), ShellActionToCaption(saProperties), this,
                [this] { fListView->InvokeCommandOnFolder(saProperties); });
  addSeparator();
  fMenuItemNewFolder =
      addAction(QIcon::fromTheme(QStringLiteral("folder-new")), ResStr("New &folder"), this, lCreateFolder);
  RebuildSortMenu();
}

void TQivBackgroundContextMenu::Popup(const QPoint& pPos)
{
  Prepare();
  exec(pPos);
}

void TQivBackgroundContextMenu::Prepare()
{
  // The folder can be null; lStorage is then false, which hides New and disables Paste and
  // Properties without a further test.
  const Ref<IItemIdList> lFolder = fListView->FolderIdList();
  // A folder of the file system can take new files; a virtual one (Computer) nothing.
  const bool lStorage = lFolder && !lFolder->Path().isEmpty() && lFolder->IsFolder();
  const bool lWritable = lStorage && !fListView->ReadOnly();
  // Visibility goes through menuAction(), the sub-menu's entry in this menu. Calling setVisible on
  // the QMenu itself would open or close its popup window.
  fMenuItemNew->menuAction()->setVisible(lStorage);
  fMenuItemNew->setEnabled(lWritable);
  // New folder at the top level only where there is no New sub-menu.
  fMenuItemNewFolder->setVisible(!fMenuItemNew->menuAction()->isVisible() && lStorage);
  fMenuItemNewFolder->setEnabled(lWritable);
  // A virtual folder (Computer) has no figures to show.
  fMenuItemProperties->setEnabled(lStorage);
  const bool lHasFiles = TQivShellList::ClipboardHasFiles();
  fMenuItemFilePaste->setEnabled(lHasFiles && lWritable);
  fMenuItemFilePasteShortcut->setEnabled(lHasFiles && lWritable);
  RebuildSortMenu();

  // -1 matches no index, so the loop below clears every mark. This happens for small icons, and
  // for the icon style with thumbnails off and a size other than ExtraLarge.
  int lChecked = -1;
  switch (fListView->ViewStyle()) {
  case vsList: lChecked = viList; break;
  case vsReport: lChecked = viDetails; break;
  case vsIcon:
    lChecked = fListView->Thumbnails() ? viThumbnails
                                       : (fListView->IconSize() == TQivIconSize::ExtraLarge ? viExtraLarge : -1);
    break;
  case vsSmallIcon: break; // no entry of its own: none is checked
  }
  // setChecked emits toggled but not triggered, so setting the marks does not run the view
  // handlers and leaves the list as it is.
  for (size_t i = 0; i < fMenuItemsView.size(); ++i)
    fMenuItemsView[i]->setChecked(int(i) == lChecked);
}

void TQivBackgroundContextMenu::RebuildSortMenu()
{
  const std::vector<TColumnInfo>& lColumns = fListView->Model()->Columns();
  fMenuItemSort->menuAction()->setVisible(!lColumns.empty());
  fMenuItemSort->clear();
  if (lColumns.empty())
    return;
  auto* lGroup = new QActionGroup(fMenuItemSort);
  // The loop runs over logical columns and skips hidden ones, so the numbers in the object names
  // can have gaps: with column 2 hidden they are 0, 1, 3. The handler turns the logical index into
  // a screen position at the time of the click, because SetSortColumn expects a position and
  // columns can be moved.
  for (int i = 0; i < int(lColumns.size()); ++i) {
    if (fListView->header()->isSectionHidden(i))
      continue;
    QAction* lItem = fMenuItemSort->addAction(lColumns[size_t(i)].fTitle);
    lItem->setObjectName(QStringLiteral("_SortColumnPopupMenuItem") + QString::number(i));
    lItem->setData(i);
    lItem->setCheckable(true);
    lGroup->addAction(lItem);
    if (i == fListView->Model()->SortColumn())
      lItem->setChecked(fListView->Model()->IsSorted);
    // as a click on the column's header: the sort column again reverses, another starts in
    // its own first direction, and the list keeps the sort by the column's key
    connect(lItem, &QAction::triggered, this,
            [this, i] { fListView->SetSortColumn(fListView->header()->visualIndex(i)); });
  }
}

void TQivBackgroundContextMenu::NewFile(const TQivNewFileMenuItem* pItem)
{
  // The template travels inside the command text: the verb is the prefix followed directly by the
  // item's template.
  fListView->InvokeCommandOnFolder(TShellCommand(QLatin1String(cNewFileVerbPrefix) + pItem->getTemplate()));
}
