/*
 * Builds the filter editor's window in code, fills it from the caller's parameters and runs it
 * either modally or modelessly. A static pointer keeps track of the latest window, so a new call
 * can close the one before it. The tree goes into the builder before the window shows and is read
 * back from it, once after exec() or at a click of Apply.
 */
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

// ---- The dialog -------------------------------------------------------------------------

namespace {

// The QPointer turns nil by itself when Qt destroys the dialog, so callers test it instead of
// tracking the window's lifetime.
QPointer<QDialog>& LatestDialog()
{
  static QPointer<QDialog> sDialog;
  return sDialog;
}

} // namespace

QDialog* TExpressionDialog::CurrentDialog()
{
  return LatestDialog().data();
}

TModalResult TExpressionDialog::ShowDialog(Ref<IExpression>& pExpression,
                                           const TExpressionDialogParameters& pParameters)
{
  if (QDialog* lPrevious = LatestDialog().data()) {
    lPrevious->close();
    // Deletion waits for the event loop, because this call may come from a handler running inside
    // the old window.
    lPrevious->deleteLater();
  }
  // The window belongs to the application, not to the window it is shown over (that one may
  // be the window it replaces): it is placed over the active window and freed when the
  // application quits.
  auto* lDialog = new QDialog(nullptr);
  if (QWidget* lActive = QApplication::activeWindow()) {
    // winId() forces the native window into being; before that windowHandle() is nil and no
    // transient parent could be set.
    lDialog->winId();
    if (lDialog->windowHandle() && lActive->windowHandle())
      lDialog->windowHandle()->setTransientParent(lActive->windowHandle());
  }
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, lDialog, &QObject::deleteLater);
  LatestDialog() = lDialog;
  // Closing must only hide the window: the modal path still reads lBuilder after exec() has
  // returned.
  lDialog->setAttribute(Qt::WA_DeleteOnClose, false);
  lDialog->setWindowTitle(QApplication::applicationDisplayName());
  lDialog->resize(520, 370);
  lDialog->setMinimumWidth(520);
  auto* lLayout = new QVBoxLayout(lDialog);

  auto* lBuilder = new TExpressionBuilder(lDialog);
  lBuilder->setObjectName(QStringLiteral("ExpressionBuilder"));
  lBuilder->setMinimumHeight(150);
  lBuilder->SetCaption(pParameters.Title);
  // The editor's help topic, where the program's context help looks for it.
  lBuilder->setProperty("HelpContext", pParameters.HelpContext);
  lBuilder->SetAvailableExpressions(pParameters.AvailableExpressions);
  lBuilder->SetExpressionTree(pExpression);
  lLayout->addWidget(lBuilder, 1);

  auto* lBar = new QHBoxLayout;
  auto* lSummary = new QLabel(lDialog);
  lSummary->setObjectName(QStringLiteral("Summary"));
  lSummary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lSummary->setContentsMargins(5, 5, 5, 5);
  lSummary->hide();
  lBar->addWidget(lSummary, 1);
  const bool lApplyClose = pParameters.DialogMode == TExpressionDialogMode::ApplyClose;
  auto* lFirst = new QPushButton(lApplyClose ? ResStr("&Apply") : ResStr("OK"), lDialog);
  auto* lSecond = new QPushButton(lApplyClose ? ResStr("&Close") : ResStr("Cancel"), lDialog);
  lFirst->setDefault(true);
  lFirst->setAutoDefault(true);
  lBar->addStretch(0);
  lBar->addWidget(lFirst);
  lBar->addWidget(lSecond);
  lLayout->addLayout(lBar);

  if (lApplyClose) {
    // A copy, because the Apply handler outlives this call, which returns while the window is
    // still open.
    const TExpressionDialogParameters lParameters = pParameters;
    QObject::connect(lFirst, &QPushButton::clicked, lDialog, [lParameters, lBuilder, lSummary] {
      lSummary->hide();
      if (lParameters.OnApply)
        lParameters.OnApply(lBuilder->ExpressionTree());
      // Asked for after OnApply, so the text can tell what this Apply did.
      if (lParameters.OnGetSummaryText) {
        lSummary->setText(lParameters.OnGetSummaryText());
        lSummary->show();
      }
    });
    QObject::connect(lSecond, &QPushButton::clicked, lDialog, &QDialog::close);
    lDialog->setModal(false);
    lDialog->show();
    return mrOk;
  }
  QObject::connect(lFirst, &QPushButton::clicked, lDialog, &QDialog::accept);
  QObject::connect(lSecond, &QPushButton::clicked, lDialog, &QDialog::reject);
  const int lResult = lDialog->exec();
  // Escape and the window's close button end in Rejected too, so they leave pExpression untouched.
  if (lResult == QDialog::Accepted) {
    pExpression = lBuilder->ExpressionTree();
    return mrOk;
  }
  return mrCancel;
}
