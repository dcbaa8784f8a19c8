/*
 * Shows the modal window for a file operation and turns the user's button press into a result
 * code. The core supplies the texts, checks and state, while the dialog lays them out around an
 * embedded options frame. ShowFileOperationDialog hands the core a callback that runs the window.
 * The first show loads the remembered destination, and Execute must then pass a chain of checks
 * before Finish stores the result, tells the core and closes. The caller reads the stored result,
 * not the return code of exec.
 */
#include "gui/fileops/QIV.UI.MoveDialog.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/fileops/Qiv.UI.MoveOptionsFrame.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "gui/foundation/Qiv.UI.Form.Help.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The help topic of the dialog.
constexpr int cHelpContext = 575;

// A caption and its value in a row; both bold, one point larger than the dialog's font.
QWidget* InfoRow(QWidget* pParent, const char* pName, QLabel*& pCaption, QLabel*& pValue)
{
  // The row belongs to pParent and the labels to the row; pCaption and pValue are set for the
  // caller, which fills in the texts later. The dashes stand there until then.
  auto* lRow = new QWidget(pParent);
  lRow->setObjectName(QString::fromLatin1(pName));
  auto* lLayout = new QHBoxLayout(lRow);
  lLayout->setContentsMargins(0, 0, 0, 0);
  QFont lFont = pParent->font();
  lFont.setPointSizeF(lFont.pointSizeF() + 1);
  lFont.setBold(true);
  pCaption = new QLabel(lRow);
  pValue = new QLabel(QStringLiteral("--------"), lRow);
  pCaption->setFont(lFont);
  pValue->setFont(lFont);
  pValue->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  // Has to follow setTextInteractionFlags, which sets a focus policy of its own. Strong focus lets
  // Tab reach the value, so that it can be read and copied by keyboard.
  pValue->setFocusPolicy(Qt::StrongFocus);
  pCaption->setBuddy(pValue);
  lLayout->addWidget(pCaption);
  lLayout->addWidget(pValue, 1);
  return lRow;
}

} // namespace

