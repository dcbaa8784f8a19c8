// The export walk's read-ahead on its own, over a scanned tree: the folders are held in the
// order the walk takes them (pre-order, each level sorted as the walk sorts it), a folder
// asked for out of turn lets go of those before it and a folder it does not hold starts it
// again below that folder, and a list stopped mid-way lets go of every fill still held.
// The fills run on the global pool.
#include "reports/text/Qiv.Hierarchical.Exporting.ReadAhead.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

// The names in pText, separated by blanks.
QStringList Names(const char* pText)
{
  return QString::fromUtf8(pText).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The walk the read-ahead runs ahead of: every level holds folders and files, sorted by
// name; the folders whose filled files the read-ahead lets go are noted by name.
class TRecordingWalk : public IReadAheadWalk
{
public:
  TRecursionLevel ChildrenLevel(const Ref<IInterface>&) const override { return FoldersAndFiles(); }
  void SortRows(QList<Ref<IMetaDataFormatter>>& pRows) override
  {
    std::stable_sort(pRows.begin(), pRows.end(),
                     [](const Ref<IMetaDataFormatter>& a, const Ref<IMetaDataFormatter>& b) {
                       return Supports<IHierarchicalElement>(a)->GetObjectName() <
                              Supports<IHierarchicalElement>(b)->GetObjectName();
                     });
  }
  void PrepareFolder(TPreparedFolder&) override { ++Prepared; }
  void ReleaseFilled(const Ref<IHierarchicalElement>& pFolder, int) override
  {
    Released.append(pFolder->GetObjectName());
  }

  QStringList Released;
  int Prepared = 0;
};

class TExportReadAhead : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    // Each folder holds a file, so that asking for its children fills it from the disk.
    const QString lRoot = fFolder.path() + QStringLiteral("/tree");
    for (const char* lFile : {"top.txt", "b/f", "a/f", "a/y/f", "a/x/f", "a/x/deep/f", "c/f", "c/z/f"}) {
      const QString lPath = lRoot + QLatin1Char('/') + QString::fromUtf8(lFile);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(lPath).path()));
      ASSERT_TRUE(WriteBytes(lPath, QByteArray(7, 'x')));
    }
    fTree = std::make_unique<TScannedTree>(lRoot);
    ASSERT_TRUE(fTree->Valid()) << "the tree could not be scanned";
    for (const QString& lPath : fOrder) {
      fFolders.append(Folder(lPath));
      ASSERT_TRUE(fFolders.back());
    }
  }
  // The folder fOrder names at pPath.
  Ref<IHierarchicalElement> At(const char* pPath) const
  {
    return fFolders.at(fOrder.indexOf(QString::fromUtf8(pPath)));
  }

  // The rows of pFolder as the walk writes them.
  QList<Ref<IMetaDataFormatter>> Rows(const Ref<IHierarchicalElement>& pFolder)
  {
    QList<Ref<IMetaDataFormatter>> lRows;
    if (const Ref<IHierarchicalElementEnumerator> lChildren =
            ChildrenOrNone(pFolder->GetEnumeratorFiltered(FoldersAndFiles())))
      while (lChildren->MoveNext())
        lRows.append(Ref<IMetaDataFormatter>(lChildren->GetCurrent()));
    fWalk.SortRows(lRows);
    return lRows;
  }
  // The folder at pPath below the root ("a/x"), found without filling any folder.
  Ref<IHierarchicalElement> Folder(const QString& pPath)
  {
    const TRecursionLevel lFolders =
        TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder}, nullptr);
    Ref<IHierarchicalElement> lFolder = fTree->RootFolder();
    for (const QString& lName : pPath.split(QLatin1Char('/'))) {
      Ref<IHierarchicalElement> lFound;
      if (const Ref<IHierarchicalElementEnumerator> lChildren =
              ChildrenOrNone(lFolder->GetEnumeratorFiltered(lFolders)))
        while (lChildren->MoveNext())
          if (lChildren->GetCurrent()->GetObjectName() == lName)
            lFound = lChildren->GetCurrent();
      EXPECT_TRUE(lFound) << pPath.toStdString();
      if (!lFound)
        return nullptr;
      lFolder = lFound;
    }
    return lFolder;
  }
  // Takes pFolder from pAhead: whether it was held; whether its request was a fill into
  // pFilled, and its children's names (sorted) into pNames.
  static bool Take(TReadAhead& pAhead, const Ref<IHierarchicalElement>& pFolder, bool* pFilled = nullptr,
                   QStringList* pNames = nullptr)
  {
    TChildrenFuture lChildren;
    bool lFilled = false;
    TPreparedRef lReady;
    if (!pAhead.Take(pFolder, lChildren, lFilled, lReady))
      return false;
    EXPECT_FALSE(lReady); // no row pool
    if (pFilled)
      *pFilled = lFilled;
    if (const Ref<IHierarchicalElementEnumerator> lWalk = ChildrenOrNone(lChildren))
      while (lWalk->MoveNext())
        if (pNames)
          pNames->append(lWalk->GetCurrent()->GetObjectName());
    if (pNames)
      pNames->sort();
    return true;
  }

  // The folders of the tree in the walk's order.
  const QStringList fOrder{QStringLiteral("a"),   QStringLiteral("a/x"), QStringLiteral("a/x/deep"),
                           QStringLiteral("a/y"), QStringLiteral("b"),   QStringLiteral("c"),
                           QStringLiteral("c/z")};
  QTemporaryDir fFolder;
  std::unique_ptr<TScannedTree> fTree;
  QList<Ref<IHierarchicalElement>> fFolders;
  TRecordingWalk fWalk;
  const TRecursionLevel fListLevel = FoldersAndFiles();
};

