// The search paths' bar offscreen over drives of the test's own: the popup's commands on the
// drive list (removal into the exclude list, reset, a browsed location, pasted and imported
// paths, the typed entry), the panel's labels kept in step with the list's check marks, the
// row of labels wrapping out of sight, the remove button's hot zone, and pinning; every model
// under the fatal model tester, every control named.
#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/shell/DriveListTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace DriveListTest;

namespace {

template <class TPanel>
class PanelFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* lPath : {"/", "/home", "/Data", "/media/file9", "/media/file10"})
      fFake->Set(QString::fromUtf8(lPath), 100 * cGiB, 40 * cGiB);
    fTester = Attach(List(), fFake, {QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/Data")});
    // a label's item and icon arrive from the worker pool, and its width with them
    QObject::connect(&fPanel, &TQivDriveListPanel::PathLabelAdded, &fPanel, [this](TPathLabelEx* pLabel) {
      fUnresolved.insert(pLabel);
      QObject::connect(pLabel, &TQivPathLabel::Resolved, pLabel, [this, pLabel] { fUnresolved.remove(pLabel); });
      QObject::connect(pLabel, &QObject::destroyed, &fPanel, [this, pLabel] { fUnresolved.remove(pLabel); });
    });
    fPanel.resize(600, 25);
    ASSERT_TRUE(FillAndWait(List()));
  }
  void TearDown() override
  {
    SetRemoteClipboardSource(nullptr);
    fFake->Release();
  }

  TQivDriveList& List() { return *fPanel.DriveList(); }
  TQivDriveListModel& Model() { return *List().Model(); }
  bool IsChecked(const QString& pPath) { return Model().GetChecked(Model().RowOf(pPath)); }
  void SetChecked(const QString& pPath, bool pChecked)
  {
    Model().SetItemCheckState(Model().RowOf(pPath), pChecked ? ssChecked : ssUnChecked);
  }
  void Select(const QStringList& pPaths)
  {
    List().clearSelection();
    for (const QString& lPath : pPaths)
      List().selectionModel()->select(Model().index(Model().RowOf(lPath), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QStringList Labels(TSelection pWhich) const
  {
    QStringList lPaths = fPanel.GetPathsInPanel(pWhich);
    lPaths.sort();
    return lPaths;
  }
  // Shows the panel in a window (a child's size changes at once, a window's when the
  // platform says so), the pointer below the panel; PointAt moves it over the row of labels.
  void ShowPanel()
  {
    fPanel.setParent(&fWindow);
    fPanel.move(0, 0);
    fWindow.resize(1700, 60);
    fWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fWindow));
    ASSERT_TRUE(QTest::qWaitFor([this] { return fUnresolved.isEmpty(); }, 10000));
    QTest::mouseMove(&fWindow, QPoint(fWindow.width() - 1, fWindow.height() - 1));
  }
  // The pointer to pAt in the row of labels.
  void PointAt(const QPoint& pAt) { QTest::mouseMove(fPanel.ContentPanel(), pAt); }
  // The pointer to a point of pLabel's hot zone.
  void PointAtRemoveZone(TPathLabelEx* pLabel)
  {
    PointAt(QPoint(pLabel->geometry().left() + ScaleValue(&fPanel, 25), pLabel->geometry().center().y()));
  }
  // The labels in the order the row shows them.
  QStringList RowOrder() const
  {
    QStringList lPaths;
    for (TPathLabelEx* lLabel : fPanel.PathLabels())
      lPaths.append(lLabel->Path());
    return lPaths;
  }

  std::shared_ptr<TFakeDrives> fFake = std::make_shared<TFakeDrives>();
  // Labels whose item has not arrived yet.
  QSet<TPathLabelEx*> fUnresolved;
  // Holds the panel once shown; goes after it.
  QWidget fWindow;
  TPanel fPanel;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

using DriveListPopup = PanelFixture<TQivDriveListPanel>;
using DriveListPanel = PanelFixture<TQivDriveListPanel>;
using PinDriveListPanel = PanelFixture<TQivPinDriveListPanel>;

const QString cRoot = QStringLiteral("/");
const QString cHome = QStringLiteral("/home");
const QString cData = QStringLiteral("/Data");

// ---- the popup

TEST_F(DriveListPopup, RemovedRowsStayOutUntilTheListIsReset)
{
  TQivDriveListPopup* lPopup = fPanel.Popup();
  Select({cRoot, cHome, cData});
  lPopup->ContextMenu()->aboutToShow();
  ASSERT_TRUE(lPopup->RemoveFromDriveListAction()->isEnabled());
  lPopup->RemoveFromDriveListAction()->trigger();
  EXPECT_EQ(Paths(List()), QStringList());
  QStringList lExcluded = List().ExcludeList();
  lExcluded.sort();
  EXPECT_EQ(lExcluded, (QStringList{cRoot, cData, cHome}));
  // nothing selected: nothing to remove
  lPopup->ContextMenu()->aboutToShow();
  EXPECT_FALSE(lPopup->RemoveFromDriveListAction()->isEnabled());

  ASSERT_TRUE(FillAndWait(List()));
  EXPECT_EQ(Paths(List()), QStringList());

  QSignalSpy lPopulated(&List(), &TQivDriveList::Populated);
  lPopup->ResetToDefaultAction()->trigger();
  ASSERT_TRUE(lPopulated.wait(10000));
  EXPECT_TRUE(List().ExcludeList().isEmpty());
  QStringList lPaths = Paths(List());
  lPaths.sort();
  EXPECT_EQ(lPaths, (QStringList{cRoot, cData, cHome}));
  // the root comes back checked, and so gets its label
  EXPECT_TRUE(IsChecked(cRoot));
  EXPECT_EQ(Labels(slAll), QStringList{cRoot});
}

TEST_F(DriveListPopup, ABrowsedLocationIsAddedWithoutItsCredentials)
{
  TQivDriveListPopup* lPopup = fPanel.Popup();
  struct TCase
  {
    const char* Chosen;
    const char* Expected;
    bool Listed; // only local and network paths are rows of the list
  };
  const TCase cCases[] = {
      {"file:///media/file9", "/media/file9", true},
      {"ssh://alice:secret@example.org/srv/data", "ssh://example.org/srv/data", false},
      {"s3://AKIDEXAMPLE:wJalrXUtnFEMI@bucket/logs", "s3://bucket/logs", false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Chosen);
    TScanTargetBrowserProperties lAsked;
    lPopup->SetBrowser([&](const TURL&, const TScanTargetBrowserProperties& pProperties) {
      lAsked = pProperties;
      return TURL::Create(QString::fromUtf8(lCase.Chosen));
    });
    QSignalSpy lAdded(lPopup, &TQivDriveListPopup::LocationAdded);
    lPopup->BrowseAndAddPathAction()->trigger();
    EXPECT_EQ(lAsked.DialogTitle, QStringLiteral("Search location selection"));
    EXPECT_EQ(lAsked.HeaderTitle, QStringLiteral("Select a search location"));
    ASSERT_EQ(lAdded.count(), 1);
    const QString lLocation = lAdded.at(0).at(0).toString();
    EXPECT_EQ(lLocation.toStdString(), lCase.Expected);
    for (const char* lSecret : {"alice", "secret", "AKIDEXAMPLE", "wJalr"}) {
      EXPECT_FALSE(lLocation.contains(QString::fromUtf8(lSecret)));
    }
    EXPECT_EQ(lPopup->LastSelectedPath(), lLocation);
    EXPECT_EQ(Model().RowOf(lLocation) >= 0, lCase.Listed);
    if (lCase.Listed) {
      EXPECT_TRUE(IsChecked(lLocation));
    }
  }
  // cancelled: nothing changes
  lPopup->SetBrowser([](const TURL&, const TScanTargetBrowserProperties&) { return TURL::Empty(); });
  const QStringList lBefore = Paths(List());
  lPopup->BrowseForFolder();
  EXPECT_EQ(Paths(List()), lBefore);
}

TEST_F(DriveListPopup, PastedAndImportedPathsLeaveTheExcludeList)
{
  TQivDriveListPopup* lPopup = fPanel.Popup();
  List().SetExcludeList({QStringLiteral("/media/file9"), QStringLiteral("/media/file10")});
  // Ctrl+V on the list: one path of the clipboard, checked
  QString lClipboard = QStringLiteral("/media/file9");
  SetRemoteClipboardSource([&lClipboard] { return TRemoteClipboardContent{{}, lClipboard, false}; });
  QTest::keyClick(&List(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_GE(Model().RowOf(QStringLiteral("/media/file9")), 0);
  EXPECT_TRUE(IsChecked(QStringLiteral("/media/file9")));
  EXPECT_FALSE(List().ExcludeList().contains(QStringLiteral("/media/file9")));
  // text that is neither a path nor an address adds nothing
  const QStringList lBefore = Paths(List());
  for (const char* lText : {"not a path", "relative/folder", "/a\n/b", "*.txt"}) {
    SCOPED_TRACE(lText);
    EXPECT_FALSE(lPopup->AddPastedText(QString::fromUtf8(lText)));
    lClipboard = QString::fromUtf8(lText);
    QTest::keyClick(&List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Paths(List()), lBefore);
  }

  // a file of paths: each line added unchecked, also one on the exclude list
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFile = lDir.filePath(QStringLiteral("paths.txt"));
  QFile lOut(lFile);
  ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
  lOut.write("/media/file10\n\n  /home  \n");
  lOut.close();
  ASSERT_TRUE(lPopup->ImportPathsFromFile(lFile));
  ASSERT_GE(Model().RowOf(QStringLiteral("/media/file10")), 0);
  EXPECT_FALSE(IsChecked(QStringLiteral("/media/file10")));
  EXPECT_TRUE(List().ExcludeList().isEmpty());
  EXPECT_FALSE(lPopup->ImportPathsFromFile(lDir.filePath(QStringLiteral("missing.txt"))));
}

TEST_F(DriveListPopup, TheTypedEntryStartsAtTheNewItemCaption)
{
  struct TCase
  {
    bool LocalDrivesOnly;
    const char* Caption;
    const char* Action;
  };
  for (const TCase& lCase : {TCase{false, "//host/share", "&Add (UNC-)path"}, TCase{true, "/", "&Add path"}}) {
    SCOPED_TRACE(lCase.Caption);
    fPanel.SetLocalDrivesOnly(lCase.LocalDrivesOnly);
    EXPECT_EQ(fPanel.Popup()->AddUNCPathAction()->text().toStdString(), lCase.Action);
    EXPECT_EQ(fPanel.Popup()->AddUNCPathPopupButton()->text().toStdString(), lCase.Action);
    const int lRowsBefore = Model().Count();
    fPanel.Popup()->AddUNCPathAction()->trigger();
    ASSERT_TRUE(List().IsEditing());
    const QModelIndex lCurrent = List().currentIndex();
    EXPECT_TRUE(Model().Item(lCurrent.row()).Placeholder);
    EXPECT_EQ(Model().Item(lCurrent.row()).Path.toStdString(), lCase.Caption);
    // the untouched entry leaves nothing behind, no label either
    auto* lEditor = qobject_cast<QLineEdit*>(List().indexWidget(lCurrent));
    ASSERT_NE(lEditor, nullptr);
    QTest::keyClick(lEditor, Qt::Key_Escape);
    EXPECT_FALSE(List().IsEditing());
    EXPECT_EQ(Model().Count(), lRowsBefore);
    EXPECT_EQ(Labels(slAll), QStringList());
  }
}

TEST_F(DriveListPopup, RestrictedHidesTheButtonsAndTheMenu)
{
  TQivDriveListPopup* lPopup = fPanel.Popup();
  fPanel.SetRestricted(true);
  EXPECT_TRUE(fPanel.Restricted());
  EXPECT_TRUE(lPopup->PopupButtonPanel()->isHidden());
  EXPECT_EQ(List().contextMenuPolicy(), Qt::NoContextMenu);
  fPanel.SetRestricted(false);
  EXPECT_FALSE(lPopup->PopupButtonPanel()->isHidden());
  EXPECT_EQ(List().contextMenuPolicy(), Qt::CustomContextMenu);
}

// ---- the panel

TEST_F(DriveListPanel, AddPathsChecksByTheirSignAndLabelsTheUncheckedOnlyWhenAsked)
{
  fPanel.AddPaths({cData, QStringLiteral("-/home")}, true);
  EXPECT_TRUE(IsChecked(cData));
  EXPECT_FALSE(IsChecked(cHome));
  EXPECT_EQ(Labels(slAll), (QStringList{cData, cHome}));
  EXPECT_EQ(Labels(slChecked), QStringList{cData});
  EXPECT_EQ(Labels(slUnchecked), QStringList{cHome});

  fPanel.Clear();
  EXPECT_EQ(Labels(slAll), QStringList());
  EXPECT_FALSE(IsChecked(cData));
  fPanel.AddPaths({cData, QStringLiteral("-/home")}, false);
  EXPECT_EQ(Labels(slAll), QStringList{cData});
  // two minus signs: one stays, and "-/home" is no absolute path
  const QStringList lBefore = Paths(List());
  fPanel.AddPaths({QStringLiteral("--/home")}, true);
  EXPECT_EQ(Paths(List()), lBefore);
}

TEST_F(DriveListPanel, LabelsAndListEntriesShareTheirCheckMarks)
{
  // checked in the list: a label, in sorted order whatever the order of checking
  SetChecked(cHome, true);
  SetChecked(cRoot, true);
  SetChecked(cData, true);
  EXPECT_EQ(RowOrder(), (QStringList{cRoot, cData, cHome}));
  // unchecked in the list: the label stays, unchecked
  SetChecked(cHome, false);
  ASSERT_NE(fPanel.PathLabel(cHome), nullptr);
  EXPECT_FALSE(fPanel.PathLabel(cHome)->Checked());
  // the label's check box checks the entry
  fPanel.PathLabel(cHome)->Checkbox()->click();
  EXPECT_TRUE(fPanel.PathLabel(cHome)->Checked());
  EXPECT_TRUE(IsChecked(cHome));
  // a trailing delimiter finds the label; removing it unchecks the entry
  QSignalSpy lDeleted(&fPanel, &TQivDriveListPanel::PathDeletedFromPanel);
  fPanel.DeletePathFromPanel(QStringLiteral("/Data/"));
  EXPECT_EQ(lDeleted.count(), 1);
  EXPECT_FALSE(IsChecked(cData));
  EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
  // paths differing in letter case are different paths here: a label each
  fPanel.AddPath(QStringLiteral("/HOME"), true);
  ASSERT_NE(fPanel.PathLabel(QStringLiteral("/HOME")), nullptr);
  EXPECT_NE(fPanel.PathLabel(QStringLiteral("/HOME")), fPanel.PathLabel(cHome));
  fPanel.DeletePathFromPanel(QStringLiteral("/HOME"));
  // the Delete key on a label removes the selected ones
  QTest::mouseClick(fPanel.PathLabel(cRoot), Qt::LeftButton);
  QTest::mouseClick(fPanel.PathLabel(cHome), Qt::LeftButton, Qt::ControlModifier);
  QTest::keyClick(fPanel.PathLabel(cHome), Qt::Key_Delete);
  EXPECT_EQ(Labels(slAll), QStringList());
  EXPECT_FALSE(IsChecked(cRoot));
  EXPECT_FALSE(IsChecked(cHome));
  // a row that leaves the list takes its label along
  SetChecked(cData, true);
  ASSERT_NE(fPanel.PathLabel(cData), nullptr);
  List().DeleteItem(cData);
  EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
}

TEST_F(DriveListPanel, ChecksDuringAnUpdateMakeLabelsOnlyAtItsEnd)
{
  fPanel.BeginUpdate();
  fPanel.BeginUpdate();
  SetChecked(cData, true);
  EXPECT_EQ(Labels(slAll), QStringList());
  fPanel.EndUpdate();
  EXPECT_TRUE(fPanel.IsUpdating());
  EXPECT_EQ(Labels(slAll), QStringList());
  fPanel.EndUpdate();
  EXPECT_FALSE(fPanel.IsUpdating());
  EXPECT_EQ(Labels(slAll), QStringList{cData});
  // nothing checked: the root is
  fPanel.Clear();
  fPanel.EnsurePathSelected();
  EXPECT_TRUE(IsChecked(cRoot));
  EXPECT_EQ(Labels(slChecked), QStringList{cRoot});
}

TEST_F(DriveListPanel, LocalDrivesOnlyRefusesOtherComputersPaths)
{
  fPanel.SetLocalCheck([](const QString& pPath) { return !pPath.startsWith(QStringLiteral("//")); });
  fPanel.SetLocalDrivesOnly(true);
  QSignalSpy lRefused(&fPanel, &TQivDriveListPanel::LocalDrivesOnlyError);
  fPanel.AddPath(QStringLiteral("//nas/share"), true);
  EXPECT_EQ(Model().RowOf(QStringLiteral("//nas/share")), -1);
  ASSERT_EQ(lRefused.count(), 1);
  EXPECT_EQ(lRefused.at(0).at(0).toString(), QStringLiteral("//nas/share"));
  fPanel.AddPath(QStringLiteral("/media/file9"), true);
  EXPECT_GE(Model().RowOf(QStringLiteral("/media/file9")), 0);
  fPanel.SetLocalDrivesOnly(false);
  fPanel.AddPath(QStringLiteral("//nas/share"), true);
  EXPECT_GE(Model().RowOf(QStringLiteral("//nas/share")), 0);
  EXPECT_EQ(lRefused.count(), 1);
}

TEST_F(DriveListPanel, TheExpandHintGoesForGoodOnceThePopupOpened)
{
  fPanel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fPanel));
  EXPECT_FALSE(fPanel.ExpandHint().isEmpty());
  QSignalSpy lShown(&fPanel, &TQivCustomPopupPanel::PopupShow);
  fPanel.SetPopupShowing(true);
  ASSERT_TRUE(lShown.count() == 1 || lShown.wait(10000));
  EXPECT_TRUE(fPanel.PopupShowing());
  EXPECT_TRUE(fPanel.PopupHasBeenShown());
  QSignalSpy lHidden(&fPanel, &TQivCustomPopupPanel::PopupHide);
  fPanel.SetPopupShowing(false);
  ASSERT_TRUE(lHidden.count() == 1 || lHidden.wait(10000));
  EXPECT_FALSE(fPanel.PopupShowing());
  EXPECT_TRUE(fPanel.ExpandHint().isEmpty());
}

TEST_F(DriveListPanel, EveryControlHasAName)
{
  fPanel.AddPaths({cData, cHome}, false);
  fPanel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fPanel));
  for (QWidget* lWindow : {static_cast<QWidget*>(&fPanel), static_cast<QWidget*>(fPanel.Popup())}) {
    if (lWindow != &fPanel) {
      lWindow->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(lWindow));
    }
    const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow);
    EXPECT_GT(lWalk.Interactive, 0);
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QStringLiteral("\n")).toStdString();
  }
  fPanel.Popup()->close();
}

