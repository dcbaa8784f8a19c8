// The folder list in the icon style, where its rows show in the icon view over the report:
// keys, double clicks, right clicks on a row and on the empty area, in-place rename and
// drops reach the list there as in the report.
#include "tests/gui/shell/ShellListCommandsTestSupport.h"

#include <QLineEdit>
#include <QListView>

using namespace Qt::StringLiterals;

namespace {

class ShellListIconView : public ShellListCommands
{
protected:
  void SetUp() override
  {
    ShellListCommands::SetUp();
    fList->SetViewStyle(vsIcon);
    fView = fList->findChild<QListView*>(u"IconView"_s);
    ASSERT_NE(fView, nullptr);
    ASSERT_EQ(fList->RowsView(), fView);
    ASSERT_TRUE(fView->isVisible());
    fView->doItemsLayout();
  }
  void PressInView(int pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
  {
    QTest::keyClick(fView, Qt::Key(pKey), pModifiers);
  }
  void SelectCurrent(const QString& pName)
  {
    Select({pName});
    fList->selectionModel()->setCurrentIndex(fList->Model()->index(Row(pName), 0), QItemSelectionModel::NoUpdate);
  }
  QPoint CentreOf(const QString& pName) const
  {
    return fView->visualRect(fList->Model()->index(Row(pName), 0)).center();
  }
  // Right click at pAt of the icon view's viewport; the popup that opened (its class name
  // and verbs), closed again from the menu's own event loop.
  QStringList RightClick(const QPoint& pAt, QString* pClass)
  {
    QStringList lVerbs;
    bool lShown = false;
    QTimer::singleShot(0, fView, [&] {
      if (QWidget* lPopup = QApplication::activePopupWidget()) {
        lShown = true;
        *pClass = QString::fromLatin1(lPopup->metaObject()->className());
        if (auto* lMenu = qobject_cast<QMenu*>(lPopup))
          lVerbs = VerbsOf(lMenu);
        lPopup->close();
      }
    });
    QContextMenuEvent lEvent(QContextMenuEvent::Mouse, pAt, fView->viewport()->mapToGlobal(pAt));
    QCoreApplication::sendEvent(fView->viewport(), &lEvent);
    EXPECT_TRUE(lShown) << "no menu opened";
    return lVerbs;
  }

  QListView* fView = nullptr;
};

} // namespace

TEST_F(ShellListIconView, EnterOpensF2EditsAndDeleteTrashes)
{
  // Enter on a folder opens it in the list.
  SelectCurrent(u"docs"_s);
  QSignalSpy lFilled(fList.get(), &TQivShellList::ItemsFilled);
  PressInView(Qt::Key_Return);
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cCommandGuardMs));
  PressInView(Qt::Key_Backspace);
  EXPECT_EQ(fList->Path(), fFolder);
  Show(fFolder);

  // F2 opens the caption editor in the icon view, where it shows; a new name renames.
  SelectCurrent(u"a.txt"_s);
  PressInView(Qt::Key_F2);
  ASSERT_TRUE(fList->IsEditing());
  auto* lEditor = qobject_cast<QLineEdit*>(fView->indexWidget(fList->currentIndex()));
  ASSERT_NE(lEditor, nullptr);
  EXPECT_TRUE(lEditor->isVisible());
  lEditor->setText(u"renamed.txt"_s);
  QTest::keyClick(lEditor, Qt::Key_Return);
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lTo;
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo)) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_EQ(lOperations, TQivShellOperations{sopRename});
  EXPECT_EQ(lTo, fFolder + u"/renamed.txt"_s);
  EXPECT_FALSE(fList->IsEditing());
  EXPECT_TRUE(QFileInfo::exists(fFolder + u"/renamed.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(fFolder + u"/a.txt"_s));

  // Delete moves the selection to the Trash (a Trash inside the test's folder).
  const TScopedEnvironmentVariable lData("XDG_DATA_HOME", EncodeFileName(fTemp.path() + u"/data"_s));
  SelectCurrent(u"b.txt"_s);
  PressInView(Qt::Key_Delete);
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo)) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_TRUE(lOperations.Contains(sopDelete));
  EXPECT_EQ(lFiles, QStringList{fFolder + u"/b.txt"_s});
  EXPECT_FALSE(QFileInfo::exists(fFolder + u"/b.txt"_s));
  EXPECT_TRUE(QFileInfo::exists(fTemp.path() + u"/data/Trash/files/b.txt"_s));

  // Keys the list leaves alone move in the icon view's own grid.
  SelectCurrent(u"docs"_s);
  const QModelIndex lBefore = fList->currentIndex();
  PressInView(Qt::Key_End);
  EXPECT_NE(fList->currentIndex(), lBefore);
  EXPECT_EQ(fList->currentIndex().row(), fList->Model()->Count() - 1);

  // A double click on the selected folder's icon opens it.
  SelectCurrent(u"docs"_s);
  QTest::mouseDClick(fView->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(u"docs"_s));
  EXPECT_EQ(fList->Path(), fFolder + u"/docs"_s);
}

