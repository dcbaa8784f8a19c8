// The folder list's columns, sorting and check boxes offscreen, its model under the model
// tester (fatal) while columns come and go: the header menu lists the folder's columns and
// shows and hides them; widths and order remembered per folder and read back bounded;
// sorting by column and direction with the " .. " row first; the check modes.
#include "core/base/Qiv.Exceptions.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"
#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"
#include "gui/shell/Qiv.Shell.Controls.HeaderMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.ViewStateBags.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.ViewSettings.h"
#include "shellitems/QivItemIdList.h"
#include "shellitems/ShellLink.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/shell/ShellListTestSupport.h"
#include "tests/platform/RegistryTestFolder.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList ActionTexts(const QMenu* pMenu)
{
  QStringList lTexts;
  for (const QAction* lAction : pMenu->actions())
    if (!lAction->isSeparator())
      lTexts.push_back(lAction->text());
  return lTexts;
}

QAction* ActionNamed(const QMenu* pMenu, const QString& pText)
{
  for (QAction* lAction : pMenu->actions())
    if (lAction->text() == pText)
      return lAction;
  return nullptr;
}

QString Title(const QString& pFolder, const TShellColumnId& pId)
{
  return TQivShellColumnProvider::ReadColumnInfo(TQivItemIdList::Parse(pFolder), pId).fTitle;
}

// The texts of one column, row by row.
QStringList ColumnTexts(const TFilledList& pList, const TShellColumnId& pId)
{
  QStringList lTexts;
  const TQivBaseShellListModel* lModel = pList.List.Model();
  const int lColumn = lModel->ColumnOf(pId);
  for (int i = 0; i < lModel->Count(); ++i)
    lTexts.push_back(lModel->data(lModel->index(i, lColumn)).toString());
  return lTexts;
}

bool WaitFilled(TQivShellList& pList)
{
  if (!pList.IsFilling())
    return true;
  QSignalSpy lFilled(&pList, &TQivShellList::ItemsFilled);
  return lFilled.wait(cListGuardMs);
}

} // namespace

// The menu offers the folder's columns, checked while shown, the name column fixed; its
// entries show a column (filled with values) and hide one; a refused change keeps the mark.
TEST(ShellListColumns, TheHeaderMenuListsTheFolderColumnsAndTogglesThem)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a.txt"_s), "abc");
  MakeFile(lDir.filePath(u"b.txt"_s), "defgh");
  TFilledList lList(lDir.path());
  const Ref<IItemIdList> lFolder = TQivItemIdList::Parse(lDir.path());
  QStringList lExpected;
  for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, true))
    lExpected.push_back(TQivShellColumnProvider::ReadColumnInfo(lFolder, lId).fTitle);
  lExpected.removeAll(QString()); // untitled columns are not offered

  QMenu* lMenu = lList.List.GetHeaderMenu();
  ASSERT_TRUE(lMenu);
  EXPECT_EQ(ActionTexts(lMenu), lExpected + QStringList({AdditionalColumnsCaption()}));
  for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, true)) {
    if (Title(lDir.path(), lId).isEmpty())
      continue;
    QAction* lAction = ActionNamed(lMenu, Title(lDir.path(), lId));
    ASSERT_TRUE(lAction);
    EXPECT_EQ(lAction->isChecked(), lList.List.IsColumnVisible(lId)) << lAction->text().toStdString();
  }
  EXPECT_FALSE(ActionNamed(lMenu, Title(lDir.path(), TShellColumns::Name()))->isEnabled());
  ASSERT_FALSE(lList.List.IsColumnVisible(TShellColumns::Attributes()));

  // Shown: the column comes with the values of every row.
  QSignalSpy lChanged(&lList.List, &TQivBaseShellListView::ShellColumnChanged);
  ActionNamed(lMenu, Title(lDir.path(), TShellColumns::Attributes()))->trigger();
  ASSERT_TRUE(lList.List.IsColumnVisible(TShellColumns::Attributes()));
  ASSERT_TRUE(WaitFilled(lList.List));
  for (const QString& lText : ColumnTexts(lList, TShellColumns::Attributes()))
    EXPECT_FALSE(lText.isEmpty());
  EXPECT_EQ(ColumnTexts(lList, TShellColumns::Name()), QStringList({u"a.txt"_s, u"b.txt"_s}));

  // Hidden: gone from the list, the other columns keep their values.
  const QStringList lSizes = ColumnTexts(lList, TShellColumns::Size());
  QMenu* lAgain = lList.List.GetHeaderMenu();
  EXPECT_TRUE(ActionNamed(lAgain, Title(lDir.path(), TShellColumns::Attributes()))->isChecked());
  ActionNamed(lAgain, Title(lDir.path(), TShellColumns::ElementType()))->trigger();
  EXPECT_FALSE(lList.List.IsColumnVisible(TShellColumns::ElementType()));
  EXPECT_EQ(lList.List.GetColumnPosition(TShellColumns::ElementType()), -1);
  EXPECT_EQ(ColumnTexts(lList, TShellColumns::Size()), lSizes);
  ASSERT_EQ(lChanged.count(), 2);
  EXPECT_EQ(lChanged.at(1).at(1).value<TQivShellColumnChangedEvent>(), scRemoved);

  // Refused by the handler: the mark and the column stay.
  lList.List.OnBeforeShellColumnChanged = [](const TShellColumnId&, TQivShellColumnChangedEvent) { return false; };
  QMenu* lThird = lList.List.GetHeaderMenu();
  QAction* lSize = ActionNamed(lThird, Title(lDir.path(), TShellColumns::Size()));
  lSize->trigger();
  EXPECT_TRUE(lSize->isChecked());
  EXPECT_TRUE(lList.List.IsColumnVisible(TShellColumns::Size()));

  // A handler may describe a column otherwise: in the header and the menu alike.
  lList.List.OnGetColumnInfo = [](const TShellColumnId& pId, TColumnInfo& pInfo) {
    if (pId == TShellColumns::CreateTime())
      pInfo.fTitle = u"Born"_s;
  };
  lList.List.OnBeforeShellColumnChanged = {};
  ASSERT_GE(lList.List.ShowColumn(TShellColumns::CreateTime()), 0);
  const int lBorn = lList.List.Model()->ColumnOf(TShellColumns::CreateTime());
  EXPECT_EQ(lList.List.Model()->headerData(lBorn, Qt::Horizontal).toString(), u"Born"_s);
  EXPECT_TRUE(ActionNamed(lList.List.GetHeaderMenu(), u"Born"_s));

  // The name column is never hidden; a column twice hidden or not offered changes nothing.
  EXPECT_EQ(lList.List.HideColumn(TShellColumns::Name()), -2);
  EXPECT_EQ(lList.List.HideColumn(TShellColumns::ElementType()), -3);
  EXPECT_EQ(lList.List.ShowColumn(TShellColumns::CreateCustomId(7)), -1);
}

