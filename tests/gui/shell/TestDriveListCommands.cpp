// The drive list's menu offscreen over folders of the test's own as its rows: the entries
// a read-only list and one that is not offer, the verbs run from them (Copy to the
// clipboard, Properties, Delete taking rows off and leaving the folders, Rename editing the
// row), the command hooks' veto, the owner's OnContextPopup, the menu shown by a right click; the
// keys Ctrl+C and Shift+F10, and the other keys of the custom file list running nothing here.
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/gui/shell/ShellListCommandsTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace DriveListTest;
using namespace Qt::StringLiterals;

namespace {

class DriveListCommands : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    fMount = fFolder.filePath(QStringLiteral("mount"));
    fShare = fFolder.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(fMount));
    ASSERT_TRUE(QDir().mkpath(fShare));
    fFake->Set(fMount, 100 * cGiB, 25 * cGiB);
    fFake->Set(fShare, 10 * cGiB, 9 * cGiB);
    fTester = Attach(fList, fFake, {fMount, fShare});
    fList.resize(600, 240);
    ASSERT_TRUE(FillAndWait(fList));
  }
  void TearDown() override { fFake->Release(); }

  void Select(const QString& pPath)
  {
    fList.clearSelection();
    const int lRow = fList.Model()->RowOf(pPath);
    ASSERT_GE(lRow, 0) << qPrintable(pPath);
    fList.setCurrentIndex(fList.Model()->index(lRow, 0));
  }

  QTemporaryDir fFolder;
  QString fMount;
  QString fShare;
  std::shared_ptr<TFakeDrives> fFake = std::make_shared<TFakeDrives>();
  TQivDriveList fList;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(DriveListCommands, TheMenuOffersWhatTheListMayDo)
{
  const QString lTrash = QLatin1String(cTrashVerb);
  const QString lDelete = QLatin1String(cDeleteNoUndoVerb);
  struct TCase
  {
    const char* Name;
    bool ReadOnly;
    QStringList Present;
    QStringList Absent;
  };
  const TCase lCases[] = {
      {"a read-only list", true, {u"OPEN"_s, u"COPY"_s, u"PROPERTIES"_s}, {u"PASTE"_s, u"RENAME"_s, lTrash, lDelete}},
      {"a list taking typed paths",
       false,
       {u"OPEN"_s, u"COPY"_s, u"PASTE"_s, u"RENAME"_s, lTrash, lDelete, u"PROPERTIES"_s},
       {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fList.SetReadOnly(lCase.ReadOnly);
    Select(fMount);
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    ASSERT_TRUE(lMenu);
    EXPECT_EQ(lMenu->accessibleName(), u"Drive menu"_s);
    const QStringList lVerbs = VerbsOf(lMenu.get());
    for (const QString& lVerb : lCase.Present)
      EXPECT_TRUE(lVerbs.contains(lVerb, Qt::CaseInsensitive)) << qPrintable(lVerb);
    // a mount point is never cut away
    for (const QString& lVerb : lCase.Absent + QStringList{u"CUT"_s})
      EXPECT_FALSE(lVerbs.contains(lVerb, Qt::CaseInsensitive)) << qPrintable(lVerb);
  }
  fList.clearSelection();
  EXPECT_FALSE(fList.CreateItemContextMenu());
}

TEST_F(DriveListCommands, VerbsCopyTakeRowsOffAndEditAfterTheHooks)
{
  // Copy puts the selected folder on the clipboard.
  Select(fShare);
  {
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    QAction* lCopy = FindContextMenuVerb(lMenu.get(), u"COPY"_s);
    ASSERT_NE(lCopy, nullptr);
    lCopy->trigger();
    EXPECT_EQ(ClipboardPaths(), QStringList{fShare});
  }

  // Properties shows the selected folder's, in a read-only list too.
  {
    QList<QStringList> lShown;
    TItemPropertiesHandler::SetOnShowProperties([&](const QList<Ref<IItemIdList>>& pItems) {
      QStringList lPaths;
      for (const Ref<IItemIdList>& lItem : pItems)
        lPaths << lItem->Path();
      lShown << lPaths;
      return true;
    });
    const auto lRemoveHook = qScopeGuard([] { TItemPropertiesHandler::SetOnShowProperties({}); });
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    QAction* lProperties = FindContextMenuVerb(lMenu.get(), u"PROPERTIES"_s);
    ASSERT_NE(lProperties, nullptr);
    lProperties->trigger();
    EXPECT_EQ(lShown, QList<QStringList>{{fShare}});
  }

  // A hook refuses: the row stays, from the menu and from a call.
  fList.SetReadOnly(false);
  QStringList lAsked;
  fList.OnBeforeShellCommand() = [&](QObject* Sender, const QString& pCommand, const Ref<IItemIdListCollection>& pItems,
                                     bool& pAllow) {
    EXPECT_EQ(Sender, &fList);
    lAsked.append(pCommand.toLower() + u' ' + pItems->ToString());
    pAllow = false;
  };
  {
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    QAction* lDelete = FindContextMenuVerb(lMenu.get(), QLatin1String(cDeleteNoUndoVerb));
    ASSERT_NE(lDelete, nullptr);
    lDelete->trigger();
  }
  EXPECT_FALSE(fList.InvokeCommandOnSelected(saDelete));
  EXPECT_EQ(lAsked.size(), 2);
  ASSERT_FALSE(lAsked.isEmpty());
  EXPECT_TRUE(lAsked.first().contains(fShare)) << qPrintable(lAsked.first());
  EXPECT_GE(fList.Model()->RowOf(fShare), 0);
  fList.OnBeforeShellCommand() = nullptr;

  // Allowed, Delete takes the row off the list and excludes it; the folder stays.
  {
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    QAction* lTrash = FindContextMenuVerb(lMenu.get(), QLatin1String(cTrashVerb));
    ASSERT_NE(lTrash, nullptr);
    lTrash->trigger();
  }
  EXPECT_EQ(fList.Model()->RowOf(fShare), -1);
  EXPECT_TRUE(fList.ExcludeList().contains(fShare));
  EXPECT_TRUE(QFileInfo(fShare).isDir());

  // Rename edits the row's path in place; while it is typed no verb of the menu runs.
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  Select(fMount);
  QGuiApplication::clipboard()->clear();
  const std::unique_ptr<QMenu> lOpenMenu = fList.CreateItemContextMenu();
  {
    const std::unique_ptr<QMenu> lMenu = fList.CreateItemContextMenu();
    QAction* lRename = FindContextMenuVerb(lMenu.get(), u"RENAME"_s);
    ASSERT_NE(lRename, nullptr);
    lRename->trigger();
  }
  auto* lEditor = fList.findChild<QLineEdit*>();
  ASSERT_NE(lEditor, nullptr);
  EXPECT_EQ(lEditor->text(), fMount);
  QAction* lCopyWhileEditing = FindContextMenuVerb(lOpenMenu.get(), u"COPY"_s);
  ASSERT_NE(lCopyWhileEditing, nullptr);
  lCopyWhileEditing->trigger();
  EXPECT_TRUE(ClipboardPaths().isEmpty());
  QTest::keyClick(lEditor, Qt::Key_Escape);
  EXPECT_GE(fList.Model()->RowOf(fMount), 0);
  EXPECT_TRUE(QFileInfo(fMount).isDir());
}

TEST_F(DriveListCommands, ARightClickShowsTheMenuUnlessTheOwnerHandlesIt)
{
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  Select(fMount);
  const QPoint lAt = fList.visualRect(fList.Model()->index(fList.Model()->RowOf(fMount), 0)).center();

  // The owner handles it: it hears the point, no menu is shown.
  QPoint lTold(-1, -1);
  fList.OnContextPopup = [&](QObject* Sender, const QPoint& pPos, bool& pHandled) {
    EXPECT_EQ(Sender, &fList);
    lTold = pPos;
    pHandled = true;
  };
  bool lPopupSeen = false;
  QTimer::singleShot(0, &fList, [&] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      lPopupSeen = true;
      lPopup->close();
    }
  });
  EXPECT_TRUE(fList.ShowContextMenu(fList.viewport()->mapToGlobal(lAt)).isEmpty());
  EXPECT_EQ(lTold, lAt);
  QCoreApplication::processEvents();
  EXPECT_FALSE(lPopupSeen);

  // Not handled: a right click on the selected row shows the list's menu; Copy runs.
  fList.OnContextPopup = [](QObject*, const QPoint&, bool&) {};
  QString lMenuName;
  QTimer::singleShot(0, &fList, [&] {
    if (auto* lPopup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      lMenuName = lPopup->accessibleName();
      if (QAction* lCopy = FindContextMenuVerb(lPopup, u"COPY"_s))
        lCopy->trigger();
      lPopup->close();
    }
  });
  QContextMenuEvent lClick(QContextMenuEvent::Mouse, lAt, fList.viewport()->mapToGlobal(lAt));
  QCoreApplication::sendEvent(fList.viewport(), &lClick);
  EXPECT_FALSE(lMenuName.isEmpty());
  EXPECT_EQ(ClipboardPaths(), QStringList{fMount});
}