TEST_F(DriveListPanel, EditingALabelInPlaceReplacesItsPath)
{
  SetChecked(cData, true);
  QSignalSpy lBefore(&fPanel, &TQivDriveListPanel::BeforeEdit);
  QSignalSpy lAfter(&fPanel, &TQivDriveListPanel::AfterEdit);
  struct TCase
  {
    const char* Typed;
    bool Added;
  };
  // an empty path and the untouched new-item caption add nothing and tell nothing
  for (const TCase& lCase : {TCase{"", false}, TCase{"//host/share", false}, TCase{"/media/file9", true}}) {
    SCOPED_TRACE(lCase.Typed);
    lBefore.clear();
    lAfter.clear();
    SetChecked(cData, true);
    ASSERT_NE(fPanel.PathLabel(cData), nullptr);
    QTest::keyClick(fPanel.PathLabel(cData), Qt::Key_F2);
    ASSERT_TRUE(fPanel.PathEditShowing());
    EXPECT_EQ(lBefore.count(), 1);
    EXPECT_EQ(fPanel.PathEdit()->Path(), cData);
    // the label made room for the edit and its entry is unchecked
    EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
    EXPECT_FALSE(IsChecked(cData));
    fPanel.PathEdit()->SetPath(QString::fromUtf8(lCase.Typed));
    QTest::keyClick(fPanel.PathEdit()->Edit(), Qt::Key_Return);
    EXPECT_FALSE(fPanel.PathEditShowing());
    EXPECT_EQ(lAfter.count(), lCase.Added ? 1 : 0);
    EXPECT_EQ(Labels(slAll), lCase.Added ? QStringList{QStringLiteral("/media/file9")} : QStringList());
  }
  ASSERT_EQ(lAfter.count(), 1);
  EXPECT_EQ(lAfter.at(0).at(0).toString(), QStringLiteral("/media/file9"));
  EXPECT_EQ(lAfter.at(0).at(1).toString(), cData);
  EXPECT_TRUE(IsChecked(QStringLiteral("/media/file9")));
  // a read-only label is not edited
  fPanel.PathLabel(QStringLiteral("/media/file9"))->SetReadOnly(true);
  fPanel.BeginEditPathLabel(fPanel.PathLabel(QStringLiteral("/media/file9")));
  EXPECT_FALSE(fPanel.PathEditShowing());
}

