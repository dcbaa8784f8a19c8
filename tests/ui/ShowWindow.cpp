// korvalin_show_window --window NAME: shows one of the program's windows with sample
// content, for scripts/screenshot. Once the window has been painted, its native window id
// goes to standard output as one line (decimal); the program ends when the window closes.
// The look is the windows' own (InstallWindowedUserInterface: KORVALIN_STYLE, else the
// desktop's scheme). Windows: "task-dialog", "message-box", "input-query", and
// "interval-picker" (its field in a small window, the popup open; the popup is the window
// named), "navigation-panel" (a navigation area of scan targets beside a card).
#include "core/logging/Qiv.Dialogs.h"
#include "ui/Qiv.UI.DialogHost.h"
#include "ui/Qiv.UI.InputQuery.h"
#include "ui/Qiv.UI.IntervalPickerPopup.h"
#include "ui/Qiv.UI.Panel.Navigation.h"
#include "ui/Qiv.UI.TaskDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

namespace {

// The task dialog of an existing log file (append, replace or cancel), with notes and the
// verification box: every part of a task dialog at once.
TTaskDialogProperties SampleTaskDialog()
{
  TTaskDialogProperties lProperties;
  lProperties.Title = QStringLiteral("A file named \"report.txt\" already exists.");
  lProperties.Text = QStringLiteral("Would you like to replace this file or append to it?");
  lProperties.IconType = diWarning;
  lProperties.DefaultButton = 101;
  lProperties.CommandButtons = {{QStringLiteral("Append"), QStringLiteral("Append to this file"), 101},
                                {QStringLiteral("Replace"), QStringLiteral("Replace the existing file"), 100},
                                {QStringLiteral("&Cancel"), QStringLiteral("Cancel the current operation"), 102}};
  lProperties.VerificationText = QStringLiteral("&Do not show again");
  return lProperties;
}

// The message box of a question with three answers (TDialog::Show's window).
TTaskDialogProperties SampleMessageBox()
{
  return TDialog::MessageBoxProperties(QStringLiteral("Replace the report?"),
                                       QStringLiteral("\"report.txt\" was written an hour ago by another scan."),
                                       dtConfirmation, {dbYes, dbNo, dbCancel}, drNo);
}

// The sign-in query of a user name with a password: two prompts, two fields, OK and Cancel.
TInputQueryRequest SampleInputQuery()
{
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::UserAndPassword;
  lRequest.Caption = QStringLiteral("Connect to server");
  lRequest.Prompt = QStringLiteral("&Username");
  lRequest.PasswordPrompt = QStringLiteral("&Password");
  lRequest.Text = QStringLiteral("alice");
  lRequest.Password = QStringLiteral("sample");
  return lRequest;
}

// Prints the window's id once, after its first paint has reached the screen.
class TPaintedWindowReporter : public QObject
{
public:
  explicit TPaintedWindowReporter(QWidget* pWindow)
      : QObject(pWindow)
      , fWindow(pWindow)
  {
    pWindow->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched == fWindow && pEvent->type() == QEvent::Paint && !fReported) {
      fReported = true;
      QTimer::singleShot(0, this, [this] {
        std::printf("%llu\n", static_cast<unsigned long long>(fWindow->winId()));
        std::fflush(stdout);
      });
    }
    return false;
  }

private:
  QWidget* fWindow;
  bool fReported = false;
};

// The interval picker's field with every choice, its popup open on the choice "Last week".
int ShowIntervalPicker(QApplication& pApplication)
{
  QWidget lHost;
  lHost.setWindowTitle(QStringLiteral("Interval"));
  auto* lLayout = new QVBoxLayout(&lHost);
  auto* lField = new TQivIntervalPickerPanel;
  TIntervalDefinitions lAll;
  for (int i = 0; i <= static_cast<int>(TIntervalDefinition::CustomInterval); ++i)
    lAll.Include(static_cast<TIntervalDefinition>(i));
  lField->SetPredefinedIntervals(lAll);
  lField->Popup()->SetTimespan(TIntervalDefinitionHelper::ToTimespan(TIntervalDefinition::LastWeek));
  lField->setMinimumWidth(300);
  lLayout->addWidget(lField);
  lLayout->addStretch();
  lHost.setGeometry(20, 20, 340, 60);
  lHost.show();
  new TPaintedWindowReporter(lField->Popup());
  QObject::connect(lField, &TQivCustomPopupPanel::PopupHide, &pApplication, &QApplication::quit);
  QTimer::singleShot(0, lField, [lField] { lField->TogglePopup(); });
  return pApplication.exec();
}

// The scan-target kinds as a navigation area: one selected, one with a count, one running,
// one switched off.
int ShowNavigationPanel(QApplication& pApplication)
{
  QWidget lWindow;
  lWindow.setWindowTitle(QStringLiteral("Scan target"));
  auto* lLayout = new QHBoxLayout(&lWindow);
  auto* lArea = new TNavigationArea;
  lArea->setFixedWidth(200);
  const char* const cKinds[] = {"Directory", "Drives", "WebDAV", "SharePoint", "SSH", "S3", "Azure Blob", "Suggested"};
  for (const char* lKind : cKinds) {
    auto* lItem = new TNavigationPanel;
    lItem->SetCaption(QString::fromUtf8(lKind));
    lItem->SetShowCheckbox(false);
    lItem->setFixedHeight(30);
    lArea->AddControl(lItem);
    if (lItem->Caption() == QLatin1String("Drives"))
      lItem->SetSelected(true);
    else if (lItem->Caption() == QLatin1String("Suggested"))
      lItem->SetHighlightText(QStringLiteral("3"));
    else if (lItem->Caption() == QLatin1String("SSH"))
      lItem->SetInProgress(true);
    else if (lItem->Caption() == QLatin1String("SharePoint")) {
      lItem->SetActivated(false);
      lItem->setToolTip(QStringLiteral("Not available on this system"));
    }
  }
  lLayout->addWidget(lArea);
  auto* lCard = new TQivRoundablePanel;
  lCard->setMinimumWidth(220);
  lLayout->addWidget(lCard, 1);
  lWindow.resize(460, 300);
  new TPaintedWindowReporter(&lWindow);
  lWindow.show();
  return pApplication.exec();
}

} // namespace

int main(int argc, char** argv)
{
  QApplication lApplication(argc, argv);
  InstallWindowedUserInterface(lApplication);
  const QStringList lArguments = QCoreApplication::arguments();
  const qsizetype lAt = lArguments.indexOf(QStringLiteral("--window"));
  const QString lName = lAt > 0 && lAt + 1 < lArguments.size() ? lArguments[lAt + 1] : QString();
  if (lName == QLatin1String("interval-picker"))
    return ShowIntervalPicker(lApplication);
  if (lName == QLatin1String("navigation-panel"))
    return ShowNavigationPanel(lApplication);
  std::unique_ptr<QDialog> lWindow;
  if (lName == QLatin1String("task-dialog"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleTaskDialog());
  else if (lName == QLatin1String("message-box"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleMessageBox());
  else if (lName == QLatin1String("input-query"))
    lWindow = std::make_unique<TInputQueryWindow>(SampleInputQuery());
  if (!lWindow) {
    std::fprintf(stderr,
                 "korvalin_show_window: unknown window \"%s\" (known: task-dialog, message-box, input-query, "
                 "interval-picker, navigation-panel)\n",
                 qPrintable(lName));
    return 2;
  }
  new TPaintedWindowReporter(lWindow.get());
  lWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  QObject::connect(lWindow.get(), &QDialog::finished, &lApplication, &QApplication::quit);
  lWindow->show();
  return lApplication.exec();
}
