/*
 * Fills a table of named commands that the base class runs from a clipboard script. The order of
 * registration matters: base commands come first, then those on scans and settings, and last the
 * window's actions, which get only names still free. The commands work on the handler's own form,
 * roots and settings, so they are usable only while the handler lives.
 */
#include "mainform/Korvalin.UI.Main.ClipBoardCommands.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"
#include "ui/Qiv.UI.Actions.h"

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
                                                TGlobalOptions* pSettings)
{
  // Lives on the stack until Run returns, which keeps the this pointer captured by the commands
  // valid.
  TKRVClipBoardCommandHandler lHandler(pForm, pRoots, pSettings);
  lHandler.Run();
}

void TKRVClipBoardCommandHandler::ClearRoots(const Ref<IScanRoots>& pRoots)
{
  if (!pRoots)
    return;
  // Asks for the oldest root anew each time, since the list shrinks in the loop. The local
  // reference keeps the root alive between its removal and Dispose.
  while (const Ref<IHierarchicalRoot> lRoot = pRoots->GetOldestRoot()) {
    // Disposing alone leaves a root listed: the list lets it go first.
    pRoots->RemoveRoot(lRoot);
    lRoot->Dispose();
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
  RegisterCommand(QStringLiteral("ClearAllFilters"), [this](const QString&) {
    if (!fSettings)
      return;
    if (IPatterns* lPatterns = fSettings->Patterns())
      lPatterns->Clear();
    // Patterns and expression are set separately, so the expression is dropped even when there is
    // no pattern object.
    fSettings->SetExpression(nullptr);
  });
  RegisterCommand(QStringLiteral("HidePopups"), [this](const QString&) {
    if (fSettings)
      fSettings->SetTooltipStyle(TTooltipStlye::TruncatedLabels);
  });
  // Must stay last: an action that happens to be named "ClearRoots" then finds the name taken and
  // cannot replace the command.
  RegisterActionCommands();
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
    // An action may be deleted between registration and its turn in the script; the guarded
    // pointer then turns null and the command raises an error instead of using a dead object.
    const QPointer<QAction> lTarget(lAction);
    RegisterCommand(lName, [lTarget, lName](const QString&) {
      if (!lTarget)
        throw EInvalidArgumentValue(lName);
      // Updating comes before the test of isEnabled, so that the test sees the present state.
      if (auto* lCustom = qobject_cast<TQivCustomAction*>(lTarget.data()))
        lCustom->Update();
      if (!lTarget->isEnabled())
        throw EInvalidOperation(ResStr("The command \"%1\" is not available now.").arg(lName));
      lTarget->trigger();
    });
  }
}
