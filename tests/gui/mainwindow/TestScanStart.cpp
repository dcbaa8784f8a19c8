#include "core/base/Qiv.StringUtils.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/RecordingScanTargetBrowser.h"
#include "tests/support/EventLoopGuard.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <unistd.h>

namespace {

// A child that is never really started: the arguments it was given, exit code 1.
class TRecordingChild : public TInterfacedObject, public virtual IElevatedProcessRunner
{
public:
  // The finish is queued to the application object, so the caller gets control back before
  // pFinished runs, as with a real process. The lambda holds its own copy of pFinished, since the
  // parameter is gone by the time the event loop gets there.
  void Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished) override
  {
    (void)pProgram;
    Arguments.append(pArguments);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [pFinished] { pFinished(1, QString()); }, Qt::QueuedConnection);
  }
  // One entry for each call of Start, so the size counts the starts and an inner list is what one
  // start passed.
  QList<QStringList> Arguments;
};

// The scan-target browser, recording the start addresses it is opened with.
class ScanStartTest : public MainFormRootsTest
{
protected:
  void Register() override
  {
    MainFormRootsTest::Register();
    TQivGlobalContainer::RegisterType<IScanTargetBrowser, TRecordingScanTargetBrowser>();
  }
  void SetUp() override
  {
    MainFormRootsTest::SetUp();
    // The record is static and outlives a test; without this, addresses opened by an earlier test
    // would still be in it.
    TRecordingScanTargetBrowser::Opened().clear();
    ASSERT_TRUE(fData.isValid());
    // The folders really exist, so they can become roots. "a b" has a blank inside, which trimming
    // and splitting must leave alone.
    for (const char* lName : {"alpha", "beta", "gamma", "a b"})
      ASSERT_TRUE(QDir(fData.path()).mkpath(QString::fromLatin1(lName)));
    fRoots = Make<TDSMCustomRoots>();
    // fStart works on the same list object as fRoots, which is why the tests can read from fRoots
    // what a start created.
    fStart = std::make_unique<TMainScanStart>(Ref<IScanRoots>(fRoots.get()), *fSettings, nullptr);
    fStart->OnClearDetailsList = [this] { ++fCleared; };
    fStart->OnRemoveFolder = [this](const QString& pPath) { fRemoved.append(pPath); };
  }
  void TearDown() override
  {
    // The start goes first because it was built on the roots and on the settings, which have to
    // outlast it.
    fStart.reset();
    // TearDown also runs when an assertion in SetUp failed, and then the roots may not have been
    // made yet.
    if (fRoots)
      fRoots->Dispose();
    fRoots = nullptr;
    MainFormRootsTest::TearDown();
  }
  QString Data(const char* pName) const { return fData.filePath(QString::fromUtf8(pName)); }
  // Keeps the order of the list and does not sort, so a comparison with the result checks the scan
  // order too. The trailing delimiter is cut off because Data() gives paths without one.
  QStringList RootPaths() const
  {
    QStringList lPaths;
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fRoots->GetEnumerator();
    while (lRoots->MoveNext())
      lPaths.append(TPathUtils::ExcludeTrailingPathDelimiter(lRoots->GetCurrent()->GetPath()));
    return lPaths;
  }
  // Takes raw bytes, so a test decides on byte order mark and line ends itself. The file is closed
  // when lFile goes out of scope, so the content is on disk before the path is used. EXPECT_TRUE
  // is used since ASSERT_TRUE cannot stand in a function that returns a value.
  QString WriteFile(const char* pName, const QByteArray& pContent)
  {
    const QString lPath = fData.filePath(QString::fromUtf8(pName));
    QFile lFile(lPath);
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pContent);
    return lPath;
  }

  QTemporaryDir fData;
  Ref<TDSMCustomRoots> fRoots;
  std::unique_ptr<TMainScanStart> fStart;
  int fCleared = 0;
  QStringList fRemoved;
};

