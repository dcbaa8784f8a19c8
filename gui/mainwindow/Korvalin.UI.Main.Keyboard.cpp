#include "gui/mainwindow/Korvalin.UI.Main.Keyboard.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ClipBoardCommands.h"
#include "settings/Korvalin.Options.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

namespace {

constexpr Qt::KeyboardModifiers cShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

TMainFormKeyboard::TMainFormKeyboard(QMainWindow* pForm, Ref<IScanRoots> pRoots, TGlobalOptions* pSettings)
    : QObject(pForm)
    , fForm(pForm)
    , fRoots(std::move(pRoots))
    , fSettings(pSettings)
{
  qApp->installEventFilter(this);
}

TMainFormKeyboard::~TMainFormKeyboard()
{
  if (qApp)
    qApp->removeEventFilter(this);
}

QWidget* TMainFormKeyboard::Control(const char* pName) const
{
  return fForm->findChild<QWidget*>(QString::fromLatin1(pName));
}

bool TMainFormKeyboard::IsEditing(const QWidget* pControl)
{
  // An open editor of the current item (the view keeps it as that item's widget).
  const auto* lView = qobject_cast<const QAbstractItemView*>(pControl);
  return lView && lView->indexWidget(lView->currentIndex()) != nullptr;
}

bool TMainFormKeyboard::RunAction(const QString& pActionName) const
{
  auto* lAction = fForm->findChild<QAction*>(pActionName, Qt::FindDirectChildrenOnly);
  if (!lAction)
    return false;
  if (auto* lCustom = qobject_cast<TQivCustomAction*>(lAction))
    lCustom->Update();
  if (!lAction->isEnabled())
    return false;
  lAction->trigger();
  return true;
}

bool TMainFormKeyboard::FormKeyDown(const QKeyEvent* pEvent)
{
  const Qt::KeyboardModifiers lShift = pEvent->modifiers() & cShortCutModifiers;
  const int lKey = pEvent->key();
  if (lShift == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) && lKey == Qt::Key_C) {
    try {
      TKRVClipBoardCommandHandler::CheckCommands(fForm, fRoots, fSettings, OnDetailColumnsChanged);
    } catch (const Exception& lError) {
      TDialog::ShowError(lError, QString(), true);
    }
    return true;
  }
  QWidget* const lFocus = QApplication::focusWidget();
  QWidget* const lTree = Control("DirectoryTree");
  if (lKey == Qt::Key_Backspace) {
    QWidget* const lDetails = Control("DetailsList");
    if (!lFocus || (lFocus != lTree && lFocus != lDetails) || IsEditing(lTree) || IsEditing(lDetails))
      return false;
    RunAction(QStringLiteral("ParentFolderAction"));
    return true;
  }
  if ((lShift & Qt::ControlModifier) && lKey == Qt::Key_Minus) {
    if (lFocus && lFocus == lTree)
      RunAction(QStringLiteral("ExcludePermanentlyAction"));
    return false;
  }
  if (lKey == Qt::Key_F4 && lShift == Qt::NoModifier) {
    if (QWidget* lCombo = Control("FolderComboPanel"))
      lCombo->setFocus(Qt::ShortcutFocusReason);
    return false;
  }
  if (lKey == Qt::Key_F7 && lShift == Qt::ControlModifier && TDebug::Active() && fSettings) {
    fSettings->SetUIStyle(fSettings->IsDarkMode() ? TUIStyle::Light : TUIStyle::Dark);
    return true;
  }
  return false;
}

bool TMainFormKeyboard::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Only widgets' events are judged: the main-thread queue's events made on other threads
  // may be read by their receiver alone.
  if (pEvent->type() != QEvent::KeyPress || !pWatched->isWidgetType())
    return false;
  // A key travels from the focused control up to its window: judged once, at the first.
  QWidget* const lFocus = QApplication::focusWidget();
  auto* const lWatched = static_cast<QWidget*>(pWatched);
  if (lWatched != (lFocus ? lFocus : fForm) || lWatched->window() != fForm)
    return false;
  return FormKeyDown(static_cast<QKeyEvent*>(pEvent));
}
