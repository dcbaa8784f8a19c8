/*
 * Puts a given widget into a modal window, with a message above it and a row of buttons below. The
 * constructor takes or makes the window, SetControl adopts the widget and measures it, the setters
 * store texts, and Show builds the layout from all of this and runs the dialog. Captions, message
 * and widget must therefore be set before Show. The static routines run this whole sequence on a
 * local object.
 */
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// F1 in a window of the dialog's own: the help topic of the hosted widget.
class TSingleControlDialogHelpKey : public QObject
{
public:
  // The dialog is the parent, so the filter lives exactly as long as the window it watches.
  TSingleControlDialogHelpKey(QDialog* pDialog, QWidget* pControl)
      : QObject(pDialog)
      , fControl(pControl)
  {
    pDialog->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    // Qt sends ShortcutOverride ahead of the key press. Accepting it keeps F1 from being taken as
    // a shortcut, so that it arrives as a KeyPress, which opens the help.
    if (pEvent->type() != QEvent::ShortcutOverride && pEvent->type() != QEvent::KeyPress)
      return QObject::eventFilter(pWatched, pEvent);
    if (static_cast<QKeyEvent*>(pEvent)->key() != Qt::Key_F1 || !fControl)
      return QObject::eventFilter(pWatched, pEvent);
    if (pEvent->type() == QEvent::KeyPress)
      ShowWidgetHelp(fControl);
    pEvent->accept();
    return true;
  }

private:
  // Becomes null when the widget is destroyed; F1 then takes its normal way.
  QPointer<QWidget> fControl;
};

} // namespace

QString TSingleControlDialog::DefaultCommitCaption()
{
  return ResStr("OK");
}

QString TSingleControlDialog::DefaultCancelCaption()
{
  return ResStr("Cancel");
}

TSingleControlDialog::TSingleControlDialog(QWidget* pControl, QDialog* pDialog, QList<QAction*> pActions)
    : fDialog(pDialog)
    , fCommitButtonCaption(DefaultCommitCaption())
    , fCancelButtonCaption(DefaultCancelCaption())
{
  if (!fDialog) {
    fDialog = new QDialog(QApplication::activeWindow());
    fDialog->setWindowTitle(QApplication::applicationDisplayName());
    fDialog->setSizeGripEnabled(true);
    fOwnsDialog = true;
  }
  // Held through QPointer, so an action destroyed before Show is noticed there and gets no button.
  for (QAction* lAction : pActions)
    fAdditionalActions.append(lAction);
  SetControl(pControl);
}

TSingleControlDialog::~TSingleControlDialog()
{
  // Deleting the window deletes its children too, the hosted widget among them. A caller's window
  // stays, and the widget stays in it.
  if (fOwnsDialog)
    delete fDialog;
}

QString TSingleControlDialog::Title() const
{
  return fDialog->windowTitle();
}

void TSingleControlDialog::SetTitle(const QString& pTitle)
{
  fDialog->setWindowTitle(pTitle);
}

void TSingleControlDialog::SetControl(QWidget* pControl)
{
  fControl = pControl;
  if (!pControl)
    return;
  pControl->setParent(fDialog);
  // The size at this moment decides the window's size in Show, so a widget must be resized before
  // it is handed over. A null widget leaves the earlier measurements as they were.
  fControlWidth = pControl->width();
  fControlHeight = pControl->height();
}

