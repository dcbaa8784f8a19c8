/*
 * Fills a panel from a request, runs it in a modal window and reads the fields back into a new
 * request. The caller's request serves as both initial state and result, and is written only when
 * the dialog was accepted with a text.
 */
#include "gui/foundation/Qiv.UI.FindDialog.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFindPanel::TFindPanel(const TFindRequest& pRequest, QWidget* pParent)
    : QWidget(pParent)
    , fText(new QLineEdit(pRequest.Text, this))
    , fWholeWord(new QCheckBox(ResStr("Match &whole word only"), this))
    , fMatchCase(new QCheckBox(ResStr("Match &case"), this))
{
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lRow = new QHBoxLayout;
  auto* lPrompt = new QLabel(ResStr("Fi&nd what:"), this);
  // Lets the prompt's Alt+N move the focus to the text field.
  lPrompt->setBuddy(fText);
  lRow->addWidget(lPrompt);
  lRow->addWidget(fText, 1);
  lLayout->addLayout(lRow);
  lLayout->addWidget(fWholeWord);
  lLayout->addWidget(fMatchCase);
  fText->setAccessibleName(ResStr("Find what"));
  fText->setMinimumWidth(fText->fontMetrics().averageCharWidth() * 32);
  // With the old text selected, typing replaces it at once.
  fText->selectAll();
  fWholeWord->setChecked(pRequest.WholeWord);
  fMatchCase->setChecked(pRequest.MatchCase);
  // Focus given to the panel as a whole goes on to the text field.
  setFocusProxy(fText);
  // The window is sized from the panel.
  adjustSize();
}

TFindRequest TFindPanel::Request() const
{
  return TFindRequest{fText->text(), fWholeWord->isChecked(), fMatchCase->isChecked()};
}

QString FindDialogTitle()
{
  return ResStr("Find");
}

QString FindNextCaption()
{
  return ResStr("&Find Next");
}

bool ExecuteFindDialog(TFindRequest& pRequest)
{
  auto* lPanel = new TFindPanel(pRequest);
  TSingleControlDialog lDialog(lPanel);
  lDialog.SetTitle(FindDialogTitle());
  lDialog.SetCommitButtonCaption(FindNextCaption());
  if (lDialog.Show() != QDialog::Accepted)
    return false;
  // Read while lDialog still exists. The text is not trimmed, so a single space counts as a text.
  // On an empty one pRequest stays unchanged, including its two options.
  const TFindRequest lAnswer = lPanel->Request();
  if (lAnswer.Text.isEmpty())
    return false;
  pRequest = lAnswer;
  return true;
}
