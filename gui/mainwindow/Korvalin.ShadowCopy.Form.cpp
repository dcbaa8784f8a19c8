/*
 * Builds a fixed-size modal dialog in code and hands the chosen snapshot back to the caller. The
 * path set through SetRootPath is shown at once and kept for the query, which the first show event
 * queues. After that the list's selection drives the Compare button, and both that button and a
 * double click end in Compare, which stores the snapshot before it accepts.
 */
#include "gui/mainwindow/Korvalin.ShadowCopy.Form.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "gui/foundation/Qiv.UI.ShadowCopyListView.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TShadowCopyForm::TShadowCopyForm(QWidget* pOwner, const Ref<IShadowCopyProvider>& pProvider)
    : QDialog(pOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
  setObjectName(QStringLiteral("ShadowCopyForm"));
  setWindowTitle(TPath::ApplicationTitle());
  setModal(true);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 8);

  fHeader = new TDialogHeaderFrame(this);
  fHeader->setObjectName(QStringLiteral("HeaderPanel"));
  fHeader->SetTitle(ResStr("Compare with snapshot"));
  fHeader->SetDescription(
      ResStr("Please select a snapshot from the list of available snapshots and click on \"Compare\"."));
  lLayout->addWidget(fHeader);

  auto* lBody = new QVBoxLayout;
  lBody->setContentsMargins(12, 4, 12, 0);
  auto* lRootLabel = new QLabel(ResStr("Currently selected root folder"), this);
  lRootLabel->setObjectName(QStringLiteral("CurrentRootLabel"));
  QFont lBold = lRootLabel->font();
  lBold.setBold(true);
  lRootLabel->setFont(lBold);
  lBody->addWidget(lRootLabel);
  fPathLabel = new QLabel(this);
  fPathLabel->setObjectName(QStringLiteral("PathLabel"));
  fPathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  fPathLabel->setAccessibleName(ResStr("Currently selected root folder"));
  lRootLabel->setBuddy(fPathLabel);
  lBody->addWidget(fPathLabel);

  fList = new TShadowCopyListView(this);
  fList->setObjectName(QStringLiteral("ShadowCopyListView"));
  fList->setAccessibleName(ResStr("Snapshots"));
  // The provider has to be in place before the first show event, since the query that event queues
  // goes through the list.
  fList->SetShadowCopyProvider(pProvider);
  fList->setMinimumSize(440, 180);
  lBody->addWidget(fList, 1);
  lLayout->addLayout(lBody, 1);

  auto* lButtons = new QHBoxLayout;
  lButtons->setContentsMargins(12, 0, 12, 0);
  lButtons->addStretch(1);
  fCompareButton = new QPushButton(ResStr("Compare"), this);
  fCompareButton->setObjectName(QStringLiteral("CompareBtn"));
  // Nothing is selected yet. SelectionChanged switches the button on and off from here on.
  fCompareButton->setEnabled(false);
  fCompareButton->setDefault(true);
  fCancelButton = new QPushButton(ResStr("Cancel"), this);
  fCancelButton->setObjectName(QStringLiteral("CancelBtn"));
  lButtons->addWidget(fCompareButton);
  lButtons->addWidget(fCancelButton);
  lLayout->addLayout(lButtons);

  // The connection is bound to the selection model the list has now. A later setModel on the list
  // would install another one, and this connection would have to be made again.
  connect(fList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
  // The double click goes through the button, so it obeys the same enabled state and takes the
  // same path as a click.
  connect(fList, &QAbstractItemView::doubleClicked, this, [this] {
    if (fCompareButton->isEnabled())
      fCompareButton->click();
  });
  connect(fCompareButton, &QPushButton::clicked, this, [this] { Compare(); });
  connect(fCancelButton, &QPushButton::clicked, this, &QDialog::reject);
  setTabOrder(fList, fCompareButton);
  setTabOrder(fCompareButton, fCancelButton);
}

// Call this before the dialog is shown: a later call changes the label and the stored path but
// starts no new query.
void TShadowCopyForm::SetRootPath(const QString& pValue)
{
  fRootPath = pValue;
  fPathLabel->setText(pValue);
}

void TShadowCopyForm::showEvent(QShowEvent* pEvent)
{
  QDialog::showEvent(pEvent);
  if (fQueryStarted)
    return;
  // Set before the call is queued, so a dialog that is hidden and shown again does not ask twice.
  // The queued call has the dialog as its context, so Qt drops it if the dialog is destroyed
  // first.
  fQueryStarted = true;
  // The window is on screen before the query starts.
  QMetaObject::invokeMethod(
      this, [this] { fList->GetShadowCopies(fRootPath); }, Qt::QueuedConnection);
}

void TShadowCopyForm::SelectionChanged()
{
  fCompareButton->setEnabled(!fList->SelectedNodes().isEmpty());
}

void TShadowCopyForm::Compare()
{
  // A nil result leaves the dialog open, so an accepted dialog has a snapshot to return.
  fSelectedSnapshot = fList->SelectedShadowCopy();
  if (fSelectedSnapshot)
    accept();
}