TEST_F(DriveListPanel, KeysOnLabelsPasteAndShareTheCheckState)
{
  // Space: the selected labels end in the state the pressed one toggles to
  SetChecked(cData, true);
  fPanel.AddPath(cHome, false, true);
  QTest::mouseClick(fPanel.PathLabel(cData), Qt::LeftButton);
  QTest::mouseClick(fPanel.PathLabel(cHome), Qt::LeftButton, Qt::ControlModifier);
  ASSERT_TRUE(fPanel.PathLabel(cData)->Selected() && fPanel.PathLabel(cHome)->Selected());
  QTest::keyClick(fPanel.PathLabel(cHome), Qt::Key_Space);
  EXPECT_TRUE(fPanel.PathLabel(cHome)->Checked());
  EXPECT_TRUE(fPanel.PathLabel(cData)->Checked());
  EXPECT_TRUE(IsChecked(cHome));
  EXPECT_TRUE(IsChecked(cData));
  QTest::keyClick(fPanel.PathLabel(cData), Qt::Key_Space);
  EXPECT_FALSE(IsChecked(cHome));
  EXPECT_FALSE(IsChecked(cData));

  // Ctrl+V on a label: a label of the pasted path, no entry, until the labels are made anew
  const QString lPasted = QStringLiteral("/srv/pasted");
  SetRemoteClipboardSource([lPasted] { return TRemoteClipboardContent{{}, lPasted, false}; });
  QTest::keyClick(fPanel.PathLabel(cData), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(fPanel.PathLabel(lPasted), nullptr);
  EXPECT_TRUE(fPanel.PathLabel(lPasted)->Checked());
  EXPECT_EQ(Model().RowOf(lPasted), -1);
  fPanel.AddPaths({cRoot}, false);
  EXPECT_EQ(fPanel.PathLabel(lPasted), nullptr);
}

TEST_F(DriveListPanel, TheRemoveButtonAndDroppedFolders)
{
  SetChecked(cData, true);
  SetChecked(cHome, true);
  ShowPanel();
  QToolButton* lRemove = fPanel.RemovePathLabelButton();
  EXPECT_TRUE(lRemove->isHidden());
  // the hot zone of a label of the first row: clear of its check box, reaching 10 pixels
  // past its right edge; over it the button sits at that edge
  TPathLabelEx* lData = fPanel.PathLabel(cData);
  ASSERT_NE(lData, nullptr);
  const QRect lRect = lData->geometry();
  const int lMiddle = lRect.center().y();
  const auto lScaled = [this](int pValue) { return ScaleValue(&fPanel, pValue); };
  struct TCase
  {
    const char* Where;
    QPoint At;
    bool Hot;
  };
  const TCase cCases[] = {
      {"over the check box", {lRect.left() + lScaled(5), lMiddle}, false},
      {"right of the check box", {lRect.left() + lScaled(21), lMiddle}, true},
      {"just past the right edge", {lRect.right() + lScaled(9), lMiddle}, true},
      {"beyond the zone's reach", {lRect.right() + lScaled(12), lMiddle}, false},
      {"back over the label", {lRect.center().x(), lMiddle}, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Where);
    PointAt(lCase.At);
    EXPECT_EQ(!lRemove->isHidden(), lCase.Hot);
    EXPECT_EQ(fPanel.RemovePathLabelTarget(), lCase.Hot ? lData : nullptr);
    EXPECT_EQ(lRemove->height(), lCase.Hot ? lScaled(10) : 0);
    if (lCase.Hot) {
      EXPECT_EQ(lRemove->x(), lRect.x() + lRect.width());
    }
  }
  // leaving the row hides it
  QTest::mouseMove(&fWindow, QPoint(fWindow.width() - 1, fWindow.height() - 1));
  EXPECT_TRUE(lRemove->isHidden());
  PointAtRemoveZone(lData);
  ASSERT_FALSE(lRemove->isHidden());
  lRemove->click();
  EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
  EXPECT_FALSE(IsChecked(cData));
  EXPECT_TRUE(lRemove->isHidden());
  EXPECT_NE(fPanel.PathLabel(cHome), nullptr);

  // folders of this computer dropped on the bar are added checked; a list naming another
  // computer's file adds nothing of it
  QMimeData lOther;
  lOther.setData(QStringLiteral("text/uri-list"), "file:///media/file10\r\nfile://nas/share/x\r\n");
  fPanel.DropPaths(&lOther);
  EXPECT_EQ(Model().RowOf(QStringLiteral("/media/file10")), -1);
  QMimeData lLocal;
  lLocal.setData(QStringLiteral("text/uri-list"), "file:///media/file9\r\n# a comment\r\nfile:///media/file10\r\n");
  fPanel.DropPaths(&lLocal);
  EXPECT_TRUE(IsChecked(QStringLiteral("/media/file9")));
  EXPECT_TRUE(IsChecked(QStringLiteral("/media/file10")));
  EXPECT_NE(fPanel.PathLabel(QStringLiteral("/media/file9")), nullptr);
}

TEST_F(DriveListPanel, LabelsThatDoNotFitWrapOutOfSightBehindAnEllipsis)
{
  const QStringList lPaths{cRoot, cData, cHome, QStringLiteral("/media/file9"), QStringLiteral("/media/file10")};
  fPanel.AddPaths(lPaths, false);
  ShowPanel();
  QWidget* lRow = fPanel.ContentPanel();
  for (const int lWidth : {1600, 600, 260, 120}) {
    SCOPED_TRACE(lWidth);
    fPanel.resize(lWidth, 25);
    const QList<TPathLabelEx*> lLabels = fPanel.PathLabels();
    ASSERT_EQ(lLabels.size(), lPaths.size());
    int lFirstRowRight = 0;
    bool lWrapped = false;
    for (int i = 0; i < lLabels.size(); ++i) {
      const QRect lLabel = lLabels[i]->geometry();
      // in reading order: right of the one before, or in a later row
      if (i > 0) {
        const QRect lBefore = lLabels[i - 1]->geometry();
        EXPECT_TRUE((lLabel.top() == lBefore.top() && lLabel.left() > lBefore.right()) || lLabel.top() > lBefore.top());
      }
      if (TQivDriveListPanel::IsWrapped(lLabels[i])) {
        lWrapped = true;
        // out of sight below the row
        EXPECT_FALSE(lRow->rect().intersects(lLabel));
        continue;
      }
      // a label of the first row shows its whole name, uncut
      EXPECT_EQ(lLabels[i]->ShownText(), lLabels[i]->DisplayPath()) << lLabels[i]->Path().toStdString();
      EXPECT_EQ(lLabel.top(), 0);
      if (i > 0 || lLabel.right() < lRow->width()) {
        EXPECT_LE(lLabel.right(), lRow->width() - 1);
      }
      lFirstRowRight = qMax(lFirstRowRight, lLabel.right() + 1 + ScaleValue(&fPanel, 12));
    }
    EXPECT_EQ(lWrapped, lWidth < 600);
    EXPECT_EQ(fPanel.Ellipsis()->isVisible(), lWrapped);
    // the add button follows the first row; the ellipsis sits right of both
    const QRect lAdd = fPanel.GetAddNewButton()->geometry();
    EXPECT_EQ(lAdd.left(), lRow->x() + 1 + lFirstRowRight);
    if (lWrapped) {
      EXPECT_LT(lAdd.right(), fPanel.Ellipsis()->x());
      EXPECT_LE(lRow->geometry().right(), fPanel.Ellipsis()->x());
      // no room for the hint in a full row
      EXPECT_TRUE(fPanel.ExpandHint().isEmpty());
    }
  }
  // a higher bar: its labels grow with it, and the wrapped ones stay out of sight
  fPanel.resize(260, 40);
  for (TPathLabelEx* lLabel : fPanel.PathLabels()) {
    EXPECT_EQ(lLabel->height(), lRow->height());
    if (TQivDriveListPanel::IsWrapped(lLabel)) {
      EXPECT_FALSE(lRow->rect().intersects(lLabel->geometry())) << lLabel->Path().toStdString();
    }
  }
  // labels taken off make room again
  fPanel.resize(260, 25);
  ASSERT_TRUE(fPanel.Ellipsis()->isVisible());
  for (const QString& lPath : lPaths.mid(1))
    fPanel.DeletePathFromPanel(lPath);
  EXPECT_FALSE(fPanel.Ellipsis()->isVisible());
  EXPECT_FALSE(TQivDriveListPanel::IsWrapped(fPanel.PathLabel(cRoot)));
}

TEST_F(DriveListPanel, ALabelFollowsItsRenamedFolder)
{
  const QString lOld = QStringLiteral("/media/file9");
  const QString lNew = QStringLiteral("/media/file9-renamed");
  fPanel.AddPath(lOld, true);
  ASSERT_NE(fPanel.PathLabel(lOld), nullptr);
  List().ShellChanged(neFolderRename, lOld, lNew);
  EXPECT_EQ(fPanel.PathLabel(lOld), nullptr);
  ASSERT_NE(fPanel.PathLabel(lNew), nullptr);
  EXPECT_EQ(fPanel.PathLabel(lNew)->Path(), lNew);
  EXPECT_TRUE(fPanel.PathLabel(lNew)->Checked());
  EXPECT_EQ(Labels(slChecked), QStringList{lNew});
  // deleted: the row and its label go
  List().ShellChanged(neFolderDelete, lNew);
  EXPECT_EQ(fPanel.PathLabel(lNew), nullptr);
}

TEST_F(DriveListPanel, ThePopupsHeightAndTheColumnsAreKeptInTheSettings)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TQIVDiskSpaceGlobalOptions> lSettings = Make<TQIVDiskSpaceGlobalOptions>(
      nullptr, TGlobalOptionsConfig::Create(lFolder.filePath(QStringLiteral("o.xml")), sbdNever, 0, false));
  const int lTotal = Model().ColumnOf(TShellColumns::FullCapacity());
  {
    TQivDriveListPanel lFirst;
    lFirst.RegisterSettings(lSettings.get());
    lFirst.Popup()->SetPopupHeight(321);
    lFirst.DriveList()->header()->resizeSection(lTotal, 151);
  }
  TQivDriveListPanel lNext;
  lNext.RegisterSettings(lSettings.get());
  EXPECT_EQ(lNext.Popup()->height(), 321);
  EXPECT_EQ(lNext.DriveList()->header()->sectionSize(lTotal), 151);
  // a stored height beyond reason is bounded
  lNext.Popup()->SetPopupHeight(1 << 30);
  EXPECT_LE(lNext.Popup()->height(), 4096);
  lNext.UnregisterSettings();
}

