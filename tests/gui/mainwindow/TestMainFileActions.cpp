// The main window's commands on files and folders, offscreen over a scanned folder of the
// test: deletes from the details list as runs of the file-operation engine (into the trash,
// or with Shift without it after its question), read-only mode, the background check of a
// command against the target of the selection, paste, the exclusion of tree folders and a
// new folder made and selected.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "gui/foundation/Qiv.UI.ChangeOwnerAction.h"
#include "gui/foundation/Qiv.UI.Keyboard.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Shell.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.FileActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace FileActionsTest {

// Records task dialogs and errors; answers task dialogs with the queued buttons (else their
// default) and text queries with the queued texts (Cancel when none is queued).
class TFileActionDialogs : public TInterfacedObject,
                           public virtual IQivDialogHost,
                           public virtual IQivTaskDialogHost,
                           public virtual IQivInputQueryHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Texts.append(pProperties.Text);
    return Buttons.isEmpty() ? pProperties.DefaultButton : Buttons.takeFirst();
  }
  bool ShowInputQuery(TInputQueryRequest& pRequest) override
  {
    Prompts.append(pRequest.Prompt);
    if (Answers.isEmpty())
      return false;
    pRequest.Text = Answers.takeFirst();
    return true;
  }

  QStringList Errors;
  QStringList Texts;
  QStringList Prompts;
  QList<int> Buttons;
  QStringList Answers;
};

// The local folders' operations, counting the compression checks made without an item (the
// background check's form) and refusing compression while told to.
class TCountingFileOperations : public TFileSystemRootOperations
{
public:
  using TFileSystemRootOperations::TFileSystemRootOperations;

  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override
  {
    if (!pCommand.Equals(QStringLiteral("compress")))
      return TFileSystemRootOperations::SupportsCommand(pCommand, pObject);
    if (!pObject)
      ++Checks;
    return !Refuse;
  }

  static inline std::atomic<int> Checks{0};
  static inline std::atomic<bool> Refuse{false};
};

// Records the operations handed to the file-operation engine; runs the deletes on it (the
// others not) and keeps the end of each run, after the caller's finish callback.
class TRecordingFileEngine : public TInterfacedObject, public virtual IFileOperationEngine
{
public:
  void Execute(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
               const TOnOperationFinishedEvent& pOnFinished) override
  {
    {
      std::lock_guard lGuard(Lock);
      for (const Ref<IHierarchicalObject>& lObject : pObjects)
        Requests.append({pOptions.OperationType, lObject ? lObject->GetFullPath() : QString()});
      Options.append(pOptions);
    }
    if (pOptions.OperationType != DeleteOperation && pOptions.OperationType != DeleteNoUndoOperation)
      return;
    TFileOperation::Execute(pObjects, pOptions,
                            [pOnFinished](const TFileOperationOptions& pDone, const THierarchicalObjects& pHandled,
                                          const THierarchicalObjects& pFailed, bool pCancelled) {
                              if (pOnFinished)
                                pOnFinished(pDone, pHandled, pFailed, pCancelled);
                              std::lock_guard lGuard(Lock);
                              ++Ended;
                              EndedChanged.notify_all();
                            });
  }
  // Waits until pCount runs have ended (a generous time-out); false when they did not.
  static bool WaitForEnded(int pCount)
  {
    std::unique_lock lLock(Lock);
    return EndedChanged.wait_for(lLock, std::chrono::seconds(60), [pCount] { return Ended >= pCount; });
  }
  static void Clear()
  {
    std::lock_guard lGuard(Lock);
    Requests.clear();
    Options.clear();
    Ended = 0;
  }

  static inline std::mutex Lock;
  static inline std::condition_variable EndedChanged;
  static inline QList<std::pair<TFileOperationType, QString>> Requests;
  static inline QList<TFileOperationOptions> Options;
  static inline int Ended = 0;
};

