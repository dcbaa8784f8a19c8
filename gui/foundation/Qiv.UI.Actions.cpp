/*
 * Runs a triggered QAction through a handler set from outside or, without one, through the virtual
 * ExecuteTarget, and builds the help, restart and web page actions on that. The URL actions keep
 * an address, which SetUrl completes, and hand it to the dialog host after the handler has run;
 * the help and manual actions reach the same host from ExecuteTarget. The knowledge base action
 * also filters the application's events, so that its address follows the language.
 */
#include "gui/foundation/Qiv.UI.Actions.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.Programs.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ApplicationHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <unistd.h>

void SetActionHint(QAction* pAction, const QString& pHint)
{
  pAction->setToolTip(pHint);
  pAction->setStatusTip(pHint);
}

bool OpenAddressThroughHost(const QString& pUrl)
{
  const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lHost)
    return false;
  lHost->OpenWebPage(pUrl);
  // True says that the address was handed over, not that a page opened.
  return true;
}

namespace {

QString ActionApplicationTitle()
{
  const QString lTitle = QGuiApplication::applicationDisplayName();
  return lTitle.isEmpty() ? QCoreApplication::applicationName() : lTitle;
}

} // namespace

TQivCustomAction::TQivCustomAction(QObject* pOwner)
    : QAction(pOwner)
{
  // The lambda calls the virtual Execute, so a trigger reaches a derived action's override
  // although the connection is made in the base constructor. The result is dropped here; only
  // direct callers see it.
  connect(this, &QAction::triggered, this, [this] { Execute(); });
}

bool TQivCustomAction::Execute()
{
  if (fOnExecute) {
    fOnExecute(this);
    return true;
  }
  ExecuteTarget();
  return true;
}

void TQivCustomAction::Update()
{
  if (fOnUpdate)
    fOnUpdate(this);
  else
    UpdateTarget();
}

bool TQivCustomAction::HandlesTarget(const QObject* /*pTarget*/) const
{
  return true;
}

QString ActionCategory(const QAction* pAction)
{
  // QObject::property finds a declared property as well as a dynamic one, so one call serves both
  // kinds of action. A missing property gives an invalid QVariant, which converts to an empty
  // string.
  return pAction->property("Category").toString();
}

TQivCustomURLAction::TQivCustomURLAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
}

void TQivCustomURLAction::SetUrl(const QString& pUrl)
{
  fUrl = pUrl;
  if (fUrl.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
    fUrl.prepend(QStringLiteral("http://"));
  if (text().isEmpty())
    setText(Format(ResStr("&Open %s"), {fUrl}));
}

bool TQivCustomURLAction::Execute()
{
  // Unlike in the base class, a handler runs in addition to the action's own work. The base
  // result, true in both branches, is dropped in favour of the host's answer.
  TQivCustomAction::Execute();
  return OpenAddressThroughHost(fUrl);
}

void TQivCustomURLAction::UpdateTarget()
{
  TQivCustomAction::UpdateTarget();
  // Five characters disable the action, six enable it. A handler set with SetOnUpdate bypasses
  // this test.
  setEnabled(fUrl.size() > 5);
}

TRunAsAdminAction::TRunAsAdminAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
  setText(Format(ResStr("Start %s as Administrator"), {ActionApplicationTitle()}));
  setToolTip(Format(ResStr("Start %s again and request admin privileges for it"), {ActionApplicationTitle()}));
  // The effective user is checked once, at construction.
  setVisible(::geteuid() != 0);
}

void TRunAsAdminAction::ExecuteTarget()
{
  TApplicationHelper::Restart(true, QString());
}

TShowHelpAction::TShowHelpAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
  setText(ResStr("Show &help"));
  setToolTip(ResStr("Open the product help for this software."));
}

void TShowHelpAction::ExecuteTarget()
{
  OpenAddressThroughHost(TProductInfo::HelpPage(fHelpKeyword));
}

