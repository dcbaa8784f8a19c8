// Drops through the drag manager onto a folder of a file-system root run the file
// operation on the engine's pool: the dragged files and folders are copied or moved into
// the folder of the test's own tree, keeping their names (also names that are no valid
// UTF-8); a drop of data with a URI that is no local file changes nothing.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/presenters/DragDropTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DragDropTest;

// A test folder with src/one.txt, src/folder/inner.txt, src/<bytes that are no UTF-8> and
// the empty folder dst; the root is the test folder.
class DragManagerDrop : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    RegisterDropServices();
    WriteFile(In("src/one.txt"));
    WriteFile(In("src/folder/inner.txt"));
    WriteFile(In("src/") + cHostileName);
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(In("dst"))));
    fRoot = TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(fDir.path(), true);
    ASSERT_TRUE(fRoot);
    fManager->SetOnDropFinished(fEnd.Event());
  }

  // The names that are no valid UTF-8 are more than QTemporaryDir can remove.
  void TearDown() override { EXPECT_TRUE(RemoveTreeAt(fDir.path().toUtf8())); }

  QByteArray In(const char* pRelative) const { return fDir.path().toUtf8() + '/' + pRelative; }
  static void WriteFile(const QByteArray& pPath) { WriteFileAt(pPath); }
  static bool Exists(const QByteArray& pPath) { return ExistsAt(pPath); }

  Ref<IHierarchicalObject> Folder(const char* pRelative)
  {
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(fRoot);
    lItem->SetFullPath(DecodeFileName(In(pRelative)));
    lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(0x10));
    return lItem;
  }
  // Drags pPaths over pFolder with pKeyState and drops them; the effect of the drop.
  int DragAndDrop(const QList<QByteArray>& pPaths, const Ref<IHierarchicalObject>& pFolder, int pKeyState,
                  bool pCut = false)
  {
    QStringList lPaths;
    for (const QByteArray& lPath : pPaths)
      lPaths.append(DecodeFileName(lPath));
    const std::unique_ptr<QMimeData> lMime = TDragData::CreateMimeData(lPaths, pCut);
    const Ref<IDataObject> lData = Make<TMimeDataObject>(*lMime);
    QPoint lPoint(5, 5);
    int lEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (!fManager->DragOver(lData, nullptr, Ref<IInterface>(pFolder.get()), pKeyState, lPoint, lEffect))
      return -1;
    return fManager->DragDrop(lData, nullptr, lPoint, pKeyState);
  }

  static constexpr const char* cHostileName = "n\xff\xfe name";
  QTemporaryDir fDir;
  Ref<IHierarchicalRoot> fRoot;
  TDropEnd fEnd;
  Ref<TDragManager> fManager = Make<TDragManager>(nullptr);
};

TEST_F(DragManagerDrop, DroppedFilesAndFoldersAreCopiedOrMovedIntoTheFolder)
{
  struct TCase
  {
    const char* Name;
    int KeyState;
    bool Cut;
    int Effect;
    bool SourcesStay;
  };
  const TCase lCases[] = {
      {"copy with Ctrl", MK_LBUTTON | MK_CONTROL, false, DROPEFFECT_COPY, true},
      {"move with Shift", MK_LBUTTON | MK_SHIFT, false, DROPEFFECT_MOVE, false},
      {"move of cut data", MK_LBUTTON, true, DROPEFFECT_MOVE, false},
  };
  int lRound = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QByteArray lDst = In("dst/") + QByteArray::number(++lRound);
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(lDst)));
    // Each round drags what the last one left in src (a move empties it): fresh sources.
    if (!Exists(In("src/one.txt"))) {
      WriteFile(In("src/one.txt"));
      WriteFile(In("src/folder/inner.txt"));
      WriteFile(In("src/") + cHostileName);
    }
    fEnd.Reset();
    const QList<QByteArray> lSources = {In("src/one.txt"), In("src/folder"), In("src/") + cHostileName};
    const Ref<IHierarchicalObject> lTarget = Folder(lDst.mid(fDir.path().toUtf8().size() + 1).constData());
    EXPECT_EQ(DragAndDrop(lSources, lTarget, lCase.KeyState, lCase.Cut), lCase.Effect);
    ASSERT_TRUE(fEnd.Wait()) << "the operation ends";
    EXPECT_EQ(fEnd.Failed, 0);
    EXPECT_TRUE(Exists(lDst + "/one.txt"));
    EXPECT_TRUE(Exists(lDst + "/folder/inner.txt"));
    EXPECT_TRUE(Exists(lDst + '/' + cHostileName)) << "the same bytes";
    for (const QByteArray& lSource : lSources)
      EXPECT_EQ(Exists(lSource), lCase.SourcesStay) << lSource.constData();
  }
}

TEST_F(DragManagerDrop, ADropOfForeignUrisChangesNothingAndIsRefused)
{
  QMimeData lMime;
  lMime.setData(QString::fromLatin1(TDragData::cUriListFormat),
                QByteArray("file://") + In("src/one.txt") + "\r\nhttp://127.0.0.1:9/fetch-me\r\n");
  const Ref<IDataObject> lData = Make<TMimeDataObject>(lMime);
  QPoint lPoint(5, 5);
  int lEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_FALSE(fManager->DragOver(lData, nullptr, Ref<IInterface>(Folder("dst").get()), MK_LBUTTON, lPoint, lEffect));
  EXPECT_EQ(fManager->DragDrop(lData, nullptr, lPoint, MK_LBUTTON), 0);
  EXPECT_EQ(fEnd.CallCount(), 0) << "no operation started";
  EXPECT_FALSE(Exists(In("dst/one.txt")));
  EXPECT_FALSE(Exists(In("dst/fetch-me")));
  EXPECT_TRUE(Exists(In("src/one.txt")));
}

TEST_F(DragManagerDrop, OnlyFoldersOfFileSystemRootsTakeDrops)
{
  EXPECT_TRUE(fManager->GetDropTarget(Folder("dst")));
  const Ref<THierarchicalObject> lFile = Make<THierarchicalObject>(fRoot);
  lFile->SetFullPath(DecodeFileName(In("src/one.txt")));
  lFile->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(0x20));
  EXPECT_FALSE(fManager->GetDropTarget(Ref<IHierarchicalObject>(lFile.get())));
  const Ref<THierarchicalObject> lWithoutRoot = Make<THierarchicalObject>(nullptr);
  lWithoutRoot->SetFullPath(DecodeFileName(In("dst")));
  lWithoutRoot->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(0x10));
  EXPECT_FALSE(fManager->GetDropTarget(Ref<IHierarchicalObject>(lWithoutRoot.get())));
}

} // namespace
