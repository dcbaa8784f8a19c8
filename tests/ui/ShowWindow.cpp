// korvalin_show_window --window NAME: shows one of the program's windows with sample
// content, for scripts/screenshot. Once the window has been painted, its native window id
// goes to standard output as one line (decimal); the program ends when the window closes.
// The look is the windows' own (InstallWindowedUserInterface: KORVALIN_STYLE, else the
// desktop's scheme). Windows: "task-dialog", "message-box", "input-query", "combo-boxes".
#include "core/logging/Qiv.Dialogs.h"
#include "ui/Qiv.UI.ComboBox.h"
#include "ui/Qiv.UI.DialogHost.h"
#include "ui/Qiv.UI.InputQuery.h"
#include "ui/Qiv.UI.Resources.h"
#include "ui/Qiv.UI.StringListView.h"
#include "ui/Qiv.UI.TaskDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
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

// The combo boxes on one page: the image box, an editable box whose text is no item (red
// border), a typed box, the list separator box and the check-list field with groups; the
// editable box's list is opened once the page is shown.
std::unique_ptr<QDialog> SampleComboBoxes()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Combo boxes"));
  auto* lLayout = new QFormLayout(lPage.get());
  const auto lRow = [&lLayout](const QString& pCaption, QWidget* pField) {
    auto* lLabel = new QLabel(pCaption);
    lLabel->setBuddy(pField);
    lLayout->addRow(lLabel, pField);
  };
  TQivResources& lResources = TQivResources::Instance();
  auto* lView = new TQivComboBoxEx;
  lView->SetImages(TQivResources::GetVirtualImageList(lPage.get()));
  lView->AddImageItem(QStringLiteral("Details"), lResources.GetIndexForCurrentTheme(TQivResources::cViewDetailsIndex));
  lView->AddImageItem(QStringLiteral("Small icons"),
                      lResources.GetIndexForCurrentTheme(TQivResources::cViewSmallIconsIndex));
  lView->AddImageItem(QStringLiteral("Large icons"),
                      lResources.GetIndexForCurrentTheme(TQivResources::cViewLargeIconsIndex));
  lRow(QStringLiteral("&View:"), lView);
  auto* lMask = new TQivComboBox;
  lMask->setEditable(true);
  lMask->addItems({QStringLiteral("*.iso"), QStringLiteral("*.log"), QStringLiteral("*.tmp")});
  lMask->SetAutoValidate(true);
  lMask->setEditText(QStringLiteral("*.bak"));
  lMask->setObjectName(QStringLiteral("FileMask"));
  lRow(QStringLiteral("&File mask:"), lMask);
  auto* lUnit = new TTypedComboBox<TDateValue>;
  for (const TDateValue lValue : {dvDays, dvWeeks, dvMonths, dvYears})
    lUnit->AddTypedItem(lValue, [](TDateValue pValue) {
      const char* const lCaptions[] = {"Days", "Weeks", "Months", "Years"};
      return QString::fromLatin1(lCaptions[pValue]);
    });
  lUnit->setCurrentIndex(1);
  lRow(QStringLiteral("&Interval unit:"), lUnit);
  auto* lSeparator = new TListSeparatorCombobox;
  for (const TListSeparatorType lValue : {lsDefault, lsSemicolon, lsComma, lsTab, lsSpace, lsPipe})
    lSeparator->AddTypedItem(TListSeparatorTypeHelper::GetCaption(lValue), lValue);
  lSeparator->SetItemIndex(1);
  lRow(QStringLiteral("List &separator:"), lSeparator);
  auto* lDrives = new TCheckListCombobox;
  lDrives->SetItems({QStringLiteral("//Drives"), QStringLiteral("/"), QStringLiteral("/home"),
                     QStringLiteral("//Shares"), QStringLiteral("/mnt/archive")});
  lDrives->SetChecked(2, true);
  lDrives->SetChecked(4, true);
  lRow(QStringLiteral("&Scan targets:"), lDrives);
  auto* lRules = new TQivStringListView;
  lRules->SetCaption(QStringLiteral("Rename rules"));
  lRules->SetShowCheckboxes(true);
  for (const char* lRule : {"Replace \"_\" with \" \"", "Lower case extension", "Insert date before name"})
    lRules->AddEntry(QString::fromLatin1(lRule));
  lRules->ListView()->SetChecked(lRules->ListView()->Nodes()->RootNode()->Child(0), true);
  lRules->ListView()->SetSelected(lRules->ListView()->Nodes()->RootNode()->Child(1), true);
  lRules->setMinimumHeight(150);
  lLayout->addRow(lRules);
  lPage->resize(420, lPage->sizeHint().height());
  QTimer::singleShot(0, lMask, [lMask] { lMask->showPopup(); });
  return lPage;
}

// Prints the window's id once, after its first paint has reached the screen.
class TPaintedWindowReporter : public QObject
{
public:
  // pPainted: the window whose paint is awaited, when that is not pWindow itself (an open
  // list over it).
  explicit TPaintedWindowReporter(QWidget* pWindow, QWidget* pPainted = nullptr)
      : QObject(pWindow)
      , fWindow(pWindow)
      , fPainted(pPainted ? pPainted : pWindow)
  {
    fPainted->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched == fPainted && pEvent->type() == QEvent::Paint && !fReported) {
      fReported = true;
      QTimer::singleShot(fPainted == fWindow ? 0 : 200, this, [this] {
        std::printf("%llu\n", static_cast<unsigned long long>(fWindow->winId()));
        std::fflush(stdout);
      });
    }
    return false;
  }

private:
  QWidget* fWindow;
  QWidget* fPainted;
  bool fReported = false;
};

} // namespace

int main(int argc, char** argv)
{
  QApplication lApplication(argc, argv);
  InstallWindowedUserInterface(lApplication);
  const QStringList lArguments = QCoreApplication::arguments();
  const qsizetype lAt = lArguments.indexOf(QStringLiteral("--window"));
  const QString lName = lAt > 0 && lAt + 1 < lArguments.size() ? lArguments[lAt + 1] : QString();
  std::unique_ptr<QDialog> lWindow;
  if (lName == QLatin1String("task-dialog"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleTaskDialog());
  else if (lName == QLatin1String("message-box"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleMessageBox());
  else if (lName == QLatin1String("input-query"))
    lWindow = std::make_unique<TInputQueryWindow>(SampleInputQuery());
  else if (lName == QLatin1String("combo-boxes"))
    lWindow = SampleComboBoxes();
  if (!lWindow) {
    std::fprintf(
        stderr,
        "korvalin_show_window: unknown window \"%s\" (known: task-dialog, message-box, input-query, combo-boxes)\n",
        qPrintable(lName));
    return 2;
  }
  if (auto* lOpened = lWindow->findChild<TQivComboBox*>(QStringLiteral("FileMask")))
    new TPaintedWindowReporter(lWindow.get(), lOpened->view()->viewport());
  else
    new TPaintedWindowReporter(lWindow.get());
  lWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  QObject::connect(lWindow.get(), &QDialog::finished, &lApplication, &QApplication::quit);
  lWindow->show();
  return lApplication.exec();
}
