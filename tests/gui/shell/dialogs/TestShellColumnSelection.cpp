// The column chooser of the shell lists over the columns of a temporary folder: its model
// under the model tester; the folder's columns shown with the chosen ones checked and
// first, a check that moves its row only when the list is ordered anew, columns hidden by
// the caller and by the filter (by caption, or by canonical name for a filter with "."),
// the name column that stays checked, the caller's columns, the pick-one mode, Cancel; a
// folder list's columns shown, kept in their order and hidden through the chooser.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Shell.Controls.SearchEdit.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "gui/shell/dialogs/QIVDialogs.ColumnSelection.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/QivItemIdList.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper limit in milliseconds for a dialog run and for the wait until the folder list is filled.
// Passing tests close the dialog themselves, so it costs time only when something hangs.
constexpr int cColumnsGuardMs = 30000;

// Each test gets a new fixture object, so folder, dialog and columns start fresh. Within one test
// the same dialog serves several runs, and what was set or chosen in one run is still there in the
// next.
class ShellColumnSelectionTest : public testing::Test
{
protected:
  // A failed ASSERT here keeps the test body from running, so the tests may rely on a valid folder
  // and a filled column list.
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    fDialog.SetFolderIdList(TQivItemIdList::Parse(fDir.path()));
    const Ref<IQivShellColumnProvider> lProvider = Make<TQivShellColumnProvider>();
    // The expected columns are asked for the same id list the dialog got and keep the provider's
    // order. Columns without a caption are left out, because the tests compare counts with the
    // rows shown and find rows by caption.
    for (const TShellColumnId& lId : lProvider->GetColumns(fDialog.FolderIdList(), true)) {
      const QString lCaption = lProvider->GetColumnInfo(fDialog.FolderIdList(), lId).fTitle;
      if (!lCaption.isEmpty())
        fFolderColumns.append({lId, lCaption});
    }
    ASSERT_GT(fFolderColumns.size(), 4);
  }

  // Runs the dialog; pSteps act on its window (under the model tester) and must close it.
  // pExecute runs the dialog (Execute itself unless given).
  bool Run(const std::function<void(TQivShellColumnSelectionForm&)>& pSteps, const std::function<bool()>& pExecute = {})
  {
    // Shown arrives while Execute is still running, which is the only moment the steps can reach
    // the window. The connection is kept so that it can be cut after the run.
    const QMetaObject::Connection lShown =
        QObject::connect(&fDialog, &TQivBaseDialog::Shown, &fDialog, [&](QWidget* pWindow) {
          auto* lForm = qobject_cast<TQivShellColumnSelectionForm*>(pWindow);
          // A failed ASSERT leaves only this lambda, not Run or the test. The window then stays
          // open until the guard cancels it; the same goes for an ASSERT inside pSteps.
          ASSERT_NE(lForm, nullptr);
          // Lives as long as the steps and checks the model on every change they cause. In Fatal
          // mode a broken model rule ends the whole program instead of failing one test.
          QAbstractItemModelTester lTester(lForm->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
          pSteps(*lForm);
        });
    // Fires from the event loop of the open dialog. Being local, it is gone when Run returns and
    // can't cancel a later run.
    QTimer lGuard;
    lGuard.setSingleShot(true);
    QObject::connect(&lGuard, &QTimer::timeout, &fDialog, [&] {
      ADD_FAILURE() << "the chooser stayed open";
      fDialog.Cancel();
    });
    lGuard.start(cColumnsGuardMs);
    // An empty std::function counts as false, so the default argument leads to the plain Execute.
    const bool lResult = pExecute ? pExecute() : fDialog.Execute(nullptr);
    // The lambda holds pSteps by reference, which is valid for this call only. Left connected, it
    // would run the old steps again in the next Run.
    QObject::disconnect(lShown);
    return lResult;
  }

  // Reads through the model's rows, so the result is what the user sees: filtered, in the current
  // order and with captions changed by the caller.
  static QStringList Captions(const TQivShellColumnSelectionForm& pForm)
  {
    QStringList lCaptions;
    for (int lRow = 0; lRow < pForm.Model()->rowCount(); ++lRow)
      lCaptions.append(pForm.Model()->index(lRow).data().toString());
    return lCaptions;
  }
  // A caption that isn't shown gives -1 from indexOf and thus no usable row. Get the index anew
  // after the list was ordered or filtered, since it stands for a position.
  static QModelIndex RowOf(const TQivShellColumnSelectionForm& pForm, const QString& pCaption)
  {
    const QStringList lCaptions = Captions(pForm);
    return pForm.Model()->index(int(lCaptions.indexOf(pCaption)));
  }
  // Gives the folder's own caption, even when a handler renamed the column in the dialog, and an
  // empty string for an unknown id.
  QString CaptionOf(const TShellColumnId& pId) const
  {
    for (const auto& [lId, lCaption] : fFolderColumns)
      if (lId == pId)
        return lCaption;
    return {};
  }

  // Declared before the dialog, so the folder exists first and is removed only after the dialog is
  // gone.
  QTemporaryDir fDir;
  TQivShellColumnSelectionDialog fDialog;
  QList<QPair<TShellColumnId, QString>> fFolderColumns;
};

} // namespace

