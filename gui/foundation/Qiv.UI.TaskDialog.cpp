/*
 * Builds a modal message window from a set of properties and turns whatever closes it into one
 * number. The constructor adds the message, the buttons and the check box to one vertical layout,
 * so the order of its steps is the order on screen. Button clicks go through Answer(int), Esc and
 * the close box through reject(); both store fAnswer before the dialog closes. Until then fAnswer
 * holds the default button's id.
 */
#include "gui/foundation/Qiv.UI.TaskDialog.h"

#include "core/files/Qiv.PathUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

// The standard icon of a main icon; diBlank and diUser have none.
std::optional<QStyle::StandardPixmap> TaskDialogStandardIcon(int pIconType)
{
  switch (pIconType) {
  case diWarning:
  case diExclamation:
  case diShieldWarning: return QStyle::SP_MessageBoxWarning;
  case diHand:
  case diError:
  case diStop:
  case diShieldError: return QStyle::SP_MessageBoxCritical;
  case diQuestion: return QStyle::SP_MessageBoxQuestion;
  case diInformation:
  case diAsterisk:
  case diShield:
  case diShieldOk: return QStyle::SP_MessageBoxInformation;
  default: return std::nullopt;
  }
}

bool TaskDialogTextHasLink(const QString& pText)
{
  // A link counts only when href and a double quote follow the a directly, in upper or lower case.
  // With another attribute in between, the text stays plain.
  return pText.contains(QLatin1String("<a href=\""), Qt::CaseInsensitive);
}

QLabel* TaskDialogLabel(const QString& pText, QWidget* pParent)
{
  auto* lLabel = new QLabel(pText, pParent);
  lLabel->setWordWrap(true);
  lLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
  if (TaskDialogTextHasLink(pText)) {
    lLabel->setTextFormat(Qt::RichText);
    lLabel->setOpenExternalLinks(true);
  } else {
    // Set outright because a label guesses its format by default, and text that merely looks like
    // markup would lose characters.
    lLabel->setTextFormat(Qt::PlainText);
  }
  return lLabel;
}

} // namespace

TTaskDialogWindow::TTaskDialogWindow(const TTaskDialogProperties& pProperties, QWidget* pParent)
    : QDialog(pParent)
    , fAnswer(pProperties.DefaultButton)
    , fEscapeAnswer(pProperties.EscapeAnswer)
{
  setObjectName(QStringLiteral("TaskDialog"));
  setWindowTitle(pProperties.Caption.isEmpty() ? TPath::ApplicationTitle() : pProperties.Caption);
  setModal(true);

  auto* lLayout = new QVBoxLayout(this);
  auto* lMessage = new QHBoxLayout();
  lLayout->addLayout(lMessage);
  if (const std::optional<QStyle::StandardPixmap> lIcon = TaskDialogStandardIcon(pProperties.IconType)) {
    auto* lIconLabel = new QLabel(this);
    const int lExtent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    lIconLabel->setPixmap(style()->standardIcon(*lIcon, nullptr, this).pixmap(lExtent, lExtent));
    lIconLabel->setAlignment(Qt::AlignTop);
    lMessage->addWidget(lIconLabel);
  }
  auto* lTexts = new QVBoxLayout();
  lMessage->addLayout(lTexts, 1);
  if (!pProperties.Title.isEmpty()) {
    QLabel* lTitle = TaskDialogLabel(pProperties.Title, this);
    lTitle->setObjectName(QStringLiteral("TaskDialogTitle"));
    QFont lFont = lTitle->font();
    lFont.setBold(true);
    // A 10 point label font gives a 12.5 point title.
    lFont.setPointSizeF(lFont.pointSizeF() * 1.25);
    lTitle->setFont(lFont);
    lTexts->addWidget(lTitle);
  }
  if (!pProperties.Text.isEmpty()) {
    QLabel* lText = TaskDialogLabel(pProperties.Text, this);
    lText->setObjectName(QStringLiteral("TaskDialogText"));
    lTexts->addWidget(lText);
  }
  AddButtons(pProperties, lLayout);
  if (!pProperties.VerificationText.isEmpty()) {
    fVerification = new QCheckBox(pProperties.VerificationText, this);
    fVerification->setObjectName(QStringLiteral("TaskDialogVerification"));
    // An unset VerificationChecked is tested before it is dereferenced and gives an unchecked box.
    fVerification->setChecked(pProperties.VerificationChecked && *pProperties.VerificationChecked);
    lLayout->addWidget(fVerification);
  }
  setMinimumWidth(360);
}

void TTaskDialogWindow::AddButtons(const TTaskDialogProperties& pProperties, QVBoxLayout* pLayout)
{
  // One note among the buttons is enough to turn all of them into command links, stacked in
  // pLayout instead of placed in lRow.
  const bool lCommandLinks = std::any_of(pProperties.CommandButtons.cbegin(), pProperties.CommandButtons.cend(),
                                         [](const TQivDialogCustomButton& pButton) { return !pButton.Note.isEmpty(); });
  auto* lRow = new QHBoxLayout();
  if (!lCommandLinks)
    lRow->addStretch(1);
  for (const TQivDialogCustomButton& lButton : pProperties.CommandButtons) {
    QPushButton* lWidget = nullptr;
    if (lCommandLinks) {
      lWidget = new QCommandLinkButton(lButton.Caption, lButton.Note, this);
      pLayout->addWidget(lWidget);
    } else {
      lWidget = new QPushButton(lButton.Caption, this);
      lRow->addWidget(lWidget);
    }
    lWidget->setObjectName(QStringLiteral("TaskDialogButton%1").arg(lButton.Id));
    lWidget->setAutoDefault(true);
    if (lButton.Id == pProperties.DefaultButton) {
      lWidget->setDefault(true);
      lWidget->setFocus(Qt::OtherFocusReason);
    }
    // The id is copied because the click comes after this method has returned, when lButton no
    // longer refers to anything the lambda may use.
    const int lId = lButton.Id;
    connect(lWidget, &QPushButton::clicked, this, [this, lId] { Answer(lId); });
  }
  // The row has no parent until it is added to pLayout, so the unused one has to be deleted here.
  if (lCommandLinks)
    delete lRow;
  else
    pLayout->addLayout(lRow);
}

bool TTaskDialogWindow::VerificationChecked() const
{
  return fVerification && fVerification->isChecked();
}

// QDialog calls this for Esc and for the close box. If the window is still visible on return, the
// close event is ignored, which is how an early return keeps the dialog open.
void TTaskDialogWindow::reject()
{
  // Without an escape answer only a button closes the window.
  if (fEscapeAnswer == 0)
    return;
  // QDialog::reject() sets the dialog's result to 0, so the escape answer is found in Answer(),
  // not in what exec() returns.
  fAnswer = fEscapeAnswer;
  QDialog::reject();
}

void TTaskDialogWindow::Answer(int pId)
{
  fAnswer = pId;
  done(pId);
}
