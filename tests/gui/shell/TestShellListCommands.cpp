// The folder list's commands offscreen: the item menu's entries for a file, a folder,
// several rows and a read-only list; the background menu (views, sorting, paste, New);
// verbs run from the menus (New folder and New file with their editors, Paste after Copy
// or Cut through the file-operation engine, only what the engine did reported, Paste
// shortcut); deletes through the engine,
// refused on a read-only list and by the hooks; the keys and the double click; the model
// tester (fatal) throughout.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "platform/Platform.Errors.h"
#include "tests/gui/shell/ShellListCommandsTestSupport.h"

#include <QListView>

using namespace Qt::StringLiterals;

TEST_F(ShellListCommands, TheItemMenuOffersWhatTheRowsAndTheListAllow)
{
  struct TCase
  {
    const char* Name;
    QStringList Rows;
    bool ReadOnly;
    QStringList Present;
    QStringList Absent;
  };
  const QString lTrash = QLatin1String(cTrashVerb);
  const QString lDelete = QLatin1String(cDeleteNoUndoVerb);
  const TCase lCases[] = {
      {"a file", {u"a.txt"_s}, false, {u"OPEN"_s, u"CUT"_s, u"COPY"_s, lTrash, lDelete, u"RENAME"_s}, {u"PASTE"_s}},
      {"a folder", {u"docs"_s}, false, {u"OPEN"_s, u"CUT"_s, u"COPY"_s, u"PASTE"_s, lTrash, u"RENAME"_s}, {}},
      {"several rows", {u"a.txt"_s, u"docs"_s}, false, {u"OPEN"_s, u"COPY"_s, lTrash}, {u"RENAME"_s, u"PASTE"_s}},
      {"a read-only list",
       {u"docs"_s},
       true,
       {u"OPEN"_s, u"COPY"_s},
       {u"CUT"_s, u"PASTE"_s, lTrash, lDelete, u"RENAME"_s}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fList->SetReadOnly(lCase.ReadOnly);
    Select(lCase.Rows);
    const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
    ASSERT_TRUE(lMenu);
    EXPECT_FALSE(lMenu->accessibleName().isEmpty());
    const QStringList lVerbs = VerbsOf(lMenu.get());
    // Properties is offered everywhere, read-only lists included.
    for (const QString& lVerb : lCase.Present + QStringList{u"PROPERTIES"_s})
      EXPECT_TRUE(lVerbs.contains(lVerb, Qt::CaseInsensitive)) << qPrintable(lVerb);
    for (const QString& lVerb : lCase.Absent)
      EXPECT_FALSE(lVerbs.contains(lVerb, Qt::CaseInsensitive)) << qPrintable(lVerb);
    // Open is the default entry.
    ASSERT_NE(lMenu->defaultAction(), nullptr);
    EXPECT_EQ(ContextMenuVerbOf(lMenu->defaultAction()), u"OPEN"_s);
  }
  // No row, or the parent-folder row alone: no item menu.
  fList->clearSelection();
  EXPECT_FALSE(fList->CreateItemContextMenu());
}

TEST_F(ShellListCommands, TheOwnersEntriesJoinTheItemMenuOnTheirSide)
{
  QMenu lOwn;
  int lClicked = 0;
  QAction* const lFirst = lOwn.addAction(u"Mark"_s, [&] { ++lClicked; });
  QAction* const lSecond = lOwn.addAction(u"Compare"_s);
  fList->PopupMenu = &lOwn;
  Select({u"a.txt"_s});
  for (const bool lOnTop : {false, true}) {
    SCOPED_TRACE(lOnTop ? "shell entries on top" : "owner's entries on top");
    fList->SetShowContextMenuOnTop(lOnTop);
    const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
    ASSERT_TRUE(lMenu);
    const QList<QAction*> lActions = lMenu->actions();
    const qsizetype lAt = lActions.indexOf(lFirst);
    ASSERT_GE(lAt, 0);
    ASSERT_LT(lAt + 1, lActions.size());
    EXPECT_EQ(lActions[lAt + 1], lSecond);
    const qsizetype lOpen = lActions.indexOf(FindContextMenuVerb(lMenu.get(), u"OPEN"_s));
    ASSERT_GE(lOpen, 0);
    EXPECT_EQ(lOpen < lAt, lOnTop);
    EXPECT_TRUE(lActions[lOnTop ? lAt - 1 : lAt + 2]->isSeparator());
    lFirst->trigger(); // the owner's entry runs the owner's code
  }
  EXPECT_EQ(lClicked, 2);
  EXPECT_EQ(lOwn.actions(), (QList<QAction*>{lFirst, lSecond})); // the owner's menu keeps them
}

TEST_F(ShellListCommands, TheContextMenuSelectHandlerSeesAndMayRefuseTheVerb)
{
  QStringList lTold;
  bool lAllow = false;
  fList->OnContextMenuSelect() = [&](const QString& pCommand, bool& pExecute) {
    lTold << pCommand;
    pExecute = lAllow;
  };
  bool lHookAsked = false;
  fList->OnBeforeShellCommand() = [&](QObject*, const QString&, const Ref<IItemIdListCollection>&, bool&) {
    lHookAsked = true;
  };
  for (const bool lAllowed : {false, true}) {
    SCOPED_TRACE(lAllowed ? "allowed" : "refused");
    lAllow = lAllowed;
    lTold.clear();
    lHookAsked = false;
    Select({u"a.txt"_s});
    const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
    QAction* const lRename = FindContextMenuVerb(lMenu.get(), u"RENAME"_s);
    ASSERT_NE(lRename, nullptr);
    lRename->trigger();
    EXPECT_EQ(lTold, QStringList{ContextMenuVerbOf(lRename)});
    EXPECT_EQ(lHookAsked, lAllowed); // a refusal ends it before the other hooks
    EXPECT_EQ(fList->IsEditing(), lAllowed);
    if (fList->IsEditing())
      LeaveEditor();
  }
}

TEST_F(ShellListCommands, TheBackgroundMenuSortsShowsViewsAndPastesOnlyFiles)
{
  TQivBackgroundContextMenu* lMenu = fList->BackgroundContextMenu();
  ASSERT_NE(lMenu, nullptr);
  EXPECT_EQ(lMenu, fList->BackgroundContextMenu()); // made once per folder
  lMenu->Prepare();
  // Sort by: one entry per visible column, the sort column checked.
  QStringList lColumns;
  for (int i = 0; i < int(fList->Model()->Columns().size()); ++i)
    lColumns.append(fList->Model()->Columns()[size_t(i)].fTitle);
  QStringList lSortEntries;
  for (QAction* lAction : lMenu->SortMenu()->actions())
    lSortEntries.append(lAction->text());
  EXPECT_EQ(lSortEntries, lColumns);
  ASSERT_GE(lColumns.size(), 2);
  EXPECT_TRUE(lMenu->SortMenu()->actions().at(0)->isChecked());
  lMenu->SortMenu()->actions().at(1)->trigger();
  EXPECT_EQ(fList->Model()->SortColumn(), 1);
  fList->header()->hideSection(1);
  lMenu->Prepare();
  EXPECT_EQ(lMenu->SortMenu()->actions().size(), lColumns.size() - 1);

  // The view entry of the list's style is checked, none for icons that are not extra large.
  struct TViewCase
  {
    TViewStyle Style;
    TQivIconSize Size;
    bool Thumbnails;
    int Checked;
  };
  const TViewCase lViews[] = {
      {vsReport, TQivIconSize::Large, false, TQivBackgroundContextMenu::viDetails},
      {vsList, TQivIconSize::Large, false, TQivBackgroundContextMenu::viList},
      {vsIcon, TQivIconSize::ExtraLarge, false, TQivBackgroundContextMenu::viExtraLarge},
      {vsIcon, TQivIconSize::Large, false, -1},
      {vsIcon, TQivIconSize::Large, true, TQivBackgroundContextMenu::viThumbnails},
  };
  for (const TViewCase& lView : lViews) {
    fList->SetViewStyle(lView.Style);
    fList->SetIconSize(lView.Size);
    fList->SetThumbnails(lView.Thumbnails);
    lMenu->Prepare();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(lMenu->ViewItem(TQivBackgroundContextMenu::TViewItem(i))->isChecked(), i == lView.Checked)
          << int(lView.Style) << " entry " << i;
  }
  lMenu->ViewItem(TQivBackgroundContextMenu::viDetails)->trigger();
  EXPECT_EQ(fList->ViewStyle(), vsReport);
  // The other styles show the rows in a list of their own over the report and its header.
  const auto lIconView = [this] { return fList->findChild<QListView*>(u"IconView"_s); };
  EXPECT_TRUE(!lIconView() || lIconView()->isHidden());
  lMenu->ViewItem(TQivBackgroundContextMenu::viList)->trigger();
  EXPECT_EQ(fList->ViewStyle(), vsList);
  ASSERT_TRUE(lIconView());
  EXPECT_FALSE(lIconView()->isHidden());

  // Paste only while the clipboard holds files: text alone leaves it off.
  QGuiApplication::clipboard()->setText(u"just text"_s);
  lMenu->Prepare();
  EXPECT_FALSE(lMenu->PasteItem()->isEnabled());
  EXPECT_FALSE(lMenu->PasteShortcutItem()->isEnabled());
  ASSERT_TRUE(TQivShellClipboard::SetFiles({fFolder + u"/a.txt"_s}, false));
  lMenu->Prepare();
  EXPECT_TRUE(lMenu->PasteItem()->isEnabled());
  // A folder of files has New; the top-level New folder is for folders without it.
  EXPECT_TRUE(lMenu->NewMenu()->menuAction()->isVisible());
  EXPECT_FALSE(lMenu->NewFolderItem()->isVisible());
  fList->SetReadOnly(true);
  lMenu->Prepare();
  EXPECT_FALSE(lMenu->PasteItem()->isEnabled());
  EXPECT_FALSE(lMenu->NewMenu()->isEnabled());

  // Another folder: a new menu of its own.
  QPointer<TQivBackgroundContextMenu> lOld(lMenu);
  Show(fFolder + u"/docs"_s);
  EXPECT_TRUE(lOld.isNull());
}

TEST_F(ShellListCommands, NewFolderAndNewFileAreNamedThenNumberedAndOpenTheirEditor)
{
  // The templates folder of a fixture home: one text template.
  const QString lHome = fTemp.path() + u"/home"_s;
  ASSERT_TRUE(QDir().mkpath(lHome + u"/Templates"_s));
  ASSERT_TRUE(QDir().mkpath(lHome + u"/.config"_s));
  WriteListFile(lHome + u"/Templates/Text file.txt"_s, "template text");
  WriteListFile(lHome + u"/.config/user-dirs.dirs"_s, "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
  TScopedEnvironmentVariable lHomeVariable("HOME", EncodeFileName(lHome));
  TScopedEnvironmentVariable lConfig("XDG_CONFIG_HOME", EncodeFileName(lHome + u"/.config"_s));
  Show(fFolder + u"/docs"_s);
  TQivBackgroundContextMenu* lMenu = fList->BackgroundContextMenu();
  lMenu->Prepare();
  QAction* lNewFolder = ActionCaptioned(lMenu->NewMenu(), u"New folder"_s);
  QAction* lNewText = ActionCaptioned(lMenu->NewMenu(), u"Text file"_s);
  ASSERT_NE(lNewFolder, nullptr);
  ASSERT_NE(lNewText, nullptr);
  ASSERT_NE(dynamic_cast<TQivNewFileMenuItem*>(lNewText), nullptr);
  EXPECT_EQ(dynamic_cast<TQivNewFileMenuItem*>(lNewText)->getExtension(), u".txt"_s);

  const QString lDocs = fFolder + u"/docs/"_s;
  for (const QString& lName : {u"New Folder"_s, u"New Folder (1)"_s}) {
    lNewFolder->trigger();
    EXPECT_TRUE(QFileInfo(lDocs + lName).isDir()) << qPrintable(lName);
    ASSERT_TRUE(WaitForRow(lName));
    EXPECT_TRUE(fList->IsEditing());
    EXPECT_EQ(fList->currentIndex().row(), Row(lName));
    LeaveEditor();
  }
  for (const QString& lName : {u"Text file.txt"_s, u"Text file (1).txt"_s}) {
    lNewText->trigger();
    QFile lNew(lDocs + lName);
    ASSERT_TRUE(lNew.open(QIODevice::ReadOnly)) << qPrintable(lName);
    EXPECT_EQ(lNew.readAll(), "template text");
    ASSERT_TRUE(WaitForRow(lName));
    EXPECT_TRUE(fList->IsEditing());
    LeaveEditor();
  }
  // The name and its four numbered forms taken: "File already exists", nothing made.
  for (int i = 2; i <= 4; ++i)
    WriteListFile(lDocs + u"Text file (%1).txt"_s.arg(i));
  QSignalSpy lFailed(fList.get(), &TQivShellList::CommandFailed);
  lNewText->trigger();
  ASSERT_EQ(lFailed.count(), 1);
  EXPECT_EQ(lFailed.at(0).at(0).toString(), u"File already exists"_s);
  EXPECT_EQ(QDir(lDocs).entryList(QDir::Files).size(), 5);
  EXPECT_TRUE(fHost->Errors.isEmpty()); // shown only with ShowErrorMessages

  // A read-only list makes nothing.
  fList->SetReadOnly(true);
  EXPECT_FALSE(fList->InvokeCommandOnFolder(saCreateNewFolder));
  EXPECT_FALSE(QFileInfo::exists(lDocs + u"New Folder (2)"_s));
}

TEST_F(ShellListCommands, PasteAfterCopyOrCutGoesThroughTheEngineAndIsReported)
{
  const QString lTarget = fFolder + u"/docs"_s;
  struct TCase
  {
    int Key;
    TQivShellOperation Expected;
    bool SourceRemains;
  };
  for (const TCase lCase : {TCase{Qt::Key_C, sopCopy, true}, TCase{Qt::Key_X, sopMove, false}}) {
    SCOPED_TRACE(lCase.Key == Qt::Key_C ? "copy" : "cut");
    Show(fFolder);
    Select({u"a.txt"_s});
    QStringList lFiles;
    QString lTo;
    TQivShellOperations lOperations;
    Press(lCase.Key, Qt::ControlModifier);
    ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo)); // reported at once
    EXPECT_EQ(lOperations, lCase.Key == Qt::Key_C ? TQivShellOperations{sopCopy} : TQivShellOperations{sopCut});
    EXPECT_EQ(lFiles, QStringList{fFolder + u"/a.txt"_s});
    // Cut rows are drawn ghosted until Escape or the paste.
    EXPECT_EQ(fList->Model()->Item(Row(u"a.txt"_s)).Cut, lCase.Key == Qt::Key_X);
    if (lCase.Key == Qt::Key_X) {
      Press(Qt::Key_Escape);
      EXPECT_FALSE(fList->Model()->Item(Row(u"a.txt"_s)).Cut);
    }
    Show(lTarget);
    Press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
    EXPECT_EQ(lOperations, (TQivShellOperations{sopPaste, sopAdd, lCase.Expected}));
    EXPECT_EQ(lFiles, QStringList{fFolder + u"/a.txt"_s});
    EXPECT_EQ(lTo, lTarget);
    QFile lCopy(lTarget + u"/a.txt"_s);
    ASSERT_TRUE(lCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(lCopy.readAll(), "alpha");
    EXPECT_EQ(QFileInfo::exists(fFolder + u"/a.txt"_s), lCase.SourceRemains);
    ASSERT_TRUE(WaitForRow(u"a.txt"_s));
    ASSERT_TRUE(QFile::remove(lTarget + u"/a.txt"_s));
  }
}

// A paste where the engine fails on one of the clipboard's files reports only the other.
TEST_F(ShellListCommands, APasteReportsOnlyTheFilesTheEngineDid)
{
  const QString lTarget = fFolder + u"/docs"_s;
  const QString lFailing = fFolder + u"/b.txt"_s;
  Select({u"a.txt"_s, u"b.txt"_s});
  QStringList lFiles;
  QString lTo;
  TQivShellOperations lOperations;
  Press(Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
  ASSERT_EQ(lFiles.size(), 2);

  Show(lTarget);
  TFaultInjection::ArmForAnyThread(TFaultPoint::Transfer, lFailing, ERROR_ACCESS_DENIED, 10);
  Press(Qt::Key_V, Qt::ControlModifier);
  const bool lReported = WaitForOperation(lOperations, lFiles, lTo);
  TFaultInjection::ClearAnyThread();
  ASSERT_TRUE(lReported);
  EXPECT_EQ(lFiles, QStringList{fFolder + u"/a.txt"_s});
  EXPECT_EQ(lOperations, (TQivShellOperations{sopPaste, sopAdd, sopCopy}));
  EXPECT_EQ(lTo, lTarget);
  EXPECT_TRUE(QFileInfo::exists(lTarget + u"/a.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(lTarget + u"/b.txt"_s));
}

TEST_F(ShellListCommands, PasteShortcutMakesLinksToTheClipboardsFiles)
{
  ASSERT_TRUE(TQivShellClipboard::SetFiles({fFolder + u"/a.txt"_s, fFolder + u"/docs/inner"_s}, false));
  Show(fFolder + u"/docs"_s);
  fList->BackgroundContextMenu()->Prepare();
  fList->BackgroundContextMenu()->PasteShortcutItem()->trigger();
  EXPECT_EQ(QFileInfo(fFolder + u"/docs/a.txt"_s).symLinkTarget(), fFolder + u"/a.txt"_s);
  // "inner" is taken by the folder itself: it stays, no link replaces it.
  EXPECT_TRUE(QFileInfo(fFolder + u"/docs/inner"_s).isDir());
  EXPECT_FALSE(QFileInfo(fFolder + u"/docs/inner"_s).isSymLink());
  EXPECT_EQ(fList->PasteShortcuts(), 0); // both names taken now
}

TEST_F(ShellListCommands, DeletesRunThroughTheEngineUnlessReadOnlyOrVetoed)
{
  // Vetoed by the hooks: the verb and the items are told, nothing goes.
  QStringList lAsked;
  fList->OnBeforeShellCommand() = [&](QObject* Sender, const QString& pCommand,
                                      const Ref<IItemIdListCollection>& pItems, bool& pAllow) {
    EXPECT_EQ(Sender, fList.get());
    lAsked.append(pCommand + u' ' + pItems->ToString());
    pAllow = false;
  };
  Select({u"b.txt"_s});
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(lAsked, QStringList{u"DELETE "_s + fFolder + u"/b.txt"_s});
  EXPECT_TRUE(QFileInfo::exists(fFolder + u"/b.txt"_s));
  fList->OnBeforeShellCommand() = nullptr;

  // A rename the hooks refuse opens no editor.
  fList->OnBeforeCommand() = [](QObject*, TBeforeCommandEventArgs& pArgs) {
    pArgs.fCancel = pArgs.fCommand == saRename;
  };
  Press(Qt::Key_F2);
  EXPECT_FALSE(fList->IsEditing());
  fList->OnBeforeCommand() = nullptr;

  // Read-only: neither the key nor the command deletes.
  fList->SetReadOnly(true);
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_FALSE(fList->InvokeCommandOnSelected(saDeleteNoUndo));
  EXPECT_TRUE(QFileInfo::exists(fFolder + u"/b.txt"_s));
  fList->SetReadOnly(false);

  // Shift+Delete deletes for good, through the engine; the report names what went.
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lTo;
  Press(Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
  EXPECT_EQ(lOperations, (TQivShellOperations{sopDelete, sopRemove}));
  EXPECT_EQ(lFiles, QStringList{fFolder + u"/b.txt"_s});
  EXPECT_FALSE(QFileInfo::exists(fFolder + u"/b.txt"_s));
  EXPECT_TRUE(fHost->Errors.isEmpty()) << qPrintable(fHost->Errors.join(u'\n'));
}

TEST_F(ShellListCommands, KeysAndTheDoubleClickOpenGoUpAndMoveInTheHistory)
{
  fList->SetShowParentFolder(true);
  Show(fFolder);
  // Enter on a folder opens it in the list; on a link to a folder the target.
  Select({u"docs"_s});
  QSignalSpy lFilled(fList.get(), &TQivShellList::ItemsFilled);
  Press(Qt::Key_Return);
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cCommandGuardMs));
  // Enter on the " .. " row goes up; Backspace and Alt+Up as well.
  fList->setCurrentIndex(fList->Model()->index(0, 0));
  ASSERT_TRUE(fList->Model()->Item(0).IsParentFolderItem);
  Press(Qt::Key_Return);
  EXPECT_EQ(fList->Path(), fFolder);
  Show(fFolder);
  Select({u"docs-link"_s});
  Press(Qt::Key_Enter);
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(fList->Path(), fFolder);
  Show(fFolder + u"/docs/inner"_s);
  Press(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
  // Alt+Left and Alt+Right walk the folders shown: docs, list, docs, inner, docs.
  Press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(fList->Path(), fFolder + u"/docs/inner"_s);
  Press(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
  EXPECT_FALSE(fList->IsMovePossible(1));

  // Ctrl+A selects every row; F2 opens the editor of a row; F5 reads the folder again.
  Show(fFolder);
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(fList->selectionModel()->selectedRows().size(), fList->Model()->Count());
  Select({u"a.txt"_s});
  fList->selectionModel()->setCurrentIndex(fList->Model()->index(Row(u"a.txt"_s), 0), QItemSelectionModel::NoUpdate);
  Press(Qt::Key_F2);
  EXPECT_TRUE(fList->IsEditing());
  LeaveEditor();
  QSignalSpy lPopulated(fList.get(), &TQivShellList::Populated);
  Press(Qt::Key_F5);
  ASSERT_TRUE(lPopulated.wait(cCommandGuardMs));
  EXPECT_FALSE(fList->selectionModel()->hasSelection());

  // A double click opens the first selected row only; OnDblClick replaces it.
  Select({u"docs"_s, u"b.txt"_s});
  const QRect lFile = fList->visualRect(fList->Model()->index(Row(u"b.txt"_s), 0));
  QTest::mouseDClick(fList->viewport(), Qt::LeftButton, Qt::NoModifier, lFile.center());
  EXPECT_EQ(fList->Path(), fFolder);
  Select({u"docs"_s});
  bool lReplaced = false;
  fList->OnDblClick = [&] { lReplaced = true; };
  const QRect lDocs = fList->visualRect(fList->Model()->index(Row(u"docs"_s), 0));
  QTest::mouseDClick(fList->viewport(), Qt::LeftButton, Qt::NoModifier, lDocs.center());
  EXPECT_TRUE(lReplaced);
  EXPECT_EQ(fList->Path(), fFolder);
  fList->OnDblClick = nullptr;
  Select({u"docs"_s});
  QTest::mouseDClick(fList->viewport(), Qt::LeftButton, Qt::NoModifier, lDocs.center());
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
}

TEST_F(ShellListCommands, VerbsRunFromTheItemMenuPasteIntoTheFolderRowAndDelete)
{
  const auto lRun = [this](const QStringList& pRows, const QString& pVerb) {
    Select(pRows);
    const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
    QAction* lAction = FindContextMenuVerb(lMenu.get(), pVerb);
    ASSERT_NE(lAction, nullptr) << qPrintable(pVerb);
    lAction->trigger();
  };
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lTo;
  // Copy of a file, Paste on the folder row: into that folder.
  lRun({u"b.txt"_s}, u"COPY"_s);
  lRun({u"docs"_s}, u"PASTE"_s);
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
  EXPECT_EQ(lOperations, (TQivShellOperations{sopPaste, sopAdd, sopCopy}));
  EXPECT_EQ(lTo, fFolder + u"/docs"_s);
  EXPECT_TRUE(QFileInfo::exists(fFolder + u"/docs/b.txt"_s));
  // Rename opens the caption editor of the row.
  lRun({u"a.txt"_s}, u"RENAME"_s);
  EXPECT_TRUE(fList->IsEditing());
  LeaveEditor();
  // Delete of two rows, for good.
  lRun({u"a.txt"_s, u"b.txt"_s}, QLatin1String(cDeleteNoUndoVerb));
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
  EXPECT_EQ(lOperations, (TQivShellOperations{sopDelete, sopRemove}));
  EXPECT_EQ(lFiles, (QStringList{fFolder + u"/a.txt"_s, fFolder + u"/b.txt"_s}));
  EXPECT_FALSE(QFileInfo::exists(fFolder + u"/a.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(fFolder + u"/b.txt"_s));
}

TEST_F(ShellListCommands, APathThatIsNoFolderLeavesTheListOnItsFolder)
{
  const int lRows = fList->Model()->Count();
  ASSERT_GT(lRows, 1);
  // Each refused path, with its code's text; said only with ShowErrorMessages.
  const struct
  {
    QString Path;
    uint32_t Code;
  } cCases[] = {{fFolder + u"/missing"_s, ERROR_PATH_NOT_FOUND}, {fFolder + u"/a.txt"_s, ERROR_DIRECTORY}};
  for (const bool lShowErrors : {false, true}) {
    fList->ShowErrorMessages = lShowErrors;
    for (const auto& lCase : cCases) {
      SCOPED_TRACE(qPrintable(lCase.Path));
      fHost->Errors.clear();
      QSignalSpy lPathChanged(fList.get(), &TQivShellList::PathChanged);
      fList->SetPath(lCase.Path);
      EXPECT_EQ(fList->Path(), fFolder);
      EXPECT_EQ(lPathChanged.count(), 0);
      QSignalSpy lFilled(fList.get(), &TQivShellList::ItemsFilled);
      ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cCommandGuardMs));
      EXPECT_EQ(fList->Model()->Count(), lRows);
      if (lShowErrors) {
        ASSERT_EQ(fHost->Errors.size(), 1);
        EXPECT_TRUE(fHost->Errors.first().endsWith(SysErrorMessage(lCase.Code) + u": "_s + lCase.Path))
            << qPrintable(fHost->Errors.first());
      } else {
        EXPECT_TRUE(fHost->Errors.isEmpty());
      }
    }
  }
  fList->ShowErrorMessages = false;
}

TEST_F(ShellListCommands, TheFolderShownAlreadyKeepsItsRows)
{
  // With rows, the same folder (also with a trailing "/") reads nothing again: the rows and
  // their selection stay.
  Select({u"a.txt"_s});
  QSignalSpy lReset(fList->Model(), &QAbstractItemModel::modelReset);
  QSignalSpy lRemoved(fList->Model(), &QAbstractItemModel::rowsRemoved);
  for (const QString& lSame : {fFolder, fFolder + u"/"_s}) {
    fList->SetPath(lSame);
    EXPECT_EQ(fList->Path(), fFolder);
  }
  EXPECT_EQ(lReset.count(), 0);
  EXPECT_EQ(lRemoved.count(), 0);
  EXPECT_EQ(fList->SelectedFiles(), QStringList({u"a.txt"_s}));
  // An empty list of that folder is read again.
  ASSERT_TRUE(QDir().mkpath(fFolder + u"/empty"_s));
  Show(fFolder + u"/empty"_s);
  ASSERT_EQ(fList->Model()->Count(), 0);
  fList->SetAutomaticRefresh(false); // the file below is seen only by reading again
  WriteListFile(fFolder + u"/empty/late.txt"_s);
  Show(fFolder + u"/empty"_s);
  EXPECT_GE(Row(u"late.txt"_s), 0);
}

TEST_F(ShellListCommands, GoUpSelectsTheFolderLeftAndHonoursTheVeto)
{
  // The hooks hear of saGoUp first; a refusal keeps the folder.
  Show(fFolder + u"/docs/inner"_s);
  QStringList lAsked;
  bool lRefuse = true;
  fList->OnBeforeCommand() = [&](QObject*, TBeforeCommandEventArgs& pArgs) {
    if (pArgs.fCommand == saGoUp) {
      lAsked.push_back(pArgs.fItems && pArgs.fItems->Count() == 1 ? pArgs.fItems->GetItem(0)->Path() : QString());
      pArgs.fCancel = lRefuse;
    }
  };
  EXPECT_FALSE(fList->GoUp());
  EXPECT_EQ(fList->Path(), fFolder + u"/docs/inner"_s);
  EXPECT_EQ(lAsked, QStringList({fFolder + u"/docs"_s}));

  // Allowed: the row of the folder left is selected, current and in view, for each level.
  lRefuse = false;
  const struct
  {
    QString Folder;
    QString Left;
  } cSteps[] = {{fFolder + u"/docs"_s, u"inner"_s}, {fFolder, u"docs"_s}};
  for (const auto& lStep : cSteps) {
    SCOPED_TRACE(qPrintable(lStep.Folder));
    QSignalSpy lPopulated(fList.get(), &TQivShellList::Populated);
    ASSERT_TRUE(fList->GoUp());
    EXPECT_EQ(fList->Path(), lStep.Folder);
    ASSERT_TRUE(lPopulated.count() > 0 || lPopulated.wait(cCommandGuardMs));
    EXPECT_EQ(fList->SelectedFiles(), QStringList({lStep.Left}));
    const QModelIndex lCurrent = fList->currentIndex();
    ASSERT_TRUE(lCurrent.isValid());
    EXPECT_EQ(lCurrent.row(), Row(lStep.Left));
    EXPECT_TRUE(fList->viewport()->rect().intersects(fList->visualRect(lCurrent)));
  }
  fList->OnBeforeCommand() = nullptr;
}

TEST_F(ShellListCommands, TheMouseBackAndForwardButtonsMoveInTheHistory)
{
  // In the report and in the icon style's own view alike.
  for (const TViewStyle lStyle : {vsReport, vsIcon}) {
    SCOPED_TRACE(lStyle == vsReport ? "report" : "icons");
    fList->SetViewStyle(lStyle);
    Show(fFolder);
    Show(fFolder + u"/docs"_s);
    Show(fFolder + u"/docs/inner"_s);
    QWidget* lViewport = fList->RowsView()->viewport();
    // Button, modifiers, the folder shown after the press.
    const struct
    {
      Qt::MouseButton Button;
      Qt::KeyboardModifiers Modifiers;
      QString Shown;
    } cPresses[] = {{Qt::BackButton, Qt::NoModifier, fFolder + u"/docs"_s},
                    {Qt::BackButton, Qt::ControlModifier, fFolder + u"/docs"_s},
                    {Qt::BackButton, Qt::NoModifier, fFolder},
                    {Qt::ForwardButton, Qt::ShiftModifier, fFolder},
                    {Qt::ForwardButton, Qt::NoModifier, fFolder + u"/docs"_s},
                    {Qt::ForwardButton, Qt::NoModifier, fFolder + u"/docs/inner"_s}};
    for (const auto& lPress : cPresses) {
      QTest::mousePress(lViewport, lPress.Button, lPress.Modifiers, QPoint(20, lViewport->height() - 10));
      QTest::mouseRelease(lViewport, lPress.Button, lPress.Modifiers, QPoint(20, lViewport->height() - 10));
      EXPECT_EQ(fList->Path(), lPress.Shown);
    }
  }
  fList->SetViewStyle(vsReport);
}

TEST_F(ShellListCommands, CutEntriesThatLeaveTheFolderAreReported)
{
  // Seen as it happens (the watch), or at the next reconciliation.
  for (const bool lWatching : {true, false}) {
    SCOPED_TRACE(lWatching ? "watching" : "reconciled");
    fList->SetAutomaticRefresh(lWatching);
    WriteListFile(fFolder + u"/cut.txt"_s);
    WriteListFile(fFolder + u"/plain.txt"_s);
    Show(fFolder);
    Select({u"cut.txt"_s});
    Press(Qt::Key_X, Qt::ControlModifier);
    TQivShellOperations lOperations;
    QStringList lFiles;
    QString lTo;
    ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
    ASSERT_EQ(lOperations, TQivShellOperations{sopCut});
    // The cut file pasted elsewhere, an entry not cut deleted: only the cut one is reported.
    ASSERT_TRUE(QFile::rename(fFolder + u"/cut.txt"_s, fFolder + u"/docs/cut.txt"_s));
    ASSERT_TRUE(QFile::remove(fFolder + u"/plain.txt"_s));
    if (!lWatching)
      fList->SmartRefresh();
    ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
    EXPECT_EQ(lOperations, (TQivShellOperations{sopCut, sopRemove}));
    EXPECT_EQ(lFiles, QStringList({fFolder + u"/cut.txt"_s}));
    EXPECT_TRUE(lTo.isEmpty());
    QSignalSpy lRemoved(fList.get(), &TQivShellList::ItemRemoved);
    while (Row(u"plain.txt"_s) >= 0)
      ASSERT_TRUE(lRemoved.wait(cCommandGuardMs));
    EXPECT_EQ(Row(u"cut.txt"_s), -1);
    EXPECT_EQ(fReports.Pending(), 0); // nothing for the entry that was not cut
    ASSERT_TRUE(QFile::remove(fFolder + u"/docs/cut.txt"_s));
  }
  fList->SetAutomaticRefresh(true);
}