TShowPDFHelpAction::TShowPDFHelpAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
  setText(ResStr("Show &PDF manual"));
  setToolTip(ResStr("Open the PDF manual of this software."));
}

QString TShowPDFHelpAction::ManualPath()
{
  // The manual is the product's, named after the program a user starts, whichever of the two
  // programs shows the window.
  return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QLatin1Char('/') +
         QLatin1String(cProgramFileName) + QStringLiteral(".PDF");
}

void TShowPDFHelpAction::ExecuteTarget()
{
  const QString lManual = ManualPath();
  try {
    // The exception carries the message to the catch below; exceptions of unrelated types leave
    // the method.
    if (!QFileInfo(lManual).isFile())
      throw EFileNotFoundException(Format(ResStr("File not found: %s"), {lManual}));
    OpenAddressThroughHost(QUrl::fromLocalFile(lManual).toString());
  } catch (const EFileNotFoundException& lError) {
    TDialog::ShowError(ResStr("Error"), lError.Message());
  }
}

TShowKnowledgeBaseAction::TShowKnowledgeBaseAction(QObject* pOwner)
    : TQivCustomURLAction(pOwner)
{
  setText(ResStr("&Frequently Asked Questions"));
  setToolTip(ResStr("Show Frequently Asked Questions (FAQ)."));
  // Must come after setText, since SetUrl would give an action without text the "&Open %s"
  // caption.
  SetUrl(TProductInfo::KnowledgeBasePage());
  if (QCoreApplication* lApplication = QCoreApplication::instance())
    lApplication->installEventFilter(this);
}

void TShowKnowledgeBaseAction::Retranslate()
{
  SetUrl(fArticleId.isEmpty() ? TProductInfo::KnowledgeBasePage()
                              : TProductInfo::QivKnowledgeBaseURL() + QLatin1Char('/') + fArticleId);
}

bool TShowKnowledgeBaseAction::Execute()
{
  // SetArticleID only stores the id, so the address may still be that of the previous article.
  // After SetArticleID("12") this call makes it end in "/12".
  Retranslate();
  return TQivCustomURLAction::Execute();
}

// A filter on the application also sees events meant for other objects, so without the receiver
// test each widget's own LanguageChange would rebuild the address again. Returning false lets the
// event travel on.
bool TShowKnowledgeBaseAction::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // The receiver first (see TFormAssistant::eventFilter).
  if (pWatched == QCoreApplication::instance() && pEvent->type() == QEvent::LanguageChange)
    Retranslate();
  return false;
}

TShowChangesAction::TShowChangesAction(QObject* pOwner)
    : TQivCustomURLAction(pOwner)
{
  setText(ResStr("&What is new?"));
  setToolTip(ResStr("Show changes that were introduced in the most recent updates."));
  SetUrl(TProductInfo::ProductPage() + QStringLiteral("/changes.shtml"));
}

TGiveFeedbackAction::TGiveFeedbackAction(QObject* pOwner)
    : TQivCustomURLAction(pOwner)
{
  setText(ResStr("Feature Voting"));
  setToolTip(ResStr("Navigate to our feedback platform. You can vote for new features, tell us what you like and "
                    "what you don't like."));
  SetUrl(TProductInfo::ProductPage() + QStringLiteral("/voting.shtml"));
}

void AddActionShortCut(QAction* pAction, const QKeySequence& pShortCut)
{
  // setShortcut replaces the whole list, so it is used only while there is no main shortcut.
  // Otherwise the key goes to the end, because QAction treats the first entry as the main one: F1
  // followed by Ctrl+H gives F1, Ctrl+H.
  if (pAction->shortcut().isEmpty()) {
    pAction->setShortcut(pShortCut);
    return;
  }
  QList<QKeySequence> lShortCuts = pAction->shortcuts();
  lShortCuts.append(pShortCut);
  pAction->setShortcuts(lShortCuts);
}