// A presenter's delayed procedures: until Held, each goes to the main thread's queue at once
// (as if its delay had passed); once held, they wait until the test drains them.
class TGatedDelayQueue : public PresenterTest::TManualDelayQueue
{
public:
  void QueueDelayed(std::function<void()> pProcedure, int32_t pDelay,
                    const Ref<ICancellationIndicator>& pCancellation) override
  {
    if (Held.load()) {
      TManualDelayQueue::QueueDelayed(std::move(pProcedure), pDelay, pCancellation);
      return;
    }
    QueueOnMainThread([lProcedure = std::move(pProcedure), pCancellation] {
      if (!pCancellation || !pCancellation->IsCancellationRequested())
        lProcedure();
    });
  }
  std::atomic<bool> Held{false};
};

// Stands in for a presenter among the observers of the roots list: keeps what the list
// tells, in order, for the test to hand over later.
class THeldRootNotifications : public TInterfacedObject, public virtual IRootObserver
{
public:
  void Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation) override
  {
    std::lock_guard lGuard(fLock);
    fHeld.append({pRoot, pOperation});
  }
  // Hands what was told to pObserver, in order, and forgets it; answers how many.
  int Deliver(IRootObserver& pObserver)
  {
    QList<std::pair<Ref<IHierarchicalRoot>, TElementOperation>> lHeld;
    {
      std::lock_guard lGuard(fLock);
      lHeld.swap(fHeld);
    }
    for (const auto& [lRoot, lOperation] : std::as_const(lHeld))
      pObserver.Update(lRoot, lOperation);
    return int(lHeld.size());
  }

private:
  std::mutex fLock;
  QList<std::pair<Ref<IHierarchicalRoot>, TElementOperation>> fHeld; // guarded
};

class MainFileActions : public MainWindowTest
{
protected:
  void Register() override
  {
    RegisterRecycleBinPutter();
    TQivGlobalContainer::RegisterType<IRootOperations, TCountingFileOperations>(QStringLiteral("file:"));
    TQivGlobalContainer::RegisterType<IFileOperationEngine, TRecordingFileEngine>().AsSingleton();
    TCountingFileOperations::Refuse = false;
    TRecordingFileEngine::Clear();
  }
  void SetUp() override
  {
    MainWindowTest::SetUp();
    fFileDialogs = Make<TFileActionDialogs>();
    TDialog::SetHost(fFileDialogs);
    // The trash of the test's own: deletes with undo stay inside its folder.
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", QFile::encodeName(In(S("data"))));
  }
  void TearDown() override
  {
    TKeyboard::SetStateSource({});
    MainWindowTest::TearDown();
    fDataHome.reset();
  }