TEST(ScanPathText, BlanksAndInvisibleCharactersAreTrimmedAtBothEnds)
{
  struct TCase
  {
    QString Typed;
    QString Expected;
  };
  // Besides blanks, tabs and line ends, the no-break space (0xA0), the zero width space (0x200B)
  // and control characters such as 0x01, 0x1F and 0x7F are cut. A text of nothing else becomes
  // empty, and a blank within the path stays.
  const TCase cCases[] = {
      {QStringLiteral("  /data/x  "), QStringLiteral("/data/x")},
      {QStringLiteral("\t/data/x\r\n"), QStringLiteral("/data/x")},
      {QString(QChar(0xA0)) + QStringLiteral("/data/x") + QChar(0x200B), QStringLiteral("/data/x")},
      {QString(QChar(0x7F)) + QChar(0x01) + QStringLiteral("/data/x") + QChar(0x1F), QStringLiteral("/data/x")},
      {QStringLiteral(" /data/a b "), QStringLiteral("/data/a b")},
      {QString(QChar(0x200B)) + QChar(0xA0) + QStringLiteral(" \t"), QString()},
      // Only these: other spaces stay.
      {QString(QChar(0x2003)) + QStringLiteral("/x"), QString(QChar(0x2003)) + QStringLiteral("/x")},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TMainScanStart::TrimScanPath(lCase.Typed), lCase.Expected) << lCase.Typed.toStdString();
}

TEST(ScanPathText, EnclosingQuotesAreRemoved)
{
  struct TCase
  {
    const char* Text;
    const char* Expected;
  };
  // Quotes count only if the text begins with one. The result then ends at the first closing
  // quote, so of two quoted paths just /data/a is left, while a doubled quote inside stands for
  // one. Without a closing quote the text is returned unchanged.
  const TCase cCases[] = {
      {"\"/data/a b\"", "/data/a b"},
      {"\"/data/a\";\"/data/b\"", "/data/a"},
      {"\"/data/say \"\"hi\"\"\"", "/data/say \"hi\""},
      {"\"/data/open", "\"/data/open"},
      {"/data/\"x\"", "/data/\"x\""},
      {"\"\"", ""},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TMainScanStart::RemoveEnclosingQuotes(QString::fromUtf8(lCase.Text)), QString::fromUtf8(lCase.Expected))
        << lCase.Text;
}

// The paths a typed text scans, in the order they are scanned.
TEST(ScanPathText, TypedPathsAreSortedUnifiedAndOnce)
{
  struct TCase
  {
    const char* Typed;
    QStringList Expected;
  };
  // A text that begins with a quote is cut at its closing quote before it is split, so "/data/a
  // b";"/data/c" gives one path. If it begins otherwise, it is split at each semicolon outside
  // quotes: /data/b;"/data/a;c" gives two paths, /data/a;c sorted first. A trailing slash does not
  // make a different path, and empty pieces are dropped.
  const TCase cCases[] = {
      {"/mnt/e/x;/c/y", {QStringLiteral("/c/y"), QStringLiteral("/mnt/e/x")}},
      {"/data/x;/data/x/", {QStringLiteral("/data/x")}},
      // Local names differ by letter case.
      {"/data/X;/data/x", {QStringLiteral("/data/X"), QStringLiteral("/data/x")}},
      {"/data/x;", {QStringLiteral("/data/x")}},
      {";;/data/x;;", {QStringLiteral("/data/x")}},
      {" \"/data/a b\";\"/data/c\" ", {QStringLiteral("/data/a b")}},
      {"/data/b;\"/data/a;c\"", {QStringLiteral("/data/a;c"), QStringLiteral("/data/b")}},
      {"/data/a b;/data/c", {QStringLiteral("/data/a b"), QStringLiteral("/data/c")}},
      {"  ", {}},
      {"", {}},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TMainScanStart::TypedPaths(QString::fromUtf8(lCase.Typed)), lCase.Expected) << lCase.Typed;
}