TEST_F(ShellColumnSelectionTest, TheFoldersColumnsAreShownTheChosenCheckedAndFirst)
{
  const QString lSize = CaptionOf(TShellColumns::Size());
  ASSERT_FALSE(lSize.isEmpty());
  // Only the size column is asked for; the name column is expected to be checked all the same.
  fDialog.SetSelectedColumns({TShellColumns::Size()});
  QStringList lShown;
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    EXPECT_EQ(pForm.windowTitle(), QStringLiteral("Select columns..."));
    EXPECT_EQ(pForm.PromptLabel()->text(), QStringLiteral("Select columns..."));
    EXPECT_EQ(pForm.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(pForm.CancelButton()->text(), QStringLiteral("Cancel"));
    lShown = Captions(pForm);
    pForm.OkButton()->click();
  }));
  ASSERT_EQ(lShown.size(), fFolderColumns.size());
  // the checked ones in the folder's order, then the others by caption
  QStringList lExpected;
  QStringList lOthers;
  // The conditional picks the list to append to. With the folder order Name, Type, Size, Date,
  // lExpected becomes Name, Size and lOthers becomes Type, Date, which the sort turns into Date,
  // Type.
  for (const auto& [lId, lCaption] : fFolderColumns)
    (lId == TShellColumns::Name() || lId == TShellColumns::Size() ? lExpected : lOthers).append(lCaption);
  std::sort(lOthers.begin(), lOthers.end(),
            [](const QString& pLeft, const QString& pRight) { return pLeft.compare(pRight, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(lShown, lExpected + lOthers);
  // OK: the checked and the unchecked columns, in the folder's order
  EXPECT_EQ(fDialog.SelectedColumns().size(), 2);
  EXPECT_TRUE(fDialog.SelectedColumns().contains(TShellColumns::Name()));
  EXPECT_TRUE(fDialog.SelectedColumns().contains(TShellColumns::Size()));
  // With no column hidden, each one must end up in exactly one of the two lists: 10 folder columns
  // with 2 selected leave 8 deselected.
  EXPECT_EQ(fDialog.SelectedColumns().size() + fDialog.DeselectedColumns().size(), fFolderColumns.size());
  EXPECT_FALSE(fDialog.DeselectedColumns().contains(TShellColumns::Size()));
}

TEST_F(ShellColumnSelectionTest, ACheckMovesItsRowWhenTheListIsOrderedAnew)
{
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    // Only the name column is checked at the start, so the last row is an unchecked one.
    const QString lLast = Captions(pForm).last();
    const QModelIndex lRow = RowOf(pForm, lLast);
    ASSERT_TRUE(pForm.Model()->setData(lRow, Qt::Checked, Qt::CheckStateRole));
    // the row stays where it is while the user checks
    EXPECT_EQ(Captions(pForm).last(), lLast);
    EXPECT_EQ(lRow.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // An empty filter hides nothing; the call is made for the new order. Rows Name, A, B, Z with Z
    // checked become Name, Z, A, B, so Z moves from row 3 to row 1.
    pForm.Model()->ApplyFilter({});
    // now among the checked ones, after the name column
    EXPECT_EQ(Captions(pForm).indexOf(lLast), 1);
    // unchecked again it goes back among the others
    ASSERT_TRUE(pForm.Model()->setData(pForm.Model()->index(1), Qt::Unchecked, Qt::CheckStateRole));
    pForm.Model()->ApplyFilter({});
    EXPECT_EQ(Captions(pForm).last(), lLast);
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(fDialog.SelectedColumns(), QList<TShellColumnId>({TShellColumns::Name()}));
}

TEST_F(ShellColumnSelectionTest, ColumnsHiddenByTheCallerAndTheFilter)
{
  const TShellColumnId lHiddenId = fFolderColumns.last().first;
  const QString lHidden = fFolderColumns.last().second;
  const QString lSize = CaptionOf(TShellColumns::Size());
  // Called for a column before it is added. Caption and hide flag are references the handler may
  // change; pHide is set on every call and is true for one id only.
  fDialog.OnBeforeColumnsAdd = [&](QObject*, const TShellColumnId& pId, QString& pCaption, bool& pHide) {
    pHide = pId == lHiddenId;
    if (pId == TShellColumns::Size())
      pCaption = QStringLiteral("Bytes");
  };
  fDialog.SetSelectedColumns({TShellColumns::Size()});
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    EXPECT_FALSE(Captions(pForm).contains(lHidden));
    EXPECT_TRUE(Captions(pForm).contains(QStringLiteral("Bytes")));
    EXPECT_FALSE(Captions(pForm).contains(lSize));
    // by caption, case ignored; a checked column the filter hides is still chosen
    Q_EMIT pForm.FilterEdit()->InvokeSearch(QStringLiteral("  nAm "));
    EXPECT_EQ(Captions(pForm), QStringList({CaptionOf(TShellColumns::Name())}));
    // a filter with "." matches canonical names, here one the caption does not hold
    Q_EMIT pForm.FilterEdit()->InvokeSearch(TShellColumns::Size().ToString());
    EXPECT_EQ(Captions(pForm), QStringList({QStringLiteral("Bytes")}));
    Q_EMIT pForm.FilterEdit()->InvokeSearch(QStringLiteral("zzz-no-such-column"));
    // OK is pressed with no row in view, so the result checked below can't come from the visible
    // rows.
    EXPECT_EQ(pForm.Model()->rowCount(), 0);
    pForm.OkButton()->click();
  }));
  EXPECT_TRUE(fDialog.SelectedColumns().contains(TShellColumns::Size()));
  EXPECT_TRUE(fDialog.SelectedColumns().contains(TShellColumns::Name()));
  // A column hidden by the caller is in neither list, unlike one hidden by the filter, which keeps
  // its state.
  EXPECT_FALSE(fDialog.DeselectedColumns().contains(lHiddenId));
  EXPECT_FALSE(fDialog.SelectedColumns().contains(lHiddenId));
}

