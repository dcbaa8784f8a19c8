/*
 * Builds one dialog from the common controls, filled with fixed content, and returns it without
 * showing it. CreateControlsSample lays out a splitter above a status bar; the splitter's right
 * side takes the group of edits and the pages from the two helpers. The widgets are made with
 * plain new and belong to their Qt parents, so destroying the returned dialog frees them too.
 * Inputs and lists get an accessible name by hand, because the tests that walk the tree report an
 * interactive element without one.
 */
#include "tests/gui/foundation/ControlsSample.h"

#include "gui/foundation/Qiv.UI.Edit.h"
#include "gui/foundation/Qiv.UI.GroupBox.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"
#include "gui/foundation/Qiv.UI.SpinEdit.h"
#include "gui/foundation/Qiv.UI.Splitter.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/foundation/Qiv.UI.Validators.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// The group of edits: every kind once, with a value.
TQivGroupBox* SampleEditsGroup(QWidget* pParent)
{
  auto* lGroup = new TQivGroupBox(QStringLiteral("Size and age"), pParent);
  lGroup->SetAutoSize(false);
  lGroup->SetShowInfoButtonMode(TShowButtonMode::Always);
  auto* lForm = new QFormLayout(lGroup);
  auto* lName = new TQIVEdit(lGroup);
  lName->setText(QStringLiteral("Quarterly report.xlsx"));
  lName->setAccessibleName(QStringLiteral("File name"));
  // Given a text, addRow makes the label itself and sets the edit as its buddy, so Alt+N moves the
  // focus to the edit. The mnemonics in this form (N, L, O, D, M, P) are all different; a new row
  // needs a free letter.
  lForm->addRow(QStringLiteral("File &name:"), lName);

  auto* lLimit = new QCheckBox(QStringLiteral("&Larger than"), lGroup);
  lLimit->setChecked(true);
  auto* lSize = new TSizeValueEdit(lGroup);
  lSize->SetValue(2048);
  lSize->SetCheckBox(lLimit);
  // Here the check box takes the label's place in the row, and SetCheckBox ties the edit to it.
  // This limit is checked and the age below is left unchecked, so both states are on view.
  lForm->addRow(lLimit, lSize);

  auto* lOlder = new QCheckBox(QStringLiteral("&Older than"), lGroup);
  auto* lAge = new TDateValueEdit(lGroup);
  lAge->SetValue(14);
  lAge->SetCheckBox(lOlder);
  lForm->addRow(lOlder, lAge);

  auto* lDepth = new TQivSpinEditEx(lGroup);
  lDepth->setValue(3);
  lDepth->SetMax(64);
  lDepth->setAccessibleName(QStringLiteral("Folder depth"));
  lForm->addRow(QStringLiteral("Folder &depth:"), lDepth);

  auto* lMail = new TValidationEdit(lGroup);
  lMail->SetShowStateHints(false);
  lMail->SetUseStateTextAsHint(true);
  lMail->SetStateTextError(QStringLiteral("This is not a mail address."));
  lMail->SetValidatorType(svMail);
  lMail->setText(QStringLiteral("reports@example"));
  lMail->setAccessibleName(QStringLiteral("Mail address"));
  lForm->addRow(QStringLiteral("&Mail to:"), lMail);

  auto* lPattern = new TRegExEdit(lGroup);
  lPattern->setAccessibleName(QStringLiteral("Pattern"));
  lPattern->SetAutoValidateRegEx(true);
  // The parenthesis is left open on purpose of the sample: this is no valid regular expression,
  // which gives the validation turned on above something to judge.
  lPattern->setText(QStringLiteral("(report|summary"));
  lForm->addRow(QStringLiteral("&Pattern:"), lPattern);
  return lGroup;
}

// Pages of a detail view, the second highlighted.
TQivPageControl* SamplePages(QWidget* pParent)
{
  auto* lPages = new TQivPageControl(pParent);
  lPages->setAccessibleName(QStringLiteral("Detail pages"));
  for (const char* lTitle : {"Chart", "Extensions", "Users"}) {
    // Made without a parent; addTab below hands the list over to the page control.
    auto* lPage = new QListWidget;
    lPage->setAccessibleName(QString::fromLatin1(lTitle));
    lPage->addItems({QStringLiteral(".iso  4.2 GB"), QStringLiteral(".mkv  3.1 GB"), QStringLiteral(".zip  860 MB")});
    lPages->addTab(lPage, QString::fromLatin1(lTitle));
  }
  // Pages count from 0, so 1 is "Extensions". Both calls need the page to exist and therefore
  // follow the loop.
  lPages->SetPageHighlighted(1, true);
  lPages->SetActivePageIndex(1);
  return lPages;
}

} // namespace

std::unique_ptr<QDialog> CreateControlsSample()
{
  auto lWindow = std::make_unique<QDialog>();
  lWindow->setWindowTitle(QStringLiteral("Common controls"));
  auto* lLayout = new QVBoxLayout(lWindow.get());
  // Without margins and spacing the splitter and the status bar reach the window's edges and each
  // other.
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);

  auto* lSplitter = new TQivSplitter(Qt::Horizontal, lWindow.get());
  lSplitter->SetShowGrip(true);
  auto* lSide = new TQivSplitView(lSplitter);
  auto* lSideLayout = new QVBoxLayout(lSide);
  auto* lFolders = new QListWidget(lSide);
  lFolders->setAccessibleName(QStringLiteral("Folders"));
  lFolders->addItems({QStringLiteral("/home/alice"), QStringLiteral("/srv/media"), QStringLiteral("/var/backups")});
  lSideLayout->addWidget(lFolders);
  lSide->SetCollapsedText(QStringLiteral("Tree"));
  // The order of the two addWidget calls sets the sides: the folders on the left, the edits and
  // pages on the right.
  lSplitter->addWidget(lSide);
  lSide->SetSplitter(lSplitter);

  auto* lRight = new QWidget(lSplitter);
  auto* lRightLayout = new QVBoxLayout(lRight);
  lRightLayout->addWidget(SampleEditsGroup(lRight));
  // Stretch 1 gives the pages the spare height, while the group above keeps the height it asks
  // for.
  lRightLayout->addWidget(SamplePages(lRight), 1);
  lSplitter->addWidget(lRight);
  // QSplitter scales these to the width it really has, so they act as proportions: 180 of 640 is
  // about 28 percent for the folders.
  lSplitter->setSizes({180, 460});
  lLayout->addWidget(lSplitter, 1);

  auto* lStatus = new TQivStatusBar(lWindow.get());
  lStatus->AddPanel()->ChangeText(QStringLiteral("1,100,000 items"));
  lStatus->Panel(0)->SetWidth(150);
  TQivStatusPanel* lLink = lStatus->AddPanel();
  lLink->SetText(QStringLiteral("3 errors"));
  // The handler does nothing when clicked; it captures nothing either, so it stays valid after
  // this function has returned.
  lLink->SetClickHandler([](TQivStatusPanel*) {}, -1, true);
  lLink->SetAutoWidth(true);
  TQivStatusPanel* lProgress = lStatus->AddPanel();
  lProgress->SetText(QStringLiteral("Scanning /srv/media"));
  lProgress->SetProgress(0.6);
  lProgress->SetAutoSize(true);
  lLayout->addWidget(lStatus);
  lWindow->resize(660, 520);
  // Ownership passes to the caller, who also has to show the window.
  return lWindow;
}