// "Additional..." opens the chooser of all the folder's columns: what is ticked there is
// shown, what is unticked hidden; Cancel changes nothing.
TEST(ShellListColumns, TheChooserShowsTheTickedColumnsAndHidesTheOthers)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  TFilledList lList(lDir.path());
  const auto Choose = [&](const QString& pButton) {
    const auto lAnswer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
      auto* lForm = qobject_cast<TQivActionSearcherResultsForm*>(pWindow);
      ASSERT_TRUE(lForm);
      for (const TShellColumnId& lId : {TShellColumns::Attributes(), TShellColumns::Size()}) {
        lForm->SearchInputEdit()->clear();
        QTest::keyClicks(lForm->SearchInputEdit(), Title(lDir.path(), lId).toLower());
        QTest::keyClick(lForm->SearchInputEdit(), Qt::Key_Down);
        EXPECT_EQ(lForm->ResultList()->currentIndex().data().toString(), Title(lDir.path(), lId));
        QTest::keyClick(lForm->ResultList(), Qt::Key_Space);
      }
      if (auto* lButton = lForm->findChild<QPushButton*>(pButton))
        lButton->click();
    });
    ActionNamed(lList.List.GetHeaderMenu(), AdditionalColumnsCaption())->trigger();
  };
  const TColumnArray lBefore = lList.List.GetVisibleColumns();
  Choose(u"CancelButton"_s);
  EXPECT_EQ(lList.List.GetVisibleColumns(), lBefore);
  Choose(u"OkButton"_s);
  EXPECT_TRUE(lList.List.IsColumnVisible(TShellColumns::Attributes()));
  EXPECT_FALSE(lList.List.IsColumnVisible(TShellColumns::Size()));
  ASSERT_TRUE(WaitFilled(lList.List));
  for (const QString& lText : ColumnTexts(lList, TShellColumns::Attributes()))
    EXPECT_FALSE(lText.isEmpty());
}

// A shell column hidden and shown again comes back as wide as it was, in its place.
TEST(ShellListColumns, AHiddenColumnShownAgainKeepsItsWidthAndPlace)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  TFilledList lList(lDir.path());
  const TColumnArray lBefore = lList.List.GetVisibleColumns();
  const int lSize = lList.List.Model()->ColumnOf(TShellColumns::Size());
  ASSERT_GE(lSize, 0);
  lList.List.header()->resizeSection(lSize, 150);
  ASSERT_EQ(lList.List.HideColumn(TShellColumns::Size()), -1);
  EXPECT_EQ(lList.List.RememberedColumnWidth(
                TQivShellColumnProvider::ReadColumnInfo(lList.List.FolderIdList(), TShellColumns::Size()).fShellIndex),
            -150);
  const int lPosition = lList.List.ShowColumn(TShellColumns::Size());
  EXPECT_EQ(lList.List.GetVisibleColumns(), lBefore);
  EXPECT_EQ(lPosition, lList.List.GetColumnPosition(TShellColumns::Size()));
  EXPECT_EQ(lList.List.header()->sectionSize(lList.List.Model()->ColumnOf(TShellColumns::Size())), 150);
}

