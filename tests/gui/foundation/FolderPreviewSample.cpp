/*
 * Writes a small folder to disk, scans it and opens the content preview over it.
 * ShowFolderContentPreview runs these steps in order, since each needs the result of the one
 * before, and then stays in the event loop until the application quits. It returns 2 when the
 * temporary folder or the scan fails, otherwise the application's exit code.
 */
#include "tests/gui/foundation/FolderPreviewSample.h"

#include "gui/foundation/Qiv.UI.FolderContentPreview.h"
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"
#include "tests/gui/foundation/ListTreeSampleModel.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>

void WriteSampleFolder(const QString& pFolder)
{
  QDir lDir(pFolder);
  const std::pair<const char*, int> cFiles[] = {
      {"Documents/letter.odt", 48000}, {"Documents/budget.ods", 96000}, {"Pictures/holiday.jpg", 900000},
      {"Pictures/cat.png", 260000},    {"Music/song.ogg", 640000},      {"notes.txt", 12000},
      {"report.pdf", 340000},          {"archive.zip", 1200000},        {"photo.jpg", 450000}};
  for (const auto& [lName, lSize] : cFiles) {
    const QString lPath = lDir.filePath(QString::fromLatin1(lName));
    // Creates the file's parent first, as QFile does not create folders; for "notes.txt" that is
    // pFolder itself.
    lDir.mkpath(QFileInfo(lPath).path());
    QFile lFile(lPath);
    // NewOnly makes the open fail on an existing file, so a second call on the same folder leaves
    // its files as they are.
    if (lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      lFile.write(QByteArray(lSize, 'x'));
  }
}

// The folder content preview over a scanned sample folder, its list filled.
int ShowFolderContentPreview(QApplication& pApplication,
                             const std::function<void(QWidget*, QWidget*)>& pReportWhenPainted)
{
  // Deletes the folder from disk when it goes out of scope, so it has to live until the event loop
  // has ended.
  QTemporaryDir lSample;
  if (!lSample.isValid())
    return 2;
  const QString lFolder = lSample.filePath(QStringLiteral("Home"));
  QDir().mkpath(lFolder);
  WriteSampleFolder(lFolder);
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lFolder);
  if (!lRoot->ScanAndWait())
    return 2;
  const Ref<IHierarchicalElement> lShown = lRoot->GetRootFolder();
  // Off the main thread the view model waits until the folder has enumerated its rows,
  // so that the popup's first fill has them all.
  std::thread([lShown] { (void)Make<TDetailsViewModelProvider>(QString())->ComputeViewModel(lShown); }).join();
  SetFolderContentPreviewListView(ListViewSample::MakeListTreeView);
  const Ref<TFolderContentPreviewForm> lPreview = Make<TFolderContentPreviewForm>();
  lPreview->Show(QPoint(40, 40), lShown, nullptr);
  // Without a list view nothing is reported, but the application still runs.
  if (lPreview->ListView())
    pReportWhenPainted(lPreview->ListView()->viewport(), lPreview->Form());
  const int lResult = pApplication.exec();
  // The preview goes before the root whose folder it shows.
  lPreview->Dispose();
  lRoot->Dispose();
  return lResult;
}