// ---- pins

TEST_F(PinDriveListPanel, APinKeepsTheLabelOfAnUncheckedEntry)
{
  fPanel.PinItem(cData, true, false);
  EXPECT_TRUE(fPanel.IsPinned(cData));
  ASSERT_NE(fPanel.PathLabel(cData), nullptr);
  EXPECT_FALSE(fPanel.PathLabel(cData)->Checked());
  // the pin column shows it
  const QModelIndex lCell = Model().index(Model().RowOf(cData), fPanel.PinColumn());
  EXPECT_FALSE(Model().data(lCell, Qt::DecorationRole).isNull());
  EXPECT_EQ(Model().data(lCell, Qt::AccessibleTextRole).toString(), QStringLiteral("Pinned"));
  // unpinned unchecked: the label goes
  fPanel.PinItem(cData, false, false);
  EXPECT_FALSE(fPanel.IsPinned(cData));
  EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
  EXPECT_TRUE(Model().data(lCell, Qt::DecorationRole).isNull());
  // unpinned checked: the label stays
  SetChecked(cHome, true);
  fPanel.PinItem(cHome, true, false);
  fPanel.PinItem(cHome, false, false);
  ASSERT_NE(fPanel.PathLabel(cHome), nullptr);
  EXPECT_TRUE(fPanel.PathLabel(cHome)->Checked());
  // a path not listed is added when asked
  fPanel.PinItem(QStringLiteral("/media/file9"), true, true);
  EXPECT_GE(Model().RowOf(QStringLiteral("/media/file9")), 0);
  EXPECT_EQ(fPanel.PinnedPaths(), QStringList{QStringLiteral("/media/file9")});
  fPanel.PinItem(QStringLiteral("/media/file10"), true, false);
  EXPECT_FALSE(fPanel.IsPinned(QStringLiteral("/media/file10")));
}