TEST_F(ShellColumnSelectionTest, TheNameColumnStaysChecked)
{
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    const QModelIndex lName = RowOf(pForm, CaptionOf(TShellColumns::Name()));
    ASSERT_TRUE(lName.isValid());
    // The flag keeps the view from toggling the box; setData has to refuse as well, for changes
    // made from code.
    EXPECT_FALSE(pForm.Model()->flags(lName).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(pForm.Model()->setData(lName, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(lName.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    pForm.OkButton()->click();
  }));
  EXPECT_TRUE(fDialog.SelectedColumns().contains(TShellColumns::Name()));
}

TEST_F(ShellColumnSelectionTest, TheCallersColumnsComeAfterTheFolders)
{
  // Both ids share the format id and differ only in the number, 7 and 8, so they must be told
  // apart by the pair.
  const TShellColumnId lOwn(TFormatId::Make(0x12345678, 1, 2, 3), 7);
  const TShellColumnId lSupplied(TFormatId::Make(0x12345678, 1, 2, 3), 8);
  EXPECT_EQ(fDialog.AddCustomColumn(lOwn, QStringLiteral("Own column")), 0);
  int lCalls = 0;
  // finished on the first call: the column it gave is still added
  fDialog.OnColumnsAdd = [&](QObject*, TShellColumnId& pId, QString& pCaption, bool& pFinished) {
    ++lCalls;
    EXPECT_FALSE(pId.IsValid());
    pId = lSupplied;
    pCaption = QStringLiteral("Supplied column");
    pFinished = true;
  };
  fDialog.SetSelectedColumns({lOwn, lSupplied});
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    // AllColumns is used because the visible rows put checked columns first. With 10 folder
    // columns it holds 12 entries, the own column at 10 and the supplied one at 11.
    const QList<TColInfoWithState>& lAll = pForm.Model()->AllColumns();
    ASSERT_EQ(lAll.size(), fFolderColumns.size() + 2);
    EXPECT_EQ(lAll[lAll.size() - 2].Info.fTitle, QStringLiteral("Own column"));
    EXPECT_EQ(lAll.last().Info.fTitle, QStringLiteral("Supplied column"));
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(lCalls, 1);
  EXPECT_EQ(fDialog.SelectedColumns(), QList<TShellColumnId>({TShellColumns::Name(), lOwn, lSupplied}));
}

TEST_F(ShellColumnSelectionTest, WithoutMultiSelectOneColumnIsPicked)
{
  fDialog.SetMultiSelect(false);
  // The preset must not count as a pick: the first run selects no row and ends with an empty
  // result.
  fDialog.SetSelectedColumns({TShellColumns::Size()});
  // OK without a selected row: nothing
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    // An invalid value for the check state means that the view draws no box.
    EXPECT_FALSE(pForm.Model()->index(0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(pForm.Model()->flags(pForm.Model()->index(1)).testFlag(Qt::ItemIsUserCheckable));
    pForm.OkButton()->click();
  }));
  EXPECT_TRUE(fDialog.SelectedColumns().isEmpty());
  EXPECT_TRUE(fDialog.DeselectedColumns().isEmpty());

  const QString lSize = CaptionOf(TShellColumns::Size());
  ASSERT_TRUE(Run([&](TQivShellColumnSelectionForm& pForm) {
    // without check boxes the list is by caption only
    QStringList lSorted = Captions(pForm);
    std::sort(lSorted.begin(), lSorted.end(), [](const QString& pLeft, const QString& pRight) {
      return pLeft.compare(pRight, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(Captions(pForm), lSorted);
    pForm.ColumnsList()->setCurrentIndex(RowOf(pForm, lSize));
    pForm.OkButton()->click();
  }));
  // In this mode the name column is not added to the result.
  EXPECT_EQ(fDialog.SelectedColumns(), QList<TShellColumnId>({TShellColumns::Size()}));
}

TEST_F(ShellColumnSelectionTest, CancelChoosesNothing)
{
  fDialog.SetSelectedColumns({TShellColumns::Size()});
  EXPECT_FALSE(Run([&](TQivShellColumnSelectionForm& pForm) { pForm.CancelButton()->click(); }));
  EXPECT_TRUE(fDialog.SelectedColumns().isEmpty());
  EXPECT_EQ(fDialog.Version(), QStringLiteral("TQivShellColumnSelectionDialog V12.3.0.931"));
  // SetUp gave fDialog a folder on disk; the new dialog below has none and reports SF_INVALID.
  EXPECT_EQ(fDialog.SpecialFolder(), SF_FILESYSTEMFOLDER);
  TQivShellColumnSelectionDialog lDefault;
  EXPECT_EQ(lDefault.SpecialFolder(), SF_INVALID);
  EXPECT_TRUE(lDefault.MultiSelect());
}

TEST_F(ShellColumnSelectionTest, AFolderListShowsKeepsAndHidesTheChosenColumns)
{
  QFile lFile(fDir.path() + QStringLiteral("/sample.txt"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  TQivShellList lList;
  lList.resize(700, 300);
  lList.show();
  // Must exist before SetPath, since the list may be filled during that call. The count is looked
  // at first because wait only notices later signals.
  QSignalSpy lFilled(&lList, &TQivShellList::ItemsFilled);
  lList.SetPath(fDir.path());
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cColumnsGuardMs));
  const auto lShownIds = [&] {
    QList<TShellColumnId> lIds;
    for (const TColumnInfo& lColumn : lList.CurrentColumnInfos())
      lIds.append(lColumn.fShellColumn);
    return lIds;
  };
  // an order of the user's: the folder's shown columns after the name backwards
  QList<TColumnInfo> lOrdered = lList.CurrentColumnInfos();
  // The name and at least two more, otherwise reversing the rest would change nothing. Name, Size,
  // Type, Date becomes Name, Date, Type, Size.
  ASSERT_GE(lOrdered.size(), 3);
  std::reverse(lOrdered.begin() + 1, lOrdered.end());
  lList.ApplyColumnInfos(lOrdered);
  const QList<TShellColumnId> lBefore = lShownIds();
  ASSERT_EQ(lBefore.size(), lOrdered.size());
  const TShellColumnId lDropped = lBefore[1];
  TShellColumnId lAdded;
  // The loop doesn't stop at the first hit, so the last column the list doesn't show is taken.
  for (const auto& [lId, lCaption] : fFolderColumns)
    if (!lBefore.contains(lId))
      lAdded = lId;
  ASSERT_TRUE(lAdded.IsValid());

  QList<bool> lCheckedAtStart;
  // ChooseShellListColumns gets the fixture's dialog, so the steps and the guard of Run work on
  // the window it opens.
  ASSERT_TRUE(Run(
      [&](TQivShellColumnSelectionForm& pForm) {
        for (const TShellColumnId& lId : lBefore)
          lCheckedAtStart.append(RowOf(pForm, CaptionOf(lId)).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        EXPECT_TRUE(pForm.Model()->setData(RowOf(pForm, CaptionOf(lDropped)), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_TRUE(pForm.Model()->setData(RowOf(pForm, CaptionOf(lAdded)), Qt::Checked, Qt::CheckStateRole));
        pForm.OkButton()->click();
      },
      [&] { return ChooseShellListColumns(lList, fDialog); }));
  EXPECT_EQ(lCheckedAtStart, QList<bool>(lBefore.size(), true));
  // Kept columns hold their places and the new one goes to the end: Name, Date, Type, Size without
  // Date and with Owner gives Name, Type, Size, Owner.
  QList<TShellColumnId> lExpected = lBefore;
  lExpected.removeAll(lDropped);
  lExpected.append(lAdded);
  EXPECT_EQ(lShownIds(), lExpected);
  EXPECT_FALSE(lList.IsColumnVisible(lDropped));
  EXPECT_TRUE(lList.IsColumnVisible(lAdded));

  // cancelled: nothing changes
  ASSERT_FALSE(Run([&](TQivShellColumnSelectionForm& pForm) { pForm.CancelButton()->click(); },
                   [&] { return ChooseShellListColumns(lList, fDialog); }));
  // Cancelling empties the dialog's selection, and that empty result must not reach the list.
  EXPECT_EQ(lShownIds(), lExpected);
}
