// The checked paths behind the check boxes: folder entries as "path/*", completion when the
// last child is checked, expansion when something below a checked folder is unchecked,
// grayed and disabled states, renames and the files of a selection.
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class TSelectionListTest : public ::testing::Test
{
protected:
  // "data/a.txt", "data/b.txt", "data/sub/x.txt", "other/y.txt".
  void SetUp() override
  {
    for (const char* lFolder : {"data", "data/sub", "other", "empty"})
      ASSERT_TRUE(QDir(fDir.path()).mkpath(S(lFolder)));
    for (const char* lFile : {"data/a.txt", "data/b.txt", "data/sub/x.txt", "other/y.txt"}) {
      QFile lOut(P(lFile));
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    }
    fList.OnChange = [this](const QString& pPath) { fChanges.append(pPath); };
    fList.OnRefreshCheckBoxes = [this](const QString& pPath) { fRefreshes.append(pPath); };
  }
  QString P(const char* pRelative) const { return fDir.path() + QLatin1Char('/') + S(pRelative); }
  QStringList Sorted() const
  {
    QStringList lPaths = fList.Paths();
    for (QString& lPath : lPaths)
      lPath = lPath.mid(fDir.path().size() + 1);
    lPaths.sort();
    return lPaths;
  }

  QTemporaryDir fDir;
  TQivSelectionList fList;
  QStringList fChanges, fRefreshes;
};

TEST_F(TSelectionListTest, AFolderIsEnteredWithEverythingBelowIt)
{
  fList.AddPathToSelection(P("data"));
  EXPECT_EQ(fList.Paths(), QStringList{P("data/*")});
  bool lSub = false;
  EXPECT_EQ(fList.GetPathState(P("data/sub/x.txt"), lSub), ssChecked);
  EXPECT_TRUE(lSub);
  EXPECT_EQ(fList.GetPathState(P("data"), lSub), ssChecked);
  EXPECT_FALSE(lSub);
  fList.AddPathToSelection(P("data/a.txt")); // already covered: nothing changes
  EXPECT_EQ(fList.Paths(), QStringList{P("data/*")});
}

