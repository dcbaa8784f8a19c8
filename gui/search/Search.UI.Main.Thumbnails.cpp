// The search window's thumbnail commands: the list shown as the list or as pictures of four
// sizes ("List", "Small icons", "Medium icons", "Large Icons", "Extra Large Icons"), each
// checked while the list shown is in its mode, under "View" ("ToggleThumbnailViewAction"),
// whose picture is that of the mode of the list shown. They act on the list of the search
// type shown. The thumbnails open the list's menu.
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Thumbnails.h"
#include "gui/search/Search.UI.Main.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <QAction>
#include <QMenu>

namespace {

struct TThumbnailCommand
{
  const char* Name;
  const char* Caption;
  TThumbnailMode Mode;
};

constexpr TThumbnailCommand cThumbnailCommands[] = {
    {"ShowThumbnailsActionDisabled", "List", TThumbnailMode::disabled},
    {"ShowThumbnailsActionSmall", "Small icons", TThumbnailMode::small},
    {"ShowThumbnailsActionMedium", "Medium icons", TThumbnailMode::medium},
    {"ShowThumbnailsActionLarge", "Large Icons", TThumbnailMode::large},
    {"ShowThumbnailsActionExtraLarge", "Extra Large Icons", TThumbnailMode::veryLarge}};

} // namespace

Ref<IPresenterManager<IHierarchicalElement>> TSearchForm::OwnedPresenterManager() const
{
  return nullptr;
}

Ref<IPresenterManager<IHierarchicalObject>> TSearchForm::OwnedObjectPresenterManager() const
{
  return fCore ? Ref<IPresenterManager<IHierarchicalObject>>(fCore->PresenterManager()) : nullptr;
}

void TSearchForm::CreateThumbnailCommands()
{
  for (const TThumbnailCommand& lCommand : cThumbnailCommands) {
    auto* lAction = new TShowThumbnailsAction(this);
    lAction->setObjectName(QString::fromLatin1(lCommand.Name));
    lAction->setText(ResStr(lCommand.Caption));
    lAction->SetThumbnailMode(lCommand.Mode);
    // The list of the search type shown.
    lAction->SetOnGetViewType([this](QObject*, TPresenterID& pId) { pId = GetCurrentSearchType(); });
    // The other modes lose their marks at once.
    connect(lAction, &QAction::triggered, this, [this] { UpdateThumbnailCommands(); });
    addAction(lAction);
  }
  QAction* lView =
      AddCommand("ToggleThumbnailViewAction", ResStr("View"), ResStr("Show the results as a list or as thumbnails"));
  lView->setIcon(TQivResources::Instance().GetImageListForSize(16)->Icon(
      TShowThumbnailsAction::GetImageIndexForThumbnailMode(TThumbnailMode::disabled)));
}

void TSearchForm::UpdateThumbnailCommands()
{
  if (!Action("ToggleThumbnailViewAction"))
    return;
  for (const TThumbnailCommand& lCommand : cThumbnailCommands)
    if (auto* lAction = qobject_cast<TShowThumbnailsAction*>(Action(lCommand.Name))) {
      lAction->Update();
      // Without a list shown there is nothing to switch.
      lAction->setEnabled(!fDisposed && fLists.contains(GetCurrentSearchType()));
    }
  // "View" shows the mode of the list shown.
  const Ref<IThumbnailView> lView = fDisposed ? nullptr : Supports<IThumbnailView>(Presenter(GetCurrentSearchType()));
  const TThumbnailMode lMode = lView ? lView->GetThumbnailMode() : TThumbnailMode::disabled;
  Action("ToggleThumbnailViewAction")
      ->setIcon(TQivResources::Instance().GetImageListForSize(16)->Icon(
          TShowThumbnailsAction::GetImageIndexForThumbnailMode(lMode)));
}

TListPresenterView* TSearchForm::CreateResultList(const Ref<IListPresenterCells>& pCells, QWidget* pParent)
{
  auto* lPane = new TListPresenterPane(pCells, pParent);
  lPane->setObjectName(QStringLiteral("ResultListPane"));
  // The switch below the list and the zoom steps change its mode as the commands do.
  connect(lPane, &TListPresenterPane::ThumbnailModeChanged, this, [this] { UpdateThumbnailCommands(); });
  // A right click on the thumbnails opens the menu the list opens (the list's own clicks
  // reach the list; the thumbnails leave theirs to the pane).
  lPane->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lPane, &QWidget::customContextMenuRequested, this, [this, lPane](const QPoint& pPosition) {
    if (fResultListPopup && lPane->ThumbnailMode() != TThumbnailMode::disabled)
      fResultListPopup->popup(lPane->mapToGlobal(pPosition));
  });
  return lPane->ListView();
}

QWidget* TSearchForm::ResultListWidget(TListPresenterView* pList)
{
  for (QWidget* lWidget = pList; lWidget; lWidget = lWidget->parentWidget())
    if (auto* lPane = qobject_cast<TListPresenterPane*>(lWidget))
      return lPane;
  return pList;
}
