/*
 * Builds a table of script words with their handlers and runs the clipboard's script against it.
 * CheckCommands makes one handler on the stack for a single run; most of the command lambdas
 * capture this, directly or through lApply, so they are valid only as long as that handler lives.
 * The column commands differ just in the rule they pass to ApplyDetailColumns, and the commands
 * for the window's actions are added from whatever actions the form holds at that moment.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ClipBoardCommands.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"

#include <QAction>
#include <QMainWindow>

TKRVClipBoardCommandHandler::TKRVClipBoardCommandHandler(QMainWindow* pForm, Ref<IScanRoots> pRoots,
                                                         TGlobalOptions* pSettings)
    : fMainForm(pForm)
    , fRoots(std::move(pRoots))
    , fSettings(pSettings)
{
}

void TKRVClipBoardCommandHandler::CheckCommands(QMainWindow* pForm, const Ref<IScanRoots>& pRoots,
                                                TGlobalOptions* pSettings,
                                                std::function<void()> pOnDetailColumnsChanged)
{
  TKRVClipBoardCommandHandler lHandler(pForm, pRoots, pSettings);
  lHandler.OnDetailColumnsChanged = std::move(pOnDetailColumnsChanged);
  lHandler.Run();
}

void TKRVClipBoardCommandHandler::ClearRoots(const Ref<IScanRoots>& pRoots)
{
  if (!pRoots)
    return;
  // The oldest root is fetched anew on each pass because every removal changes the list; null
  // means the list is empty.
  while (const Ref<IHierarchicalRoot> lRoot = pRoots->GetOldestRoot()) {
    // Disposing alone leaves a root listed: the list lets it go first.
    pRoots->RemoveRoot(lRoot);
    lRoot->Dispose();
    // Seeing the same root again shows that RemoveRoot had no effect, and without this exit the
    // loop would never end. The root is disposed by then even though it is still listed.
    if (pRoots->GetOldestRoot() == lRoot)
      return;
  }
}

void TKRVClipBoardCommandHandler::InitializeCommands()
{
  TDSMClipBoardCommandHandler::InitializeCommands();
  RegisterCommand(QStringLiteral("ResetOptions"), [this](const QString&) {
    if (fSettings)
      fSettings->ResetToFactorySettings();
  });
  RegisterCommand(QStringLiteral("ClearRoots"), [this](const QString&) { ClearRoots(fRoots); });
  RegisterCommand(QStringLiteral("StartScan"), [this](const QString& pItem) {
    TDSMCustomRoots::Scan(ArgumentOf(pItem, QStringLiteral("StartScan")), fRoots, true);
  });
  // Patterns and expression are two separate filters; clearing only one would leave the other in
  // force.
  RegisterCommand(QStringLiteral("ClearAllFilters"), [this](const QString&) {
    if (!fSettings)
      return;
    if (IPatterns* lPatterns = fSettings->Patterns())
      lPatterns->Clear();
    fSettings->SetExpression(nullptr);
  });
  RegisterCommand(QStringLiteral("HidePopups"), [this](const QString&) {
    if (fSettings)
      fSettings->SetTooltipStyle(TTooltipStlye::TruncatedLabels);
  });
  RegisterDetailColumnCommands();
  // This has to come last: it skips names for which HasCommand answers true, so an action that
  // shares its name with a command above never replaces it.
  RegisterActionCommands();
}

bool TKRVClipBoardCommandHandler::ApplyDetailColumns(IViewTypeColumns* pColumns, const TColumnRule& pVisible)
{
  if (!pColumns)
    return false;
  const TMetaDataArray lCandidates =
      TQivDetailsListPresenter::DetailsAvailableColumns() + TQivDetailsListPresenter::DetailsAdditionalColumns();
  const Ref<IColumnManager> lManager =
      Make<TColumnManager>(nullptr, lCandidates, Ref<IViewTypeColumns>(pColumns), cmScreen, QList<TFormatId>{});
  TColumnInfoArray lChoice;
  for (const TColumnType& lType : lManager->GetColumnTypes())
    for (TCanonicalColumnInfo lColumn : lManager->GetColumns(lType)) {
      // lColumn is a copy, so the rule's answer takes effect only when ApplyChanges receives the
      // full list. Every candidate gets an explicit answer, which means that columns the rule
      // rejects are hidden, not left as they were.
      lColumn.Visible = pVisible(lType, lColumn);
      lChoice.append(lColumn);
    }
  return lManager->ApplyChanges(lChoice);
}

void TKRVClipBoardCommandHandler::RegisterDetailColumnCommands()
{
  // The conditions run from left to right: without settings nothing is applied, and the callback
  // runs only after a real change. OnDetailColumnsChanged is read when the command runs, so
  // CheckCommands can assign it after construction.
  auto lApply = [this](const TColumnRule& pVisible) {
    if (fSettings && ApplyDetailColumns(fSettings->Columns(), pVisible) && OnDetailColumnsChanged)
      OnDetailColumnsChanged();
  };
  RegisterCommand(QStringLiteral("EnableAllDetailColumns"), [lApply](const QString&) {
    lApply([](const TColumnType&, const TCanonicalColumnInfo&) { return true; });
  });
  RegisterCommand(QStringLiteral("EnableAllQivDetailColumns"), [lApply](const QString&) {
    lApply([](const TColumnType& pType, const TCanonicalColumnInfo& pColumn) {
      // A column passes through its type or through its own format id; either is enough.
      const TFormatId& lFormat = pColumn.ColumnID.Column.fmtid;
      return pType.ID == ViewTypeFormatId || lFormat == ViewTypeFormatId || lFormat == AdditionalColumnsFormatId;
    });
  });
  // Names that do not parse are dropped. With "A,B" where only A parses, A alone is shown; when no
  // name parses, the rule rejects every candidate.
  RegisterCommand(QStringLiteral("SetDetailColumns"), [lApply](const QString& pItem) {
    TMetaDataArray lNamed;
    for (const QString& lName : ArgumentOf(pItem, QStringLiteral("SetDetailColumns")).split(u',')) {
      TShellColumnId lColumn;
      if (TMetaDataHelper::TryParse(lName, lColumn))
        lNamed.append(lColumn);
    }
    lApply([lNamed](const TColumnType&, const TCanonicalColumnInfo& pColumn) {
      return lNamed.contains(pColumn.ColumnID);
    });
  });
}

void TKRVClipBoardCommandHandler::RegisterActionCommands()
{
  if (!fMainForm)
    return;
  for (QAction* lAction : fMainForm->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    const QString lName = lAction->objectName();
    // Names with blanks cannot be written as one command word.
    if (lName.isEmpty() || lName.contains(u' ') || HasCommand(lName))
      continue;
    // The QPointer notices an action that is destroyed between registration and the run, for
    // instance by an earlier command of the same script.
    const QPointer<QAction> lTarget(lAction);
    RegisterCommand(lName, [lTarget, lName](const QString&) {
      if (!lTarget)
        throw EInvalidArgumentValue(lName);
      // The enabled state may be stale until the update handler has run, so the update has to
      // precede the test below. A plain QAction has no such handler and is taken as it is.
      if (auto* lCustom = qobject_cast<TQivCustomAction*>(lTarget.data()))
        lCustom->Update();
      if (!lTarget->isEnabled())
        throw EInvalidOperation(ResStr("The command \"%1\" is not available now.").arg(lName));
      lTarget->trigger();
    });
  }
}