TEST_F(TExportReadAhead, HoldsTheFoldersInTheWalksOrderWithTheirChildren)
{
  TReadAhead lAhead(fWalk, fListLevel, nullptr);
  lAhead.Start(Rows(fTree->RootFolder()));
  const char* const cChildren[] = {"f x y", "deep f", "f", "f", "f", "f z", "f"};
  for (qsizetype i = 0; i < fOrder.size(); ++i) {
    SCOPED_TRACE(fOrder.at(i).toStdString());
    const Ref<IHierarchicalElement> lFolder = fFolders.at(i);
    QStringList lNames;
    bool lFilled = false;
    EXPECT_TRUE(Take(lAhead, lFolder, &lFilled, &lNames));
    // Its files were read from the disk for the walk.
    EXPECT_TRUE(lFilled);
    EXPECT_EQ(lNames, Names(cChildren[i]));
  }
  lAhead.Drop(-1);
  // Nothing was passed by, and nothing was prepared without a row pool.
  EXPECT_TRUE(fWalk.Released.isEmpty()) << fWalk.Released.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(fWalk.Prepared, 0);
  EXPECT_FALSE(lAhead.Off);
}

TEST_F(TExportReadAhead, AFolderAskedForOutOfTurnLetsGoOfThoseBeforeIt)
{
  TReadAhead lAhead(fWalk, fListLevel, nullptr);
  lAhead.Start(Rows(fTree->RootFolder()));
  // "a/y" comes fourth: the three before it are passed by, their fills let go in order.
  EXPECT_TRUE(Take(lAhead, At("a/y")));
  EXPECT_EQ(fWalk.Released, Names("a x deep"));
  EXPECT_FALSE(Take(lAhead, At("a/x")));
  // The walk then asks for it itself: the read-ahead lets go of what it held and goes on
  // below that folder.
  EXPECT_TRUE(lAhead.RestartBelow(At("a/x")));
  EXPECT_EQ(fWalk.Released, Names("a x deep b c z"));
  lAhead.Advance();
  EXPECT_TRUE(Take(lAhead, At("a/x/deep")));
  EXPECT_FALSE(Take(lAhead, At("b")));
  EXPECT_EQ(fWalk.Released, Names("a x deep b c z"));
}

TEST_F(TExportReadAhead, AListStoppedMidwayLetsGoOfEveryFillStillHeld)
{
  TReadAhead lAhead(fWalk, fListLevel, nullptr);
  lAhead.Start(Rows(fTree->RootFolder()));
  EXPECT_TRUE(Take(lAhead, At("a")));
  EXPECT_TRUE(Take(lAhead, At("a/x")));
  // As the list ends when it was cancelled.
  lAhead.Cancel();
  lAhead.Drop(-1);
  lAhead.FlushReleased();
  EXPECT_EQ(fWalk.Released, Names("deep y b c z"));
  EXPECT_FALSE(Take(lAhead, At("b")));
}

TEST_F(TExportReadAhead, AsksForNothingAheadOfAListOfFiles)
{
  TReadAhead lAhead(fWalk, fListLevel, nullptr);
  QList<Ref<IMetaDataFormatter>> lFiles;
  for (const Ref<IMetaDataFormatter>& lRow : Rows(fTree->RootFolder()))
    if (Supports<IHierarchicalElement>(lRow)->GetHierarchicalObjectType() == htFile)
      lFiles.append(lRow);
  ASSERT_EQ(lFiles.size(), 1);
  lAhead.Start(lFiles);
  EXPECT_FALSE(Take(lAhead, At("a")));
  EXPECT_TRUE(fWalk.Released.isEmpty());
}

} // namespace