  QString In(const QString& pRelative) const { return fTemp.filePath(pRelative); }
  // Scans "scan" holding three files and two sub-folders with a file each, shown in the
  // details list once the scan has ended.
  QString ScanSample()
  {
    const QString lTop = In(S("scan"));
    WriteAndScan(lTop, {S("one.txt"), S("two.txt"), S("three.txt"), S("sub0/in.txt"), S("sub1/in.txt")}, 512);
    fForm->Action(S("ShowDetailsAction"))->Execute();
    return lTop;
  }
  QAbstractItemView* View(const char* pName) const { return fForm->findChild<QAbstractItemView*>(S(pName)); }
  // The row of the list whose first column reads pText, once the list shows it; invalid
  // when it does not.
  QModelIndex RowOf(const char* pView, const QString& pText, int pGuardMs = cGuardMs) const
  {
    QAbstractItemView* lView = View(pView);
    QModelIndex lFound;
    if (!lView)
      return lFound;
    (void)QTest::qWaitFor(
        [&] {
          for (int lRow = 0; lRow < lView->model()->rowCount(); ++lRow)
            if (lView->model()->data(lView->model()->index(lRow, 0)).toString() == pText) {
              lFound = lView->model()->index(lRow, 0);
              return true;
            }
          return false;
        },
        pGuardMs);
    return lFound;
  }
  bool SelectRows(const char* pView, const QStringList& pTexts)
  {
    QAbstractItemView* lView = View(pView);
    if (!lView)
      return false;
    lView->clearSelection();
    for (const QString& lText : pTexts) {
      const QModelIndex lRow = RowOf(pView, lText);
      if (!lRow.isValid())
        return false;
      lView->selectionModel()->select(lRow, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return true;
  }
  // The action after its update, once its background check (if any) has answered.
  bool SettlesEnabled(const char* pName, bool pEnabled)
  {
    TQivCustomAction* lAction = Action(pName);
    lAction->Update();
    return QTest::qWaitFor([&] { return lAction->isEnabled() == pEnabled; }, cGuardMs);
  }
  TDirectoryTreeModel* TreeModel() const { return qobject_cast<TDirectoryTreeModel*>(fForm->DirectoryTree()->model()); }
  // Selects the tree rows of pElements (nothing when empty).
  void SelectInTree(const QList<Ref<IHierarchicalElement>>& pElements)
  {
    QItemSelectionModel* lSelection = fForm->DirectoryTree()->selectionModel();
    lSelection->clearSelection();
    for (const Ref<IHierarchicalElement>& lElement : pElements)
      lSelection->select(TreeModel()->IndexOf(lElement), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The tree's children of the current node, shown.
  QList<Ref<IHierarchicalElement>> TreeChildren()
  {
    QList<Ref<IHierarchicalElement>> lChildren;
    const QModelIndex lParent = TreeModel()->IndexOf(fForm->CurrentNode());
    if (TreeModel()->canFetchMore(lParent))
      TreeModel()->fetchMore(lParent);
    for (int lRow = 0; lRow < TreeModel()->rowCount(lParent); ++lRow)
      lChildren.append(TreeModel()->ElementOf(TreeModel()->index(lRow, 0, lParent)));
    return lChildren;
  }
  Ref<IHierarchicalElement> ElementAt(const QString& pPath, THierarchicalObjectTypes pTypes = {htFile, htFolder})
  {
    const Ref<IHierarchicalRoot> lRoot = fForm->CurrentRoot();
    return lRoot ? lRoot->GetElementByPath(pPath, false, pTypes, nullptr) : nullptr;
  }

  Ref<TFileActionDialogs> fFileDialogs;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
};

// A delete from the details list (or the top files) goes into the trash; with Shift held
// down it deletes without the trash after the question, and a No keeps the file. The list
// and the scan's tree lose what was deleted.
TEST_F(MainFileActions, DeleteFromTheDetailsListRemovesTheFileAndShiftSkipsTheTrashAfterAsking)
{
  Open();
  const QString lTop = ScanSample();
  struct TCase
  {
    const char* Page;
    const char* View;
    const char* Action;
    const char* File;
    bool Shift;
    int Answer; // to the question of a delete without undo
    bool Deleted;
    bool InTrash;
  };
  const TCase cCases[] = {
      {"ShowDetailsAction", "DetailsList", "DetailsListDeleteSelectedAction", "one.txt", false, drYes, true, true},
      {"ShowDetailsAction", "DetailsList", "DetailsListDeleteSelectedAction", "two.txt", true, drNo, false, false},
      {"ShowDetailsAction", "DetailsList", "DetailsListDeleteSelectedAction", "two.txt", true, drYes, true, false},
      {"ShowTopFilesAction", "TopFilesList", "Top100DeleteAction", "three.txt", false, drYes, true, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(std::string(lCase.Action) + " " + lCase.File + (lCase.Shift ? " with Shift" : ""));
    const QString lPath = lTop + S("/") + S(lCase.File);
    Action(lCase.Page)->Execute();
    ASSERT_TRUE(SelectRows(lCase.View, {S(lCase.File)}));
    ASSERT_TRUE(SettlesEnabled(lCase.Action, true));
    fFileDialogs->Texts.clear();
    fFileDialogs->Buttons = {lCase.Answer};
    TKeyboard::SetStateSource([lCase] { return lCase.Shift ? Qt::ShiftModifier : Qt::NoModifier; });
    TRecordingFileEngine::Clear();
    EXPECT_TRUE(Action(lCase.Action)->Execute());
    // One run of the engine with exactly the selected file and the delete's options.
    ASSERT_TRUE(TRecordingFileEngine::WaitForEnded(1));
    {
      const TFileOperationType lType = lCase.Shift ? DeleteNoUndoOperation : DeleteOperation;
      std::lock_guard lGuard(TRecordingFileEngine::Lock);
      EXPECT_EQ(TRecordingFileEngine::Requests, (QList<std::pair<TFileOperationType, QString>>{{lType, lPath}}));
      EXPECT_EQ(TRecordingFileEngine::Options,
                QList<TFileOperationOptions>{TFileOperationOptions::Create(QString(), lType, {}, KeepExisting, 0)});
    }
    EXPECT_EQ(QFileInfo::exists(lPath), !lCase.Deleted);
    EXPECT_EQ(QFileInfo::exists(In(S("data/Trash/files/")) + S(lCase.File)), lCase.InTrash);
    if (lCase.Shift)
      EXPECT_EQ(fFileDialogs->Texts,
                QStringList{S("Are you sure you want to permanently delete \"") + S(lCase.File) + S("\"?")});
    else
      EXPECT_TRUE(fFileDialogs->Texts.isEmpty()) << qPrintable(fFileDialogs->Texts.join(u'|'));
    if (lCase.Deleted) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !RowOf(lCase.View, S(lCase.File), 0).isValid(); }, cGuardMs));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !ElementAt(lPath); }, cGuardMs)) << "the scan's tree lost it";
    } else {
      EXPECT_TRUE(RowOf(lCase.View, S(lCase.File)).isValid());
      EXPECT_TRUE(ElementAt(lPath));
    }
  }
  EXPECT_TRUE(fFileDialogs->Errors.isEmpty()) << qPrintable(fFileDialogs->Errors.join(u'|'));
  EXPECT_TRUE(QFileInfo::exists(lTop + S("/sub0/in.txt")));
}