// From the keyboard: Ctrl+C copies the selected row's path after the hooks, Shift+F10 shows
// the menu below the selected row's text.
TEST_F(DriveListCommands, KeysCopyAndShowTheMenuBelowTheSelectedRow)
{
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  Select(fShare);
  QGuiApplication::clipboard()->clear();
  bool lAllow = false;
  int lAsked = 0;
  fList.OnBeforeShellCommand() = [&](QObject*, const QString&, const Ref<IItemIdListCollection>&, bool& pAllow) {
    ++lAsked;
    pAllow = lAllow;
  };
  QTest::keyClick(&fList, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(lAsked, 1);
  EXPECT_TRUE(ClipboardPaths().isEmpty());
  lAllow = true;
  QTest::keyClick(&fList, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardPaths(), QStringList{fShare});
  EXPECT_FALSE(fList.InvokeCommandOnSelected(saOpen));
  fList.clearSelection();
  EXPECT_FALSE(fList.InvokeCommandOnSelected(saCopy));
  fList.OnBeforeShellCommand() = nullptr;

  Select(fMount);
  const QModelIndex lRow = fList.Model()->index(fList.Model()->RowOf(fMount), 0);
  QPoint lShownAt(-1, -1);
  QTimer::singleShot(0, &fList, [&] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      lShownAt = lPopup->pos();
      lPopup->close();
    }
  });
  QTest::keyClick(&fList, Qt::Key_F10, Qt::ShiftModifier);
  const QPoint lBelowText = fList.viewport()->mapToGlobal(fList.visualRect(lRow).bottomLeft());
  EXPECT_LE((lShownAt - lBelowText).manhattanLength(), 2) << lShownAt.x() << ',' << lShownAt.y();
}