TEST_F(TSelectionListTest, States)
{
  QFile lSecond(P("data/sub/w.txt")); // so that x.txt alone does not complete sub
  ASSERT_TRUE(lSecond.open(QIODevice::WriteOnly));
  fList.AddPathToSelection(P("data/sub/x.txt"));
  struct TCase
  {
    const char* Path;
    TQivSelectionState State;
  } const lCases[] = {{"data", ssGrayed},          {"data/sub", ssGrayed}, {"data/sub/x.txt", ssChecked},
                      {"data/a.txt", ssUnChecked}, {"other", ssUnChecked}, {"missing", ssDisabled}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(fList.IsPathSelected(P(lCase.Path)), lCase.State) << lCase.Path;
  EXPECT_EQ(fList.IsPathSelected(QString()), ssDisabled);
  // Case-sensitive: another letter case is another path (here: none).
  EXPECT_EQ(fList.IsPathSelected(P("DATA")), ssDisabled);
  // A folder whose path is part of an entry's, but not at its start, is not grayed.
  const QString lInner = fDir.path() + S("/other") + fDir.path();
  ASSERT_TRUE(QDir().mkpath(lInner + S("/data/sub")));
  EXPECT_EQ(fList.IsPathSelected(lInner + S("/data/sub")), ssUnChecked);
}

TEST_F(TSelectionListTest, CheckingTheLastChildEntersTheFolder)
{
  fList.AddPathToSelection(P("data/a.txt"));
  fList.AddPathToSelection(P("data/sub"));
  EXPECT_EQ(Sorted(), (QStringList{S("data/a.txt"), S("data/sub/*")}));
  fList.AddPathToSelection(P("data/b.txt"));
  EXPECT_EQ(Sorted(), QStringList{S("data/*")});
  EXPECT_EQ(fList.IsPathSelected(P("data")), ssChecked);
}

TEST_F(TSelectionListTest, UncheckingBelowACheckedFolderEntersTheRest)
{
  fList.AddPathToSelection(P("data"));
  fList.RemovePathFromSelection(P("data/a.txt"));
  EXPECT_EQ(Sorted(), (QStringList{S("data/b.txt"), S("data/sub/*")}));
  EXPECT_EQ(fList.IsPathSelected(P("data/a.txt")), ssUnChecked);
  EXPECT_EQ(fList.IsPathSelected(P("data")), ssGrayed);
  // Two levels: unchecking data/sub/x.txt below a checked data enters data's other children
  // and sub's other children (none).
  fList.Clear();
  fList.AddPathToSelection(P("data"));
  fList.RemovePathFromSelection(P("data/sub/x.txt"));
  EXPECT_EQ(Sorted(), (QStringList{S("data/a.txt"), S("data/b.txt")}));
  // Unchecking a grayed folder removes what is below it.
  fList.AddPathToSelection(P("other/y.txt"));
  fList.RemovePathFromSelection(P("other"));
  EXPECT_EQ(fList.IsPathSelected(P("other")), ssUnChecked);
  fList.RemovePathFromSelection(P("data/a.txt"));
  fList.RemovePathFromSelection(P("data/b.txt"));
  EXPECT_TRUE(fList.IsEmpty());
}

TEST_F(TSelectionListTest, AnEmptyFolderIsCompleteOnlyWhenEntered)
{
  fList.AddPathToSelection(P("data"));
  fList.AddPathToSelection(P("other"));
  // The temporary folder also holds "empty", which is not checked: no entry for the top.
  EXPECT_EQ(Sorted(), (QStringList{S("data/*"), S("other/*")}));
  fList.AddPathToSelection(P("empty"));
  EXPECT_EQ(fList.Paths(), QStringList{fDir.path() + S("/*")});
}

TEST_F(TSelectionListTest, InvalidPathsAreReportedAndLeftOut)
{
  QStringList lInvalid;
  fList.OnInvalidPath = [&](const QString& pPath) { lInvalid.append(pPath); };
  fList.SetPaths({P("missing"), P("data/a.txt")});
  EXPECT_EQ(lInvalid, QStringList{P("missing")});
  EXPECT_EQ(fList.Paths(), QStringList{P("data/a.txt")});
}

TEST_F(TSelectionListTest, UpdatesRefreshTheCheckBoxesOnceAtTheOutermostEnd)
{
  fList.BeginUpdate();
  fList.BeginUpdate();
  fList.AddPathToSelection(P("data/a.txt"));
  fList.EndUpdate();
  EXPECT_TRUE(fRefreshes.isEmpty());
  EXPECT_EQ(fChanges, QStringList{P("data/a.txt")});
  fList.EndUpdate();
  EXPECT_EQ(fRefreshes, QStringList{QString()});
  fList.AddPathToSelection(P("other"));
  EXPECT_EQ(fRefreshes.last(), P("other")); // a folder entry refreshes the folder's item
}

TEST_F(TSelectionListTest, ItemsAndRenames)
{
  bool lSub = false;
  const Ref<IItemIdList> lComputer = Make<TQivItemIdList>(QString());
  EXPECT_EQ(fList.IsPIDLSelected(lComputer, lSub), ssDisabled);
  EXPECT_EQ(fList.IsPIDLSelected(nullptr, lSub), ssDisabled);
  fList.AddPIDLToSelection(Make<TQivItemIdList>(P("data/sub")));
  EXPECT_EQ(fList.IsPIDLSelected(lComputer, lSub), ssGrayed);
  EXPECT_EQ(fList.IsPIDLSelected(Make<TQivItemIdList>(P("data/sub/x.txt")), lSub), ssChecked);
  EXPECT_TRUE(lSub);

  QFile lSecond(P("other/w.txt")); // so that y.txt alone does not complete other
  ASSERT_TRUE(lSecond.open(QIODevice::WriteOnly));
  fList.AddPathToSelection(P("other/y.txt"));
  fList.PathWasRenamed(P("data"), P("renamed"));
  fList.PathWasRenamed(P("other/y.txt"), P("other/z.txt"));
  EXPECT_EQ(Sorted(), (QStringList{S("other/z.txt"), S("renamed/sub/*")}));
  fList.PathWasRenamed(P("renamed/s"), P("x")); // a prefix of a name is no folder of it
  EXPECT_EQ(Sorted(), (QStringList{S("other/z.txt"), S("renamed/sub/*")}));
}

TEST_F(TSelectionListTest, TheFilesOfASelection)
{
  ASSERT_EQ(::symlink("../other", P("data/sub/link").toUtf8().constData()), 0);
  fList.AddPathToSelection(P("other/y.txt"));
  fList.AddPathToSelection(P("data"));
  QStringList lFiles = fList.GetListOfAllFiles();
  EXPECT_EQ(lFiles.first(), P("other/y.txt")); // file entries first
  lFiles.sort();
  // The link is a file of the selection; nothing is read through it.
  EXPECT_EQ(lFiles,
            (QStringList{P("data/a.txt"), P("data/b.txt"), P("data/sub/link"), P("data/sub/x.txt"), P("other/y.txt")}));
}

TEST_F(TSelectionListTest, SavedAsOneSectionOfAnIniFile)
{
  const QString lIni = P("selection.ini");
  {
    QFile lFile(lIni);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("[Other]\nkeep=1\n[Checked]\n/old/entry=\n");
  }
  fList.AddPathToSelection(P("data/sub"));
  fList.AddPathToSelection(P("other/y.txt"));
  fList.SaveToIniFile(lIni, S("checked"));
  QFile lFile(lIni);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lFile.readAll(), "[Other]\nkeep=1\n[checked]\n" + (P("data/sub/*") + S("=\n")).toUtf8() +
                                 (P("other/*") + S("=\n")).toUtf8());
  lFile.close();

  // A path that is gone meanwhile is reported and left out when loading.
  ASSERT_TRUE(QFile::remove(P("other/y.txt")) && QDir(fDir.path()).rmdir(S("other")));
  QStringList lInvalid;
  TQivSelectionList lLoaded;
  lLoaded.OnInvalidPath = [&](const QString& pPath) { lInvalid.append(pPath); };
  lLoaded.LoadFromIniFile(lIni, S("CHECKED"));
  EXPECT_EQ(lLoaded.Paths(), QStringList{P("data/sub/*")});
  EXPECT_EQ(lInvalid, QStringList{P("other/*")});
  // A missing file or section is an empty selection.
  lLoaded.LoadFromIniFile(P("none.ini"), S("checked"));
  EXPECT_TRUE(lLoaded.IsEmpty());
}