// Custom columns by number: unique, kept with their values and width while hidden, not
// wiped when the rows are filled again.
TEST(ShellListColumns, CustomColumnsAreUniqueAndKeptWhileHidden)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  TFilledList lList(lDir.path());
  TQivShellListColumns& lColumns = lList.List.Columns();
  EXPECT_FALSE(lColumns.HasCustomColumns());
  const TShellColumnId lTag = TShellColumns::CreateCustomId(7);
  const int lColumn = lColumns.Add(7, u"Tag"_s, 80);
  EXPECT_EQ(lList.List.Model()->ColumnOf(lTag), lColumn);
  EXPECT_TRUE(lColumns.HasCustomColumns());
  EXPECT_TRUE(lColumns.IsCustomColumn(lColumn));
  EXPECT_FALSE(lColumns.IsCustomColumn(0));
  EXPECT_EQ(lList.List.GetVisibleColumns().back(), lTag);
  try {
    lColumns.Add(7);
    ADD_FAILURE() << "a used number was taken";
  } catch (const EArgumentException& lError) {
    EXPECT_EQ(lError.Message(), u"pPid must be unique."_s);
  }
  EXPECT_EQ(lColumns.Count(), int(lList.List.Model()->Columns().size()));
  const int lRow = lList.Row("a");
  lList.List.Model()->SetColumnValue(lRow, lColumn, u"red"_s, 1);

  // The rows filled again keep the caller's value.
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SmartRefresh();
  ASSERT_TRUE(lFilled.wait(cListGuardMs));
  ASSERT_TRUE(lList.List.Model()->Item(lRow).Initialized);
  EXPECT_EQ(ColumnTexts(lList, lTag), QStringList{u"red"_s});

  // Hidden, it stays with its value; shown again, with its width.
  QSignalSpy lChanged(&lList.List, &TQivBaseShellListView::ShellColumnChanged);
  EXPECT_EQ(lList.List.HideColumn(lTag), -1);
  EXPECT_FALSE(lList.List.IsColumnVisible(lTag));
  EXPECT_EQ(lList.List.GetColumnPosition(lTag), -1);
  EXPECT_EQ(lList.List.Model()->ColumnOf(lTag), lColumn);
  EXPECT_EQ(lList.List.HideColumn(lTag), -3);
  EXPECT_FALSE(lList.List.GetVisibleColumns().back() == lTag);
  EXPECT_EQ(lList.List.ShowColumn(lTag), lList.List.header()->count() - 1);
  EXPECT_EQ(lList.List.header()->sectionSize(lColumn), 80);
  EXPECT_EQ(ColumnTexts(lList, lTag), QStringList{u"red"_s});
  ASSERT_EQ(lChanged.count(), 2);
  EXPECT_EQ(lChanged[0][1].value<TQivShellColumnChangedEvent>(), scRemoved);
  EXPECT_EQ(lChanged[1][1].value<TQivShellColumnChangedEvent>(), scAdded);
}

// Custom columns added where the folder's columns are made: one between shell columns keeps
// its place when more are shown, one after them all does not; each folder makes them anew.
TEST(ShellListColumns, CustomColumnsOfOnCreateColumnsBetweenShellColumnsArePinned)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"sub"_s));
  MakeFile(lDir.filePath(u"a"_s));
  const TShellColumnId lBetween = TShellColumns::CreateCustomId(1);
  const TShellColumnId lAfter = TShellColumns::CreateCustomId(2);
  TFilledList lList;
  int lCalls = 0;
  lList.List.OnCreateColumns = [&](TQivBaseShellListView* Sender) {
    ++lCalls;
    // the name and size columns only, the custom ones between and after them
    for (const TShellColumnId& lId : Sender->GetVisibleColumns())
      if (!(lId == TShellColumns::Name()) && !(lId == TShellColumns::Size()))
        Sender->HideColumn(lId);
    Sender->ShowColumn(TShellColumns::Size());
    Sender->Columns().Add(1, u"Between"_s, 60, 1);
    Sender->Columns().Add(2, u"After"_s, 60);
  };
  const TColumnArray lMade{TShellColumns::Name(), lBetween, TShellColumns::Size(), lAfter};
  ASSERT_TRUE(lList.Open(lDir.path()));
  EXPECT_EQ(lCalls, 1);
  EXPECT_EQ(lList.List.GetVisibleColumns(), lMade);
  // The folder's columns of lower rank than Size come after the pinned column, one of
  // higher rank after Size: the column after them all was not pinned and stays last.
  ASSERT_GE(lList.List.ShowColumn(TShellColumns::WriteTime()), 0);
  ASSERT_GE(lList.List.ShowColumn(TShellColumns::ElementType()), 0);
  ASSERT_GE(lList.List.ShowColumn(TShellColumns::CreateTime()), 0);
  EXPECT_EQ(lList.List.GetVisibleColumns(),
            TColumnArray({TShellColumns::Name(), lBetween, TShellColumns::WriteTime(), TShellColumns::ElementType(),
                          TShellColumns::Size(), TShellColumns::CreateTime(), lAfter}));

  // Another folder: its columns are made again, with the custom ones.
  ASSERT_TRUE(lList.Open(lDir.filePath(u"sub"_s)));
  EXPECT_EQ(lCalls, 2);
  EXPECT_EQ(lList.List.GetVisibleColumns(), lMade);
}

// With persistent view settings each folder keeps its own order and widths, also for a new
// list; a folder never set up shows the folder's own columns.
TEST(ShellListColumns, WidthsAndOrderAreRememberedPerFolder)
{
  const TRegistryTestFolder lRegistry;
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"one"_s));
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"two"_s));
  const QString lOne = lDir.filePath(u"one"_s);
  const QString lTwo = lDir.filePath(u"two"_s);
  MakeFile(lOne + u"/f"_s);
  MakeFile(lTwo + u"/g"_s);

  TColumnArray lDefaults;
  TColumnArray lOneColumns;
  {
    TFilledList lList;
    lList.List.SetPersistViewSettings(TQivPersistViewSettings::Persistent);
    ASSERT_TRUE(lList.Open(lOne));
    lDefaults = lList.List.GetVisibleColumns();
    QHeaderView* lHeader = lList.List.header();
    const int lType = lList.List.Model()->ColumnOf(TShellColumns::ElementType());
    lHeader->moveSection(lHeader->visualIndex(lType), 1);
    lHeader->resizeSection(lList.List.Model()->ColumnOf(TShellColumns::Size()), 177);
    ASSERT_GE(lList.List.ShowColumn(TShellColumns::Attributes()), 0);
    ASSERT_TRUE(WaitFilled(lList.List));
    lOneColumns = lList.List.GetVisibleColumns();
    EXPECT_NE(lOneColumns, lDefaults);

    ASSERT_TRUE(lList.Open(lTwo));
    EXPECT_EQ(lList.List.GetVisibleColumns(), lDefaults);
    lHeader->resizeSection(lList.List.Model()->ColumnOf(TShellColumns::Size()), 66);

    ASSERT_TRUE(lList.Open(lOne));
    EXPECT_EQ(lList.List.GetVisibleColumns(), lOneColumns);
    EXPECT_EQ(lHeader->sectionSize(lList.List.Model()->ColumnOf(TShellColumns::Size())), 177);
    EXPECT_EQ(lList.List.GetColumnPosition(TShellColumns::ElementType()), 1);
    ASSERT_TRUE(lList.Open(lTwo));
    EXPECT_EQ(lHeader->sectionSize(lList.List.Model()->ColumnOf(TShellColumns::Size())), 66);
  }
  // A list made later reads the same.
  TFilledList lLater;
  lLater.List.SetPersistViewSettings(TQivPersistViewSettings::Persistent);
  ASSERT_TRUE(lLater.Open(lOne));
  EXPECT_EQ(lLater.List.GetVisibleColumns(), lOneColumns);
  EXPECT_EQ(lLater.List.header()->sectionSize(lLater.List.Model()->ColumnOf(TShellColumns::Size())), 177);
}