TEST(ScanPathText, StartEnabledAndSelectAllShortcut)
{
  // Only an empty text disables the start. Blanks alone leave it enabled, so StartScanning has to
  // cope with a text that holds no path.
  EXPECT_FALSE(TMainScanStart::StartEnabled(QString()));
  EXPECT_TRUE(TMainScanStart::StartEnabled(QStringLiteral("   ")));
  QAction lSelectAll;
  TMainScanStart::UpdateSelectAllShortcut(&lSelectAll, true);
  EXPECT_TRUE(lSelectAll.shortcut().isEmpty());
  TMainScanStart::UpdateSelectAllShortcut(&lSelectAll, false);
  EXPECT_EQ(lSelectAll.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
  // No action at all is accepted; the call just has to return.
  TMainScanStart::UpdateSelectAllShortcut(nullptr, true);
}

// Typed paths are scanned in the list's order, a path typed twice once, an open root reused.
TEST_F(ScanStartTest, TypedPathsAreScannedInTheListsOrder)
{
  // Four pieces are typed: gamma, alpha, gamma with a slash, and a lone zero width space. The
  // third equals the first and the last is trimmed to nothing, which leaves two roots.
  fStart->StartScanning(QStringLiteral("  ") + Data("gamma") + QStringLiteral(";") + Data("alpha") +
                        QStringLiteral(";") + Data("gamma") + QStringLiteral("/;") + QChar(0x200B));
  EXPECT_EQ(RootPaths(), QStringList({Data("alpha"), Data("gamma")}));
  // The details list is cleared once for a start, not once for each path.
  EXPECT_EQ(fCleared, 1);
  EXPECT_TRUE(fRemoved.isEmpty());
  // The same path again: no second root.
  fStart->StartScanning(QStringLiteral("\"") + Data("alpha") + QStringLiteral("\""));
  EXPECT_EQ(RootPaths(), QStringList({Data("alpha"), Data("gamma")}));
  // Cleared again even though the start added no root.
  EXPECT_EQ(fCleared, 2);
}

// A blank text does nothing at all.
TEST_F(ScanStartTest, BlankTextDoesNothing)
{
  bool lFocused = false;
  fStart->OnFocusDirectoryTree = [&lFocused] { lFocused = true; };
  for (const QString& lText : {QString(), QStringLiteral(" \t "), QStringLiteral(";"), QStringLiteral("\"\"")})
    fStart->StartScanning(lText);
  EXPECT_EQ(fCleared, 0);
  EXPECT_EQ(fRoots->GetCount(), 0);
  QEventLoop lLoop;
  // Waits twice the focus delay, so a focus request wrongly scheduled by one of the texts would
  // have arrived before the check.
  QTimer::singleShot(TMainScanStart::cFocusDelayMs * 2, &lLoop, &QEventLoop::quit);
  lLoop.exec();
  EXPECT_FALSE(lFocused);
}

// The tree gets the focus after the scans of a start have begun.
TEST_F(ScanStartTest, DirectoryTreeIsFocusedAfterAStart)
{
  QEventLoop lLoop;
  // -1 tells a callback that never ran from one that ran while the list was empty.
  int lRootsWhenFocused = -1;
  fStart->OnFocusDirectoryTree = [&] {
    lRootsWhenFocused = fRoots->GetCount();
    lLoop.quit();
  };
  fStart->StartScanning(Data("beta"));
  TEventLoopGuard lGuard;
  // The focus has to come from the event loop: a quit() before exec() has no effect, so a callback
  // made inside StartScanning would leave this loop waiting for the guard.
  lLoop.exec();
  ASSERT_FALSE(lGuard.Fired());
  EXPECT_EQ(lRootsWhenFocused, 1);
}

// A list of roots that knows no root class for addresses of "s3:", as a program without that
// target; the rest goes to the test's list.
class TRootsWithoutS3 : public TInterfacedObject, public virtual IScanRoots
{
public:
  explicit TRootsWithoutS3(Ref<IScanRoots> pInner)
      : fInner(std::move(pInner))
  {
  }
  void RemoveRoot(const Ref<IHierarchicalRoot>& pRoot) override { fInner->RemoveRoot(pRoot); }
  // Throws before the inner list hears of the path, so a rejected address leaves no root behind.
  Ref<IHierarchicalRoot> CreateRootIfNotExists(const QString& pPath, bool pAddToList) override
  {
    if (pPath.startsWith(QStringLiteral("s3:")))
      throw ENotSupportedException(QStringLiteral("This path type is not supported: ") + pPath);
    return fInner->CreateRootIfNotExists(pPath, pAddToList);
  }
  Ref<IHierarchicalRoot> FindRootByPath(const QString& pPath) override { return fInner->FindRootByPath(pPath); }
  int GetCount() override { return fInner->GetCount(); }
  Ref<IHierarchicalRoot> GetOldestRoot() override { return fInner->GetOldestRoot(); }
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override { return fInner->GetEnumerator(); }

private:
  Ref<IScanRoots> fInner;
};

// A typed path no root can be made for leaves the combo box's list; the others are scanned.
TEST_F(ScanStartTest, PathWithoutARootLeavesTheComboList)
{
  // A separate start over the wrapper; the wrapper forwards to the fixture's list, so RootPaths()
  // still shows what was scanned. Only OnRemoveFolder is set, so the start must also work with its
  // other callbacks unset.
  TMainScanStart lStart(Make<TRootsWithoutS3>(Ref<IScanRoots>(fRoots.get())), *fSettings, nullptr);
  lStart.OnRemoveFolder = [this](const QString& pPath) { fRemoved.append(pPath); };
  lStart.StartScanning(Data("alpha") + QStringLiteral(";s3://bucket/x;") + Data("beta"));
  EXPECT_EQ(RootPaths(), QStringList({Data("alpha"), Data("beta")}));
  EXPECT_EQ(fRemoved, QStringList({QStringLiteral("s3://bucket/x")}));
  // Both records are added up: exactly one message is expected, whichever way it was shown.
  EXPECT_EQ(fDialogs->Errors.size() + fDialogs->Shown.size(), 1); // the roots list says why
}

// With "Always start as administrator" local paths go to the elevated child, in one start.
TEST_F(ScanStartTest, AlwaysAsAdministratorSendsLocalPathsToTheChild)
{
  // Set by hand, so the outcome does not depend on the account that runs the tests.
  fStart->UserIsAdministrator = false;
  const auto lChild = Make<TRecordingChild>();
  fStart->SetElevatedScan(
      Make<TElevatedScan>(Ref<IScanRoots>(fRoots.get()), Ref<IElevatedProcessRunner>(lChild.get())));
  fSettings->SetAlwaysStartAsAdministrator(true);
  EXPECT_TRUE(fStart->ScansAsAdministrator());
  fStart->StartScanning(Data("beta") + QStringLiteral(";") + Data("alpha"));
  EXPECT_EQ(fRoots->GetCount(), 0);
  ASSERT_EQ(lChild->Arguments.size(), 1);
  // mid(1, 3) leaves out the first argument and takes the next three. Beta was typed first, yet
  // alpha leads, as the paths are sorted before they are handed over, and each folder gets a
  // trailing slash.
  EXPECT_EQ(lChild->Arguments.first().mid(1, 3),
            QStringList({QStringLiteral("/SCAN"), Data("alpha") + u'/', Data("beta") + u'/'}));
  // An administrator scans here.
  fStart->UserIsAdministrator = true;
  // The setting is still on here; being an administrator already is enough to keep the scan in
  // this process.
  EXPECT_FALSE(fStart->ScansAsAdministrator());
  fStart->UserIsAdministrator = false;
  // Off again: scanned here.
  fSettings->SetAlwaysStartAsAdministrator(false);
  fStart->StartScanning(Data("beta"));
  EXPECT_EQ(RootPaths(), QStringList({Data("beta")}));
  // Still the one call from before, so the last start did not go through the child.
  EXPECT_EQ(lChild->Arguments.size(), 1);
}

// Import: the paths of each file in the list's order, empty lines skipped, files in order.
TEST_F(ScanStartTest, ImportScansTheFilesOneAfterTheOther)
{
  // The byte order mark, the CRLF line ends and the blanks around alpha must not become part of a
  // path.
  const QString lFirst = WriteFile("first.txt", QByteArray("\xEF\xBB\xBF") + Data("gamma").toUtf8() + "\r\n\r\n  " +
                                                    Data("alpha").toUtf8() + "  \n\n");
  const QString lSecond = WriteFile("second.csv", Data("beta").toUtf8() + "\n" + Data("a b").toUtf8() + "\n");
  fStart->ImportScanPaths(lFirst + QStringLiteral(";\"") + lSecond + QStringLiteral("\""));
  // Sorting is done within each file: gamma, alpha becomes alpha, gamma, then beta, a b becomes a
  // b, beta. One sort over both files would have put "a b" first.
  EXPECT_EQ(RootPaths(), QStringList({Data("alpha"), Data("gamma"), Data("a b"), Data("beta")}));
  EXPECT_EQ(fCleared, 1);
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
}

// An unreadable file ends the import with its reason; later files are not read.
TEST_F(ScanStartTest, UnreadableImportFileEndsTheImport)
{
  const QString lLater = WriteFile("later.txt", Data("beta").toUtf8() + "\n");
  struct TCase
  {
    QString File;
  };
  // A file that does not exist, and a folder, which exists but cannot be read as a file.
  const TCase cCases[] = {{fData.filePath(QStringLiteral("missing.txt"))}, {Data("alpha")}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.File.toStdString());
    fDialogs->Shown.clear();
    fStart->ImportScanPaths(lCase.File + QStringLiteral(";") + lLater);
    ASSERT_EQ(fDialogs->Shown.size(), 1);
    // Title and text are joined, so the check holds whichever of the two carries the message.
    const QString lShown = fDialogs->Shown.first().Title + fDialogs->Shown.first().Text;
    EXPECT_TRUE(lShown.contains(QStringLiteral("Error loading file: "))) << lShown.toStdString();
    // Longer than the bare prefix, so a reason follows it.
    EXPECT_GT(lShown.size(), QStringLiteral("Error loading file: ").size());
    // The later file names an existing folder and would have added a root had it been read.
    EXPECT_EQ(fRoots->GetCount(), 0);
  }
}