TEST_F(PinDriveListPanel, RemovingAPinnedLabelUnpinsAndUnchecks)
{
  SetChecked(cData, true);
  fPanel.PinItem(cData, true, false);
  QTest::keyClick(fPanel.PathLabel(cData), Qt::Key_Delete);
  EXPECT_FALSE(fPanel.IsPinned(cData));
  EXPECT_FALSE(IsChecked(cData));
  EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
  // the remove button as well
  fPanel.PinItem(cData, true, false);
  ASSERT_NE(fPanel.PathLabel(cData), nullptr);
  ShowPanel();
  PointAtRemoveZone(fPanel.PathLabel(cData));
  ASSERT_EQ(fPanel.RemovePathLabelTarget(), fPanel.PathLabel(cData));
  fPanel.RemovePathLabelButton()->click();
  EXPECT_FALSE(fPanel.IsPinned(cData));
  EXPECT_EQ(fPanel.PathLabel(cData), nullptr);
  // Clear unpins as well; an owner that keeps the pins puts them back
  fPanel.PinItems({cRoot, cHome}, true, false);
  const QStringList lPinned = fPanel.PinnedPaths();
  fPanel.Clear();
  EXPECT_TRUE(fPanel.PinnedPaths().isEmpty());
  fPanel.SetPinnedPaths(lPinned);
  for (const QString& lPath : lPinned)
    fPanel.AddPath(lPath, false, true);
  EXPECT_EQ(Labels(slUnchecked), (QStringList{cRoot, cHome}));
}