// Each bag name keeps its own columns for a folder.
TEST(ShellListColumns, ColumnsAreKeptPerPropertyBagName)
{
  const TRegistryTestFolder lRegistry;
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"one"_s));
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"two"_s));
  const QString lOne = lDir.filePath(u"one"_s);
  const QString lTwo = lDir.filePath(u"two"_s);
  const auto lOpen = [](TFilledList& pList, const QString& pBag) {
    pList.List.SetPersistViewSettings(TQivPersistViewSettings::Persistent);
    pList.List.SetPropertyBagName(pBag);
    EXPECT_EQ(pList.List.PropertyBagName(), pBag);
  };
  TColumnArray lDefaults;
  {
    TFilledList lList;
    lOpen(lList, u"Left"_s);
    ASSERT_TRUE(lList.Open(lOne));
    lDefaults = lList.List.GetVisibleColumns();
    ASSERT_GE(lList.List.ShowColumn(TShellColumns::Attributes()), 0);
    ASSERT_TRUE(lList.Open(lTwo));
  }
  TFilledList lOther;
  lOpen(lOther, u"Right"_s);
  ASSERT_TRUE(lOther.Open(lOne));
  EXPECT_EQ(lOther.List.GetVisibleColumns(), lDefaults);
  TFilledList lSame;
  lOpen(lSame, u"Left"_s);
  ASSERT_TRUE(lSame.Open(lOne));
  EXPECT_TRUE(lSame.List.IsColumnVisible(TShellColumns::Attributes()));
}

// Stored columns are read bounded: keys the folder does not offer and repeated keys are
// dropped, the name column is always there, widths are clamped to the view.
TEST(ShellListColumns, StoredColumnsAreReadBounded)
{
  const TRegistryTestFolder lRegistry;
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"f"_s));
  const Ref<IItemIdList> lFolder = TQivItemIdList::Parse(lDir.path());
  {
    const auto lSettings = Make<TQivViewSettingsPropertyBag>(false);
    ASSERT_TRUE(lSettings->Open(lFolder, QString()));
    TColumnInfoArray lStored;
    const auto lColumn = [](const TShellColumnId& pId, std::uint32_t pWidth) {
      TColumnInfo lInfo;
      lInfo.fShellColumn = pId;
      lInfo.fWidth = pWidth;
      return lInfo;
    };
    lStored.append(lColumn(TShellColumns::Size(), 4000000000u));
    lStored.append(lColumn(TShellColumnId(TFormatId(0x1234, 0x5678), 99), 120)); // no such column
    lStored.append(lColumn(TShellColumns::CreateCustomId(3), 120));              // not the folder's
    lStored.append(lColumn(TShellColumns::Size(), 90));                          // twice
    lStored.append(lColumn(TShellColumns::WriteTime(), 0));
    lSettings->WriteColumnInfo(lStored);
  }
  TFilledList lList;
  lList.List.SetPersistViewSettings(TQivPersistViewSettings::Persistent);
  ASSERT_TRUE(lList.Open(lDir.path()));
  EXPECT_EQ(lList.List.GetVisibleColumns(),
            TColumnArray({TShellColumns::Name(), TShellColumns::Size(), TShellColumns::WriteTime()}));
  QHeaderView* lHeader = lList.List.header();
  const int lSize = lHeader->sectionSize(lList.List.Model()->ColumnOf(TShellColumns::Size()));
  EXPECT_GT(lSize, 0);
  EXPECT_LE(lSize, std::max(lList.List.viewport()->width(), lList.List.screen()->availableGeometry().width()));
  EXPECT_GE(lHeader->sectionSize(lList.List.Model()->ColumnOf(TShellColumns::WriteTime())), 20);

  // A stream that is no column list (too short, a count past its end): the folder's own
  // columns, and the list writes a sound one when it leaves.
  TColumnArray lDefaults;
  for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, false))
    lDefaults.push_back(lId);
  for (const QByteArray& lBroken : {QByteArray("\xfd\xdf\xdf\xfd"), QByteArray(24, '\xff')}) {
    {
      std::unique_ptr<TViewStatePropertyBag> lBag;
      ASSERT_EQ(TViewStatePropertyBag::Open(lDir.path(), u"Shell\\{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}"_s,
                                            SHGVSPB_FOLDER, &lBag),
                0u);
      ASSERT_EQ(lBag->WriteStream(u"ColInfo"_s, lBroken), 0u);
    }
    TFilledList lBrokenList;
    lBrokenList.List.SetPersistViewSettings(TQivPersistViewSettings::Persistent);
    ASSERT_TRUE(lBrokenList.Open(lDir.path()));
    EXPECT_EQ(lBrokenList.List.GetVisibleColumns(), lDefaults);
  }
  const auto lWritten = Make<TQivViewSettingsPropertyBag>(false);
  ASSERT_TRUE(lWritten->Open(lFolder, QString()));
  TColumnInfoArray lRead;
  EXPECT_NO_THROW(lRead = lWritten->ReadColumnInfo());
  EXPECT_EQ(lRead.size(), qsizetype(lDefaults.size()));
}