// A key is the whole line up to the empty value: a name with '=' in it (valid in a file
// name) comes back as it went in, not cut at its first '='.
TEST_F(TSelectionListTest, NamesWithEqualsSignsComeBackFromTheIniFile)
{
  for (const char* lFile : {"data/a=b.txt", "data/end="}) {
    QFile lOut(P(lFile));
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(fDir.path()).mkpath(S("x=y/z")));
  fList.AddPathToSelection(P("data/a=b.txt"));
  fList.AddPathToSelection(P("data/end="));
  fList.AddPathToSelection(P("x=y"));
  const QStringList lSaved = fList.Paths();
  ASSERT_EQ(lSaved.size(), 3);
  const QString lIni = P("selection.ini");
  fList.SaveToIniFile(lIni, S("s"));
  TQivSelectionList lLoaded;
  QStringList lInvalid;
  lLoaded.OnInvalidPath = [&](const QString& pPath) { lInvalid.append(pPath); };
  lLoaded.LoadFromIniFile(lIni, S("s"));
  EXPECT_TRUE(lInvalid.isEmpty()) << lInvalid.join(u' ').toStdString();
  QStringList lExpected = lSaved, lActual = lLoaded.Paths();
  lExpected.sort();
  lActual.sort();
  EXPECT_EQ(lActual, lExpected);
}

TEST_F(TSelectionListTest, IniFilesAreWrittenBesideALinkAndReadOnlyUpToTheLimit)
{
  const QString lTarget = P("target.ini"), lLink = P("link.ini");
  {
    QFile lFile(lTarget);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("[s]\n");
  }
  ASSERT_TRUE(QFile::link(lTarget, lLink));
  fList.AddPathToSelection(P("data/a.txt"));
  fList.SaveToIniFile(lLink, S("s"));
  EXPECT_FALSE(QFileInfo(lLink).isSymLink()); // replaced, not written through
  QFile lTargetFile(lTarget);
  ASSERT_TRUE(lTargetFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lTargetFile.readAll(), QByteArray("[s]\n"));

  const QString lHuge = P("huge.ini");
  {
    QFile lFile(lHuge);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(lFile.resize(cMaxSelectionIniFileSize + 1));
  }
  EXPECT_THROW(fList.SaveToIniFile(lHuge, S("s")), EOSError);
  EXPECT_EQ(QFileInfo(lHuge).size(), cMaxSelectionIniFileSize + 1); // left as it was
  EXPECT_THROW(fList.LoadFromIniFile(lHuge, S("s")), EOSError);
  EXPECT_EQ(fList.Paths(), QStringList{P("data/a.txt")});
}

} // namespace