// Read-only mode hides what changes the disk and keeps what only reads; the end of read-only
// mode shows the commands again.
TEST_F(MainFileActions, ReadOnlyModeHidesTheDeletesPasteAndNewFolderButKeepsPropertiesAndCopyPath)
{
  Open();
  ScanSample();
  ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt")}));
  const char* const cHidden[] = {
      "DetailsListDeleteSelectedAction",  "Top100DeleteAction", "ShellDeleteAction", "DetailsBackgroundPasteAction",
      "DetailsBackgroundNewFolderAction", "ChangeOwnerAction"};
  const char* const cKept[] = {"Top100PropertiesAction", "DetailsListCopyPathAction", "TopFilesListCopyPathAction",
                               "DetailsOpenContainingFolderAction", "CmdExplorerOpen"};
  for (const bool lReadOnly : {true, false}) {
    SCOPED_TRACE(lReadOnly ? "read-only" : "writable again");
    fSettings->SetReadOnlyMode(lReadOnly);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Action(cHidden[0])->isVisible() != lReadOnly; }, cGuardMs));
    fForm->UpdateActions();
    for (const char* lName : cHidden)
      EXPECT_EQ(Action(lName)->isVisible(), !lReadOnly) << lName;
    for (const char* lName : cKept)
      EXPECT_TRUE(Action(lName)->isVisible()) << lName;
  }
}