TEST_F(PinDriveListPanel, TheHandlerDecidesAndTheMenuOffersWhatTheSelectionNeeds)
{
  fPanel.OnPinPath = [](const QString& pPath, bool& pDoPin) {
    if (pPath == QStringLiteral("/home"))
      pDoPin = false;
  };
  fPanel.PinItem(cHome, true, false);
  EXPECT_FALSE(fPanel.IsPinned(cHome));
  fPanel.OnPinPath = nullptr;

  QMenu* lMenu = fPanel.Popup()->ContextMenu();
  // the entries follow "Browse and add path"
  ASSERT_GE(lMenu->actions().size(), 4);
  EXPECT_EQ(lMenu->actions().at(1), fPanel.PinAction());
  EXPECT_EQ(lMenu->actions().at(2), fPanel.UnpinAction());
  const auto lAdapt = [&] { lMenu->aboutToShow(); };
  QSignalSpy lPopup(&fPanel, &TQivPinDriveListPanel::DriveListContextPopup);
  Select({});
  lAdapt();
  EXPECT_FALSE(fPanel.PinAction()->isVisible());
  EXPECT_FALSE(fPanel.UnpinAction()->isVisible());
  fPanel.PinItem(cData, true, false);
  Select({cData, cHome});
  lAdapt();
  EXPECT_TRUE(fPanel.PinAction()->isVisible());
  EXPECT_TRUE(fPanel.UnpinAction()->isVisible());
  EXPECT_EQ(lPopup.count(), 2);
  fPanel.PinAction()->trigger();
  EXPECT_EQ(fPanel.PinnedPaths(), (QStringList{cData, cHome}));
  lAdapt();
  EXPECT_FALSE(fPanel.PinAction()->isVisible());
  fPanel.UnpinAction()->trigger();
  EXPECT_TRUE(fPanel.PinnedPaths().isEmpty());
}