// Each column sorts both ways with the " .. " row first; a click on a new column starts
// descending for numbers and dates, ascending for texts; the header's arrow follows.
TEST(ShellListColumns, SortsByColumnAndDirectionWithTheParentRowFirst)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"b9.txt"_s), "012");
  MakeFile(lDir.filePath(u"b10.txt"_s), "0123456789");
  MakeFile(lDir.filePath(u"a.dat"_s), "01234");
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"dir"_s));
  TFilledList lList(lDir.path(), true);
  TQivShellList& lView = lList.List;
  QSignalSpy lSorted(&lView, &TQivBaseShellListView::Sorted);

  struct TCase
  {
    TShellColumnId Column;
    int Direction;
    QStringList Captions;
  };
  const TCase lCases[] = {
      {TShellColumns::Name(), 1, {u" .. "_s, u"dir"_s, u"a.dat"_s, u"b9.txt"_s, u"b10.txt"_s}},
      {TShellColumns::Name(), -1, {u" .. "_s, u"b10.txt"_s, u"b9.txt"_s, u"a.dat"_s, u"dir"_s}},
      {TShellColumns::Size(), 1, {u" .. "_s, u"dir"_s, u"b9.txt"_s, u"a.dat"_s, u"b10.txt"_s}},
      {TShellColumns::Size(), -1, {u" .. "_s, u"b10.txt"_s, u"a.dat"_s, u"b9.txt"_s, u"dir"_s}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Column.ToString().toStdString() + ' ' + std::to_string(lCase.Direction));
    lView.Sort(lCase.Column, lCase.Direction);
    EXPECT_EQ(lList.Captions(), lCase.Captions);
    EXPECT_EQ(lView.SortedBy(), lCase.Column);
    EXPECT_EQ(lView.ReverseSortOrder(), lCase.Direction == -1);
    EXPECT_TRUE(lView.header()->isSortIndicatorShown());
    EXPECT_EQ(lView.header()->sortIndicatorSection(), lView.Model()->ColumnOf(lCase.Column));
    EXPECT_EQ(lView.header()->sortIndicatorOrder(), lCase.Direction == -1 ? Qt::DescendingOrder : Qt::AscendingOrder);
  }

  // By the header: the sort column again reverses; a number column starts descending, a
  // text column ascending.
  const int lNameAt = lView.GetColumnPosition(TShellColumns::Name());
  lView.Sort(TShellColumns::Name(), 1);
  QTest::mouseClick(lView.header()->viewport(), Qt::LeftButton, {},
                    QPoint(lView.header()->sectionViewportPosition(lView.header()->logicalIndex(lNameAt)) + 5, 5));
  EXPECT_TRUE(lView.ReverseSortOrder());
  lView.SetSortColumn(lView.GetColumnPosition(TShellColumns::Size()));
  EXPECT_EQ(lView.SortedBy(), TShellColumns::Size());
  EXPECT_TRUE(lView.ReverseSortOrder());
  lView.SetSortColumn(lView.GetColumnPosition(TShellColumns::WriteTime()));
  EXPECT_TRUE(lView.ReverseSortOrder());
  lView.SetSortColumn(lView.GetColumnPosition(TShellColumns::ElementType()));
  EXPECT_FALSE(lView.ReverseSortOrder());
  EXPECT_EQ(lList.Captions().front(), u" .. "_s);

  // The invalid key changes nothing; a position out of range and a key no column has fail.
  lSorted.clear();
  const QStringList lOrder = lList.Captions();
  lView.Sort(TShellColumns::Invalid(), 1);
  EXPECT_EQ(lSorted.count(), 0);
  EXPECT_THROW(lView.SetSortColumn(lView.header()->count()), EArgumentException);
  EXPECT_THROW(lView.Sort(TShellColumnId(TFormatId(0x1234, 0x5678), 99), 1), ENavloraError);
  EXPECT_EQ(lView.SortedBy(), TShellColumns::ElementType());

  // Off: the order stays and the arrow goes; on again with the stored column.
  lView.SetSortColumn(-1);
  EXPECT_FALSE(lView.IsSorted());
  EXPECT_FALSE(lView.header()->isSortIndicatorShown());
  EXPECT_EQ(lList.Captions(), lOrder);
  lView.Sort(TShellColumns::Size(), 1);
  lView.SetIsSorted(false);
  lView.Sort();
  EXPECT_EQ(lList.Captions(), lCases[2].Captions);

  // The sort column hidden: by name, the arrow off that column.
  ASSERT_EQ(lView.HideColumn(TShellColumns::Size()), -1);
  EXPECT_EQ(lList.Captions(), lCases[0].Captions);
  EXPECT_EQ(lView.SortColumn(), -1);
}

