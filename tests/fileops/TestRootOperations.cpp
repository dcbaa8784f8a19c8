// The root operations: the file-system operations on real files of the test's own folder
// (existence, delete as a run of the engine, rename, copy; never over an existing name and
// never through a link at the target), unique target names, the registration by protocol prefix, the existence
// check of search rows through them, the split of a selection by root and the hand-over of
// deletes from the meta operations to the engine with the view's refusal kept.
#include "core/files/Qiv.PathUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "scanning/Qiv.Roots.Virtual.h"
#include "search/engine/Search.WorkItems.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/scanning/RootsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RootOperationsTest;

namespace {

// A folder of a test tree that notes each refresh asked of it, by its full path.
class TRefreshedNode : public RootsTest::TNode, public virtual IRefreshable
{
public:
  using TNode::TNode;
  void Refresh(bool) override { Nodes().append(this); }
  // The full paths of the nodes refreshed since the last call, in order.
  static QStringList TakeRefreshed()
  {
    QStringList lPaths;
    for (TRefreshedNode* lNode : std::exchange(Nodes(), {}))
      lPaths.append(lNode->GetFullPath());
    return lPaths;
  }
  static QList<TRefreshedNode*>& Nodes()
  {
    static QList<TRefreshedNode*> sNodes;
    return sNodes;
  }
};

// A folder of the test with entries: "a/" a folder, "a/b.txt=text" a file with its text,
// "l->target" a symbolic link.
class TRootOperationsFolder
{
public:
  explicit TRootOperationsFolder(const QStringList& pEntries)
  {
    for (const QString& lEntry : pEntries) {
      if (lEntry.contains(QStringLiteral("->"))) {
        const QStringList lParts = lEntry.split(QStringLiteral("->"));
        EXPECT_EQ(::symlink(lParts[1].toUtf8().constData(), Path(lParts[0]).toUtf8().constData()), 0)
            << qPrintable(lEntry);
      } else if (lEntry.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(Path(lEntry));
      } else {
        const qsizetype lEqual = lEntry.indexOf(QLatin1Char('='));
        QFile lFile(Path(lEqual < 0 ? lEntry : lEntry.left(lEqual)));
        EXPECT_TRUE(lFile.open(QIODevice::WriteOnly)) << qPrintable(lEntry);
        if (lEqual >= 0)
          lFile.write(lEntry.mid(lEqual + 1).toUtf8());
      }
    }
  }
  QString Path(const QString& pRelative) const { return fDir.path() + QLatin1Char('/') + pRelative; }
  QString Top() const { return fDir.path(); }
  // "name" is there (a link is not followed); "name=text" is a file with that text; "!name"
  // is not there; "name->target" is a link to target.
  void ExpectState(const QString& pEntry) const
  {
    if (pEntry.startsWith(QLatin1Char('!'))) {
      EXPECT_FALSE(PathExists(Path(pEntry.mid(1)), TItemKind::Any, TFollowLinks::No)) << qPrintable(pEntry);
    } else if (pEntry.contains(QStringLiteral("->"))) {
      const QStringList lParts = pEntry.split(QStringLiteral("->"));
      EXPECT_EQ(QFile::symLinkTarget(Path(lParts[0])),
                QDir::cleanPath(QFileInfo(Path(lParts[0])).dir().absoluteFilePath(lParts[1])))
          << qPrintable(pEntry);
    } else if (pEntry.contains(QLatin1Char('='))) {
      const qsizetype lEqual = pEntry.indexOf(QLatin1Char('='));
      QFile lFile(Path(pEntry.left(lEqual)));
      ASSERT_TRUE(lFile.open(QIODevice::ReadOnly)) << qPrintable(pEntry);
      EXPECT_EQ(QString::fromUtf8(lFile.readAll()), pEntry.mid(lEqual + 1)) << qPrintable(pEntry);
    } else {
      EXPECT_TRUE(PathExists(Path(pEntry), TItemKind::Any, TFollowLinks::No)) << qPrintable(pEntry);
    }
  }

private:
  QTemporaryDir fDir;
};

// The file-system operations of a root at pFolder.
Ref<TFileSystemRootOperations> FileSystemOperationsAt(const QString& pFolder)
{
  return Make<TFileSystemRootOperations>(LocalRoot(pFolder));
}

// An error code of what pRun raised; 0 when it raised nothing.
uint32_t ErrorCodeOf(const std::function<void()>& pRun)
{
  try {
    pRun();
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
  return 0;
}

} // namespace

TEST(FileSystemRootOperations, ExistenceIsThePathWithoutFollowingALink)
{
  const TRootOperationsFolder lFolder(
      {QStringLiteral("f.txt=x"), QStringLiteral("d/"), QStringLiteral("dangling->nowhere")});
  const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
  struct TCase
  {
    const char* Name;
    const char* Item;
    bool Folder;
    bool Expected;
  };
  const QList<TCase> lCases = {
      {"a file", "f.txt", false, true},
      {"a folder", "d", true, true},
      {"a link that points nowhere", "dangling", false, true},
      {"a missing file", "gone.txt", false, false},
      {"a missing folder", "gone", true, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(lOperations->CheckIfValid(ItemAt(lOperations->GetRoot(), lFolder.Path(S(lCase.Item)), lCase.Folder)),
              lCase.Expected);
  }
}

TEST(FileSystemRootOperations, CommandsOnRealFilesNeverReplaceNorFollowALinkAtTheTarget)
{
  struct TCase
  {
    const char* Name;
    QStringList Setup;
    const char* Item;
    bool Folder;
    TShellAction Action;
    const char* Destination; // a name for a rename; relative to the folder for a copy
    uint32_t Error;
    QStringList After;
  };
  // 128 two-byte characters: short in characters, one byte over NAME_MAX as written.
  std::string lLongName;
  for (int lIndex = 0; lIndex < 128; ++lIndex)
    lLongName += "\xC3\xA9";
  const QList<TCase> lCases = {
      {"delete a file",
       {S("f.txt=x"), S("g.txt=y")},
       "f.txt",
       false,
       saDeleteNoUndo,
       "",
       0,
       {S("!f.txt"), S("g.txt=y")}},
      {"delete a folder with its content",
       {S("d/"), S("d/e/"), S("d/e/f.txt=x"), S("keep.txt=k")},
       "d",
       true,
       saDeleteNoUndo,
       "",
       0,
       {S("!d"), S("keep.txt=k")}},
      {"delete a link to a folder removes the link, not what it points at",
       {S("outside/"), S("outside/secret.txt=s"), S("link->outside")},
       "link",
       true,
       saDeleteNoUndo,
       "",
       0,
       {S("!link"), S("outside/secret.txt=s")}},
      {"delete what is gone is neither deleted nor failed", {}, "gone.txt", false, saDeleteNoUndo, "", 0, {}},
      {"delete below a folder that a link has replaced since the listing deletes nothing through it",
       {S("outside/"), S("outside/f.txt=s"), S("d->outside")},
       "d/f.txt",
       false,
       saDeleteNoUndo,
       "",
       ERROR_CANT_ACCESS_FILE,
       {S("outside/f.txt=s"), S("d->outside")}},
      {"delete of a file that a folder has replaced since the listing keeps the folder",
       {S("f/"), S("f/inner.txt=i")},
       "f",
       false,
       saDeleteNoUndo,
       "",
       ERROR_DIRECTORY,
       {S("f/inner.txt=i")}},
      {"rename to a free name", {S("f.txt=x")}, "f.txt", false, saRename, "g.txt", 0, {S("!f.txt"), S("g.txt=x")}},
      {"rename a folder", {S("d/"), S("d/f.txt=x")}, "d", true, saRename, "e", 0, {S("!d"), S("e/f.txt=x")}},
      {"rename onto a taken name",
       {S("f.txt=x"), S("g.txt=y")},
       "f.txt",
       false,
       saRename,
       "g.txt",
       183,
       {S("f.txt=x"), S("g.txt=y")}},
      {"rename onto a link planted at the target",
       {S("f.txt=x"), S("secret.txt=s"), S("g.txt->secret.txt")},
       "f.txt",
       false,
       saRename,
       "g.txt",
       183,
       {S("f.txt=x"), S("secret.txt=s"), S("g.txt->secret.txt")}},
      {"rename to its own name", {S("f.txt=x")}, "f.txt", false, saRename, "f.txt", 0, {S("f.txt=x")}},
      {"rename to a name with a delimiter",
       {S("f.txt=x"), S("d/")},
       "f.txt",
       false,
       saRename,
       "d/g.txt",
       123,
       {S("f.txt=x"), S("!d/g.txt")}},
      {"rename to the parent", {S("f.txt=x")}, "f.txt", false, saRename, "..", 123, {S("f.txt=x")}},
      {"rename to a name of more than NAME_MAX bytes",
       {S("f.txt=x")},
       "f.txt",
       false,
       saRename,
       lLongName.c_str(),
       123,
       {S("f.txt=x")}},
      {"copy a file into a folder",
       {S("f.txt=x"), S("to/")},
       "f.txt",
       false,
       saCopy,
       "to",
       0,
       {S("f.txt=x"), S("to/f.txt=x")}},
      {"copy a file onto a taken name",
       {S("f.txt=x"), S("to/"), S("to/f.txt=y")},
       "f.txt",
       false,
       saCopy,
       "to/f.txt",
       183,
       {S("f.txt=x"), S("to/f.txt=y")}},
      {"copy a file onto a link planted at the target",
       {S("f.txt=x"), S("to/"), S("outside/"), S("to/f.txt->../outside")},
       "f.txt",
       false,
       saCopy,
       "to/f.txt",
       183,
       {S("f.txt=x"), S("!outside/f.txt"), S("to/f.txt->../outside")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TRootOperationsFolder lFolder(lCase.Setup);
    const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
    TShellCommand lCommand = TShellCommand::Create(lCase.Action);
    const QString lDestination = S(lCase.Destination);
    lCommand.Destination = lCase.Action == saCopy ? lFolder.Path(lDestination) : lDestination;
    const Ref<IHierarchicalObject> lItem = ItemAt(lOperations->GetRoot(), lFolder.Path(S(lCase.Item)), lCase.Folder);
    if (lCase.Action != saDeleteNoUndo) {
      EXPECT_EQ(ErrorCodeOf([&] { lOperations->InvokeOperation(THierarchicalObjects{lItem}, lCommand); }), lCase.Error);
    } else {
      // A delete is a run of the engine: what it could not delete is its failure, with the
      // code, and is shown to the user; what is gone already is neither deleted nor failed.
      const bool lThere = PathExists(lItem->GetFullPath(), TItemKind::Any, TFollowLinks::No);
      const TRunningEngineScope lRunning;
      TAnsweringDialogScope lDialogs(drYes);
      TRecordingEngine::Take();
      EXPECT_EQ(ErrorCodeOf([&] { lOperations->InvokeOperation(THierarchicalObjects{lItem}, lCommand); }), 0u);
      TEngineRunEnd lEnd;
      ASSERT_TRUE(TRecordingEngine::WaitForRunEnd(lEnd));
      const QList<TEngineRequest> lRequests = TRecordingEngine::Take();
      ASSERT_EQ(lRequests.size(), 1);
      EXPECT_EQ(lRequests[0].Objects, THierarchicalObjects{lItem});
      EXPECT_FALSE(lEnd.Cancelled);
      EXPECT_EQ(lEnd.Handled, lThere && lCase.Error == 0 ? THierarchicalObjects{lItem} : THierarchicalObjects{});
      if (lCase.Error == 0) {
        EXPECT_TRUE(lEnd.Failed.isEmpty());
        EXPECT_TRUE(lDialogs.Host->Errors().isEmpty()) << qPrintable(lDialogs.Host->Errors().join(u'|'));
      } else {
        ASSERT_EQ(lEnd.Failed.size(), 1);
        EXPECT_EQ(lEnd.Failed[0]->GetFullPath(), lItem->GetFullPath());
        EXPECT_EQ(lEnd.Failed[0]->GetPlainValue(Own(vt_ErrorCode)), int64_t(lCase.Error));
        const QStringList lErrors = lDialogs.Host->Errors();
        ASSERT_EQ(lErrors.size(), 1);
        EXPECT_TRUE(lErrors[0].contains(lItem->GetFullPath())) << qPrintable(lErrors[0]);
      }
    }
    for (const QString& lEntry : lCase.After)
      lFolder.ExpectState(lEntry);
  }
}

// A delete of the folders' selection, to the trash or without undo, is one request to the
// engine with exactly the selection and the delete's options; the folders' operations ask
// nothing themselves.
TEST(FileSystemRootOperations, ADeleteOfTheSelectionIsOneRunOfTheEngine)
{
  const TRootOperationsFolder lFolder({S("f.txt=x"), S("d/"), S("d/g.txt=y")});
  const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
  const THierarchicalObjects lItems{ItemAt(lOperations->GetRoot(), lFolder.Path(S("f.txt")), false),
                                    ItemAt(lOperations->GetRoot(), lFolder.Path(S("d")), true)};
  for (const auto& [lAction, lType] : {std::pair{saDelete, DeleteOperation}, {saDeleteNoUndo, DeleteNoUndoOperation}}) {
    SCOPED_TRACE(TShellCommand(lAction).ToString(false).toStdString());
    TAnsweringDialogScope lDialogs(drNo);
    TRecordingEngine::Take();
    lOperations->InvokeOperation(lItems, TShellCommand(lAction));
    const QList<TEngineRequest> lRequests = TRecordingEngine::Take();
    ASSERT_EQ(lRequests.size(), 1);
    EXPECT_EQ(lRequests[0].Objects, lItems);
    EXPECT_EQ(lRequests[0].Options, TFileOperationOptions::Create(QString(), lType, {}, KeepExisting, 0));
    EXPECT_TRUE(lDialogs.Host->Questions().isEmpty()) << qPrintable(lDialogs.Host->Questions().join(u'|'));
    lFolder.ExpectState(S("f.txt=x"));
    lFolder.ExpectState(S("d/g.txt=y"));
  }
}

// Whatever view or key hands a delete without undo to the folders' operations, the user
// is asked once, before anything goes; a no keeps everything.
TEST(FileSystemRootOperations, ADeleteWithoutUndoAsksOnceAndANoKeepsEverything)
{
  for (const int lAnswer : {int(drNo), int(drYes)}) {
    SCOPED_TRACE(lAnswer);
    const TRootOperationsFolder lFolder({S("f.txt=x"), S("d/"), S("d/g.txt=y")});
    const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
    const THierarchicalObjects lItems{ItemAt(lOperations->GetRoot(), lFolder.Path(S("f.txt")), false),
                                      ItemAt(lOperations->GetRoot(), lFolder.Path(S("d")), true)};
    const TRunningEngineScope lRunning;
    TAnsweringDialogScope lDialogs(lAnswer);
    lOperations->InvokeOperation(lItems, TShellCommand(saDeleteNoUndo));
    TEngineRunEnd lEnd;
    ASSERT_TRUE(TRecordingEngine::WaitForRunEnd(lEnd));
    const QStringList lQuestions = lDialogs.Host->Questions();
    ASSERT_EQ(lQuestions.size(), 1);
    EXPECT_TRUE(lQuestions.first().contains(S("permanently delete"))) << qPrintable(lQuestions.first());
    EXPECT_TRUE(lEnd.Failed.isEmpty());
    if (lAnswer == drNo) {
      EXPECT_TRUE(lEnd.Cancelled);
      EXPECT_TRUE(lEnd.Handled.isEmpty());
      lFolder.ExpectState(S("f.txt=x"));
      lFolder.ExpectState(S("d/g.txt=y"));
    } else {
      EXPECT_FALSE(lEnd.Cancelled);
      EXPECT_EQ(lEnd.Handled.size(), 2);
      lFolder.ExpectState(S("!f.txt"));
      lFolder.ExpectState(S("!d"));
    }
  }
}

// A new folder that cannot be made (a file holds its name) is an error the command raises,
// not a silent nothing; the folder is made when the name is free.
TEST(FileSystemRootOperations, ANewFolderThatCannotBeMadeRaisesItsError)
{
  const TRootOperationsFolder lFolder({S("d/"), S("d/taken=x")});
  const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
  const Ref<IHierarchicalObject> lParent = ItemAt(lOperations->GetRoot(), lFolder.Path(S("d")), true);
  for (const bool lOne : {true, false}) {
    SCOPED_TRACE(lOne ? "one object" : "a list");
    const auto lCreate = [&](const QString& pName) {
      const TShellCommand lCommand = TShellCommand::Create(saCreateNewFolder, pName);
      return ErrorCodeOf([&] {
        if (lOne)
          lOperations->InvokeOperation(lParent, lCommand);
        else
          lOperations->InvokeOperation(THierarchicalObjects{lParent}, lCommand);
      });
    };
    EXPECT_NE(lCreate(S("taken")), 0u);
    lFolder.ExpectState(S("d/taken=x"));
    EXPECT_EQ(lCreate(lOne ? S("new") : S("other")), 0u);
    lFolder.ExpectState(lOne ? S("d/new") : S("d/other"));
  }
  // The query of its own still answers false.
  EXPECT_FALSE(lOperations->CreateNewFolder(lParent, S("taken")));
}

TEST(FileSystemRootOperations, UniquePathsCountCopiesBeforeTheExtension)
{
  struct TCase
  {
    const char* Name;
    QStringList Setup;
    const char* Path;
    const char* Expected;
  };
  const QList<TCase> lCases = {
      {"a free path", {}, "a.txt", "a.txt"},
      {"a taken path", {S("a.txt")}, "a.txt", "a - Copy.txt"},
      {"the copy taken too", {S("a.txt"), S("a - Copy.txt")}, "a.txt", "a - Copy 2.txt"},
      {"two numbered copies taken", {S("a.txt"), S("a - Copy.txt"), S("a - Copy 2.txt")}, "a.txt", "a - Copy 3.txt"},
      {"a name without extension", {S("a")}, "a", "a - Copy"},
      {"a link in the way counts as taken", {S("a.txt->nowhere")}, "a.txt", "a - Copy.txt"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TRootOperationsFolder lFolder(lCase.Setup);
    const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
    EXPECT_EQ(lOperations->GetUniquePath(lFolder.Path(S(lCase.Path))), lFolder.Path(S(lCase.Expected)));
  }
  const TRootOperationsFolder lFolder({S("to/"), S("to/a.txt")});
  EXPECT_EQ(FileSystemOperationsAt(lFolder.Top())->GetUniqueTargetPath(S("/elsewhere/a.txt"), lFolder.Path(S("to"))),
            lFolder.Path(S("to/a - Copy.txt")));
}

TEST(FileSystemRootOperations, CommandsNeedAModifiableRootButCopyPath)
{
  const TRootOperationsFolder lFolder({S("f.txt")});
  const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
  const Ref<IHierarchicalRoot> lRoot = lOperations->GetRoot();
  const Ref<IHierarchicalObject> lItem = ItemAt(lRoot, lFolder.Path(S("f.txt")));
  const TRootStates lFormer = lRoot->GetState();
  lRoot->SetState(lFormer | rsModifiable);
  EXPECT_TRUE(lOperations->CanInvoke(saRename, lItem));
  EXPECT_TRUE(lOperations->CanInvoke(saDeleteNoUndo, lItem));
  EXPECT_FALSE(lOperations->CanInvoke(saRename, ItemAt(lRoot, lFolder.Path(S("gone.txt")))));
  lRoot->SetState(lFormer & ~rsModifiable);
  EXPECT_TRUE(lOperations->CanInvoke(saCopyPath, lItem));
  EXPECT_FALSE(lOperations->CanInvoke(saRename, lItem));
  EXPECT_FALSE(lOperations->CanInvoke(saDeleteNoUndo, lItem));
  lRoot->SetState(lFormer);
  EXPECT_EQ(TBaseRootOperations::PathListText({lItem, ItemAt(lRoot, S("/x")), ItemAt(lRoot, S("/y"))}),
            lFolder.Path(S("f.txt")) + S("\r\n/x\r\n/y"));
}

// A local folder takes a paste of the clipboard's file list as a drop: the engine copies
// the files into it and replaces nothing. Only a folder takes it, only while the clipboard
// holds files; content the clipboard reader refuses (a file of another computer) makes no
// paste, and pasting it says why and copies nothing.
TEST(FileSystemRootOperations, AFolderTakesThePasteOfTheClipboardsFiles)
{
  RegisterRootOperationsServices();
  const TRootOperationsFolder lFolder({S("to/"), S("f.txt=x"), S("sub/"), S("sub/g.txt=y")});
  const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
  const Ref<IHierarchicalRoot> lRoot = lOperations->GetRoot();
  const Ref<IHierarchicalObject> lTarget = ItemAt(lRoot, lFolder.Path(S("to")), true);
  const Ref<IHierarchicalObject> lFile = ItemAt(lRoot, lFolder.Path(S("f.txt")));
  struct TClipboard
  {
    explicit TClipboard(QStringList pUris)
    {
      SetRemoteClipboardSource([pUris] { return TRemoteClipboardContent{pUris, QString()}; });
    }
    ~TClipboard() { SetRemoteClipboardSource(nullptr); }
  };
  const QString lFileUri = QUrl::fromLocalFile(lFolder.Path(S("f.txt"))).toString();
  const QString lFolderUri = QUrl::fromLocalFile(lFolder.Path(S("sub"))).toString();
  TRecordingEngine::Take();
  {
    SCOPED_TRACE("nothing on the clipboard");
    EXPECT_FALSE(lOperations->SupportsCommand(saPaste, lTarget));
  }
  {
    SCOPED_TRACE("files on the clipboard");
    const TClipboard lClipboard({lFileUri, lFolderUri});
    EXPECT_TRUE(lOperations->SupportsCommand(saPaste, lTarget));
    EXPECT_FALSE(lOperations->SupportsCommand(saPaste, lFile)) << "a file takes no paste";
    lOperations->InvokeOperation(THierarchicalObjects{lTarget}, TShellCommand(saPaste));
    const QList<TEngineRequest> lRequests = TRecordingEngine::Take();
    ASSERT_EQ(lRequests.size(), 1);
    EXPECT_EQ(lRequests[0].Type, CopyOperation);
    EXPECT_EQ(lRequests[0].Destination, lFolder.Path(S("to")));
    ASSERT_EQ(lRequests[0].Objects.size(), 2);
    EXPECT_EQ(lRequests[0].Objects[0]->GetFullPath(), lFolder.Path(S("f.txt")));
    EXPECT_FALSE(lRequests[0].Objects[0]->IsFolder());
    EXPECT_EQ(lRequests[0].Objects[1]->GetFullPath(), lFolder.Path(S("sub")));
    EXPECT_TRUE(lRequests[0].Objects[1]->IsFolder());
    EXPECT_THROW(lOperations->InvokeOperation(THierarchicalObjects{lTarget, lFile}, TShellCommand(saPaste)),
                 EInvalidArgumentValue)
        << "one folder only";
    EXPECT_TRUE(TRecordingEngine::Take().isEmpty());
  }
  {
    SCOPED_TRACE("a file of another computer");
    const TClipboard lClipboard({lFileUri, S("file://elsewhere/etc/passwd")});
    EXPECT_FALSE(lOperations->SupportsCommand(saPaste, lTarget));
    EXPECT_EQ(ErrorCodeOf([&] { lOperations->InvokeOperation(lTarget, TShellCommand(saPaste)); }),
              uint32_t(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(TRecordingEngine::Take().isEmpty());
  }
  {
    SCOPED_TRACE("paths given with the command");
    TShellCommand lCommand(saPaste);
    lCommand.Destination = lFolder.Path(S("sub/g.txt")) + S("\r\n");
    lOperations->InvokeOperation(lTarget, lCommand);
    const QList<TEngineRequest> lRequests = TRecordingEngine::Take();
    ASSERT_EQ(lRequests.size(), 1);
    ASSERT_EQ(lRequests[0].Objects.size(), 1);
    EXPECT_EQ(lRequests[0].Objects[0]->GetFullPath(), lFolder.Path(S("sub/g.txt")));
    lCommand.Destination = S("relative.txt");
    EXPECT_EQ(ErrorCodeOf([&] { lOperations->InvokeOperation(lTarget, lCommand); }), uint32_t(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(TRecordingEngine::Take().isEmpty());
  }
  // The engine only records: nothing was copied here.
  lFolder.ExpectState(S("!to/f.txt"));
}

TEST(RootOperationsRegistration, PrefixesAreLookedUpWithoutRegardToCase)
{
  RegisterRootOperationsServices();
  struct TCase
  {
    const char* Prefix;
    const char* Expected; // "file system", "meta" or "" (none)
  };
  const QList<TCase> lCases = {
      {"file:", "file system"},
      {"FILE:", "file system"},
      {"vdisk:", "file system"},
      {"VDisk:", "file system"},
      {"webdav:", "file system"},
      {"WebDAV:", "file system"},
      {"virtual", "meta"},
      {"Virtual", "meta"},
      {"sqlite:", ""},
      {"", ""},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Prefix);
    const Ref<IRootOperations> lOperations = ResolveRootOperations(S(lCase.Prefix), nullptr);
    const QString lKind = dynamic_cast<TMetaRootOperations*>(lOperations.get())         ? S("meta")
                          : dynamic_cast<TFileSystemRootOperations*>(lOperations.get()) ? S("file system")
                                                                                        : QString();
    EXPECT_EQ(lKind, S(lCase.Expected));
  }
  const QTemporaryDir lDir;
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lDir.path());
  const Ref<IRootOperations> lOfRoot = Supports<IRootOperations>(lRoot);
  ASSERT_NE(dynamic_cast<TFileSystemRootOperations*>(lOfRoot.get()), nullptr);
  EXPECT_EQ(ObjectIdentity(dynamic_cast<TFileSystemRootOperations*>(lOfRoot.get())->GetRoot().get()),
            ObjectIdentity(lRoot.get()));
}

TEST(RootOperationsRegistration, TheSearchExistenceCheckAnswersForLocalPaths)
{
  const TRootOperationsFolder lFolder({S("here.txt=x")});
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lFolder.Top());
  struct TCase
  {
    const char* Item;
    bool Expected;
  };
  for (const TCase& lCase : QList<TCase>{{"here.txt", true}, {"gone.txt", false}}) {
    SCOPED_TRACE(lCase.Item);
    int lConfirmed = 0, lInvalid = 0;
    const Ref<TCheckExistenceWorkItem> lItem = Make<TCheckExistenceWorkItem>(
        ItemAt(lRoot, lFolder.Path(S(lCase.Item))), Make<TCancellationToken>(), TWorkDoneEvent(),
        [&](const Ref<IHierarchicalObject>&) { ++lConfirmed; }, [&](const Ref<IHierarchicalObject>&) { ++lInvalid; });
    lItem->DoWork();
    EXPECT_EQ(lConfirmed, lCase.Expected ? 1 : 0);
    EXPECT_EQ(lInvalid, lCase.Expected ? 0 : 1);
  }
}

TEST(MetaRootOperations, SplitByRootKeepsTheSelectionOrderPerRoot)
{
  const TRootOperationsFolder lFolder({S("a/"), S("b/"), S("c/")});
  const Ref<IHierarchicalRoot> lA = LocalRoot(lFolder.Path(S("a")));
  const Ref<IHierarchicalRoot> lB = LocalRoot(lFolder.Path(S("b")));
  const Ref<IHierarchicalRoot> lC = LocalRoot(lFolder.Path(S("c")));
  const Ref<TVirtualRoot> lAllScans = Make<TVirtualRoot>(TQivGlobalContainer::Resolve<IScanRoots>());
  const Ref<IHierarchicalObject> lAllScansFolder(lAllScans->GetRootFolder());
  const Ref<IHierarchicalObject> lA1 = ItemAt(lA, S("/a1")), lA2 = ItemAt(lA, S("/a2")), lA3 = ItemAt(lA, S("/a3"));
  const Ref<IHierarchicalObject> lB1 = ItemAt(lB, S("/b1")), lB2 = ItemAt(lB, S("/b2"));
  const Ref<IHierarchicalObject> lC1 = ItemAt(lC, S("/c1"));
  const Ref<IHierarchicalObject> lNoRoot = ItemAt(nullptr, S("/n"));
  struct TCase
  {
    const char* Name;
    THierarchicalObjects Selection;
    QList<QPair<Ref<IHierarchicalRoot>, THierarchicalObjects>> Expected;
  };
  const QList<TCase> lCases = {
      {"nothing", {}, {}},
      {"one root", {lA1, lA2}, {{lA, {lA1, lA2}}}},
      {"interleaved roots", {lA1, lB1, lA2, lC1, lB2, lA3}, {{lA, {lA1, lA2, lA3}}, {lB, {lB1, lB2}}, {lC, {lC1}}}},
      {"items without root and the all-scans folder are left out",
       {lNoRoot, lB1, lAllScansFolder, lA1, nullptr},
       {{lB, {lB1}}, {lA, {lA1}}}},
      {"only items that are left out", {lNoRoot, lAllScansFolder}, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TRootShares lShares = TMetaRootOperations::SplitByRoot(lCase.Selection, false);
    ASSERT_EQ(lShares.size(), lCase.Expected.size());
    for (qsizetype lIndex = 0; lIndex < lShares.size(); ++lIndex) {
      EXPECT_EQ(ObjectIdentity(lShares[lIndex].Root.get()), ObjectIdentity(lCase.Expected[lIndex].first.get()));
      EXPECT_EQ(lShares[lIndex].Objects, lCase.Expected[lIndex].second);
    }
  }
  EXPECT_TRUE(TMetaRootOperations::IsAllScansFolder(lAllScansFolder));
  lAllScans->Dispose();
}

TEST(MetaRootOperations, DeletesGoToTheEngineUnlessTheViewRefuses)
{
  const TRootOperationsFolder lFolder({S("f.txt=x"), S("g.txt=y")});
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lFolder.Top());
  const THierarchicalObjects lSelection = {ItemAt(lRoot, lFolder.Path(S("f.txt"))),
                                           ItemAt(lRoot, lFolder.Path(S("g.txt")))};
  TRecordingEngine::Take();
  struct TCase
  {
    const char* Name;
    TShellCommand Command;
    bool ViewAgrees;
    bool ExpectedContinue;
    TFileOperationType ExpectedEngine; // NoOperation: the engine is not asked
  };
  const QList<TCase> lCases = {
      {"delete", TShellCommand(saDelete), true, false, DeleteOperation},
      {"delete without undo", TShellCommand(saDeleteNoUndo), true, false, DeleteNoUndoOperation},
      {"a delete the view refuses", TShellCommand(saDelete), false, false, NoOperation},
      {"another command the view refuses", TShellCommand(saOpen), false, false, NoOperation},
      {"another command goes on in the root's operations", TShellCommand(saOpen), true, true, NoOperation},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TMetaRootOperations> lMeta = Make<TMetaRootOperations>(lRoot, TOnOperationFinishedEvent());
    QList<TShellAction> lAsked;
    const TBeforeCommandEvent lInterceptor =
        lMeta->CreateCommandInterceptor(lSelection, [&](const TShellCommand& pCommand, bool& pContinue) {
          lAsked.append(pCommand.fCommand);
          pContinue = lCase.ViewAgrees;
        });
    bool lContinue = true;
    lInterceptor(lCase.Command, lContinue);
    EXPECT_EQ(lAsked, QList<TShellAction>{lCase.Command.fCommand});
    EXPECT_EQ(lContinue, lCase.ExpectedContinue);
    const QList<TEngineRequest> lRequests = TRecordingEngine::Take();
    if (lCase.ExpectedEngine == NoOperation) {
      EXPECT_TRUE(lRequests.isEmpty());
    } else {
      ASSERT_EQ(lRequests.size(), 1);
      EXPECT_EQ(lRequests[0].Type, lCase.ExpectedEngine);
      EXPECT_EQ(lRequests[0].Objects, lSelection);
    }
  }
  lFolder.ExpectState(S("f.txt=x")); // the engine records only: nothing was deleted here
  lFolder.ExpectState(S("g.txt=y"));
}

TEST(MetaRootOperations, ExistenceAndCommandsAnswerThroughTheItemsRoot)
{
  const TRootOperationsFolder lFolder({S("f.txt=x")});
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lFolder.Top());
  const Ref<TMetaRootOperations> lMeta = Make<TMetaRootOperations>(nullptr, TOnOperationFinishedEvent());
  EXPECT_TRUE(lMeta->CheckIfValid(ItemAt(lRoot, lFolder.Path(S("f.txt")))));
  EXPECT_FALSE(lMeta->CheckIfValid(ItemAt(lRoot, lFolder.Path(S("gone.txt")))));
  EXPECT_THROW(lMeta->CheckIfValid(ItemAt(nullptr, lFolder.Path(S("f.txt")))), EInvalidCast);
  EXPECT_TRUE(lMeta->CanInvoke(saRename, ItemAt(lRoot, lFolder.Path(S("f.txt")))));
  EXPECT_FALSE(lMeta->CanInvoke(saRename, ItemAt(lRoot, lFolder.Path(S("gone.txt")))));
  EXPECT_FALSE(lMeta->CanInvoke(saRename, nullptr));
  TShellCommand lRename = TShellCommand::Create(saRename, S("g.txt"));
  lMeta->InvokeOperation(ItemAt(lRoot, lFolder.Path(S("f.txt"))), lRename);
  lFolder.ExpectState(S("g.txt=x"));
  lFolder.ExpectState(S("!f.txt"));
}

TEST(FileSystemRootOperations, ContentStreamsReadLocalFilesOnly)
{
  const TRootOperationsFolder lFolder({S("f.txt=hello"), S("d/"), S("offline.txt=far")});
  ASSERT_EQ(::mkfifo(lFolder.Path(S("fifo")).toUtf8().constData(), 0600), 0);
  const Ref<TFileSystemRootOperations> lOperations = FileSystemOperationsAt(lFolder.Top());
  const Ref<IHierarchicalObject> lOffline = ItemAt(lOperations->GetRoot(), lFolder.Path(S("offline.txt")));
  Supports<IViewTypeSetter>(lOffline)->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(0x1020));
  struct TCase
  {
    const char* Name;
    Ref<IHierarchicalObject> Item;
    TStreamRetrieval Retrieval;
    uint32_t Error;
    const char* Expected; // the content; nullptr: no stream
  };
  const QList<TCase> lCases = {
      {"a file", ItemAt(lOperations->GetRoot(), lFolder.Path(S("f.txt"))), TStreamRetrieval::NoRecall, 0, "hello"},
      {"a folder", ItemAt(lOperations->GetRoot(), lFolder.Path(S("d")), true), TStreamRetrieval::Always, 0, nullptr},
      {"an offline file without recall", lOffline, TStreamRetrieval::NoRecall, 0, nullptr},
      {"an offline file fetched", lOffline, TStreamRetrieval::Always, 0, "far"},
      {"a FIFO", ItemAt(lOperations->GetRoot(), lFolder.Path(S("fifo"))), TStreamRetrieval::Always, 50, nullptr},
      {"a missing file", ItemAt(lOperations->GetRoot(), lFolder.Path(S("gone"))), TStreamRetrieval::Always, 2, nullptr},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<IStream> lStream;
    EXPECT_EQ(ErrorCodeOf([&] { lStream = lOperations->GetStream(lCase.Item, lCase.Retrieval); }), lCase.Error);
    ASSERT_EQ(lStream != nullptr, lCase.Expected != nullptr);
    if (!lStream)
      continue;
    const QByteArray lExpected(lCase.Expected);
    EXPECT_EQ(lStream->Size(), lExpected.size());
    QByteArray lContent(64, '\0');
    lContent.truncate(lStream->Read(lContent.data(), lContent.size()));
    EXPECT_EQ(lContent, lExpected);
    EXPECT_EQ(lStream->Seek(1, 0), 1);
    char lSecond = 0;
    EXPECT_EQ(lStream->Read(&lSecond, 1), 1);
    EXPECT_EQ(lSecond, lExpected[1]);
    EXPECT_EQ(ErrorCodeOf([&] { lStream->Write("x", 1); }), 5u);
  }
}

// A change at a path the root holds no element for is told to each folder above it that the
// root holds, nearest first; a path thousands of folders deep is walked once for them, and
// the folders told are those a look-up of each parent folder in turn answers.
TEST(BaseRootOperations, AChangeAtAPathIsToldToItsElementOrToTheFoldersAboveIt)
{
  RegisterRootOperationsServices();
  const Ref<IScanRoots> lRoots = TQivGlobalContainer::Resolve<IScanRoots>();
  auto* const lList = dynamic_cast<TDSMCustomRoots*>(lRoots.get());
  ASSERT_NE(lList, nullptr);
  // A chain of 1,000 folders "d" with a file "f" beside the folder 700 deep.
  constexpr int cDepth = 1000;
  const Ref<RootsTest::TRoot> lRoot = Make<RootsTest::TRoot>(QStringLiteral("/fake/notify"));
  RootsTest::TNode* lFolder = lRoot->Folder();
  for (int lLevel = 1; lLevel <= cDepth; ++lLevel) {
    lFolder = lFolder->Add<TRefreshedNode>(htFolder, QStringLiteral("d"));
    if (lLevel == 700)
      lFolder->Add<TRefreshedNode>(htFile, QStringLiteral("f"));
  }
  lList->AddRoot(lRoot);
  const Ref<IHierarchicalRoot> lAsRoot(lRoot.get());

  // The folders a look-up of each parent folder in turn answers, as the change was told.
  const auto lOneByOne = [&lAsRoot](const QString& pPath) {
    QStringList lFolders;
    if (lAsRoot->GetElementByPath(pPath, false, THierarchicalObjectTypes{htFolder, htFile}, nullptr))
      return QStringList{pPath};
    for (QString lParent = TPath::GetParentFolder(pPath); !lParent.isEmpty(); lParent = TPath::GetParentFolder(lParent))
      if (const Ref<IHierarchicalElement> lAbove =
              lAsRoot->GetElementByPath(lParent, false, THierarchicalObjectTypes{htFolder}, nullptr))
        if (Supports<IRefreshable>(lAbove))
          lFolders.append(lAbove->GetFullPath());
    return lFolders;
  };
  const auto lChain = [](int pDepth) { return QStringLiteral("/d").repeated(pDepth); };
  const QString lTop = QStringLiteral("/fake/notify");
  // The folders of the chain from pDepth up to the first level, nearest first.
  const auto lChainUp = [&](int pDepth) {
    QStringList lFolders;
    for (int lLevel = pDepth; lLevel >= 1; --lLevel)
      lFolders.append(lTop + lChain(lLevel));
    return lFolders;
  };
  const struct
  {
    const char* Name;
    QString Path;
    QStringList Expected;
  } lCases[] = {
      {"a folder the root holds", lTop + lChain(800), {lTop + lChain(800)}},
      {"below the deepest folder", lTop + lChain(cDepth) + QStringLiteral("/new/x.txt"), lChainUp(cDepth)},
      {"three levels below a folder", lTop + lChain(600) + QStringLiteral("/e/e/x.txt"), lChainUp(600)},
      {"with a trailing delimiter", lTop + lChain(400) + QStringLiteral("/e/"), lChainUp(400)},
      {"below a file", lTop + lChain(700) + QStringLiteral("/f/x"), lChainUp(700)},
      {"just below the root folder", lTop + QStringLiteral("/new"), {}},
      {"not canonical", lTop + QStringLiteral("/d/./d//e"), lChainUp(1)},
      {"outside the root", QStringLiteral("/elsewhere") + lChain(cDepth), {}},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TRefreshedNode::TakeRefreshed();
    TBaseRootOperations::NotifyViaRoot(lCase.Path, tvoChanged);
    const QStringList lRefreshed = TRefreshedNode::TakeRefreshed();
    EXPECT_EQ(lRefreshed, lCase.Expected);
    EXPECT_EQ(lRefreshed, lOneByOne(lCase.Path));
  }
  lList->RemoveRoot(lAsRoot);
}