TEST_F(ShellListIconView, RightClicksShowTheRowMenuOrTheBackgroundMenu)
{
  fList->SetShellContextMenu(true);
  SelectCurrent(u"a.txt"_s);
  QString lClass;
  const QStringList lRowVerbs = RightClick(CentreOf(u"a.txt"_s), &lClass);
  EXPECT_TRUE(lRowVerbs.contains(u"OPEN"_s)) << qPrintable(lRowVerbs.join(u' '));
  EXPECT_TRUE(lRowVerbs.contains(u"RENAME"_s));

  // Below the last icon: the empty area's menu, whatever stays selected.
  const QPoint lEmpty(fView->viewport()->width() - 10, fView->viewport()->height() - 10);
  ASSERT_FALSE(fView->indexAt(lEmpty).isValid());
  RightClick(lEmpty, &lClass);
  EXPECT_EQ(lClass, QString::fromLatin1(TQivBackgroundContextMenu::staticMetaObject.className()));
}

TEST_F(ShellListIconView, ADropOnAFolderIconGoesIntoThatFolder)
{
  const QString lSource = fTemp.path() + u"/dropped.txt"_s;
  WriteListFile(lSource, "dropped");
  const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
  const QPoint lAt = CentreOf(u"docs"_s);
  QWidget* lViewport = fView->viewport();
  QDragEnterEvent lEnter(lAt, Qt::CopyAction | Qt::MoveAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  lEnter.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(lViewport, &lEnter);
  EXPECT_TRUE(lEnter.isAccepted());
  QDragMoveEvent lMove(lAt, Qt::CopyAction | Qt::MoveAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  lMove.setDropAction(Qt::MoveAction);
  const QRect lIcon = fView->visualRect(fList->Model()->index(Row(u"docs"_s), 0));
  const QImage lPlain = lViewport->grab(lIcon).toImage();
  QCoreApplication::sendEvent(lViewport, &lMove);
  EXPECT_TRUE(lMove.isAccepted());
  EXPECT_EQ(fList->DropItem(), Row(u"docs"_s));
  EXPECT_TRUE(fList->IsDropItemHighlighted());
  EXPECT_NE(lViewport->grab(lIcon).toImage(), lPlain) << "the folder icon under the drag is highlighted";
  QDropEvent lDrop(QPointF(lAt), Qt::CopyAction | Qt::MoveAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  lDrop.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(lViewport, &lDrop);
  EXPECT_TRUE(lDrop.isAccepted());
  EXPECT_EQ(lDrop.dropAction(), Qt::MoveAction);

  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lTo;
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo)) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_EQ(lTo, fFolder + u"/docs"_s);
  EXPECT_TRUE(QFileInfo::exists(fFolder + u"/docs/dropped.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(lSource));
}
