// The drive list's Paste offscreen: the clipboard's file pasted from the menu into the folder
// of the selected row through the file-operation engine, and only what the engine did
// reported through OnOperation; a list that is read-only offers no Paste. The model tester
// (fatal) throughout.
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/gui/shell/ShellListCommandsTestSupport.h"
#include "tests/presenters/DragDropTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace DriveListTest;
using namespace Qt::StringLiterals;

namespace {

// Upper bound for the engine's work; never a measure of speed.
constexpr int cPasteGuardMs = 30000;

// Drives a real TQivDriveList over one fake drive whose path is a real temporary folder, so a
// paste has somewhere to write. The OnOperation handler copies what the list reports into the
// members, and WaitForReport lets the test body wait for it before reading them.
class DriveListPaste : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fHost = UseCommandServices();
    fMount = fTemp.filePath(u"mount"_s);
    fSource = fTemp.filePath(u"source"_s);
    ASSERT_TRUE(QDir().mkpath(fMount));
    ASSERT_TRUE(QDir().mkpath(fSource));
    QFile lFile(fSource + u"/x.txt"_s);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("ex");
    lFile.close();
    // Total first, then free space: this drive has 25 % free.
    fFake->Set(fMount, 100 * cGiB, 25 * cGiB);
    fTester = Attach(fList, fFake, {fMount});
    fList.OnOperation = [this](QObject* Sender, TQivShellOperations pOperations, const QStringList& pFiles,
                               const QString& pDestination) {
      EXPECT_EQ(Sender, &fList);
      fOperations = pOperations;
      fFiles = pFiles;
      fDestination = pDestination;
      fReported = true;
      // A report that comes before WaitForReport runs finds no loop to quit; the flag set above is
      // then all that is needed.
      if (fWaiting)
        fWaiting->quit();
    };
    ASSERT_TRUE(FillAndWait(fList));
    // Only after the fill is there a row for RowOf to find. The row selected here decides the
    // paste's destination, which the test compares with fMount.
    fList.setCurrentIndex(fList.Model()->index(fList.Model()->RowOf(fMount), 0));
  }
  void TearDown() override
  {
    fFake->Release();
    // The clipboard, the remote source and the dialog host live outside the fixture, so anything
    // left in them would reach the next test in this process.
    QGuiApplication::clipboard()->clear();
    SetRemoteClipboardSource(nullptr);
    TDialog::SetHost(nullptr);
  }
  bool WaitForReport()
  {
    // Entering the loop after the report has come would wait out the whole guard time, as nothing
    // would quit it.
    if (!fReported) {
      QEventLoop lLoop;
      fWaiting = &lLoop;
      // The loop is the timer's context object, so a shot still pending goes with it. If the guard
      // fires first, fReported stays false and the caller's assertion fails.
      QTimer::singleShot(cPasteGuardMs, &lLoop, &QEventLoop::quit);
      lLoop.exec();
      // lLoop is a local: a later report must not reach it through this pointer.
      fWaiting = nullptr;
    }
    return fReported;
  }

  QTemporaryDir fTemp;
  QString fMount;
  QString fSource;
  Ref<TRecordingWebPageHost> fHost;
  std::shared_ptr<TFakeDrives> fFake = std::make_shared<TFakeDrives>();
  TQivDriveList fList;
  // Declared after fList, so it is destroyed before the list whose model it checks.
  std::unique_ptr<QAbstractItemModelTester> fTester;
  TQivShellOperations fOperations;
  QStringList fFiles;
  QString fDestination;
  bool fReported = false;
  QEventLoop* fWaiting = nullptr;
};

TEST_F(DriveListPaste, AFileCopiedElsewhereIsPastedIntoTheSelectedFolderThroughTheEngine)
{
  const QString lFile = fSource + u"/x.txt"_s;
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  lItems->AddStrings({lFile});
  ASSERT_TRUE(Make<TQivShellContextMenu>(lItems, nullptr)->InvokeCommand(ShellActionToVerb(saCopy)));
  // Makes sure that the missing Paste below cannot come from an empty clipboard.
  ASSERT_EQ(ClipboardPaths(), QStringList{lFile});

  // read-only (the default): no Paste
  {
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    ASSERT_TRUE(lMenu);
    EXPECT_EQ(FindContextMenuVerb(lMenu.get(), u"PASTE"_s), nullptr);
  }
  fList.SetReadOnly(false);
  const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
  QAction* lPaste = FindContextMenuVerb(lMenu.get(), u"PASTE"_s);
  ASSERT_NE(lPaste, nullptr);
  lPaste->trigger();
  ASSERT_TRUE(WaitForReport()) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_EQ(fOperations, (TQivShellOperations{sopPaste, sopAdd, sopCopy}));
  EXPECT_EQ(fFiles, QStringList{lFile});
  EXPECT_EQ(fDestination, fMount);
  EXPECT_TRUE(QFileInfo::exists(fMount + u"/x.txt"_s));
  // The source must survive: the paste copies, it doesn't move.
  EXPECT_TRUE(QFileInfo::exists(lFile));
  // the row stays as it was
  EXPECT_GE(fList.Model()->RowOf(fMount), 0);
}

} // namespace
