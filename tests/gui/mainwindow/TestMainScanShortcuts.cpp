// The recently scanned paths (listed newest first with the entry that empties them, chosen
// to scan again), the mark that scans a scan's path at every start, and the clipboard's
// folders imported into the drive list and kept in the settings.
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanShortcuts.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/mainwindow/MainFormKeysTestSupport.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QAction>
#include <QDir>
#include <gtest/gtest.h>

using namespace MainFormKeysTest;

namespace {

class MainScanShortcuts : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    // The desktop's list of recent files goes into the test's folder too.
    fHadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    fOldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (fTemp.path() + S("/data")).toUtf8());
  }
  void TearDown() override
  {
    if (fHadDataHome)
      qputenv("XDG_DATA_HOME", fOldDataHome);
    else
      qunsetenv("XDG_DATA_HOME");
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }

  Ref<TRecordingRoots> fRoots = Make<TRecordingRoots>();
  // A folder of the test's own (recent paths are kept only while they exist).
  QString Folder(const char* pName) const
  {
    const QString lPath = fTemp.path() + u'/' + S(pName);
    QDir().mkpath(lPath);
    return lPath;
  }

  Ref<TGlobalOptions> fSettings;
  QByteArray fOldDataHome;
  bool fHadDataHome = false;
};

TEST_F(MainScanShortcuts, RecentlyScannedListsItsPathsAndTheClearEntryOnlyWithPaths)
{
  EXPECT_TRUE(TMainFormScanShortcuts::RecentlyScannedItems(*fSettings).isEmpty());
  const QString lOlder = Folder("older");
  const QString lNewer = Folder("newer");
  fSettings->RecentlyScannedPaths()->Add(lOlder);
  fSettings->RecentlyScannedPaths()->Add(lNewer);
  const QStringList lItems = TMainFormScanShortcuts::RecentlyScannedItems(*fSettings);
  EXPECT_EQ(lItems, (QStringList{lNewer, lOlder, S("*** Clear list ***")}));
  EXPECT_EQ(fSettings->RecentlyScannedPaths()->Count(), 2); // listing leaves the setting alone

  TMainFormScanShortcuts::RecentlyScannedExecute(lItems.at(1), *fSettings, fRoots);
  EXPECT_EQ(fRoots->Paths, QStringList{lOlder});
  TMainFormScanShortcuts::RecentlyScannedExecute(lItems.last(), *fSettings, fRoots);
  EXPECT_EQ(fSettings->RecentlyScannedPaths()->Count(), 0);
  EXPECT_EQ(fRoots->Paths, QStringList{lOlder});
  EXPECT_TRUE(TMainFormScanShortcuts::RecentlyScannedItems(*fSettings).isEmpty());
}

TEST_F(MainScanShortcuts, ScanAlwaysOnStartupMarksTheCurrentScansPath)
{
  QAction lAction;
  lAction.setCheckable(true);
  TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(&lAction, nullptr, *fSettings);
  EXPECT_FALSE(lAction.isEnabled());

  const Ref<RootsTest::TFsRoot> lRoot = Make<RootsTest::TFsRoot>(S("/srv/data"));
  TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(&lAction, lRoot, *fSettings);
  EXPECT_TRUE(lAction.isEnabled());
  EXPECT_FALSE(lAction.isChecked());

  fSettings->SetStartupBehaviour(sbLastPaths);
  TMainFormScanShortcuts::ScanAlwaysOnStartupExecute(true, lRoot, *fSettings);
  EXPECT_EQ(fSettings->StartupBehaviour(), sbSpecifiedPaths);
  EXPECT_TRUE(fSettings->StartupPaths().ContainsPath(S("/srv/data")));
  TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(&lAction, lRoot, *fSettings);
  EXPECT_TRUE(lAction.isChecked());

  TMainFormScanShortcuts::ScanAlwaysOnStartupExecute(false, lRoot, *fSettings);
  EXPECT_FALSE(fSettings->StartupPaths().ContainsPath(S("/srv/data")));
  TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(&lAction, lRoot, *fSettings);
  EXPECT_FALSE(lAction.isChecked());

  // The grouped scans have no path of their own to start with.
  lRoot->SetState(lRoot->GetState() | rsVirtual);
  TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(&lAction, lRoot, *fSettings);
  EXPECT_FALSE(lAction.isEnabled());
  lRoot->Dispose();
}

TEST_F(MainScanShortcuts, FoldersImportedIntoTheDriveListStayInTheSettings)
{
  const std::shared_ptr<DriveListTest::TFakeDrives> lFake = std::make_shared<DriveListTest::TFakeDrives>();
  TQivDriveList lList;
  const auto lTester = DriveListTest::Attach(lList, lFake, {});
  const QString lFirst = Folder("first");
  const QString lSecond = Folder("second");
  fSettings->SetAdditionalDrivesForDriveList({S("/srv/kept")});
  SetRemoteClipboardSource([lFirst, lSecond] {
    return TRemoteClipboardContent{{}, lFirst + u'\n' + lSecond + S("\n/no/such/folder")};
  });
  TMainFormScanShortcuts::ImportPathsFromClipboard(&lList, *fSettings);
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList(), (QStringList{S("/srv/kept"), lFirst, lSecond}));
  // Listed already: nothing is added, to the list or the setting.
  TMainFormScanShortcuts::ImportPathsFromClipboard(&lList, *fSettings);
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList(), (QStringList{S("/srv/kept"), lFirst, lSecond}));
  SetRemoteClipboardSource(nullptr);
  lFake->Release();

  QAction lImport;
  TMainFormScanShortcuts::ImportPathsFromClipboardUpdate(&lImport, &lList);
  EXPECT_FALSE(lImport.isEnabled()); // the drive list has no focus
  TMainFormScanShortcuts::ImportPathsFromClipboardUpdate(&lImport, nullptr);
  EXPECT_FALSE(lImport.isEnabled());
}

} // namespace