TEST_F(PinDriveListPanel, ThePinColumnComesFirstSortsPinnedFirstAndTogglesOnAClick)
{
  for (const char* lPath : {"/media/file9", "/media/file10"})
    List().Add(QString::fromUtf8(lPath), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !List().IsCalculating(); }, 10000));
  EXPECT_EQ(List().header()->visualIndex(fPanel.PinColumn()), 0);
  EXPECT_EQ(Model().headerData(fPanel.PinColumn(), Qt::Horizontal).toString(), QStringLiteral("Pin"));
  fPanel.PinItems({cHome, QStringLiteral("/media/file9"), QStringLiteral("/media/file10")}, true, false);
  List().sortByColumn(fPanel.PinColumn(), Qt::AscendingOrder);
  EXPECT_EQ(Paths(List()),
            (QStringList{cHome, QStringLiteral("/media/file9"), QStringLiteral("/media/file10"), cRoot, cData}));
  EXPECT_LT(fPanel.ComparePinned(QStringLiteral("/media/file9"), QStringLiteral("/media/file10")), 0);

  // a click in the pin column toggles the pin of that row
  fPanel.Popup()->resize(600, 300);
  fPanel.Popup()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fPanel.Popup()));
  const QRect lCell = List().visualRect(Model().index(Model().RowOf(cData), fPanel.PinColumn()));
  ASSERT_TRUE(lCell.isValid());
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, lCell.center());
  EXPECT_TRUE(fPanel.IsPinned(cData));
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {},
                    List().visualRect(Model().index(Model().RowOf(cData), fPanel.PinColumn())).center());
  EXPECT_FALSE(fPanel.IsPinned(cData));
  // hidden: the pins stay
  fPanel.SetPinColumnVisible(false);
  EXPECT_FALSE(fPanel.PinColumnVisible());
  EXPECT_TRUE(fPanel.IsPinned(cHome));
  fPanel.SetPinColumnVisible(true);
  EXPECT_TRUE(fPanel.PinColumnVisible());
  fPanel.Popup()->close();
}

