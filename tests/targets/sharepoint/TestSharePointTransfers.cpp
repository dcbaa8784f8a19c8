// The SharePoint target's transfers and changes against the fake site of
// tests/peers/sharepoint-fake.py: copies to this computer (a new file only, never through a
// link, its mode within 0644 and the umask, nothing left of a failed one), new folders,
// renames as list items and by a move, moves into another folder through a cut and paste,
// and uploads in chunks above the whole-upload limit (the counts of the chunks, the content
// the server put together, a cancel between chunks that ends the session on the server), all
// with names that need quote doubling and percent-encoding; the web address the browser is
// given, the paste of cut items as moves on the server, and the times of the folders made
// for a pasted file.
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "tests/targets/remote/WaitableRoot.h"
#include "tests/targets/sharepoint/SharePointTestPeer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SharePointTransferTest : public SharePointPeerTest
{
protected:
  void StartFake(const QStringList& pOptions)
  {
    ASSERT_FIXTURE(StartPeer(fPeer, QStringList{S("--user"), S("writer"), S("--password"), Password()} + pOptions));
    TURL lLogin = TURL::Create(TSharePointStorageService::WithoutPrefix(fPeer.Address()));
    lLogin.Username = S("writer");
    lLogin.Password = Password();
    TUserLoginHelper::StoreCredentials(lLogin, false);
    QString lAsked = fPeer.Address();
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        lAsked, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    ASSERT_TRUE(Supports<TSharepointEnumerator>(lEnumerator));
    fService = Ref<TSharePointStorageService>(dynamic_cast<TSharePointStorageService*>(
        Supports<TSharepointEnumerator>(lEnumerator)->GetSharePointService().get()));
    ASSERT_TRUE(fService);
    fRoot = Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, fPeer.Address()});
    ASSERT_TRUE(fRoot->ScanAndWait());
    fOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(fRoot));
    ASSERT_TRUE(dynamic_cast<TSharepointOperations*>(fOperations.get()));
    fTop = TBaseUnixRemoteStorageService::IncludeTrailingSlash(fRoot->GetRootFolder()->GetFullPath());
    ASSERT_TRUE(fLocal.isValid());
  }
  void TearDown() override
  {
    SetRemoteClipboardSource(nullptr);
    fOperations = nullptr;
    if (fRoot)
      fRoot->Dispose();
    fRoot = nullptr;
    fService = nullptr;
    SharePointPeerTest::TearDown();
  }
  static QString Password() { return S("wr1ter-Pa55word-secret"); }
  // The address of pPath below the library (EncodePath writes a path from "/").
  QString AddressOf(const QString& pPath) const { return fTop + TURL::EncodePath(pPath).mid(1); }
  Ref<IHierarchicalObject> Item(const QString& pPath, THierarchicalObjectType pType) const
  {
    return Ref<IHierarchicalObject>(
        fRoot->GetElementByPath(AddressOf(pPath), true, THierarchicalObjectTypes{pType}, nullptr));
  }
  // No re-read of pFolder runs, waits or is asked for, and the scans of the sub-folders it
  // found have ended.
  static bool IsSettled(const Ref<IHierarchicalObject>& pFolder)
  {
    const Ref<IFolderData> lFolder = Supports<IFolderData>(pFolder);
    const TFolderStates lState = lFolder ? lFolder->GetFolderState() : TFolderStates{fsUpdatePending};
    const Ref<IPending> lPending = Supports<IPending>(pFolder);
    return !lState.Contains(fsUpdatePending) && !lState.Contains(fsRefreshRequested) && lPending &&
           !lPending->IsPending();
  }
  // The last field of the fake's last log line that holds pWhat.
  QString LastFieldOf(const QString& pWhat) const
  {
    const QStringList lLines = fPeer.Requests();
    for (auto lLine = lLines.crbegin(); lLine != lLines.crend(); ++lLine)
      if (lLine->contains(pWhat))
        return lLine->section(u' ', -1);
    return QString();
  }
  // The code of the EOSError pCall raises; 0 when it raises none.
  template <class F>
  static uint32_t CodeOf(F&& pCall, QString* pMessage = nullptr)
  {
    try {
      pCall();
    } catch (const EOSError& lError) {
      if (pMessage)
        *pMessage = lError.Message();
      return lError.ErrorCode;
    }
    return 0;
  }
  static QByteArray Content(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("(missing)");
  }

  TSharePointFakePeer fPeer;
  Ref<TSharePointStorageService> fService;
  Ref<TWaitableRoot<TSharepointRoot>> fRoot;
  Ref<IRootOperations> fOperations;
  QString fTop;
  QTemporaryDir fLocal;
};

const QString cOdd = S("Odd 'quote' 100% #1 \u00dcn\u00efcode");
const QString cOddFile = S("it's 50% #2 \u00e9t\u00e9 & + .txt");