// A descendant's compare function replaces the model's order, the list user's OnCompare has
// the last word, and the direction applies to both; the " .. " row stays first.
TEST(ShellListColumns, TheCompareFunctionAndOnCompareDecideTheOrderInBothDirections)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const char* lName : {"zz", "a", "yyy", "bbbb"})
    MakeFile(lDir.filePath(QString::fromLatin1(lName)));
  TFilledList lList(lDir.path(), true);
  TQivShellList& lView = lList.List;
  TQivBaseShellListModel* lModel = lView.Model();
  int lColumnSeen = -2;
  // by the length of the name, whatever the column
  lModel->CustomCompare = [&](const TQivShellListItem& pLeft, const TQivShellListItem& pRight, int pColumn) {
    lColumnSeen = pColumn;
    return int(pLeft.NameBytes.size()) - int(pRight.NameBytes.size());
  };
  struct TCase
  {
    bool WithOnCompare;
    int Direction;
    QStringList Captions;
  };
  const TCase cCases[] = {
      {false, 1, {u" .. "_s, u"a"_s, u"zz"_s, u"yyy"_s, u"bbbb"_s}},
      {false, -1, {u" .. "_s, u"bbbb"_s, u"yyy"_s, u"zz"_s, u"a"_s}},
      // "bbbb" always first: the direction reverses that too
      {true, 1, {u" .. "_s, u"bbbb"_s, u"a"_s, u"zz"_s, u"yyy"_s}},
      {true, -1, {u" .. "_s, u"yyy"_s, u"zz"_s, u"a"_s, u"bbbb"_s}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(std::to_string(lCase.WithOnCompare) + ' ' + std::to_string(lCase.Direction));
    if (lCase.WithOnCompare)
      lModel->OnCompare = [](const TQivShellListItem& pLeft, const TQivShellListItem& pRight, int, int& pResult) {
        if ((pLeft.NameBytes == "bbbb") != (pRight.NameBytes == "bbbb"))
          pResult = pLeft.NameBytes == "bbbb" ? -1 : 1;
      };
    lView.Sort(TShellColumns::Name(), lCase.Direction);
    EXPECT_EQ(lList.Captions(), lCase.Captions);
    EXPECT_EQ(lColumnSeen, lModel->ColumnOf(TShellColumns::Name()));
  }
  // Without them the model's own order again.
  lModel->CustomCompare = nullptr;
  lModel->OnCompare = nullptr;
  lView.Sort(TShellColumns::Name(), 1);
  EXPECT_EQ(lList.Captions(), (QStringList{u" .. "_s, u"a"_s, u"bbbb"_s, u"yyy"_s, u"zz"_s}));
}