// Whether pIcon's picture has a pixel of exactly pColor, fully opaque.
bool HasPixelOf(const QIcon& pIcon, const QColor& pColor)
{
  const QImage lImage = pIcon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < lImage.height(); ++y)
    for (int x = 0; x < lImage.width(); ++x)
      if (lImage.pixel(x, y) == pColor.rgba())
        return true;
  return false;
}

TEST_F(PinDriveListPanel, TheRowUnderThePointerOffersItsPinGreyed)
{
  fPanel.PinItem(cHome, true, false);
  fPanel.Popup()->resize(600, 300);
  fPanel.Popup()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fPanel.Popup()));
  const auto lCell = [&](const QString& pPath) { return Model().index(Model().RowOf(pPath), fPanel.PinColumn()); };
  const auto lPin = [&](const QString& pPath) {
    return qvariant_cast<QIcon>(Model().data(lCell(pPath), Qt::DecorationRole));
  };
  const auto lPointAt = [&](const QString& pPath) {
    QTest::mouseMove(List().viewport(), List().visualRect(Model().index(Model().RowOf(pPath), 1)).center());
  };
  const QColor lText = fPanel.palette().color(QPalette::Text);
  const QColor lGrey = fPanel.palette().color(QPalette::PlaceholderText);
  ASSERT_NE(lText, lGrey);
  EXPECT_TRUE(lPin(cData).isNull());
  QSignalSpy lChanged(&Model(), &QAbstractItemModel::dataChanged);
  lPointAt(cData);
  EXPECT_EQ(fPanel.HotRow(), Model().RowOf(cData));
  EXPECT_TRUE(HasPixelOf(lPin(cData), lGrey));
  EXPECT_FALSE(HasPixelOf(lPin(cData), lText));
  ASSERT_FALSE(lChanged.isEmpty());
  EXPECT_EQ(lChanged.last().at(0).toModelIndex(), lCell(cData));
  // a pinned row shows its pin, hot or not
  EXPECT_TRUE(HasPixelOf(lPin(cHome), lText));
  lPointAt(cHome);
  EXPECT_TRUE(HasPixelOf(lPin(cHome), lText));
  EXPECT_TRUE(lPin(cData).isNull());
  lPointAt(cRoot);
  EXPECT_FALSE(lPin(cRoot).isNull());
  // off the rows: none is hot
  QTest::mouseMove(List().header(), List().header()->rect().center());
  EXPECT_EQ(fPanel.HotRow(), -1);
  EXPECT_TRUE(lPin(cRoot).isNull());
  EXPECT_TRUE(HasPixelOf(lPin(cHome), lText));
  fPanel.Popup()->close();
}

} // namespace