// The background check asks the target of the first selected item once per change of the
// selection: operations that refuse compression leave the action off (and the answer holds
// until another selection is checked), while a paste, enabled by the selection alone, is
// never checked.
TEST_F(MainFileActions, TheBackgroundCheckDecidesOncePerSelectionAndPasteNeedsNone)
{
  Open();
  // The window's timer updates every action, the tree's compression among them, and each
  // asks the same target: only the updates of the test may ask for the checks it counts.
  QTimer* lTimer = fForm->findChild<QTimer*>(S("Timer"));
  ASSERT_NE(lTimer, nullptr);
  lTimer->stop();
  ScanSample();
  ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt")}));
  EXPECT_TRUE(SettlesEnabled("DetailsCompressAction", true)) << "the target compresses";

  TCountingFileOperations::Refuse = true;
  TCountingFileOperations::Checks = 0;
  const Ref<ISelectionAge> lClock = Supports<ISelectionAge>(fForm->Presenter(PresenterIDDetailsList));
  ASSERT_TRUE(lClock);
  const int64_t lAge = lClock->GetSelectionAge();
  ASSERT_TRUE(SelectRows("DetailsList", {S("two.txt")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return lClock->GetSelectionAge() > lAge; }, cGuardMs));
  TQivCustomAction* lCompress = Action("DetailsCompressAction");
  lCompress->Update();
  EXPECT_FALSE(lCompress->isEnabled()) << "off until the check answers";
  EXPECT_TRUE(SettlesEnabled("DetailsCompressAction", false));
  EXPECT_TRUE(QTest::qWaitFor([] { return TCountingFileOperations::Checks.load() == 1; }, cGuardMs));
  // Paste goes by the selection (the tree's folder) alone, whatever the target says.
  EXPECT_TRUE(Updated("DetailsBackgroundPasteAction")->isEnabled());

  // The same selection is not asked again: the answer holds although the target changed.
  TCountingFileOperations::Refuse = false;
  // A check asked again would count on the pool and, the target agreeing now, turn the
  // action on: each wait ends as soon as either came.
  for (int i = 0; i < 3; ++i) {
    lCompress->Update();
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return TCountingFileOperations::Checks.load() != 1 || lCompress->isEnabled(); }, 20));
  }
  EXPECT_FALSE(lCompress->isEnabled());
  EXPECT_EQ(TCountingFileOperations::Checks.load(), 1);
  // A new selection is.
  ASSERT_TRUE(SelectRows("DetailsList", {S("three.txt")}));
  EXPECT_TRUE(SettlesEnabled("DetailsCompressAction", true));
  EXPECT_EQ(TCountingFileOperations::Checks.load(), 2);
  // Without a selection there is nothing to run.
  View("DetailsList")->clearSelection();
  EXPECT_TRUE(SettlesEnabled("DetailsCompressAction", false));
}

// Compression and decompression of the details' selection are the file-operation engine's
// work.
TEST_F(MainFileActions, CompressionOfTheSelectionGoesToTheFileOperationEngine)
{
  Open();
  const QString lTop = ScanSample();
  const std::pair<const char*, TFileOperationType> cCases[] = {{"DetailsCompressAction", CompressOperation},
                                                               {"DetailsDecompressAction", DeCompressOperation}};
  for (const auto& [lName, lType] : cCases) {
    SCOPED_TRACE(lName);
    ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt"), S("two.txt")}));
    ASSERT_TRUE(SettlesEnabled(lName, true));
    {
      std::lock_guard lGuard(TRecordingFileEngine::Lock);
      TRecordingFileEngine::Requests.clear();
    }
    // The list may have been filled again while the check answered (a refresh replaces the
    // rows and their selection: noticed, not this test's subject); the rows are selected
    // once more with no event between them and the action's run.
    ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt"), S("two.txt")}));
    Action(lName)->Execute();
    std::lock_guard lGuard(TRecordingFileEngine::Lock);
    QStringList lPaths;
    for (const auto& [lRequested, lPath] : TRecordingFileEngine::Requests) {
      EXPECT_EQ(lRequested, lType);
      lPaths.append(lPath);
    }
    lPaths.sort();
    EXPECT_EQ(lPaths, (QStringList{lTop + S("/one.txt"), lTop + S("/two.txt")}));
  }
  EXPECT_TRUE(fFileDialogs->Errors.isEmpty()) << qPrintable(fFileDialogs->Errors.join(u'|'));
}

