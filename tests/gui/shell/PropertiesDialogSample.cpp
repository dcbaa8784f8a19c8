/*
 * A small project tree of fixed size is written below the caller's folder, and a properties dialog
 * is opened over its top folder. The dialog does the counting itself; its ReadingFinished signal
 * is passed on to pReady with the window.
 */
#include "tests/gui/shell/PropertiesDialogSample.h"

#include "gui/shell/Qiv.Shell.Controls.PropertiesDialog.h"
#include "platform/Platform.FileNames.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

std::unique_ptr<QDialog> SamplePropertiesWindow(const QString& pFolder, std::function<void(QWidget*)> pReady)
{
  const QString lProject = pFolder + QStringLiteral("/Project Atlas");
  struct TSampleFile
  {
    // A path relative to the project folder, sub-folders included.
    const char* Name;
    int Size;
  };
  for (const TSampleFile& lFile :
       {TSampleFile{"report.pdf", 184320}, TSampleFile{"notes.txt", 2300}, TSampleFile{"budget.ods", 40960},
        TSampleFile{"pictures/site-01.jpg", 912000}, TSampleFile{"pictures/site-02.jpg", 845000},
        TSampleFile{"pictures/plan.png", 320000}, TSampleFile{"archive/2024/minutes.odt", 22000},
        TSampleFile{"archive/2024/old-report.pdf", 150000}}) {
    const QString lPath = lProject + QLatin1Char('/') + QLatin1String(lFile.Name);
    // Makes the folder part of the path: "archive/2024/minutes.odt" needs "archive/2024" before
    // the file can be created.
    QDir().mkpath(lPath.left(lPath.lastIndexOf(QLatin1Char('/'))));
    QFile lOut(lPath);
    // Opening for writing empties an existing file, so a second run gives the same sizes:
    // 2,476,580 bytes for the eight files.
    if (lOut.open(QIODevice::WriteOnly))
      lOut.write(QByteArray(lFile.Size, 'k'));
  }
  const QByteArray lLink = EncodeFileName(lProject + QStringLiteral("/latest.pdf"));
  // The target is relative, so the link leads to the report beside it wherever pFolder is. In a
  // folder used before, the call fails because the link exists, and the old one stays.
  if (::symlink("report.pdf", lLink.constData()) != 0) {
    // the sample goes without its link
  }
  auto lDialog = std::make_unique<TQivPropertiesDialog>(QStringList{lProject});
  // Taken before the return moves the dialog to the caller; the handler needs the pointer later.
  QDialog* const lWindow = lDialog.get();
  QObject::connect(lDialog.get(), &TQivPropertiesDialog::ReadingFinished, lWindow,
                   [lWindow, pReady = std::move(pReady)] { pReady(lWindow); });
  return lDialog;
}