// Check modes: Checkboxes on gives SelectionList, Simple keeps the rows' own marks; a click on
// the box of one of several selected rows marks them all, a click on the caption none;
// Space toggles, with Ctrl or Shift it does not; disabled rows stay; AutoCheckSelect marks
// what is selected.
TEST(ShellListColumns, CheckBoxesActInEachCheckMode)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const char* lName : {"a", "b", "c", "d"})
    MakeFile(lDir.filePath(QString::fromLatin1(lName)));
  TFilledList lList(lDir.path());
  TQivShellList& lView = lList.List;
  TQivBaseShellListModel* lModel = lView.Model();
  TQivSelectionList lSelection;
  lModel->SetSelectionList(&lSelection);

  lView.SetCheckboxes(true);
  EXPECT_EQ(lView.CheckMode(), TQivCheckMode::SelectionList);
  lView.ToggleChecked(lList.Row("a"));
  EXPECT_EQ(lSelection.Paths(), QStringList({lDir.filePath(u"a"_s)}));
  lView.SetCheckboxes(false);
  EXPECT_EQ(lView.CheckMode(), TQivCheckMode::None);

  lView.SetCheckMode(TQivCheckMode::Simple);
  ASSERT_TRUE(lView.Checkboxes());
  EXPECT_FALSE(lView.IsItemChecked(lList.Row("a"))); // the rows' own marks, not the list's
  QItemSelection lThree;
  for (const char* lName : {"a", "b", "c"})
    lThree.select(lModel->index(lList.Row(lName), 0), lModel->index(lList.Row(lName), lModel->columnCount() - 1));
  lView.selectionModel()->select(lThree, QItemSelectionModel::ClearAndSelect);
  lView.selectionModel()->setCurrentIndex(lModel->index(lList.Row("b"), 0), QItemSelectionModel::NoUpdate);
  QTest::mouseClick(lView.viewport(), Qt::LeftButton, {}, lView.CheckBoxRect(lList.Row("b")).center());
  for (const char* lName : {"a", "b", "c"})
    EXPECT_TRUE(lView.IsItemChecked(lList.Row(lName))) << lName;
  EXPECT_FALSE(lView.IsItemChecked(lList.Row("d")));
  EXPECT_EQ(lView.selectionModel()->selectedRows().size(), 3);
  EXPECT_EQ(lSelection.Paths(), QStringList({lDir.filePath(u"a"_s)}));

  // Space on a selected row: all selected rows the other way; with Ctrl or Shift nothing.
  lView.setFocus();
  QTest::keyClick(&lView, Qt::Key_Space, Qt::ControlModifier);
  QTest::keyClick(&lView, Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_TRUE(lView.IsItemChecked(lList.Row("b")));
  lView.selectionModel()->select(lThree, QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(&lView, Qt::Key_Space);
  for (const char* lName : {"a", "b", "c"})
    EXPECT_FALSE(lView.IsItemChecked(lList.Row(lName))) << lName;

  // A row alone; its caption is no check box; a disabled row stays.
  const int lD = lList.Row("d");
  QTest::mouseClick(lView.viewport(), Qt::LeftButton, {}, lView.CheckBoxRect(lD).center());
  EXPECT_TRUE(lView.IsItemChecked(lD));
  QTest::mouseClick(lView.viewport(), Qt::LeftButton, {}, lView.visualRect(lModel->index(lD, 0)).center());
  EXPECT_TRUE(lView.IsItemChecked(lD));
  lModel->SetItemCheckState(lD, ssDisabled);
  QTest::mouseClick(lView.viewport(), Qt::LeftButton, {}, lView.CheckBoxRect(lD).center());
  lView.selectionModel()->setCurrentIndex(lModel->index(lD, 0), QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(&lView, Qt::Key_Space);
  lView.ToggleChecked(lD);
  EXPECT_EQ(lView.GetItemSelectionState(lD), ssDisabled);

  // The mark follows the selection.
  lView.SetCheckMode(TQivCheckMode::AutoCheckSelect);
  const int lA = lList.Row("a");
  lView.selectionModel()->setCurrentIndex(lModel->index(lA, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_TRUE(lView.IsItemChecked(lA));
  QTest::keyClick(&lView, Qt::Key_Down);
  EXPECT_FALSE(lView.IsItemChecked(lA));
  EXPECT_TRUE(lView.IsItemChecked(lList.Row("b")));
  EXPECT_EQ(lSelection.Paths(), QStringList({lDir.filePath(u"a"_s)}));
}

// The name column stays first where it is fixed and moves where it is not; the auto-size
// column takes the rest of the view, never under 80 pixels; a reset gives the folder's own
// columns and forgets the remembered widths.
TEST(ShellListColumns, NameColumnPlaceAutoSizeColumnAndReset)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  TFilledList lList(lDir.path());
  TQivShellList& lView = lList.List;
  QHeaderView* lHeader = lView.header();
  const int lName = lView.Model()->ColumnOf(TShellColumns::Name());
  const TColumnArray lDefaults = lView.GetVisibleColumns();

  EXPECT_FALSE(lView.NameColumnFixed()); // the folder list's
  lHeader->moveSection(lHeader->visualIndex(lName), 2);
  EXPECT_EQ(lView.GetColumnPosition(TShellColumns::Name()), 2);
  lView.SetNameColumnFixed(true);
  EXPECT_EQ(lView.GetColumnPosition(TShellColumns::Name()), 0);
  lHeader->moveSection(lHeader->visualIndex(lName), 3);
  EXPECT_EQ(lView.GetColumnPosition(TShellColumns::Name()), 0);
  lHeader->moveSection(3, 0); // another column onto the name column's place
  EXPECT_EQ(lView.GetColumnPosition(TShellColumns::Name()), 0);

  const auto lTotal = [&] {
    int lSum = 0;
    for (int i = 0; i < lHeader->count(); ++i)
      lSum += lHeader->sectionSize(i);
    return lSum;
  };
  lView.resize(1200, 400); // room for every column
  lView.SetAutoSizeColumn(0);
  EXPECT_EQ(lTotal(), lView.viewport()->width());
  ASSERT_GE(lView.ShowColumn(TShellColumns::Attributes()), 0);
  EXPECT_EQ(lTotal(), lView.viewport()->width());
  lHeader->resizeSection(lView.Model()->ColumnOf(TShellColumns::Size()), 2000);
  lView.AdjustAutoSizeColumn();
  EXPECT_EQ(lHeader->sectionSize(lName), 80);

  const int lSizeIndex =
      TQivShellColumnProvider::ReadColumnInfo(lView.FolderIdList(), TShellColumns::Size()).fShellIndex;
  ASSERT_EQ(lView.HideColumn(TShellColumns::Size()), -1);
  EXPECT_LT(lView.RememberedColumnWidth(lSizeIndex), 0);
  lView.SetAutoSizeColumn(-1);
  lView.ResetColumns();
  EXPECT_EQ(lView.GetVisibleColumns(), lDefaults);
  EXPECT_EQ(lView.RememberedColumnWidth(lSizeIndex), 0);
  ASSERT_TRUE(WaitFilled(lView));
  for (const QString& lText : ColumnTexts(lList, TShellColumns::Size()))
    EXPECT_FALSE(lText.isEmpty());
}

// Two lists on one shell link: one navigates and the other follows; a row selected in one is
// selected in the other; a mark set in one shows in the other; the link's veto stops a
// navigation.
TEST(ShellListLink, ListsOnOneLinkFollowEachOther)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"f"_s));
  MakeFile(lDir.filePath(u"g"_s));
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"sub"_s));
  auto lSelection = std::make_shared<TQivSelectionList>();
  TQivSelectionList* const lMarks = lSelection.get();
  const Ref<TQivShellLink> lLink = Make<TQivShellLink>(Ref<IQivShellHistory>(Make<TPidlHistory>()), lSelection);
  TFilledList lA;
  TFilledList lB;
  lA.List.SetShellLink(lLink.get());
  lB.List.SetShellLink(lLink.get());
  EXPECT_TRUE(lLink->IsRegistered(&lA.List));

  QSignalSpy lBFilled(&lB.List, &TQivShellList::ItemsFilled);
  ASSERT_TRUE(lA.Open(lDir.path()));
  EXPECT_EQ(lB.List.Path(), lDir.path());
  ASSERT_TRUE(lBFilled.count() > 0 || lBFilled.wait(cListGuardMs));
  EXPECT_EQ(lB.Captions(), lA.Captions());

  lA.List.SetChangeDelay(0);
  lA.List.SetSelectedFiles({u"g"_s});
  EXPECT_EQ(lB.List.SelectedFiles(), QStringList({u"g"_s}));

  lA.List.SetCheckboxes(true);
  lB.List.SetCheckboxes(true);
  lA.List.ToggleChecked(lA.Row("f"));
  EXPECT_EQ(lMarks->Paths(), QStringList({lDir.filePath(u"f"_s)}));
  EXPECT_TRUE(lB.List.IsItemChecked(lB.Row("f")));
  EXPECT_FALSE(lB.List.IsItemChecked(lB.Row("g")));

  lLink->OnNavigating = [](IInterface*, const Ref<IItemIdList>&, bool& pCancel) { pCancel = true; };
  lA.List.SetPath(lDir.filePath(u"sub"_s));
  EXPECT_EQ(lA.List.Path(), lDir.path());
  EXPECT_EQ(lB.List.Path(), lDir.path());

  // A link that goes first leaves the list on its own, its marks no longer the link's.
  {
    const Ref<TQivShellLink> lShortLived =
        Make<TQivShellLink>(Ref<IQivShellHistory>(Make<TPidlHistory>()), std::make_shared<TQivSelectionList>());
    lB.List.SetShellLink(lShortLived.get());
    EXPECT_FALSE(lLink->IsRegistered(&lB.List));
    EXPECT_EQ(lB.List.Model()->SelectionList(), lShortLived->SelectionList());
  }
  EXPECT_EQ(lB.List.GetShellLink(), nullptr);
  EXPECT_EQ(lB.List.Model()->SelectionList(), nullptr);
  lB.List.SetPath(lDir.filePath(u"sub"_s));
  EXPECT_EQ(lB.List.Path(), lDir.filePath(u"sub"_s));
}