// Open in File Manager is one of the list's own commands on the selected rows, asked of the
// hooks first like the others.
TEST_F(DriveListCommands, OpenInFileExplorerRunsOnTheSelectedRowsAfterTheHooks)
{
  EXPECT_FALSE(fList.InvokeCommandOnSelected(saExplore)) << "nothing selected";
  Select(fShare);
  QString lVerb;
  QStringList lPaths;
  fList.OnBeforeShellCommand() = [&](QObject*, const QString& pVerb, const Ref<IItemIdListCollection>& pItems,
                                     bool& pAllow) {
    lVerb = pVerb;
    for (const Ref<IItemIdList>& lItem : pItems->Items())
      lPaths.append(lItem->Path());
    pAllow = false;
  };
  EXPECT_FALSE(fList.InvokeCommandOnSelected(saExplore));
  fList.OnBeforeShellCommand() = nullptr;
  EXPECT_EQ(lVerb.toUpper(), QStringLiteral("EXPLORE"));
  EXPECT_EQ(lPaths, QStringList{fShare});
}

// The keys and the double click of the custom file list run the drive list's own commands:
// Enter, Alt+Enter and a double click open nothing, Ctrl+V adds no rows and Ctrl+X marks none
// as cut (no hook is even asked). Delete waits while a path is typed in; after the entry it
// takes the selected row off.
TEST_F(DriveListCommands, TheInheritedKeysRunOnlyTheListsOwnCommands)
{
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  const QString lFile = fFolder.filePath(QStringLiteral("file.txt"));
  {
    QFile lOut(lFile);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
  }
  auto* lData = new QMimeData;
  lData->setUrls({QUrl::fromLocalFile(lFile)});
  QGuiApplication::clipboard()->setMimeData(lData);
  int lAsked = 0;
  fList.OnBeforeShellCommand() = [&](QObject*, const QString&, const Ref<IItemIdListCollection>&, bool& pAllow) {
    ++lAsked;
    pAllow = false;
  };
  const QStringList lRows = Paths(fList);
  Select(fMount);
  const struct
  {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } cKeys[] = {{Qt::Key_Return, Qt::NoModifier},
               {Qt::Key_Enter, Qt::KeypadModifier},
               {Qt::Key_Return, Qt::AltModifier},
               {Qt::Key_V, Qt::ControlModifier},
               {Qt::Key_X, Qt::ControlModifier}};
  for (const auto& lKey : cKeys)
    QTest::keyClick(&fList, lKey.Key, lKey.Modifiers);
  const QModelIndex lRow = fList.Model()->index(fList.Model()->RowOf(fMount), 0);
  QTest::mouseDClick(fList.viewport(), Qt::LeftButton, {}, fList.visualRect(lRow).center());
  EXPECT_EQ(lAsked, 0);
  EXPECT_EQ(Paths(fList), lRows);
  EXPECT_FALSE(fList.Model()->TQivBaseShellListModel::Item(lRow.row()).Cut);
  EXPECT_FALSE(fList.IsEditing());

  fList.SetReadOnly(false);
  Select(fMount);
  const QModelIndex lEdited = fList.Model()->index(fList.Model()->RowOf(fMount), 0);
  fList.edit(lEdited);
  ASSERT_TRUE(fList.IsEditing());
  QLineEdit* lEditor = qobject_cast<QLineEdit*>(fList.indexWidget(lEdited));
  ASSERT_TRUE(lEditor);
  QTest::keyClick(&fList, Qt::Key_Delete);
  EXPECT_EQ(Paths(fList), lRows);
  QTest::keyClick(lEditor, Qt::Key_Escape);
  EXPECT_FALSE(fList.IsEditing());
  Select(fMount);
  QTest::keyClick(&fList, Qt::Key_Delete);
  EXPECT_EQ(fList.Model()->RowOf(fMount), -1);
  EXPECT_EQ(fList.ExcludeList(), QStringList{fMount});
  fList.OnBeforeShellCommand() = nullptr;
}

} // namespace