// The exclusion of tree folders: off without a selection and for the scan's top folder,
// hidden for a "[Files]" row, and for a sub-folder it takes the folder out of the tree.
TEST_F(MainFileActions, ExclusionNeedsASelectedSubFolderAndTakesItOutOfTheTree)
{
  Open();
  const QString lTop = ScanSample();
  const Ref<IHierarchicalElement> lSub = ElementAt(lTop + S("/sub0"), {htFolder});
  ASSERT_TRUE(lSub);
  // The tree shows the top folder's rows once it has heard of the scan's end (queued).
  Ref<IHierarchicalElement> lFiles;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const Ref<IHierarchicalElement>& lChild : TreeChildren())
          if (lChild && lChild->GetHierarchicalObjectType() == htFileCollection)
            lFiles = lChild;
        return bool(lFiles);
      },
      cGuardMs));
  struct TCase
  {
    const char* Name;
    QList<Ref<IHierarchicalElement>> Select;
    bool Enabled;
    bool Visible;
  };
  const QList<TCase> lCases = {
      {"nothing selected", {}, false, true},
      {"the top folder", {fForm->CurrentNode()}, false, true},
      {"the files row", {lFiles}, false, false},
      {"a sub-folder", {lSub}, true, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    SelectInTree(lCase.Select);
    for (const char* lName : {"ExcludeTempAction", "ExcludePermanentlyAction"}) {
      TQivCustomAction* lAction = Updated(lName);
      EXPECT_EQ(lAction->isEnabled(), lCase.Enabled) << lName;
      EXPECT_EQ(lAction->isVisible(), lCase.Visible) << lName;
    }
  }
  // The kind of exclusion gives the texts, each time it changes.
  auto* lTemp = qobject_cast<TQivExcludeAction*>(Action("ExcludeTempAction"));
  ASSERT_TRUE(lTemp);
  for (const bool lPermanently : {false, true, false}) {
    lTemp->SetPermanently(lPermanently);
    EXPECT_EQ(lTemp->text(),
              lPermanently ? S("Permanently exclude selected item(s)") : S("Temporarily exclude selected item(s)"));
    EXPECT_EQ(lTemp->toolTip(), lPermanently
                                    ? S("Exclude the selected folder from the current and all future scans.")
                                    : S("Remove the selected folder(s) but do not delete them from the file system."));
  }
  EXPECT_EQ(Action("ExcludePermanentlyAction")->text(), S("Permanently exclude selected item(s)"));
  Action("ExcludeTempAction")->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !TreeModel()->IndexOf(lSub).isValid(); }, cGuardMs));
  EXPECT_TRUE(QFileInfo::exists(lTop + S("/sub0/in.txt"))) << "excluded, not deleted";
}

// A new folder: hidden in read-only mode, off for two selected folders; for the folder
// shown it asks for the name ("New Folder" proposed), makes the folder and selects it.
TEST_F(MainFileActions, ANewFolderIsMadeInTheFolderShownAndSelected)
{
  Open();
  const QString lTop = ScanSample();
  const Ref<IHierarchicalElement> lShown = fForm->CurrentNode();
  TQivCustomAction* lNew = Action("DetailsBackgroundNewFolderAction");
  fSettings->SetReadOnlyMode(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lNew->isVisible(); }, cGuardMs));
  lNew->setVisible(true); // the class itself keeps it hidden in read-only mode
  lNew->Update();
  EXPECT_FALSE(lNew->isVisible());
  fSettings->SetReadOnlyMode(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lNew->isVisible(); }, cGuardMs));

  SelectInTree({ElementAt(lTop + S("/sub0"), {htFolder}), ElementAt(lTop + S("/sub1"), {htFolder})});
  lNew->Update();
  EXPECT_FALSE(lNew->isEnabled()) << "two folders";
  SelectInTree({lShown});
  lNew->Update();
  ASSERT_TRUE(lNew->isEnabled());

  // Cancel makes nothing; OK makes the folder.
  EXPECT_FALSE(lNew->Execute());
  EXPECT_FALSE(QFileInfo::exists(lTop + S("/New Folder")));
  fFileDialogs->Answers = {S("New Folder")};
  fFileDialogs->Prompts.clear();
  EXPECT_TRUE(lNew->Execute());
  EXPECT_EQ(fFileDialogs->Prompts, QStringList{S("Please enter the name of the new folder")});
  EXPECT_TRUE(QFileInfo(lTop + S("/New Folder")).isDir());
  const Ref<IHierarchicalElement> lMade = ElementAt(lTop + S("/New Folder"), {htFolder});
  ASSERT_TRUE(lMade);
  const QList<Ref<IHierarchicalElement>> lSelected = TreeModel()->SelectedElements();
  ASSERT_EQ(lSelected.size(), 1);
  EXPECT_EQ(ObjectIdentity(lSelected.first().get()), ObjectIdentity(lMade.get()));
  EXPECT_TRUE(fFileDialogs->Errors.isEmpty()) << qPrintable(fFileDialogs->Errors.join(u'|'));
}

