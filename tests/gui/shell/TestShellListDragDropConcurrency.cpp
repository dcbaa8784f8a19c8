// Drops on the folder list while its own work runs: files dropped one after another on a
// folder row, the " .. " row and the empty area are moved by the engine's pool while the
// list's watcher adds the arriving rows and its work items fill them. Every drop is
// reported once on the main thread, and the rows end equal to the folder (the model tester
// watches throughout).
#include "tests/gui/shell/ShellListDropTestSupport.h"

#include <QSet>

TEST_F(ShellListDropTest, DropsInARowEachReportOnceWhileTheListFillsTheArrivingRows)
{
  constexpr int cFilesPerPlace = 8;
  const QString lTarget = fShown + QStringLiteral("/target");
  struct TPlace
  {
    const char* Prefix;
    QPoint At;
    QString Folder;
  };
  const TPlace lPlaces[] = {
      {"into-target-", PointOf(Row("target")), lTarget},
      {"into-parent-", PointOf(0), fTemp.path()},
      {"into-shown-", EmptyArea(), fShown},
  };
  QSet<QByteArray> lAdded;
  QObject::connect(fList.get(), &TQivShellList::ItemAdded, fList.get(),
                   [&lAdded](const QByteArray& pName) { lAdded.insert(pName); });
  QStringList lExpected;
  for (int i = 0; i < cFilesPerPlace; ++i)
    for (const TPlace& lPlace : lPlaces) {
      const QString lName = QLatin1String(lPlace.Prefix) + QString::number(i) + QStringLiteral(".txt");
      const QString lSource = fOutside + QLatin1Char('/') + lName;
      WriteFile(lSource, lName.toUtf8());
      const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
      ASSERT_TRUE(DragAndDrop(*lData, lPlace.At, Qt::ShiftModifier).DropAccepted) << qPrintable(lName);
      lExpected.append(lPlace.Folder + QLatin1Char('/') + lName);
    }
  ASSERT_TRUE(WaitForReports(lExpected.size())) << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
  QStringList lReported;
  for (const TReport& lReport : fReports) {
    EXPECT_EQ(lReport.Paths.size(), 1);
    lReported.append(lReport.Destination + QLatin1Char('/') + QFileInfo(lReport.Paths.value(0)).fileName());
  }
  lReported.sort();
  lExpected.sort();
  EXPECT_EQ(lReported, lExpected);
  for (const QString& lPath : lExpected)
    EXPECT_TRUE(QFileInfo::exists(lPath)) << qPrintable(lPath);
  EXPECT_TRUE(Listing(fOutside).isEmpty());

  // The rows of the shown folder arrive through the watch, each once.
  QSignalSpy lAddedSpy(fList.get(), &TQivShellList::ItemAdded);
  while (lAdded.size() < cFilesPerPlace && lAddedSpy.wait(cGuardMs)) {
  }
  EXPECT_EQ(lAdded.size(), cFilesPerPlace);
  QStringList lRows;
  for (int i = 0; i < fList->Model()->Count(); ++i)
    if (!fList->Model()->Item(i).IsParentFolderItem)
      lRows.append(fList->Model()->Item(i).Caption());
  lRows.sort();
  EXPECT_EQ(lRows, Listing(fShown));
}