// Columns shown and hidden while the work items fill the rows: the values made for the
// columns before a change reach their columns by key, and every row ends with its own values.
TEST(ShellListColumns, ColumnsShownAndHiddenWhileRowsFillEndWithEachRowsValues)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  constexpr int cFiles = 300;
  for (int i = 0; i < cFiles; ++i)
    MakeFile(lDir.filePath(QStringLiteral("f%1").arg(i)), QByteArray(i % 97, 'x'));
  TFilledList lList;
  TQivShellList& lView = lList.List;
  QSignalSpy lPopulated(&lView, &TQivShellList::Populated);
  lView.SetPath(lDir.path());
  ASSERT_TRUE(lPopulated.wait(cListGuardMs));
  const TQivBaseShellListModel* lModel = lView.Model();
  const auto lExpectOwnSizes = [&] {
    const int lSize = lModel->ColumnOf(TShellColumns::Size());
    ASSERT_GE(lSize, 0);
    ASSERT_EQ(lModel->ColumnOf(TShellColumns::ElementType()), -1);
    ASSERT_EQ(lModel->Count(), cFiles);
    for (int lRow = 0; lRow < lModel->Count(); ++lRow) {
      const int lNumber = lModel->Item(lRow).Caption().mid(1).toInt();
      EXPECT_EQ(lModel->data(lModel->index(lRow, lSize), TQivBaseShellListModel::SortValueRole).toLongLong(),
                lNumber % 97)
          << lModel->Item(lRow).Caption().toStdString();
    }
  };
  // The type column stands before the size column: values made while it was shown and
  // taken after it went would land one column off if they were taken by position. The
  // rows' first values are all still on their way here.
  lView.HideColumn(TShellColumns::ElementType());
  ASSERT_TRUE(WaitFilled(lView));
  lExpectOwnSizes();
  for (int lRound = 0; lRound < 12; ++lRound) {
    lView.HideColumn(TShellColumns::ElementType());
    QCoreApplication::processEvents(); // some of the work items' answers arrive between
    lView.ShowColumn(TShellColumns::ElementType());
    QCoreApplication::processEvents();
  }
  lView.HideColumn(TShellColumns::ElementType());
  ASSERT_TRUE(WaitFilled(lView));
  lExpectOwnSizes();
}

// The columns fit their contents once the visible rows have their values, within the bounds.
TEST(ShellListColumns, AutoAdjustedWidthsFitTheFilledRows)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lLong = u"a-rather-long-file-name-that-needs-room.txt"_s;
  MakeFile(lDir.filePath(lLong));
  MakeFile(lDir.filePath(u"b"_s));
  TFilledList lList;
  TQivShellList& lView = lList.List;
  QSignalSpy lPopulated(&lView, &TQivShellList::Populated);
  QSignalSpy lAdjusted(&lView, &TQivBaseShellListView::ColumnWidthsAdjusted);
  lView.SetPath(lDir.path());
  ASSERT_TRUE(lPopulated.wait(cListGuardMs));
  lView.AutoAdjustColumnWidths(50, 750);
  if (lAdjusted.count() == 0) { // the rows' values were still on their way
    ASSERT_TRUE(lAdjusted.wait(cListGuardMs));
  }
  EXPECT_FALSE(lView.IsFilling());
  QHeaderView* lHeader = lView.header();
  EXPECT_GE(lHeader->sectionSize(lView.Model()->ColumnOf(TShellColumns::Name())),
            lView.fontMetrics().horizontalAdvance(lLong));
  for (int i = 0; i < lHeader->count(); ++i) {
    EXPECT_GE(lHeader->sectionSize(i), 50);
    EXPECT_LE(lHeader->sectionSize(i), 750);
  }
}

// The background menu's "Sort by" entries sort as a click on the column's header: by key, a
// number column first descending, the same entry again the other way.
TEST(ShellListColumns, TheBackgroundMenusSortEntriesSortByKey)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"small"_s), "1");
  MakeFile(lDir.filePath(u"large"_s), "123456");
  TFilledList lList(lDir.path());
  TQivBackgroundContextMenu* lMenu = lList.List.BackgroundContextMenu();
  ASSERT_TRUE(lMenu);
  lMenu->Prepare();
  const int lSize = lList.List.Model()->ColumnOf(TShellColumns::Size());
  const auto lEntry = [&] {
    return lMenu->SortMenu()->findChild<QAction*>(u"_SortColumnPopupMenuItem"_s + QString::number(lSize));
  };
  ASSERT_TRUE(lEntry());
  lEntry()->trigger();
  EXPECT_EQ(lList.List.SortedBy(), TShellColumns::Size());
  EXPECT_TRUE(lList.List.ReverseSortOrder());
  EXPECT_EQ(lList.Captions(), QStringList({u"large"_s, u"small"_s}));
  lMenu->Prepare();
  lEntry()->trigger();
  EXPECT_FALSE(lList.List.ReverseSortOrder());
  EXPECT_EQ(lList.Captions(), QStringList({u"small"_s, u"large"_s}));
}