// The umask for a block, restored after it.
class TScopedUmask
{
public:
  explicit TScopedUmask(mode_t pMask)
      : fOld(::umask(pMask))
  {
  }
  ~TScopedUmask() { ::umask(fOld); }

private:
  mode_t fOld;
};

} // namespace

TEST_F(SharePointTransferTest, ACopyToThisComputerMakesANewFileOnlyAndLeavesNothingOfAFailure)
{
  StartFake({S("--names"), S("--folders"), S("2"), S("--files"), S("4")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalObject> lOdd = Item(cOdd + u'/' + cOddFile, htFile);
  ASSERT_TRUE(lOdd);
  // Into folders that are not there yet, with the umask's say on the mode.
  const QString lTarget = fLocal.filePath(S("new/sub/") + cOddFile);
  {
    const TScopedUmask lMask(027);
    fService->Download(Ref<IHierarchicalBase>(lOdd), lTarget);
  }
  EXPECT_EQ(Content(lTarget), QByteArray(42, 'x'));
  struct stat lInfo = {};
  ASSERT_EQ(::stat(EncodeFileName(lTarget).constData(), &lInfo), 0);
  EXPECT_EQ(lInfo.st_mode & 07777, mode_t(0640));

  struct TCase
  {
    const char* What;
    QString Local;
    uint32_t Code;
    std::function<void()> Before;
    std::function<void()> After;
  };
  const QString lOutside = fLocal.filePath(S("outside.txt"));
  const QString lLink = fLocal.filePath(S("link.txt"));
  const QString lCut = fLocal.filePath(S("cut.txt"));
  const TCase cCases[] = {
      // The file made above is not written again.
      {"a taken name", lTarget, ERROR_ALREADY_EXISTS, [] {}, [&] { EXPECT_EQ(Content(lTarget), QByteArray(42, 'x')); }},
      // A link at the name is not followed: what it points to stays as it was.
      {"a link at the name", lLink, ERROR_ALREADY_EXISTS,
       [&] {
         QFile lFile(lOutside);
         ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
         lFile.write("mine");
         lFile.close();
         ASSERT_EQ(::symlink(EncodeFileName(lOutside).constData(), EncodeFileName(lLink).constData()), 0);
       },
       [&] { EXPECT_EQ(Content(lOutside), QByteArray("mine")); }},
      // Cut off at the download limit: nothing of it is left.
      {"more than the limit", lCut, ERROR_FILE_TOO_LARGE, [&] { fService->SetMaxDownloadSize(10); },
       [&] {
         fService->SetMaxDownloadSize(TSharePointStorageService::cDefaultMaxDownloadSize);
         EXPECT_FALSE(QFileInfo::exists(lCut));
       }},
  };
  for (const TCase& lCase : cCases) {
    lCase.Before();
    if (HasFatalFailure())
      return;
    QString lMessage;
    EXPECT_EQ(CodeOf([&] { fService->Download(Ref<IHierarchicalBase>(lOdd), lCase.Local); }, &lMessage), lCase.Code)
        << lCase.What << ": " << lMessage.toStdString();
    EXPECT_FALSE(lMessage.contains(Password())) << lCase.What;
    lCase.After();
  }

  // A file the server no longer has: the error, and no local file.
  const Ref<IHierarchicalObject> lGone = Item(S("folder 0000/file 00000.bin"), htFile);
  ASSERT_TRUE(lGone);
  fService->Delete(Ref<IHierarchicalBase>(lGone), true);
  const QString lGoneLocal = fLocal.filePath(S("gone.bin"));
  EXPECT_EQ(CodeOf([&] { fService->Download(Ref<IHierarchicalBase>(lGone), lGoneLocal); }), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(QFileInfo::exists(lGoneLocal));
  // A folder is no file to copy.
  EXPECT_EQ(CodeOf([&] { fService->Download(Ref<IHierarchicalBase>(Item(cOdd, htFolder)), fLocal.filePath(S("f"))); }),
            ERROR_NOT_SUPPORTED);

  // Through the root's operations: a copy into a local folder under the item's own name.
  const QString lInto = fLocal.filePath(S("into"));
  ASSERT_TRUE(QDir().mkpath(lInto));
  const Ref<IHierarchicalObject> lPlain = Item(cOdd + S("/plain's.txt"), htFile);
  ASSERT_TRUE(lPlain);
  fOperations->InvokeOperation(lPlain, TShellCommand::Create(saCopy, lInto));
  EXPECT_EQ(Content(lInto + S("/plain's.txt")), QByteArray(7, 'x'));
  // The downloads wrote no secret.
  for (QDirIterator lFile(fLocal.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
       lFile.hasNext();)
    EXPECT_FALSE(Content(lFile.next()).contains(Password().toUtf8())) << lFile.filePath().toStdString();
}

TEST_F(SharePointTransferTest, NewFoldersRenamesAndMovesChangeTheSiteAsAsked)
{
  StartFake({S("--names"), S("--folders"), S("2"), S("--files"), S("4")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalObject> lOddFolder = Item(cOdd, htFolder);
  ASSERT_TRUE(lOddFolder);

  // A new folder through the root's operations, with a name that needs encoding.
  const QString lNew = S("new 'one' 5% #x \u00e9");
  fOperations->InvokeOperation(lOddFolder, TShellCommand::Create(saCreateNewFolder, lNew));
  EXPECT_TRUE(fPeer.Tree().Folders.contains(cOdd + u'/' + lNew + u'/'));
  // The folder is read again in the background, and its new child scanned: their requests
  // are over before the counts below begin.
  ASSERT_TRUE(WaitUntil([&] { return IsSettled(lOddFolder); }));
  // Refused before any request: a name no folder can have, a folder in a file, no name.
  const int lRequests = fPeer.Requests().size();
  EXPECT_EQ(CodeOf([&] { fService->CreateFolder(lOddFolder->GetFullPath(), S(".."), QString()); }), ERROR_INVALID_NAME);
  const Ref<IHierarchicalObject> lOddFile = Item(cOdd + u'/' + cOddFile, htFile);
  ASSERT_TRUE(lOddFile);
  EXPECT_THROW(fOperations->InvokeOperation(lOddFile, TShellCommand::Create(saCreateNewFolder, S("x"))),
               EInvalidOperation);
  EXPECT_THROW(fOperations->InvokeOperation(lOddFolder, TShellCommand::Create(saCreateNewFolder, QString())),
               EInvalidOperation);
  EXPECT_EQ(fPeer.Requests().size(), lRequests) << fPeer.Requests().join(u'\n').toStdString();

  // A file of the library renamed as its list item; its content goes with it.
  const QString lRenamed = S("r\u00e9named 'it' 7% #9 & +.txt");
  fOperations->InvokeOperation(lOddFile, TShellCommand::Create(saRename, lRenamed));
  TSharePointFakePeer::TTree lTree = fPeer.Tree();
  EXPECT_FALSE(lTree.Files.contains(cOdd + u'/' + cOddFile));
  EXPECT_EQ(lTree.Files.value(cOdd + u'/' + lRenamed, -1), 42);
  EXPECT_EQ(fPeer.CountOf(S(" MERGE ")), 1);
  EXPECT_EQ(lOddFile->GetObjectName(), lRenamed);
  // The same name again sends nothing.
  const int lBeforeSame = fPeer.Requests().size();
  fService->Rename(Ref<IHierarchicalBase>(lOddFile), lRenamed);
  EXPECT_EQ(fPeer.Requests().size(), lBeforeSame);

  // A folder renamed: what it holds moves with it.
  const Ref<IHierarchicalObject> lFolder = Item(S("folder 0001"), htFolder);
  ASSERT_TRUE(lFolder);
  const QString lFolderName = S("f\u00f6lder 'b' #2");
  fService->Rename(Ref<IHierarchicalBase>(lFolder), lFolderName);
  lTree = fPeer.Tree();
  EXPECT_TRUE(lTree.Folders.contains(lFolderName + u'/'));
  EXPECT_FALSE(lTree.Folders.contains(S("folder 0001/")));
  EXPECT_TRUE(lTree.Files.contains(lFolderName + S("/file 00001.bin")));

  // Outside every list the rename is a move.
  const QString lLoose = S("sharepoint:http://127.0.0.1:%1/sites/team/Loose/loose's%20%231.txt").arg(fPeer.Port());
  const Ref<THierarchicalBaseDummy> lLooseItem = Make<THierarchicalBaseDummy>(lLoose, QString(), nullptr);
  fService->Rename(Ref<IHierarchicalBase>(lLooseItem), S("still loose's #2.txt"));
  EXPECT_TRUE(fPeer.Tree(S("/sites/team/")).Files.contains(S("Loose/still loose's #2.txt")));
  EXPECT_EQ(fPeer.CountOf(S(" MOVETO ")), 1);

  // A file pasted from the clipboard's text into another folder is copied there; a cut with
  // that folder as its destination moves another one.
  const QString lCopied = AddressOf(S("folder 0000/file 00002.bin"));
  SetRemoteClipboardSource([lCopied] { return TRemoteClipboardContent{{}, lCopied, false}; });
  const Ref<IHierarchicalObject> lInto = Item(cOdd + u'/' + lNew, htFolder);
  ASSERT_TRUE(lInto) << "the new folder is in the tree";
  ASSERT_TRUE(dynamic_cast<TSharepointOperations&>(*fOperations).SupportsCommand(saPaste, lInto));
  fOperations->InvokeOperation(lInto, TShellCommand::Create(saPaste));
  const Ref<IHierarchicalObject> lMoved = Item(S("folder 0000/file 00000.bin"), htFile);
  ASSERT_TRUE(lMoved);
  fOperations->InvokeOperation(lMoved,
                               TShellCommand::Create(saCut, AddressOf(cOdd + u'/' + lNew + S("/moved 'one' #1.bin"))));
  lTree = fPeer.Tree();
  EXPECT_TRUE(lTree.Files.contains(S("folder 0000/file 00002.bin")));
  EXPECT_TRUE(lTree.Files.contains(cOdd + u'/' + lNew + S("/file 00002.bin")));
  EXPECT_FALSE(lTree.Files.contains(S("folder 0000/file 00000.bin")));
  EXPECT_TRUE(lTree.Files.contains(cOdd + u'/' + lNew + S("/moved 'one' #1.bin")));
  // A move onto a taken name replaces nothing.
  EXPECT_NE(CodeOf([&] {
              fService->MoveItem(AddressOf(S("folder 0000/file 00002.bin")), AddressOf(cOdd + S("/plain's.txt")),
                                 false);
            }),
            0u);
  EXPECT_EQ(fPeer.Tree().Files.value(cOdd + S("/plain's.txt"), -1), 7);

  // An upload into a folder that is not there makes it, parent first.
  const QString lFile = fLocal.filePath(S("up's #1.txt"));
  {
    QFile lOut(lFile);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    lOut.write("uploaded");
  }
  const Ref<THierarchicalBaseDummy> lMissing =
      Make<THierarchicalBaseDummy>(AddressOf(S("deep 1/deep 'two'/")), QString(), nullptr);
  // With its times: the change time as the list item's Modified, in local time.
  const QDateTime lChanged(QDate(2021, 7, 8), QTime(9, 10, 11));
  const timespec lStamps[2] = {{lChanged.toSecsSinceEpoch(), 0}, {lChanged.toSecsSinceEpoch(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lFile).constData(), lStamps, 0), 0);
  fService->Upload(lFile, Ref<IHierarchicalBase>(lMissing), true);
  int lTimes = 0;
  for (const QString& lLine : fPeer.Requests())
    if (lLine.contains(S(" TIMES /sites/team/Docs/deep 1/deep 'two'/up's #1.txt ")) &&
        lLine.contains(S("Modified=2021-07-08 09:10:11")))
      ++lTimes;
  EXPECT_EQ(lTimes, 1);
  lTree = fPeer.Tree();
  EXPECT_TRUE(lTree.Folders.contains(S("deep 1/")));
  EXPECT_TRUE(lTree.Folders.contains(S("deep 1/deep 'two'/")));
  EXPECT_EQ(lTree.Files.value(S("deep 1/deep 'two'/up's #1.txt"), -1), 8);
}

TEST_F(SharePointTransferTest, FilesAboveTheWholeUploadLimitGoInChunksOfOneSession)
{
  StartFake({S("--folders"), S("1"), S("--files"), S("1")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalObject> lFolder = Item(S("folder 0000"), htFolder);
  ASSERT_TRUE(lFolder);
  constexpr qint64 cChunk = TSharePointStorageService::cUploadChunkSize;
  // A sparse file with a mark in each chunk, so that the server's content shows their order.
  const auto lMake = [&](const QString& pName, qint64 pSize) {
    const QString lPath = fLocal.filePath(pName);
    const int lFile = ::open(EncodeFileName(lPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(lFile, 0);
    EXPECT_EQ(::ftruncate(lFile, pSize), 0);
    for (qint64 lAt = 0; lAt < pSize; lAt += cChunk) {
      const QByteArray lMark = QByteArray::number(lAt / cChunk);
      EXPECT_EQ(::pwrite(lFile, lMark.constData(), size_t(lMark.size()), lAt + 17), lMark.size());
    }
    ::close(lFile);
    return lPath;
  };
  const auto lHash = [](const QString& pPath) {
    QFile lFile(pPath);
    QCryptographicHash lSum(QCryptographicHash::Sha256);
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
    lSum.addData(&lFile);
    return QString::fromLatin1(lSum.result().toHex());
  };
  struct TCase
  {
    const char* Name;
    qint64 Size;
    int Puts;
    int Continues;
    QString Finish; // the final chunk's size as the fake logs it; empty: none
  };
  const TCase cCases[] = {
      {"whole's #1.bin", TSharePointStorageService::cWholeUploadLimit, 1, 0, QString()},
      {"one more's #2.bin", TSharePointStorageService::cWholeUploadLimit + 1, 0, 30, S("2097152")},
      {"33 chunks' #3.bin", 33 * cChunk, 0, 32, S("0")},
  };
  for (const TCase& lCase : cCases) {
    const QString lLocal = lMake(S(lCase.Name), lCase.Size);
    const int lPuts = fPeer.CountOf(S(" PUT "));
    const int lContinues = fPeer.CountOf(S(" CHUNK continue "));
    const int lStarts = fPeer.CountOf(S(" CHUNK start "));
    fService->Upload(lLocal, Ref<IHierarchicalBase>(lFolder), false);
    const QString lRemote = S("/sites/team/Docs/folder 0000/") + S(lCase.Name);
    EXPECT_EQ(fPeer.CountOf(S(" PUT ")) - lPuts, lCase.Puts) << lCase.Name;
    EXPECT_EQ(fPeer.CountOf(S(" CHUNK continue ")) - lContinues, lCase.Continues) << lCase.Name;
    EXPECT_EQ(fPeer.CountOf(S(" CHUNK start ")) - lStarts, lCase.Finish.isEmpty() ? 0 : 1) << lCase.Name;
    if (!lCase.Finish.isEmpty()) {
      EXPECT_EQ(LastFieldOf(S(" CHUNK finish ")), lCase.Finish) << lCase.Name;
    }
    EXPECT_EQ(LastFieldOf(lCase.Finish.isEmpty() ? S(" PUT ") + lRemote : S(" FINISHED ") + lRemote), lHash(lLocal))
        << lCase.Name;
    EXPECT_EQ(fPeer.Tree().Files.value(S("folder 0000/") + S(lCase.Name), -1), lCase.Size) << lCase.Name;
    QFile::remove(lLocal);
  }

  // A cancel between chunks ends the upload and its session on the server.
  const QString lLocal = lMake(S("cancelled.bin"), 33 * cChunk);
  fService->SetChunkSent([&](qint64 pSent) {
    if (pSent == 2 * cChunk)
      fService->Cancel();
  });
  const int lContinues = fPeer.CountOf(S(" CHUNK continue "));
  EXPECT_EQ(CodeOf([&] { fService->Upload(lLocal, Ref<IHierarchicalBase>(lFolder), false); }), ERROR_OPERATION_ABORTED);
  fService->SetChunkSent(nullptr);
  EXPECT_EQ(fPeer.CountOf(S(" CHUNK continue ")) - lContinues, 1);
  EXPECT_EQ(fPeer.CountOf(S(" CANCELUPLOAD /sites/team/Docs/folder 0000/cancelled.bin")), 1);
  EXPECT_EQ(fPeer.CountOf(S(" FINISHED /sites/team/Docs/folder 0000/cancelled.bin")), 0);

  // Only regular files are read, never through a link, and a FIFO never blocks the upload.
  const QString lFifo = fLocal.filePath(S("fifo"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  EXPECT_EQ(CodeOf([&] { fService->Upload(lFifo, Ref<IHierarchicalBase>(lFolder), false); }), ERROR_ACCESS_DENIED);
  const QString lLink = fLocal.filePath(S("link"));
  ASSERT_EQ(::symlink(EncodeFileName(lLocal).constData(), EncodeFileName(lLink).constData()), 0);
  EXPECT_NE(CodeOf([&] { fService->Upload(lLink, Ref<IHierarchicalBase>(lFolder), false); }), 0u);
  EXPECT_FALSE(fPeer.Tree().Files.contains(S("folder 0000/link")));
}

namespace {

// A window's dialog host that records the addresses it hands to the desktop's opener.
class TBrowserHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivWebPageHost
{
public:
  void ShowErrorDialog(const QString& /*pTitle*/, const QString& pMessage) override { Messages.append(pMessage); }
  void OpenWebPage(const QString& pUrl) override { Opened.append(pUrl); }
  QStringList Messages;
  QStringList Opened;
};

// The dialog host of a run without a window: no opener.
class TWindowlessHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& /*pTitle*/, const QString& /*pMessage*/) override {}
};

} // namespace

// The address a browser is given: the item with "?web=1", or the folder that holds it; each
// name encoded once as UTF-8, no credentials, no query of the item's own; only web addresses.
TEST(SharePointBrowserAddress, IsTheItemsEncodedWebAddress)
{
  const QString lOdd = TURL::EncodePath(cOddFile).mid(1);
  struct TCase
  {
    QString Item;
    TShellAction Action;
    QString Expected; // empty: refused with 13
  };
  const TCase cCases[] = {
      {S("sharepoint:https://host/sites/t/Docs/a.docx"), saDefault, S("https://host/sites/t/Docs/a.docx?web=1")},
      {S("sharepoint:https://host/sites/t/Docs/a.docx"), saExplore, S("https://host/sites/t/Docs/")},
      // "'", "%", "#", "&", "+" and letters beyond ASCII, as the enumerator writes them.
      {S("sharepoint:https://host/sites/t/Docs/") + lOdd, saDefault,
       S("https://host/sites/t/Docs/it%27s%2050%25%20%232%20%C3%A9t%C3%A9%20&%20+%20.txt?web=1")},
      // A folder: its own page, or the one of its parent.
      {S("sharepoint:https://host/sites/t/Docs/Sub%20%231/"), saDefault,
       S("https://host/sites/t/Docs/Sub%20%231?web=1")},
      {S("sharepoint:https://host/sites/t/Docs/Sub%20%231/"), saExplore, S("https://host/sites/t/Docs/")},
      // The port stays, the login goes, and so does a query of the item's address.
      {S("sharepoint:http://user:secret@127.0.0.1:8080/sites/t/x.txt?a=1"), saDefault,
       S("http://127.0.0.1:8080/sites/t/x.txt?web=1")},
      // An address of the online host suffix, which carries no prefix.
      {S("https://tenant.example.com/sites/t/Docs/%C3%9C.pdf"), saDefault,
       S("https://tenant.example.com/sites/t/Docs/%C3%9C.pdf?web=1")},
      {S("sharepoint:file:///etc/passwd"), saDefault, QString()},
      {S("sharepoint:ftp://host/sites/t/a.txt"), saDefault, QString()},
      {S("javascript:alert(1)"), saDefault, QString()},
      {S("sharepoint:-x /tmp/a"), saExplore, QString()},
      // The root of a host's site collections has no page of its own.
      {S("sharepoint://host/"), saDefault, QString()},
  };
  for (const TCase& lCase : cCases) {
    if (lCase.Expected.isEmpty()) {
      uint32_t lCode = 0;
      try {
        (void)TSharepointOperations::BrowserAddress(lCase.Item, lCase.Action);
      } catch (const EOSError& lError) {
        lCode = lError.ErrorCode;
      }
      EXPECT_EQ(lCode, uint32_t(ERROR_INVALID_DATA)) << lCase.Item.toStdString();
      continue;
    }
    const QString lAddress = TSharepointOperations::BrowserAddress(lCase.Item, lCase.Action);
    EXPECT_EQ(lAddress, lCase.Expected) << lCase.Item.toStdString();
    // The opener reads it as a URL: it stays the same address.
    EXPECT_EQ(QUrl(lAddress).toEncoded(), lCase.Expected.toLatin1()) << lCase.Item.toStdString();
  }
}

// The default action and "explore" hand the item's web address to the desktop's opener; a
// run without a window opens nothing; nothing is asked of the server.
TEST_F(SharePointTransferTest, OpeningInTheBrowserHandsTheWebAddressToTheOpener)
{
  StartFake({S("--names"), S("--folders"), S("1"), S("--files"), S("1")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalObject> lFile = Item(cOdd + u'/' + cOddFile, htFile);
  const Ref<IHierarchicalObject> lFolder = Item(cOdd, htFolder);
  ASSERT_TRUE(lFile && lFolder);
  auto& lOperations = dynamic_cast<TSharepointOperations&>(*fOperations);
  EXPECT_TRUE(fOperations->CanInvoke(TShellCommand(saDefault), lFile));
  EXPECT_TRUE(fOperations->CanInvoke(TShellCommand(saExplore), lFolder));
  EXPECT_EQ(lOperations.GetActionCaption(saDefault), S("&Open in browser"));
  EXPECT_EQ(lOperations.GetActionCaption(saExplore), S("&Navigate to here in browser"));

  const Ref<IQivDialogHost> lBefore = TDialog::Host();
  const Ref<TBrowserHost> lHost = Make<TBrowserHost>();
  TDialog::SetHost(lHost);
  const int lRequests = fPeer.Requests().size();
  fOperations->InvokeOperation(lFile, TShellCommand(saDefault));
  fOperations->InvokeOperation(lFile, TShellCommand(saExplore));
  fOperations->InvokeOperation(lFolder, TShellCommand(saDefault));
  const QString lSite = S("http://127.0.0.1:%1/sites/team/Docs/").arg(fPeer.Port());
  const QString lOddFolder = TURL::EncodePath(cOdd).mid(1);
  EXPECT_EQ(lHost->Opened, (QStringList{lSite + lOddFolder + u'/' + TURL::EncodePath(cOddFile).mid(1) + S("?web=1"),
                                        lSite + lOddFolder + u'/', lSite + lOddFolder + S("?web=1")}));
  for (const QString& lOpened : lHost->Opened)
    EXPECT_FALSE(lOpened.contains(Password())) << lOpened.toStdString();
  EXPECT_EQ(fPeer.Requests().size(), lRequests);

  // Without a window: no opener, nothing opened, no error.
  const Ref<TWindowlessHost> lWindowless = Make<TWindowlessHost>();
  TDialog::SetHost(lWindowless);
  EXPECT_NO_THROW(fOperations->InvokeOperation(lFile, TShellCommand(saDefault)));
  EXPECT_EQ(lHost->Opened.size(), 3);
  TDialog::SetHost(lBefore);
}

// A paste of addresses that were cut moves the items on the server (no copy, no delete):
// a file and a folder with what it holds; what the server refuses stays where it was, a
// folder is not moved into itself, an item already in the folder and one of another host
// send nothing.
TEST_F(SharePointTransferTest, APasteOfWhatWasCutMovesItAndLosesNothingWhenItCannot)
{
  StartFake({S("--names"), S("--folders"), S("3"), S("--files"), S("6")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalObject> lInto = Item(S("folder 0002"), htFolder);
  const Ref<IHierarchicalObject> lOddFolder = Item(cOdd, htFolder);
  ASSERT_TRUE(lInto && lOddFolder);
  const auto lCut = [](const QStringList& pAddresses) {
    SetRemoteClipboardSource([pAddresses] { return TRemoteClipboardContent{{}, pAddresses.join(S("\r\n")), true}; });
  };
  const TSharePointFakePeer::TTree lBefore = fPeer.Tree();
  ASSERT_TRUE(lBefore.Files.contains(S("folder 0000/file 00000.bin")));
  ASSERT_TRUE(lBefore.Files.contains(cOdd + u'/' + cOddFile));

  // A file and a folder, by the addresses the tree puts on the clipboard.
  lCut({Item(S("folder 0000/file 00000.bin"), htFile)->GetFullPath(), lOddFolder->GetFullPath()});
  ASSERT_TRUE(fOperations->CanInvoke(TShellCommand(saPaste), lInto));
  fOperations->InvokeOperation(lInto, TShellCommand::Create(saPaste));
  TSharePointFakePeer::TTree lTree = fPeer.Tree();
  EXPECT_FALSE(lTree.Files.contains(S("folder 0000/file 00000.bin")));
  EXPECT_EQ(lTree.Files.value(S("folder 0002/file 00000.bin"), -1),
            lBefore.Files.value(S("folder 0000/file 00000.bin")));
  EXPECT_FALSE(lTree.Folders.contains(cOdd + u'/'));
  EXPECT_EQ(lTree.Files.value(S("folder 0002/") + cOdd + u'/' + cOddFile, -1), 42);
  EXPECT_EQ(fPeer.CountOf(S(" MOVETO ")), 2);
  EXPECT_EQ(fPeer.CountOf(S(" PUT ")) + fPeer.CountOf(S(" DELETE ")) + fPeer.CountOf(S(" RECYCLE ")), 0);

  struct TCase
  {
    const char* What;
    QStringList Addresses;
    QString Into;  // below the library
    uint32_t Code; // 0: no error
    int Moves;     // the move requests sent
  };
  const QString lTaken = S("folder 0001/file 00001.bin");
  ASSERT_TRUE(lTree.Files.contains(lTaken));
  // A file of that name in the destination, made by a copy first.
  SetRemoteClipboardSource([&] { return TRemoteClipboardContent{{}, AddressOf(lTaken), false}; });
  fOperations->InvokeOperation(Item(S("folder 0000"), htFolder), TShellCommand::Create(saPaste));
  ASSERT_TRUE(fPeer.Tree().Files.contains(S("folder 0000/file 00001.bin")));
  const TCase cCases[] = {
      {"a taken name", {AddressOf(lTaken)}, S("folder 0000"), 1, 1},
      {"a folder into itself", {AddressOf(S("folder 0000/"))}, S("folder 0000"), ERROR_INVALID_PARAMETER, 0},
      {"a folder into its own subfolder",
       {AddressOf(S("folder 0002/"))},
       S("folder 0002/") + cOdd,
       ERROR_INVALID_PARAMETER,
       0},
      {"already in the folder", {AddressOf(lTaken)}, S("folder 0001"), 0, 0},
      {"another host",
       {S("sharepoint:http://127.0.0.2:%1/sites/team/Docs/folder%200001/file%2000001.bin").arg(fPeer.Port())},
       S("folder 0000"),
       0xFFFFFFFF,
       0},
  };
  for (const TCase& lCase : cCases) {
    const TSharePointFakePeer::TTree lAsWas = fPeer.Tree();
    const int lRequests = fPeer.Requests().size();
    lCut(lCase.Addresses);
    const Ref<IHierarchicalObject> lFolder = Item(lCase.Into, htFolder);
    ASSERT_TRUE(lFolder) << lCase.What;
    QString lMessage;
    const uint32_t lCode =
        CodeOf([&] { fOperations->InvokeOperation(lFolder, TShellCommand::Create(saPaste)); }, &lMessage);
    if (lCase.Code == 0xFFFFFFFF) {
      EXPECT_TRUE(lMessage.contains(S("different hosts"))) << lCase.What << ": " << lMessage.toStdString();
    } else if (lCase.Code == 1) {
      EXPECT_NE(lCode, 0u) << lCase.What;
    } else {
      EXPECT_EQ(lCode, lCase.Code) << lCase.What << ": " << lMessage.toStdString();
    }
    // Nothing moved, nothing lost, nothing replaced.
    lTree = fPeer.Tree();
    EXPECT_EQ(lTree.Files, lAsWas.Files) << lCase.What;
    EXPECT_EQ(lTree.Folders, lAsWas.Folders) << lCase.What;
    EXPECT_EQ(fPeer.Requests().mid(lRequests).filter(S("/MoveTo(")).size(), lCase.Moves) << lCase.What;
  }
  EXPECT_EQ(fPeer.CountOf(S(" MOVETO ")), 2);
}

// A file pasted with its times into folders that are not there: each folder made takes the
// times of the local folder at its place, and every folder that a new item changed gets its
// earlier times back; an existing folder never takes the local folder's times.
TEST_F(SharePointTransferTest, FoldersMadeForAPastedFileTakeTheTimesOfItsLocalFolders)
{
  StartFake({S("--folders"), S("1"), S("--files"), S("1")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const QString lOuter = fLocal.filePath(S("outer 'a'"));
  const QString lInner = lOuter + S("/inner #1");
  ASSERT_TRUE(QDir().mkpath(lInner));
  const auto lWrite = [](const QString& pPath) {
    QFile lOut(pPath);
    return lOut.open(QIODevice::WriteOnly) && lOut.write("content") == 7;
  };
  const QString lFile = lInner + S("/p\u00e4sted.txt");
  const QString lSecond = lInner + S("/second.txt");
  ASSERT_TRUE(lWrite(lFile) && lWrite(lSecond));
  const auto lSetTime = [](const QString& pPath, const QDateTime& pTime) {
    const timespec lStamps[2] = {{pTime.toSecsSinceEpoch(), 0}, {pTime.toSecsSinceEpoch(), 0}};
    return ::utimensat(AT_FDCWD, EncodeFileName(pPath).constData(), lStamps, 0) == 0;
  };
  const QDateTime lFileTime(QDate(2021, 7, 8), QTime(9, 10, 11));
  const QDateTime lInnerTime(QDate(2018, 1, 2), QTime(3, 4, 5));
  const QDateTime lOuterTime(QDate(2019, 4, 5), QTime(6, 7, 8));
  ASSERT_TRUE(lSetTime(lFile, lFileTime) && lSetTime(lSecond, lFileTime) && lSetTime(lInner, lInnerTime) &&
              lSetTime(lOuter, lOuterTime));
  // The Modified value last sent for an item (its path below the library), as the fake logs it.
  const auto lModified = [&](const QString& pPath) {
    const QStringList lSent = fPeer.Requests().filter(S(" TIMES /sites/team/Docs/") + pPath + S(" Created="));
    return lSent.isEmpty() ? QString() : lSent.last().section(S("|Modified="), 1);
  };
  const auto lLocal = [](const QDateTime& pTime) { return pTime.toString(S("yyyy-MM-dd HH:mm:ss")); };
  // The fake's own folder times, in local time.
  const QString lServerTime = lLocal(QDateTime::fromString(S("2021-02-03T04:05:06Z"), Qt::ISODate).toLocalTime());

  const Ref<THierarchicalBaseDummy> lTarget =
      Make<THierarchicalBaseDummy>(AddressOf(S("folder 0000/made 'x'/deeper #2/")), QString(), nullptr);
  fService->Upload(lFile, Ref<IHierarchicalBase>(lTarget), true);
  const TSharePointFakePeer::TTree lTree = fPeer.Tree();
  EXPECT_TRUE(lTree.Folders.contains(S("folder 0000/made 'x'/deeper #2/")));
  EXPECT_EQ(lTree.Files.value(S("folder 0000/made 'x'/deeper #2/p\u00e4sted.txt"), -1), 7);
  EXPECT_EQ(lModified(S("folder 0000/made 'x'/deeper #2/p\u00e4sted.txt")), lLocal(lFileTime));
  EXPECT_EQ(lModified(S("folder 0000/made 'x'/deeper #2")), lLocal(lInnerTime));
  EXPECT_EQ(lModified(S("folder 0000/made 'x'")), lLocal(lOuterTime));
  // The existing folder the new ones went into keeps its own times.
  EXPECT_EQ(lModified(S("folder 0000")), lServerTime);

  // Into a folder that is there: its times are its own again after the upload, never the
  // local folder's, and nothing is made.
  const Ref<IHierarchicalObject> lExisting = Item(S("folder 0000"), htFolder);
  ASSERT_TRUE(lExisting);
  const int lMade = fPeer.CountOf(S(" MKDIR "));
  fService->Upload(lSecond, Ref<IHierarchicalBase>(lExisting), true);
  EXPECT_EQ(fPeer.CountOf(S(" MKDIR ")), lMade);
  EXPECT_EQ(fPeer.Tree().Files.value(S("folder 0000/second.txt"), -1), 7);
  EXPECT_EQ(lModified(S("folder 0000/second.txt")), lLocal(lFileTime));
  EXPECT_EQ(lModified(S("folder 0000")), lServerTime);
  EXPECT_EQ(fPeer.Requests().filter(S(" TIMES /sites/team/Docs/folder 0000 ")).filter(lLocal(lInnerTime)).size(), 0);
}
