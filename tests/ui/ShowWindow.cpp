// korvalin_show_window --window NAME: shows one of the program's windows with sample
// content, for scripts/screenshot. Once the window has been painted, its native window id
// goes to standard output as one line (decimal); the program ends when the window closes.
// The look is the windows' own (InstallWindowedUserInterface: KORVALIN_STYLE, else the
// desktop's scheme). Windows: "task-dialog", "message-box", "input-query", "about", "splash",
// "web-view", "save-dialog", "dialog-header".
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "ui/Qiv.UI.About.h"
#include "ui/Qiv.UI.CheckBoxFileDialog.h"
#include "ui/Qiv.UI.DialogHeader.h"
#include "ui/Qiv.UI.DialogHost.h"
#include "ui/Qiv.UI.InputQuery.h"
#include "ui/Qiv.UI.SplashScreen.h"
#include "ui/Qiv.UI.TaskDialog.h"
#include "ui/Qiv.UI.WebView.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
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

// A local help page with a heading, a list and a link.
QString SampleWebPage(const QTemporaryDir& pFolder)
{
  const QString lPath = pFolder.filePath(QStringLiteral("start.html"));
  QFile lFile(lPath);
  if (lFile.open(QIODevice::WriteOnly))
    lFile.write(QByteArrayLiteral(
        "<html><head><title>Getting started</title></head><body><h1>Getting started</h1>"
        "<p>Choose a folder or a drive and press <b>Scan</b>. The largest folders come first.</p>"
        "<ul><li>Sort by size, by date or by owner.</li><li>Export the list as a report.</li></ul>"
        "<p>More in the <a href=\"https://example.org/manual\">online manual</a>.</p></body></html>"));
  return lPath;
}

// The save dialog of a chart picture: its types, the "open after saving" box, two radio buttons.
TQivSaveDialogProperties SampleSaveDialog(const QString& pFolder)
{
  TQivSaveDialogProperties lProperties = TQivSaveDialogProperties::GraphicExport(QStringLiteral("chart"), true);
  lProperties.DefaultFolder = pFolder;
  return lProperties;
}

// A wizard-like dialog: the banner with title and description above its page.
std::unique_ptr<QDialog> SampleHeaderDialog()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Move files"));
  auto* lLayout = new QVBoxLayout(lDialog.get());
  lLayout->setContentsMargins(0, 0, 0, 12);
  auto* lHeader = new TDialogHeaderFrame(lDialog.get());
  lHeader->SetTitle(QStringLiteral("Move the selected files"));
  lHeader->SetDescription(QStringLiteral("Choose the folder the 12 selected files go to. Files of the same name "
                                         "there are kept; the moved ones get a number."));
  lLayout->addWidget(lHeader);
  auto* lPage = new QLabel(QStringLiteral("Target folder: /srv/archive/2026"), lDialog.get());
  lPage->setContentsMargins(16, 8, 16, 8);
  lLayout->addWidget(lPage);
  lDialog->resize(720, 200);
  return lDialog;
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

} // namespace

int main(int argc, char** argv)
{
  QApplication lApplication(argc, argv);
  InstallWindowedUserInterface(lApplication);
  const QStringList lArguments = QCoreApplication::arguments();
  const qsizetype lAt = lArguments.indexOf(QStringLiteral("--window"));
  const QString lName = lAt > 0 && lAt + 1 < lArguments.size() ? lArguments[lAt + 1] : QString();
  // Sample files of the windows that show files.
  QTemporaryDir lPages;
  std::unique_ptr<QDialog> lWindow;
  if (lName == QLatin1String("task-dialog"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleTaskDialog());
  else if (lName == QLatin1String("message-box"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleMessageBox());
  else if (lName == QLatin1String("input-query"))
    lWindow = std::make_unique<TInputQueryWindow>(SampleInputQuery());
  else if (lName == QLatin1String("about")) {
    auto lAbout = std::make_unique<TQivAboutForm>();
    lAbout->SetProductHomeLinkUrl(TProductInfo::ProductPage());
    lWindow = std::move(lAbout);
  } else if (lName == QLatin1String("splash"))
    lWindow = std::make_unique<TSplashAboutForm>();
  else if (lName == QLatin1String("web-view")) {
    auto lView = std::make_unique<TWebViewForm>();
    lView->SetURL(SampleWebPage(lPages));
    lWindow = std::move(lView);
  } else if (lName == QLatin1String("save-dialog")) {
    auto lDialog = std::make_unique<TQIVCheckBoxSaveDialog>(nullptr, SampleSaveDialog(lPages.path()), nullptr);
    lDialog->RadioButtons() = {QStringLiteral("Append"), QStringLiteral("Replace")};
    lDialog->PrepareWindow();
    lWindow = std::move(lDialog);
  } else if (lName == QLatin1String("dialog-header"))
    lWindow = SampleHeaderDialog();
  if (!lWindow) {
    std::fprintf(stderr,
                 "korvalin_show_window: unknown window \"%s\" (known: task-dialog, message-box, input-query, about, "
                 "splash, web-view, save-dialog, dialog-header)\n",
                 qPrintable(lName));
    return 2;
  }
  new TPaintedWindowReporter(lWindow.get());
  lWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  QObject::connect(lWindow.get(), &QDialog::finished, &lApplication, &QApplication::quit);
  lWindow->show();
  return lApplication.exec();
}
