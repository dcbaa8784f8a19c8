#include "gui/foundation/Qiv.UI.Form.Assistant.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/system/Qiv.System.Process.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QSessionManager>
#include <QWheelEvent>

namespace {

constexpr Qt::KeyboardModifiers cCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers cCtrlAltShift = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
// The modifiers a key press is judged by (the keypad flag says where a key is, not which).
constexpr Qt::KeyboardModifiers cShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// One notch of the wheel forward (a wheel delta of 120) with no key or button held.
constexpr int cWheelNotch = 120;

// The buttons of pParent's tree, depth first, each container's children in their order,
// whose caption has pMnemonic as its mnemonic and that can take the focus now.
void CollectMnemonicButtons(const QObject* pParent, const QKeySequence& pMnemonic, QList<QWidget*>& pButtons)
{
  for (QObject* lChild : pParent->children()) {
    auto* lWidget = qobject_cast<QWidget*>(lChild);
    if (!lWidget || lWidget->isWindow())
      continue;
    if (auto* lButton = qobject_cast<QAbstractButton*>(lWidget);
        lButton && lButton->isVisible() && lButton->isEnabled() && lButton->focusPolicy() != Qt::NoFocus &&
        QKeySequence::mnemonic(lButton->text()) == pMnemonic)
      pButtons.append(lButton);
    CollectMnemonicButtons(lWidget, pMnemonic, pButtons);
  }
}

// Whether pWidget, or a parent of it below pTop, is a list or tree view of its own (not the
// drop-down list of a combo box): those scroll with the wheel themselves.
bool InItemView(const QWidget* pWidget, const QWidget* pTop)
{
  for (const QWidget* lWidget = pWidget; lWidget && lWidget != pTop; lWidget = lWidget->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(lWidget))
      return !qobject_cast<const QComboBox*>(lWidget->parentWidget());
  return false;
}

} // namespace

TFormAssistant::TFormAssistant(TQIVForm* pForm)
    : QObject(pForm)
    , fForm(pForm)
{
  qApp->installEventFilter(this);
  if (auto* lApplication = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(lApplication, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& pManager) { QueryEndSession(&pManager); });
    // The quit that follows an accepted end of the session.
    connect(lApplication, &QCoreApplication::aboutToQuit, this, [this] {
      if (fDoNotQueryClose)
        EndSession(true);
    });
  }
}

bool TFormAssistant::CloseQuery(const std::function<bool()>& pInheritedCloseQuery)
{
  if (fDoNotQueryClose) {
    fDoNotQueryClose = false;
    return fQueryEndSessionResult;
  }
  return pInheritedCloseQuery();
}

void TFormAssistant::QueryEndSession(QSessionManager* pManager)
{
  // The close query may ask the user: the session manager is asked for that first (it may
  // let the program wait its turn), and told when the program is done.
  const bool lMayCancel = !pManager || pManager->allowsInteraction();
  const bool lAllowed = fForm->CloseQuery();
  fQueryEndSessionResult = lAllowed;
  fDoNotQueryClose = true;
  if (pManager) {
    if (!lAllowed && lMayCancel)
      pManager->cancel();
    pManager->release();
  }
}

void TFormAssistant::EndSession(bool pEnding)
{
  if (pEnding)
    fForm->close();
  else
    fDoNotQueryClose = false;
}

void TFormAssistant::OpenGlobalOptionsFile()
{
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  if (lSettings && !lSettings->XMLFileName().isEmpty())
    TProcess::Start(lSettings->XMLFileName(), QString(), false, QString(), false, QStringLiteral("edit"));
}

bool TFormAssistant::HandleShortCuts(const QKeyEvent* pEvent, const std::function<void()>& pOpenConfigFile)
{
  const int lKey = pEvent->key();
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers() & cShortCutModifiers;
  const bool lCtrlAltShift = (lModifiers & cCtrlAltShift) == cCtrlAltShift;
  bool lResult = false;
  if (lKey == Qt::Key_C && lModifiers == cCtrlAlt) {
    if (pOpenConfigFile)
      pOpenConfigFile();
    else
      OpenGlobalOptionsFile();
    lResult = true;
  }
  if (lKey == Qt::Key_D && lCtrlAltShift) {
    const QString lMarker = ResStr(" - DEBUG MODE");
    if (TDebug::Active()) {
      TMessageManager::Write(QStringLiteral("DEBUGMODE DEACTIVATED via QIVForm"), mlDebug);
      TDebug::SetActive(false);
      QString lCaption = fForm->windowTitle();
      lCaption.remove(lMarker, Qt::CaseInsensitive);
      fForm->setWindowTitle(lCaption);
    } else {
      TDebug::SetActive(true);
      TMessageManager::Write(QStringLiteral("DEBUGMODE ACTIVATED via QIVForm"), mlDebug);
      if (!fForm->windowTitle().contains(lMarker, Qt::CaseInsensitive))
        fForm->setWindowTitle(fForm->windowTitle() + lMarker);
    }
    lResult = true;
  }
  if (lKey == Qt::Key_E && lCtrlAltShift) {
    // The test of the crash-report path: the exception goes to the reporter as one that
    // nobody handled (Qt lets no exception leave an event handler).
    try {
      throw EQIVTestException();
    } catch (const EQIVTestException&) {
      TExceptionLogUtils::ReportUnhandledException(std::current_exception(), QStringLiteral("QIVForm"));
    }
    lResult = true;
  }
  if (lKey == Qt::Key_L && lCtrlAltShift)
    QGuiApplication::clipboard()->setText(QLocale().name());
  if (lKey == Qt::Key_F12 && lModifiers == Qt::AltModifier) {
    OpenAddressThroughHost(TProductInfo::QivSupportURL());
    lResult = true;
  }
  return lResult;
}