// The tree may hear of the new folder only after the command has made and selected it
// (what the roots list and the root tell the tree reaches it queued, element notifications
// after its update delay; here both are held until the command has returned): the folder is
// selected all the same, and when the tree hears of it, it gets no second row.
TEST_F(MainFileActions, ANewFolderIsSelectedBeforeTheTreeHearsOfIt)
{
  Open();
  const Ref<IDirectoryTreePresenter> lTreePresenter = DirectoryTreePresenter(*fForm);
  auto* lTree = dynamic_cast<TDirectoryTreePresenter*>(lTreePresenter.get());
  ASSERT_TRUE(lTree);
  const auto lElementNotifications = Make<TGatedDelayQueue>();
  lTree->SetDelayQueue(lElementNotifications);
  const QString lTop = ScanSample();
  const Ref<IHierarchicalElement> lShown = fForm->CurrentNode();
  ASSERT_TRUE(lShown);
  const Ref<IObservable<Ref<IHierarchicalRoot>>> lRootsList =
      Supports<IObservable<Ref<IHierarchicalRoot>>>(lTree->GetRoots());
  ASSERT_TRUE(lRootsList);
  const auto lRootNotifications = Make<THeldRootNotifications>();
  lRootsList->Subscribe(lRootNotifications);
  lRootsList->Unsubscribe(Ref<IRootObserver>(lTree));
  lElementNotifications->Held.store(true);
  ProcessMainThreadQueue(); // what the tree was told before runs now: none of it waits any more
  ASSERT_TRUE(lTree->GetStateInView(lShown, vsExpanded)) << "a parent expanded before the folder is made";
  SelectInTree({lShown});
  TQivCustomAction* lNew = Action("DetailsBackgroundNewFolderAction");
  lNew->Update();
  ASSERT_TRUE(lNew->isEnabled());
  fFileDialogs->Answers = {S("Made Later")};
  EXPECT_TRUE(lNew->Execute());
  const Ref<IHierarchicalElement> lMade = ElementAt(lTop + S("/Made Later"), {htFolder});
  ASSERT_TRUE(lMade);
  const auto lSelectedIsMade = [&] {
    const QList<Ref<IHierarchicalElement>> lSelected = TreeModel()->SelectedElements();
    return lSelected.size() == 1 && ObjectIdentity(lSelected.first().get()) == ObjectIdentity(lMade.get());
  };
  const auto lRowsOfMade = [&] {
    const QModelIndex lParent = TreeModel()->IndexOf(lShown);
    int lRows = 0;
    for (int lRow = 0; lRow < TreeModel()->rowCount(lParent); ++lRow)
      if (const Ref<IHierarchicalElement> lChild = TreeModel()->ElementOf(TreeModel()->index(lRow, 0, lParent)))
        lRows += lChild->GetObjectName() == S("Made Later") ? 1 : 0;
    return lRows;
  };
  EXPECT_TRUE(lSelectedIsMade()) << "selected when the command returns";
  EXPECT_EQ(lRowsOfMade(), 1);
  // Now the tree hears of it.
  lRootsList->Subscribe(Ref<IRootObserver>(lTree));
  lRootsList->Unsubscribe(lRootNotifications);
  lRootNotifications->Deliver(*lTree);
  lElementNotifications->Drain();
  EXPECT_EQ(lRowsOfMade(), 1);
  EXPECT_TRUE(lSelectedIsMade());
  EXPECT_TRUE(fFileDialogs->Errors.isEmpty()) << qPrintable(fFileDialogs->Errors.join(u'|'));
}

