// The base of the remote targets' root operations over a service that records its calls:
// copies on the target and downloads, pastes of the clipboard's files and addresses, a
// file's rename as copy and delete, deletes, and what refuses a command before the service
// is asked. The clipboard's contract: its bounds and the file URIs it takes.
#include "core/base/Qiv.Exceptions.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/model/HierarchicalTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A service that records every call as one line.
class TRecordingRemoteService : public TInterfacedObject, public virtual IRemoteStorageService
{
public:
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override
  {
    Calls.append(QStringLiteral("Delete %1 %2").arg(pObject->GetFullPath()).arg(pPermanently));
  }
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder, bool) override
  {
    Calls.append(QStringLiteral("Upload %1 %2").arg(pLocalFile, pTargetFolder->GetFullPath()));
  }
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override
  {
    Calls.append(QStringLiteral("Download %1 %2").arg(pObject->GetFullPath(), pLocalPath));
  }
  void CopyFile(const QString& pSource, const QString& pDestination) override
  {
    Calls.append(QStringLiteral("CopyFile %1 %2").arg(pSource, pDestination));
    if (OnCopy)
      OnCopy();
  }
  void CreateFolder(const QString&, const QString&, const QString&) override {}
  void Authenticate(bool) override {}
  TAuthenticationState GetAuthenticationState() override { return TAuthenticationState::Authenticated; }
  void ResetAuthentication() override {}

  QStringList Calls;
  std::function<void()> OnCopy; // runs while a copy is under way
};

// The operations of a target "rec:" whose service is the recording one.
class TRecordingRootOperations : public TBaseRemoteStorageRootOperations
{
public:
  explicit TRecordingRootOperations(Ref<TRecordingRemoteService> pService)
      : TBaseRemoteStorageRootOperations(Ref<IHierarchicalRoot>())
      , fService(std::move(pService))
  {
  }

protected:
  QString ProtocolPrefix() const override { return QStringLiteral("rec:"); }
  Ref<IRemoteStorageService> RequireService(const QString&) override { return fService; }

private:
  Ref<TRecordingRemoteService> fService;
};

// Sets the clipboard's source while it lives.
struct TRecordingClipboard
{
  explicit TRecordingClipboard(TRemoteClipboardContent pContent)
  {
    SetRemoteClipboardSource([pContent] { return pContent; });
  }
  ~TRecordingClipboard() { SetRemoteClipboardSource(nullptr); }
};

Ref<IHierarchicalObject> RemoteItem(const QString& pAddress, bool pFolder)
{
  return TFileOperation::CreateObjectForPath(pAddress, nullptr, pFolder);
}

} // namespace