// A path file beyond the bound is refused whole.
TEST_F(ScanStartTest, OversizedImportFileIsRefused)
{
  // One byte above the bound, the smallest size that is refused.
  const QString lBig = WriteFile("big.txt", QByteArray(TMainScanStart::cMaxScanPathFileSize + 1, '/'));
  // The reader throws, while the import below turns the same failure into a single dialog and
  // scans nothing.
  EXPECT_ANY_THROW(TMainScanStart::ReadScanPathFile(lBig));
  fStart->ImportScanPaths(lBig);
  EXPECT_EQ(fDialogs->Shown.size(), 1);
  EXPECT_EQ(fRoots->GetCount(), 0);
}

// What the scan-target browser is opened with.
TEST_F(ScanStartTest, BrowserPropertiesOfTheMainWindow)
{
  const TScanTargetBrowserProperties lProperties = fStart->BrowserProperties(QStringLiteral("outlook://*"));
  EXPECT_EQ(lProperties.DialogTitle, QStringLiteral("Scan selection"));
  EXPECT_EQ(lProperties.HeaderTitle, QStringLiteral("Select a scan target"));
  EXPECT_EQ(lProperties.InitialURL, QStringLiteral("outlook://*"));
  EXPECT_EQ(lProperties.VisibleProtocols, fSettings->GetSupportedProtocols());
  EXPECT_FALSE(lProperties.HideScanSharepointSiteCollections);
  EXPECT_FALSE(lProperties.HideOptionalSharepointPathEdit);
  EXPECT_TRUE(lProperties.SharepointDefaultPath.isEmpty());
  EXPECT_TRUE(lProperties.HeaderDescription.isEmpty());
  EXPECT_FALSE(lProperties.SuggestedPaths);
  // The browser opens at the typed path (blanks and quotes removed), the mailboxes or the
  // SharePoint service; the tree's view state follows each.
  int lActivated = 0;
  fStart->OnActivateScanTree = [&lActivated] { ++lActivated; };
  fStart->SelectDirectory(QStringLiteral("  \"/data/a b\"  "));
  fStart->SelectOutlook();
  fStart->SelectSharepoint();
  // The record keeps the order of the calls, one address for each. The first has lost its outer
  // blanks and quotes but keeps the blank inside the name.
  EXPECT_EQ(TRecordingScanTargetBrowser::Opened(),
            QStringList(
                {QStringLiteral("/data/a b"), QStringLiteral("outlook://*"), TMainScanStart::SharepointRootAddress()}));
  EXPECT_EQ(lActivated, 3);
}

} // namespace