// Installs a new layout, so the window must not have one yet: Qt does not replace an existing
// layout.
int TSingleControlDialog::Show()
{
  const QFontMetrics lMetrics(fDialog->font());
  const QString cAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The mean width of the 52 letters is the unit for the button widths: letters adding up to 364
  // pixels give 7, and a button of 16 * 7 = 112.
  const int lAverageCharWidth = lMetrics.horizontalAdvance(cAlphabet) / 52;
  const int lCharHeight = lMetrics.height();
  const int lMargin = ScaleValue(fDialog, 9);
  fButtonWidth = 16 * lAverageCharWidth;
  // Buttons are 14/8 of the text height, so a height of 16 gives 28.
  const int lButtonHeight = int(std::lround(14.0 * lCharHeight / 8.0));

  auto* lLayout = new QVBoxLayout(fDialog);
  lLayout->setContentsMargins(lMargin, lMargin, lMargin, lMargin);
  lLayout->setSpacing(0);
  if (!fMessageText.isEmpty()) {
    auto* lPrompt = new QLabel(fMessageText, fDialog);
    lPrompt->setObjectName(QStringLiteral("MessageLabel"));
    lPrompt->setWordWrap(true);
    fPromptLeft = lMargin;
    fPromptWidth = fControlWidth;
    lLayout->addWidget(lPrompt);
    lLayout->addSpacing(5);
    lPrompt->setBuddy(fControl);
  }
  if (fControl) {
    lLayout->addWidget(fControl, 1);
    lLayout->addSpacing(int(std::nearbyint(1.5 * lMargin)));
  }
  // With a margin of 9 and a widget 80 high: 9 + 80 + 14 + 9 = 112, where 14 is 13.5 rounded to
  // even. Used below for the least height of the window.
  fButtonTop = lMargin + fControlHeight + int(std::nearbyint(1.5 * lMargin)) + lMargin;

  if (!fCommitButtonCaption.isEmpty() || !fCancelButtonCaption.isEmpty() || !fAdditionalActions.isEmpty()) {
    auto* lPanel = new QWidget(fDialog);
    lPanel->setObjectName(QStringLiteral("ButtonPanel"));
    lPanel->setFixedHeight(lButtonHeight);
    auto* lRow = new QHBoxLayout(lPanel);
    lRow->setContentsMargins(0, 0, 0, 0);
    lRow->setSpacing(lMargin);
    for (const QPointer<QAction>& lAction : fAdditionalActions) {
      if (!lAction)
        continue;
      // Named after the action and the number of buttons already on the panel.
      const auto lOnPanel = lPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
      // Caption, tooltip and enabled state are copied once; later changes of the action do not
      // reach the button.
      auto* lButton = new QPushButton(lAction->text(), lPanel);
      lButton->setObjectName(lAction->objectName() + QStringLiteral("Button") + QString::number(lOnPanel));
      lButton->setToolTip(lAction->toolTip());
      lButton->setEnabled(lAction->isEnabled());
      // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter on a
      // focused extra button would press it instead of the commit button.
      lButton->setAutoDefault(false);
      // A click triggers the action and does not itself end the dialog, unlike the commit and
      // cancel buttons.
      QObject::connect(lButton, &QPushButton::clicked, lAction.data(), &QAction::trigger);
      // With a letter width of 7, a caption 150 pixels wide needs 14 + 150 = 164 and beats the
      // standard 112.
      const int lWidth =
          fAutoSizeAdditionalActionsButtons
              ? std::max(fButtonWidth, 2 * lAverageCharWidth + lMetrics.horizontalAdvance(lAction->text()))
              : fButtonWidth;
      lButton->setFixedSize(lWidth, lButtonHeight);
      lRow->addWidget(lButton);
    }
    lRow->addStretch(1);
    if (!fCommitButtonCaption.isEmpty()) {
      auto* lOk = new QPushButton(fCommitButtonCaption, lPanel);
      lOk->setObjectName(QStringLiteral("OkButton"));
      lOk->setDefault(true);
      lOk->setFixedSize(fButtonWidth, lButtonHeight);
      QObject::connect(lOk, &QPushButton::clicked, fDialog.data(), &QDialog::accept);
      lRow->addWidget(lOk);
    }
    if (!fCancelButtonCaption.isEmpty()) {
      auto* lCancel = new QPushButton(fCancelButtonCaption, lPanel);
      lCancel->setObjectName(QStringLiteral("CancelButton"));
      lCancel->setAutoDefault(false);
      lCancel->setFixedSize(fButtonWidth, lButtonHeight);
      QObject::connect(lCancel, &QPushButton::clicked, fDialog.data(), &QDialog::reject);
      lRow->addWidget(lCancel);
    }
    lLayout->addWidget(lPanel);
  }

  // A widget 300 wide with margin 9 and buttons of 112 gives max(318, 318, 260) = 318. Without a
  // message the first term is 0.
  const int lClientWidth =
      std::max({2 * fPromptLeft + fPromptWidth, 2 * lMargin + fControlWidth, 4 * lMargin + 2 * fButtonWidth});
  const int lClientHeight =
      std::max(lMargin + fControlHeight + lButtonHeight + lMargin, lButtonHeight + fButtonTop + lMargin);
  // Never narrower than two buttons side by side, nor smaller than the widget allows.
  fDialog->setMinimumWidth(2 * fButtonWidth + 36);
  const int lWidth = std::max(lClientWidth, fDialog->minimumSizeHint().width());
  // A wrapped message needs the height of all its lines at that width.
  const int lWrappedHeight = lLayout->hasHeightForWidth() ? lLayout->totalHeightForWidth(lWidth) : 0;
  fDialog->resize(lWidth, std::max({lClientHeight, fDialog->minimumSizeHint().height(), lWrappedHeight}));
  // A caller's window keeps its own handling of F1.
  if (fOwnsDialog)
    new TSingleControlDialogHelpKey(fDialog, fControl);
  if (fControl)
    fControl->setFocus();
  return fDialog->exec();
}

int TSingleControlDialog::ShowDialog(QWidget* pControl, const QString& pMessageText, const QString& pTitle,
                                     QDialog* pDialog, const QString& pCommitButtonCaption,
                                     const QString& pCancelButtonCaption, QList<QAction*> pActions)
{
  TSingleControlDialog lDialog(pControl, pDialog, std::move(pActions));
  lDialog.SetMessageText(pMessageText);
  // An empty title leaves the one the window already has: the program's name on a window made
  // here, the caller's own otherwise.
  if (!pTitle.isEmpty())
    lDialog.SetTitle(pTitle);
  lDialog.SetCommitButtonCaption(pCommitButtonCaption);
  lDialog.SetCancelButtonCaption(pCancelButtonCaption);
  return lDialog.Show();
}

int TSingleControlDialog::ShowListBoxDialog(const QStringList& pStringsInList, int& pListIndex,
                                            const QString& pMessageText, const QString& pTitle, QDialog* pDialog)
{
  // Made without a widget first, because the list needs the window as its parent and the window
  // may only come into being here.
  TSingleControlDialog lDialog(nullptr, pDialog);
  auto* lList = new QListWidget(lDialog.Dialog());
  lList->setObjectName(QStringLiteral("ListBox"));
  lList->setAccessibleName(pMessageText.isEmpty() ? pTitle : pMessageText);
  lList->addItems(pStringsInList);
  lList->setCurrentRow(pListIndex);
  lList->setMinimumSize(300, 80); // not scaled
  lList->resize(300, 80);
  // Comes after the resize, so that 300 by 80 is what gets measured.
  lDialog.SetControl(lList);
  lDialog.SetMessageText(pMessageText);
  if (!pTitle.isEmpty())
    lDialog.SetTitle(pTitle);
  const int lResult = lDialog.Show();
  // Read while lDialog still exists, since its destructor may delete the list. The row is -1 when
  // no item is current.
  pListIndex = lList->currentRow();
  return lResult;
}