TEST(RemoteRootOperations, CommandsReachTheServiceOrAreRefusedBeforeIt)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lOut = lDir.path() + QStringLiteral("/out");
  ASSERT_TRUE(QDir().mkpath(lOut));
  const QString lLocal = lDir.path() + QStringLiteral("/x #1.txt");
  QFile lFile(lLocal);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  ASSERT_TRUE(QFile::copy(lLocal, lOut + QStringLiteral("/taken.txt")));
  const QString lUri = QUrl::fromLocalFile(lLocal).toString(QUrl::FullyEncoded);

  const Ref<IHierarchicalObject> lFileItem = RemoteItem(QStringLiteral("rec://h/dir/a.txt"), false);
  const Ref<IHierarchicalObject> lTakenItem = RemoteItem(QStringLiteral("rec://h/dir/taken.txt"), false);
  const Ref<IHierarchicalObject> lFolderItem = RemoteItem(QStringLiteral("rec://h/dir"), true);
  const Ref<IHierarchicalObject> lRenamedItem = RemoteItem(QStringLiteral("rec://h/dir/a.txt"), false);
  struct TCase
  {
    const char* Label;
    Ref<IHierarchicalObject> Object;
    TShellCommand Command;
    TRemoteClipboardContent Clipboard;
    QStringList Calls;
    uint32_t Error = 0;
  };
  const QList<TCase> lCases{
      {"a copy on the target",
       lFileItem,
       TShellCommand::Create(saCopy, QStringLiteral("REC://h/other/a.txt")),
       {},
       {QStringLiteral("CopyFile rec://h/dir/a.txt REC://h/other/a.txt")}},
      {"a download into a folder",
       lFileItem,
       TShellCommand::Create(saCopy, lOut),
       {},
       {QStringLiteral("Download rec://h/dir/a.txt ") + lOut + QStringLiteral("/a.txt")}},
      {"a download to a new file",
       lFileItem,
       TShellCommand::Create(saCopy, lOut + QStringLiteral("/new.txt")),
       {},
       {QStringLiteral("Download rec://h/dir/a.txt ") + lOut + QStringLiteral("/new.txt")}},
      {"a download over a local file", lTakenItem, TShellCommand::Create(saCopy, lOut), {}, {}, ERROR_ALREADY_EXISTS},
      {"a download of a folder", lFolderItem, TShellCommand::Create(saCopy, lOut), {}, {}, ERROR_NOT_SUPPORTED},
      {"a paste of the clipboard's files and addresses",
       lFolderItem,
       TShellCommand(saPaste),
       {{lUri}, QStringLiteral("rec://h/src/b.txt\r\nno address\nrec://h/src/folder/\n")},
       {QStringLiteral("Upload ") + lLocal + QStringLiteral(" rec://h/dir"),
        QStringLiteral("CopyFile rec://h/src/b.txt rec://h/dir/b.txt"),
        QStringLiteral("CopyFile rec://h/src/folder/ rec://h/dir/folder")}},
      {"a paste of the files the command names",
       lFolderItem,
       TShellCommand::Create(saPaste, lLocal + QStringLiteral("\r\n") + lLocal),
       {},
       {QStringLiteral("Upload ") + lLocal + QStringLiteral(" rec://h/dir"),
        QStringLiteral("Upload ") + lLocal + QStringLiteral(" rec://h/dir")}},
      {"a paste into a file", lFileItem, TShellCommand(saPaste), {{lUri}, {}}, {}, ERROR_NOT_SUPPORTED},
      {"a paste of a web address",
       lFolderItem,
       TShellCommand(saPaste),
       {{lUri, QStringLiteral("http://h/x")}, {}},
       {},
       ERROR_INVALID_PARAMETER},
      {"a rename of a file",
       lRenamedItem,
       TShellCommand::Create(saRename, QStringLiteral("new.txt")),
       {},
       {QStringLiteral("CopyFile rec://h/dir/a.txt rec://h/dir/new.txt"),
        QStringLiteral("Delete rec://h/dir/a.txt 1")}},
      {"a rename leaving the folder",
       lFileItem,
       TShellCommand::Create(saRename, QStringLiteral("../b.txt")),
       {},
       {},
       ERROR_INVALID_NAME},
      {"a delete", lFileItem, TShellCommand(saDelete), {}, {QStringLiteral("Delete rec://h/dir/a.txt 0")}},
      {"a final delete",
       RemoteItem(QStringLiteral("rec://h/dir/a.txt"), false),
       TShellCommand(saDeleteNoUndo),
       {},
       {QStringLiteral("Delete rec://h/dir/a.txt 1")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const Ref<TRecordingRemoteService> lService = Make<TRecordingRemoteService>();
    const Ref<TRecordingRootOperations> lOperations = Make<TRecordingRootOperations>(lService);
    const TRecordingClipboard lClipboard(lCase.Clipboard);
    try {
      lOperations->InvokeOperation(lCase.Object, lCase.Command);
      EXPECT_EQ(lCase.Error, 0u) << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, lCase.Error) << lError.Message().toStdString();
    }
    EXPECT_EQ(lService->Calls, lCase.Calls);
  }
  EXPECT_EQ(lRenamedItem->GetObjectName(), QStringLiteral("new.txt")) << "the item shows its new name";
}

// The tree may replace the item while its copy runs (a refresh of its folder): the delete
// goes to the address the item had before the copy, never to what the item names now, and
// without an item at that address the rename fails with 2 instead of claiming success.
TEST(RemoteRootOperations, ARenameDeletesOnlyTheAddressTheItemHadBeforeTheCopy)
{
  const Ref<TRecordingRemoteService> lService = Make<TRecordingRemoteService>();
  const Ref<TRecordingRootOperations> lOperations = Make<TRecordingRootOperations>(lService);
  const Ref<TTestItem> lItem = Make<TTestItem>(htFile, QStringLiteral("a.txt"));
  lItem->SetFullPath(QStringLiteral("rec://h/dir/a.txt"));
  TTestItem* const lReplaced = lItem.get();
  lService->OnCopy = [lReplaced] { lReplaced->SetFullPath(QString()); }; // taken out of the tree
  try {
    lOperations->InvokeOperation(Ref<IHierarchicalObject>(lItem),
                                 TShellCommand::Create(saRename, QStringLiteral("new.txt")));
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_FILE_NOT_FOUND)) << lError.Message().toStdString();
  }
  EXPECT_EQ(lService->Calls, QStringList{QStringLiteral("CopyFile rec://h/dir/a.txt rec://h/dir/new.txt")});
}