// An action whose view-type handler points elsewhere acts on that presenter in its update
// and its execution alike; an action outside any window finds no presenter at all.
TEST_F(MainFileActions, AViewTypeHandlerMovesAnActionToAnotherPresenter)
{
  Open();
  const QString lTop = ScanSample();
  auto* lDelete = qobject_cast<TQivShellAction*>(Action("Top100DeleteAction"));
  ASSERT_TRUE(lDelete);
  ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt")}));
  EXPECT_TRUE(SettlesEnabled("Top100DeleteAction", false)) << "nothing selected among the top files";
  lDelete->SetOnGetViewType([](QObject*, TPresenterID& pId) { pId = PresenterIDDetailsList; });
  EXPECT_EQ(lDelete->PresenterID(), PresenterIDDetailsList);
  ASSERT_TRUE(SettlesEnabled("Top100DeleteAction", true));
  TKeyboard::SetStateSource([] { return Qt::KeyboardModifiers(); });
  EXPECT_TRUE(lDelete->Execute());
  // What the operation said, for a failure: its errors and the questions it asked.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(lTop + S("/one.txt")); }, cGuardMs))
      << "errors: " << qPrintable(fFileDialogs->Errors.join(u'|'))
      << " asked: " << qPrintable(fFileDialogs->Texts.join(u'|'));
  EXPECT_TRUE(QFileInfo::exists(In(S("data/Trash/files/one.txt"))));
  lDelete->SetOnGetViewType({});
  EXPECT_EQ(lDelete->PresenterID(), PresenterIDTopFilesList);

  TQivShellAction lOutside;
  lOutside.SetShellAction(saDelete);
  lOutside.SetPresenterID(PresenterIDDetailsList);
  EXPECT_FALSE(lOutside.FindPresenter<IUICommandInvokable>());
  lOutside.Update();
  EXPECT_FALSE(lOutside.isEnabled());
  EXPECT_TRUE(lOutside.Execute()) << "nothing to run is no failure";
  EXPECT_EQ(lOutside.text(), ShellActionToCaption(saDelete));
}

// The owner of the details' selected items, asked for and checked with stat(1): a cancelled
// prompt changes nothing; a typed owner goes to the selected files only; a failed item is
// asked about (read-only mode hides the action with the other changes on disk, above).
TEST_F(MainFileActions, ChangeOwnerGivesTheSelectedItemsTheOwnerTyped)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "giving files to another user needs root";
  Open();
  const QString lTop = ScanSample();
  const auto lOwnerOf = [&](const char* pName) {
    const TProgramRun lRun = RunProgram(S("stat"), {S("-c"), S("%U"), lTop + u'/' + S(pName)});
    return QString::fromLocal8Bit(lRun.Output.trimmed());
  };
  ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt"), S("two.txt")}));
  ASSERT_TRUE(SettlesEnabled("ChangeOwnerAction", true));
  {
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}});
    EXPECT_FALSE(Action("ChangeOwnerAction")->Execute());
  }
  EXPECT_EQ(lOwnerOf("one.txt"), S("root"));
  ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt"), S("two.txt")}));
  {
    QList<TKeyPress> lKeys{{Qt::Key_A, Qt::ControlModifier}};
    lKeys << TypedKeys(S("nobody")) << TKeyPress{Qt::Key_Return};
    const auto lAnswerer = AnswerNextModalWindow(lKeys);
    EXPECT_TRUE(Action("ChangeOwnerAction")->Execute());
  }
  EXPECT_EQ(lOwnerOf("one.txt"), S("nobody"));
  EXPECT_EQ(lOwnerOf("two.txt"), S("nobody"));
  EXPECT_EQ(lOwnerOf("three.txt"), S("root"));
  EXPECT_TRUE(fFileDialogs->Errors.isEmpty()) << qPrintable(fFileDialogs->Errors.join(u'|'));
  EXPECT_TRUE(fFileDialogs->Texts.isEmpty()) << qPrintable(fFileDialogs->Texts.join(u'|'));
  // a row whose file went since the scan: its error is asked about, Ignore goes on
  ASSERT_TRUE(QFile::remove(lTop + S("/three.txt")));
  ASSERT_TRUE(SelectRows("DetailsList", {S("one.txt"), S("three.txt")}));
  fFileDialogs->Buttons = {TChangeOwnerAction::cIgnoreAnswer};
  {
    QList<TKeyPress> lKeys{{Qt::Key_A, Qt::ControlModifier}};
    lKeys << TypedKeys(S("root")) << TKeyPress{Qt::Key_Return};
    const auto lAnswerer = AnswerNextModalWindow(lKeys);
    EXPECT_TRUE(Action("ChangeOwnerAction")->Execute());
  }
  EXPECT_EQ(lOwnerOf("one.txt"), S("root"));
  ASSERT_EQ(fFileDialogs->Texts.size(), 1);
  EXPECT_FALSE(fFileDialogs->Texts[0].isEmpty());
}

} // namespace FileActionsTest