bool TFormAssistant::InForm(const QObject* pObject) const
{
  const auto* lWidget = qobject_cast<const QWidget*>(pObject);
  return lWidget && lWidget->window() == fForm;
}

bool TFormAssistant::CycleMnemonic(const QKeyEvent* pEvent, bool pMove)
{
  if ((pEvent->modifiers() & cShortCutModifiers) != Qt::AltModifier || pEvent->key() == Qt::Key_Alt)
    return false;
  const QKeySequence lMnemonic(QKeyCombination(Qt::AltModifier, Qt::Key(pEvent->key())));
  QList<QWidget*> lButtons;
  CollectMnemonicButtons(fForm, lMnemonic, lButtons);
  if (lButtons.size() < 2)
    return false;
  if (pMove) {
    const qsizetype lActive = lButtons.indexOf(QApplication::focusWidget());
    lButtons.at(lActive < 0 ? 0 : (lActive + 1) % lButtons.size())->setFocus(Qt::ShortcutFocusReason);
  }
  return true;
}

bool TFormAssistant::HandleWheel(QWidget* pReceiver, const QWheelEvent* pEvent)
{
  const int lDelta = pEvent->angleDelta().y();
  if (lDelta == 0)
    return false;
  // The wheel reached a scroll area from the control under the mouse pointer, which did
  // not take it: the area moves by its own rule. The focused control keeps Qt's.
  auto* lArea = qobject_cast<QScrollArea*>(pReceiver->parentWidget());
  if (!lArea || lArea->viewport() != pReceiver)
    return false;
  QWidget* lUnder = QApplication::widgetAt(pEvent->globalPosition().toPoint());
  if (!lUnder || !InForm(lUnder) || lUnder == QApplication::focusWidget() || InItemView(lUnder, lArea))
    return false;
  QScrollBar* lBar = lArea->verticalScrollBar()->isVisible()     ? lArea->verticalScrollBar()
                     : lArea->horizontalScrollBar()->isVisible() ? lArea->horizontalScrollBar()
                                                                 : nullptr;
  if (lBar) {
    if (lDelta == cWheelNotch && pEvent->modifiers() == Qt::NoModifier && pEvent->buttons() == Qt::NoButton)
      lBar->setValue(lBar->value() - cWheelScrollStep);
    else if (lDelta < 0)
      lBar->setValue(lBar->value() + cWheelScrollStep);
  }
  return true;
}

bool TFormAssistant::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Only widgets' events are judged. The receiver is asked first: the events of other
  // objects include the main-thread queue's, made on other threads (QueueOnMainThread),
  // which only their receiver may read.
  if (!pWatched->isWidgetType())
    return false;
  switch (pEvent->type()) {
  case QEvent::ShortcutOverride:
  case QEvent::KeyPress: {
    // Keys reach the focused control first, then its parents: judged once, at the first.
    QWidget* lFocus = QApplication::focusWidget();
    if (!InForm(pWatched) || (lFocus ? pWatched != lFocus : pWatched != fForm))
      return false;
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (pEvent->type() == QEvent::ShortcutOverride) {
      // Keeps Qt from handing an ambiguous mnemonic to one of its buttons.
      if (!CycleMnemonic(lKey, false))
        return false;
      pEvent->accept();
      return true;
    }
    if (CycleMnemonic(lKey, true))
      return true;
    if (lKey->key() == Qt::Key_F1 && (lKey->modifiers() & cShortCutModifiers) == Qt::NoModifier) {
      try {
        fForm->ShowHelp(lFocus);
      } catch (const EInvalidOperation& lError) {
        TDialog::ShowError(ResStr("Help"), lError.Message());
      }
      return true;
    }
    return HandleShortCuts(lKey, [this] { fForm->OpenConfigFile(); });
  }
  case QEvent::Wheel:
    return InForm(pWatched) && HandleWheel(static_cast<QWidget*>(pWatched), static_cast<QWheelEvent*>(pEvent));
  default: return false;
  }
}