TEST(RemoteRootOperations, APasteIsOfferedForFoldersWhenTheClipboardHoldsWhatItTakes)
{
  const Ref<TRecordingRootOperations> lOperations = Make<TRecordingRootOperations>(Make<TRecordingRemoteService>());
  const Ref<IHierarchicalObject> lFolder = RemoteItem(QStringLiteral("rec://h/dir"), true);
  const Ref<IHierarchicalObject> lFile = RemoteItem(QStringLiteral("rec://h/dir/a.txt"), false);
  EXPECT_FALSE(lOperations->CanPaste(lFolder)) << "without a window the clipboard is empty";
  struct TCase
  {
    const char* Label;
    TRemoteClipboardContent Content;
    bool Folder;
    bool File;
  };
  const QList<TCase> lCases{
      {"a local file", {{QStringLiteral("file:///tmp/a.txt")}, {}}, true, false},
      {"a file of localhost", {{QStringLiteral("file://localhost/tmp/a.txt")}, {}}, true, false},
      {"an address of the target", {{}, QStringLiteral("REC://h/x")}, true, false},
      {"text only", {{}, QStringLiteral("some text")}, false, false},
      {"an address of another target", {{}, QStringLiteral("ssh://h/x")}, false, false},
      {"a file of another host", {{QStringLiteral("file://other/tmp/a.txt")}, {}}, false, false},
      {"a web address", {{QStringLiteral("https://h/a.txt")}, {}}, false, false},
      {"a relative path", {{QStringLiteral("file:a.txt")}, {}}, false, false},
      {"a query", {{QStringLiteral("file:///tmp/a.txt?x")}, {}}, false, false},
      {"too many entries", {QStringList(int(cMaxClipboardEntries) + 1, QStringLiteral("file:///a")), {}}, false, false},
      {"too much text", {{}, QStringLiteral("rec://h/") + QString(int(cMaxClipboardBytes), u'x')}, false, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const TRecordingClipboard lClipboard(lCase.Content);
    EXPECT_EQ(lOperations->CanPaste(lFolder), lCase.Folder);
    EXPECT_EQ(lOperations->CanPaste(lFile), lCase.File);
  }
  // A name that is not valid UTF-8 comes back as the file-name codec keeps it.
  const TRecordingClipboard lClipboard({{QStringLiteral("file:///tmp/lat%E9n%20x.txt")}, {}});
  EXPECT_EQ(ReadRemoteClipboard(QStringLiteral("rec:")).Files,
            QStringList{DecodeFileName(QByteArrayLiteral("/tmp/lat\xe9n x.txt"))});
}

// A delete past the trash that a view hands over as a selection asks first, as on local
// folders: yes deletes, no deletes nothing and ends as cancelled.
TEST(RemoteRootOperations, AFinalDeleteOfASelectionAsksFirst)
{
  for (const int lAnswer : {int(drYes), int(drNo)}) {
    SCOPED_TRACE(lAnswer);
    const Ref<TRecordingRemoteService> lService = Make<TRecordingRemoteService>();
    const Ref<TRecordingRootOperations> lOperations = Make<TRecordingRootOperations>(lService);
    const THierarchicalObjects lSelection{RemoteItem(QStringLiteral("rec://h/dir/a.txt"), false),
                                          RemoteItem(QStringLiteral("rec://h/dir/b.txt"), false)};
    RootOperationsTest::TAnsweringDialogScope lDialogs(lAnswer);
    uint32_t lError = 0;
    try {
      lOperations->InvokeOperation(lSelection, TShellCommand(saDeleteNoUndo));
    } catch (const EOSError& lRaised) {
      lError = lRaised.ErrorCode;
    }
    const QStringList lQuestions = lDialogs.Host->Questions();
    ASSERT_EQ(lQuestions.size(), 1);
    EXPECT_TRUE(lQuestions.first().contains(QStringLiteral("permanently delete these 2 items")))
        << qPrintable(lQuestions.first());
    if (lAnswer == drYes) {
      EXPECT_EQ(lError, 0u);
      EXPECT_EQ(lService->Calls, (QStringList{QStringLiteral("Delete rec://h/dir/a.txt 1"),
                                              QStringLiteral("Delete rec://h/dir/b.txt 1")}));
    } else {
      EXPECT_EQ(lError, uint32_t(ERROR_CANCELLED));
      EXPECT_TRUE(lService->Calls.isEmpty());
    }
  }
}