TMoveToDialog::TMoveToDialog(TMoveToDialogCore& pCore, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , fCore(pCore)
{
  setObjectName(QStringLiteral("MoveToDialog"));
  setWindowTitle(ResStr("File Operation"));
  setAccessibleName(ResStr("File Operation"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);

  auto* lHeader = new TDialogHeaderFrame(this);
  lHeader->setObjectName(QStringLiteral("HeaderPanel"));
  lHeader->SetTitle(ResStr("Choose a destination and configure the options."));
  lLayout->addWidget(lHeader);

  fContent = new QScrollArea(this);
  fContent->setObjectName(QStringLiteral("ContentScrollBox"));
  // Lets the content grow with the dialog; without it the inner widget would keep its own size and
  // the stretch given to the options frame would have no effect.
  fContent->setWidgetResizable(true);
  fContent->setFrameShape(QFrame::NoFrame);
  auto* lInner = new QWidget(fContent);
  auto* lContent = new QVBoxLayout(lInner);
  fNoItems = new QLabel(TMoveToDialogCore::NoItemsText(), lInner);
  fNoItems->setObjectName(QStringLiteral("DescriptionItemsLabel"));
  QFont lBold = font();
  lBold.setPointSizeF(lBold.pointSizeF() + 1);
  lBold.setBold(true);
  fNoItems->setFont(lBold);
  lContent->addWidget(fNoItems);
  fCountPanel = InfoRow(lInner, "NumberOfFilesPanel", fCountCaption, fCount);
  fCount->setObjectName(QStringLiteral("NumberOfFilesLabel"));
  fSizePanel = InfoRow(lInner, "SizeOfFilesPanel", fSizeCaption, fSize);
  fSize->setObjectName(QStringLiteral("SizeOfFilesLabel"));
  lContent->addWidget(fCountPanel);
  lContent->addWidget(fSizePanel);
  fFrame = new TMoveOptionsFrame(fCore.Frame(), lInner);
  lContent->addWidget(fFrame, 1);
  fContent->setWidget(lInner);
  lLayout->addWidget(fContent, 1);

  auto* lButtons = new QHBoxLayout();
  lButtons->setContentsMargins(11, 6, 11, 11);
  auto* lHelp = new QPushButton(ResStr("&Help"), this);
  lHelp->setObjectName(QStringLiteral("HelpButton"));
  // Buttons without auto-default don't become the default when focused, so Execute stays the
  // dialog's default button throughout.
  lHelp->setAutoDefault(false);
  fExecute = new QPushButton(ResStr("Execute"), this);
  fExecute->setObjectName(QStringLiteral("OKButton"));
  fExecute->setDefault(true);
  fCancel = new QPushButton(ResStr("Cancel"), this);
  fCancel->setObjectName(QStringLiteral("CancelButton"));
  fCancel->setAutoDefault(false);
  // The doubled ampersand draws a single one and creates no shortcut; the accessible name spells
  // the word out.
  fSave = new QPushButton(ResStr("Save && Close"), this);
  fSave->setObjectName(QStringLiteral("SaveButton"));
  fSave->setAccessibleName(ResStr("Save and Close"));
  fSave->setAutoDefault(false);
  lButtons->addWidget(lHelp);
  lButtons->addStretch(1);
  lButtons->addWidget(fExecute);
  lButtons->addWidget(fCancel);
  lButtons->addWidget(fSave);
  lLayout->addLayout(lButtons);

  connect(lHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, cHelpContext, QString()); });
  connect(fExecute, &QPushButton::clicked, this, [this] { ExecuteClicked(); });
  connect(fCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(fSave, &QPushButton::clicked, this, [this] { SaveClicked(); });
  // Must run before the size is computed: it hides either the notice or the two info rows, and
  // hidden widgets add nothing to the size hint. A content width hint of 500 gives a width of 560,
  // one of 600 gives 640; the height stops at 800 and the rest scrolls.
  RefreshItems();
  // Tall enough for the options of a move without scrolling, where the screen allows.
  resize(qMax(560, lInner->sizeHint().width() + 40),
         qMin(800, lHeader->sizeHint().height() + lInner->sizeHint().height() + 90));
}

void TMoveToDialog::RefreshItems()
{
  fCountCaption->setText(fCore.NumberLabel());
  fSizeCaption->setText(fCore.SizeLabel());
  fCount->setText(fCore.CountText());
  fSize->setText(fCore.SizeText());
  fCount->setAccessibleName(fCore.NumberLabel());
  fSize->setAccessibleName(fCore.SizeLabel());
  // The notice and the two info rows exclude each other, so exactly one of these views is visible.
  fNoItems->setVisible(!fCore.PanelsShown());
  fCountPanel->setVisible(fCore.PanelsShown());
  fSizePanel->setVisible(fCore.PanelsShown());
  fExecute->setEnabled(fCore.ExecuteEnabled());
  fExecute->setToolTip(fCore.ExecuteHint());
}

void TMoveToDialog::showEvent(QShowEvent* pEvent)
{
  QDialog::showEvent(pEvent);
  // A dialog can get further show events, for instance when restored after being minimised. Only
  // the first may load the destination, or a later one could replace what the user has since
  // entered.
  if (fShownOnce)
    return;
  fShownOnce = true;
  fCore.LoadRememberedDestination();
  // The frame was built before the destination was loaded, so it has to be refreshed to show it.
  fFrame->Refresh();
  if (QWidget* lControl = fFrame->OperationControl())
    lControl->setFocus(Qt::OtherFocusReason);
}

// Returns true only when the dialog was closed for execution; after each failed or declined check
// it stays open for corrections.
bool TMoveToDialog::ExecuteClicked()
{
  const TExecuteCheck lCheck = fCore.CheckExecute();
  // An error without a caption ends the attempt at once, before the question about unsupported
  // operations. One with a caption waits until after that question.
  if (!lCheck.Ok() && lCheck.ErrorCaption.isEmpty()) {
    TDialog::Show(lCheck.Error, dtError, {dbClose}, drClose);
    return false;
  }
  if (!lCheck.Unsupported.Lines.isEmpty()) {
    TTaskDialogProperties lQuestion;
    lQuestion.Caption = ResStr("Unsupported operations");
    lQuestion.Title = lCheck.Unsupported.Instruction();
    lQuestion.Text = lCheck.Unsupported.Text();
    lQuestion.IconType = diQuestion;
    lQuestion.CommandButtons = {{ResStr("Continue"), QString(), 100}, {ResStr("&Cancel"), QString(), 101}};
    lQuestion.DefaultButton = 101;
    lQuestion.EscapeAnswer = 101;
    // Anything but Continue (100), Escape included, stops here only if the check passed. With a
    // captioned error pending, the answer makes no difference and that error is shown next.
    if (TDialog::ShowTaskDialog(lQuestion) != 100 && lCheck.Ok())
      return false;
  }
  if (!lCheck.Ok()) {
    TTaskDialogProperties lInvalid;
    lInvalid.Caption = lCheck.ErrorCaption;
    lInvalid.Title = lCheck.ErrorInstruction;
    lInvalid.Text = lCheck.Error;
    lInvalid.IconType = diQuestion;
    lInvalid.CommandButtons = {{ResStr("OK"), QString(), 1}};
    lInvalid.DefaultButton = 1;
    TDialog::ShowTaskDialog(lInvalid);
    return false;
  }
  if (fCore.DestinationRefused()) {
    TDialog::Show(TMoveToDialogCore::InvalidDestinationText(), dtError, {dbClose}, drClose);
    return false;
  }
  Finish(TMoveDialogResult::Execute);
  return true;
}

// Runs none of the checks of ExecuteClicked.
void TMoveToDialog::SaveClicked()
{
  Finish(TMoveDialogResult::SaveAndClose);
}

// Escape and the window's close button arrive here too, so the result is set in this override
// rather than in the Cancel button's handler.
void TMoveToDialog::reject()
{
  fResult = TMoveDialogResult::Cancel;
  QDialog::reject();
}

// Common end of Execute and Save. The core is told while the dialog is still open, then done ends
// the modal loop.
void TMoveToDialog::Finish(TMoveDialogResult pResult)
{
  fResult = pResult;
  fCore.Closing(pResult);
  done(int(pResult));
}

TMoveDialogResult TMoveToDialog::ShowFileOperationDialog(const THierarchicalObjects& pObjects,
                                                         TFileOperationOptions& pOptions, TMarkState pMarkState,
                                                         const TOnOperationFinishedEvent& pFinished, QWidget* pParent)
{
  return TMoveToDialogCore::ShowFileOperationDialog(
      pObjects, pOptions, pMarkState, pFinished, [pParent](TMoveToDialogCore& pCore) {
        // The dialog lives on the stack inside the callback, so its result is taken before it is
        // destroyed. Without a parent the active window serves as one. BeginModal and EndModal
        // must stay paired around exec.
        TMoveToDialog lDialog(pCore, pParent ? pParent : QApplication::activeWindow());
        TDialog::BeginModal();
        lDialog.exec();
        TDialog::EndModal();
        return lDialog.Result();
      });
}
