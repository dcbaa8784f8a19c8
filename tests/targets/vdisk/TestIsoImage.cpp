// ISO images through the "vdisk:" target: fixture folders made in the test's own folder and
// written by xorriso (plain ISO 9660, Joliet, Rock Ridge), each scanned as one volume whose
// tree must equal the fixture folder's (names, kinds, sizes, Rock Ridge modes, times and
// links - a link is listed with its target, never followed); an empty image, deep folders
// (Rock Ridge's moved folders put back, and moved folders that name each other),
// folder addresses inside the volume; a cut-short image, a file that is no image and an
// image whose folders lead back into each other each fail with an error naming the file; so
// does any of 200 copies damaged in the image's descriptors and folders, or it scans.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "platform/Platform.Errors.h"
#include "targets/vdisk/Qiv.Enumerators.IsoImage.h"
#include "targets/vdisk/Qiv.Enumerators.VirtualDisk.h"
#include "targets/vdisk/Qiv.IsoImage.h"
#include "tests/support/ByteMutations.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/vdisk/IsoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace IsoImageTest {

// What one item shows: kind ('d' folder, 'f' file, 'l' link), size, permission bits (-1
// when not compared), a file's last change in seconds (-1 for others), a link's target.
struct TItem
{
  char Kind = 'f';
  int64_t Size = 0;
  int Mode = -1;
  int64_t Changed = -1;
  QString Target;
};
using TTree = std::map<QString, TItem>; // relative path → item

// One line per item, for comparing trees with a readable difference.
std::string Text(const TTree& pTree)
{
  QString lText;
  for (const auto& [lPath, lItem] : pTree)
    lText += S("%1 %2 %3 %4 %5 %6\n")
                 .arg(lPath, QChar::fromLatin1(lItem.Kind))
                 .arg(lItem.Size)
                 .arg(lItem.Mode, 0, 8)
                 .arg(lItem.Changed)
                 .arg(lItem.Target);
  return lText.toStdString();
}

THierarchicalEnumeratorOptions IsoOptions()
{
  return THierarchicalEnumeratorOptions::Create(THierarchicalEnumeratorFlags{heoDefault});
}

// The fixture folder as lstat shows it (links not followed).
void ReadFolder(const QString& pRoot, const QString& pPrefix, bool pModes, TTree& pTree)
{
  const QDir lDir(pRoot + u'/' + pPrefix);
  for (const QString& lName : lDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString lPath = pPrefix + lName;
    struct stat lStat
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(pRoot + u'/' + lPath).constData(), &lStat), 0);
    TItem lItem;
    lItem.Kind = S_ISDIR(lStat.st_mode) ? 'd' : S_ISLNK(lStat.st_mode) ? 'l' : 'f';
    lItem.Size = S_ISREG(lStat.st_mode) ? lStat.st_size : 0;
    if (pModes)
      lItem.Mode = lItem.Kind == 'l' ? -1 : int(lStat.st_mode & 07777);
    lItem.Changed = lItem.Kind == 'f' ? lStat.st_mtime : -1;
    if (lItem.Kind == 'l') {
      char lBuffer[4096];
      const ssize_t lLength = ::readlink(QFile::encodeName(pRoot + u'/' + lPath).constData(), lBuffer, sizeof(lBuffer));
      ASSERT_GT(lLength, 0);
      lItem.Target = QFile::decodeName(QByteArray(lBuffer, int(lLength)));
    }
    pTree[lPath] = lItem;
    if (lItem.Kind == 'd')
      ReadFolder(pRoot, lPath + u'/', pModes, pTree);
  }
}

// A level of the scan, as the tree's items.
void ReadLevel(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix, bool pModes, TTree& pTree,
               int pDepth = 0)
{
  ASSERT_LT(pDepth, 200);
  while (pLevel->Next()) {
    const QString lPath = pPrefix + pLevel->GetObjectName();
    const bool lLink = (pLevel->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    TItem lItem;
    lItem.Kind = pLevel->IsFolder() ? 'd' : lLink ? 'l' : 'f';
    lItem.Size = pLevel->GetSize();
    EXPECT_EQ(lPath.startsWith(u'.'), (pLevel->GetAttributes() & FILE_ATTRIBUTE_HIDDEN) != 0) << lPath.toStdString();
    EXPECT_EQ(pLevel->GetAllocated(), (lItem.Size + 2047) / 2048 * 2048) << lPath.toStdString();
    if (pModes) {
      if (lItem.Kind != 'l') {
        const QString lText = pLevel->GetFormattedString(Own(vt_Permissions));
        int lMode = 0;
        for (qsizetype i = 0; i < lText.size(); ++i)
          if (lText[i] != u'-')
            lMode |= 1 << (8 - i);
        EXPECT_EQ(lText.size(), 9) << lPath.toStdString();
        lItem.Mode = lMode;
      }
    }
    lItem.Changed = lItem.Kind == 'f' ? int64_t(pLevel->GetLastChangeDate().ToUnixTime().tv_sec) : -1;
    if (lLink)
      lItem.Target = pLevel->GetFormattedString(Own(vt_LinkTarget));
    const Ref<IHierarchicalEnumerator> lChild = pLevel->GetChildHierarchicalEnumerator();
    EXPECT_EQ(bool(lChild), lItem.Kind == 'd') << lPath.toStdString();
    pTree[lPath] = lItem;
    if (lChild)
      ReadLevel(lChild, lPath + u'/', pModes, pTree, pDepth + 1);
  }
}

class IsoImageTarget : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { TVirtualDiskEnumerator::Register(); }
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    if (!RunProgram(S("xorriso"), {S("-version")}).Succeeded())
      GTEST_SKIP() << "xorriso is not installed";
  }

  QString PathOf(const QString& pName) const { return fFolder.filePath(pName); }

  // Writes the image pName of the folder pSource with xorriso's mkisofs options pOptions.
  QString MakeImage(const QString& pSource, const QStringList& pOptions, const QString& pName)
  {
    const QString lImage = PathOf(pName);
    const TProgramRun lRun = RunProgram(S("xorriso"), QStringList{S("-as"), S("mkisofs")} + pOptions +
                                                          QStringList{S("-o"), lImage, pSource});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
    return lImage;
  }

  // The top level of an image: its one volume, and that volume's tree.
  TTree Scan(const QString& pImage, bool pModes)
  {
    QString lAddress = S("vdisk:") + pImage;
    const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, IsoOptions());
    EXPECT_TRUE(lTop);
    TTree lTree;
    if (!lTop)
      return lTree;
    EXPECT_TRUE(lTop->Next());
    EXPECT_EQ(lTop->GetObjectName(), S("Volume 1"));
    EXPECT_TRUE(lTop->IsFolder());
    EXPECT_EQ(lTop->GetSize(), 0);
    EXPECT_EQ(lTop->GetFullPath(), lAddress + S("/Volume 1/"));
    ReadLevel(lTop->GetChildHierarchicalEnumerator(), QString(), pModes, lTree);
    EXPECT_FALSE(lTop->Next()) << "one volume";
    return lTree;
  }

  // The error the first Next of an image's top level, or of its volume's level, raises.
  static QString ErrorOf(const QString& pImage)
  {
    QString lAddress = S("vdisk:") + pImage;
    try {
      const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, IsoOptions());
      if (!lTop)
        return S("not taken");
      while (lTop->Next()) {
        TTree lTree;
        ReadLevel(lTop->GetChildHierarchicalEnumerator(), QString(), false, lTree);
      }
    } catch (const EOSError& lError) {
      return lError.Message();
    }
    return QString();
  }

  QTemporaryDir fFolder;
};

bool Write(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly) && lFile.write(pBytes) == pBytes.size();
}

struct TCase
{
  const char* Name;
  QStringList Options;
  bool Modes;                                     // Rock Ridge: modes and links compared
  std::function<void(const QString& pRoot)> Fill; // writes the fixture folder
};

TEST_F(IsoImageTarget, EachImageScansAsItsFixtureFolder)
{
  const std::vector<TCase> lCases = {
      // xorriso writes Rock Ridge unless told not to.
      {"plain ISO 9660 names",
       {S("--norock")},
       false,
       [](const QString& pRoot) {
         ASSERT_TRUE(QDir(pRoot).mkpath(S("docs/old")));
         ASSERT_TRUE(Write(pRoot + S("/readme.txt"), "read me\n"));
         ASSERT_TRUE(Write(pRoot + S("/docs/report.pdf"), QByteArray(70000, 'p')));
         ASSERT_TRUE(Write(pRoot + S("/docs/old/a.bin"), QByteArray(2048, 'a')));
         ASSERT_TRUE(Write(pRoot + S("/empty"), QByteArray()));
         const struct timespec lTimes[2] = {{1262304000, 0}, {1262304000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(pRoot + S("/docs/report.pdf")).constData(), lTimes, 0), 0);
       }},
      {"Joliet long and non-ASCII names",
       {S("-J"), S("--norock")},
       false,
       [](const QString& pRoot) {
         ASSERT_TRUE(QDir(pRoot).mkpath(S("Fotos – Sommer 2019/Ünterordner")));
         ASSERT_TRUE(Write(pRoot + S("/A long file name with spaces, commas and more.document.txt"), "x"));
         ASSERT_TRUE(Write(pRoot + S("/Fotos – Sommer 2019/Strand ☀ Ostsee.jpg"), QByteArray(5000, 'j')));
         ASSERT_TRUE(Write(pRoot + S("/Fotos – Sommer 2019/Ünterordner/日本語.txt"), QByteArray(1, 'n')));
         ASSERT_TRUE(Write(pRoot + S("/MiXeD.CaSe"), QByteArray(3, 'm')));
       }},
      {"Rock Ridge modes, times and links",
       {S("-R")},
       true,
       [](const QString& pRoot) {
         ASSERT_TRUE(QDir(pRoot).mkpath(S("bin")));
         ASSERT_TRUE(QDir(pRoot).mkpath(S("private")));
         ASSERT_TRUE(Write(pRoot + S("/bin/run.sh"), "#!/bin/sh\n"));
         ASSERT_TRUE(Write(pRoot + S("/private/key"), QByteArray(100, 'k')));
         ASSERT_TRUE(Write(pRoot + S("/.hidden"), "h"));
         ASSERT_TRUE(Write(pRoot + S("/Überlänge ist kein Problem mit Rock Ridge, auch nicht hier.txt"), "r"));
         const QByteArray lRoot = QFile::encodeName(pRoot);
         ASSERT_EQ(::chmod((lRoot + "/bin/run.sh").constData(), 0755), 0);
         ASSERT_EQ(::chmod((lRoot + "/private/key").constData(), 0400), 0);
         ASSERT_EQ(::chmod((lRoot + "/private").constData(), 0700), 0);
         // A link to a file, one to a folder (listed, never followed) and one that leads
         // nowhere.
         ASSERT_EQ(::symlink("bin/run.sh", (lRoot + "/run").constData()), 0);
         ASSERT_EQ(::symlink("private", (lRoot + "/secret").constData()), 0);
         ASSERT_EQ(::symlink("/nowhere/at/all", (lRoot + "/dangling").constData()), 0);
         // A time of its own, and one far in the past.
         const struct timespec lTimes[2] = {{1588748889, 0}, {1588748889, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (lRoot + "/bin/run.sh").constData(), lTimes, 0), 0);
         const struct timespec lOld[2] = {{86400 * 400, 0}, {86400 * 400, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (lRoot + "/private/key").constData(), lOld, 0), 0);
       }},
      {"Joliet and Rock Ridge, deep folders",
       {S("-J"), S("-R")},
       true,
       [](const QString& pRoot) {
         QString lPath;
         for (int i = 0; i < 12; ++i)
           lPath += S("/level %1 ä").arg(i);
         ASSERT_TRUE(QDir(pRoot).mkpath(lPath.mid(1)));
         ASSERT_TRUE(Write(pRoot + lPath + S("/bottom.txt"), QByteArray(4097, 'b')));
         ASSERT_TRUE(Write(pRoot + S("/level 0 ä/middle"), QByteArray(1, 'm')));
       }},
      // Folders below the eighth level moved aside (to "rr_moved") by Rock Ridge: back in
      // their places.
      {"Rock Ridge folders moved from deep levels",
       {S("-R"), S("-rr_reloc_dir"), S("rr_moved")},
       true,
       [](const QString& pRoot) {
         const QString lPath = S("/1/2/3/4/5/6/7/eight/nine/ten ü/eleven");
         ASSERT_TRUE(QDir(pRoot).mkpath(lPath.mid(1)));
         ASSERT_TRUE(QDir(pRoot).mkpath(S("1/2/3/4/5/6/7/other/deeper")));
         ASSERT_TRUE(Write(pRoot + lPath + S("/bottom.txt"), QByteArray(4097, 'b')));
         ASSERT_TRUE(Write(pRoot + S("/1/2/3/4/5/6/7/eight/nine/file"), QByteArray(9, 'n')));
         ASSERT_EQ(::chmod(QFile::encodeName(pRoot + S("/1/2/3/4/5/6/7/eight")).constData(), 0750), 0);
       }},
      // xorriso writes an image without files only when it has something else to write.
      {"an empty image", {S("-J"), S("-R"), S("-V"), S("EMPTY")}, true, [](const QString&) {}},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = PathOf(S("source-%1").arg(++lNumber));
    ASSERT_TRUE(QDir().mkpath(lSource));
    lCase.Fill(lSource);
    if (::testing::Test::HasFatalFailure())
      return;
    TTree lExpected;
    ReadFolder(lSource, QString(), lCase.Modes, lExpected);
    const QString lImage = MakeImage(lSource, lCase.Options, S("image-%1.iso").arg(lNumber));
    EXPECT_EQ(Text(Scan(lImage, lCase.Modes)), Text(lExpected));
  }
}

// The levels below the volume are reached by their addresses too, and the plain path of an
// image is its address.
TEST_F(IsoImageTarget, FoldersInsideTheVolumeByTheirAddresses)
{
  const QString lSource = PathOf(S("source"));
  ASSERT_TRUE(QDir().mkpath(lSource + S("/a/b")));
  ASSERT_TRUE(Write(lSource + S("/a/b/c.txt"), "ccc"));
  ASSERT_TRUE(Write(lSource + S("/a/d.txt"), "dd"));
  const QString lImage = MakeImage(lSource, {S("-J"), S("-R")}, S("cd.iso"));
  for (const auto& [lInside, lNames] : {std::pair{S("Volume 1"), QStringList{S("a")}},
                                        {S("Volume 1/a/"), QStringList{S("b"), S("d.txt")}},
                                        {S("Volume 1/a/b"), QStringList{S("c.txt")}}}) {
    QString lAddress = S("vdisk:") + lImage + u'/' + lInside;
    const Ref<IHierarchicalEnumerator> lLevel = TVirtualDiskEnumerator::CreateForPath(lAddress, IsoOptions());
    ASSERT_TRUE(lLevel) << lInside.toStdString();
    QStringList lSeen;
    while (lLevel->Next()) {
      lSeen << lLevel->GetObjectName();
      EXPECT_TRUE(lLevel->GetFullPath().startsWith(S("vdisk:") + lImage + S("/Volume 1/")));
    }
    EXPECT_EQ(lSeen, lNames) << lInside.toStdString();
  }
  for (const QString& lMissing : {S("Volume 2"), S("Volume 1/x"), S("Volume 1/a/d.txt")}) {
    QString lAddress = S("vdisk:") + lImage + u'/' + lMissing;
    try {
      TVirtualDiskEnumerator::CreateForPath(lAddress, IsoOptions());
      ADD_FAILURE() << lMissing.toStdString() << ": no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_PATH_NOT_FOUND)) << lMissing.toStdString();
    }
  }
  QString lPlain = lImage;
  const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lPlain, IsoOptions());
  ASSERT_TRUE(lTop);
  ASSERT_TRUE(lTop->Next());
  EXPECT_EQ(lTop->GetObjectName(), S("Volume 1"));
}

// A cut-short image, a file that is no image and an image whose folders lead back into each
// other each give an error naming the file; none hangs.
TEST_F(IsoImageTarget, DamagedImagesGiveAnErrorNamingTheFile)
{
  const QString lSource = PathOf(S("source"));
  ASSERT_TRUE(QDir().mkpath(lSource + S("/sub/inner")));
  ASSERT_TRUE(Write(lSource + S("/sub/inner/file"), QByteArray(10000, 'f')));
  const QString lGood = MakeImage(lSource, {S("-R")}, S("good.iso"));
  QFile lGoodFile(lGood);
  ASSERT_TRUE(lGoodFile.open(QIODevice::ReadOnly));
  const QByteArray lBytes = lGoodFile.readAll();
  ASSERT_GT(lBytes.size(), 40 * 2048);

  // "inner" made to point at "sub"'s own folder: sub/inner/inner/... without end.
  const QByteArray lLooping = WithFolderPointedAt(lBytes, "INNER", "SUB");
  ASSERT_FALSE(lLooping.isEmpty());

  const std::vector<std::pair<const char*, QByteArray>> lCases = {
      {"cut.iso", lBytes.left(lBytes.size() / 2)},
      {"cut-in-descriptors.iso", lBytes.left(16 * 2048 + 100)},
      {"empty.iso", QByteArray()},
      {"text.iso", QByteArray(100000, 't')},
  };
  for (const auto& [lName, lContent] : lCases) {
    SCOPED_TRACE(lName);
    const QString lPath = PathOf(S(lName));
    ASSERT_TRUE(Write(lPath, lContent));
    const QString lError = ErrorOf(lPath);
    EXPECT_TRUE(lError.startsWith(lPath + S(": "))) << lError.toStdString();
  }
  // Two moved folders, one inside the other, whose stand-ins name each other's folder: the
  // listing ends, and names the image when it fails.
  {
    const QString lDeep = PathOf(S("deep"));
    ASSERT_TRUE(QDir().mkpath(lDeep + S("/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15")));
    const QString lMade = MakeImage(lDeep, {S("-R"), S("-rr_reloc_dir"), S("rr_moved")}, S("moved.iso"));
    QFile lMadeFile(lMade);
    ASSERT_TRUE(lMadeFile.open(QIODevice::ReadOnly));
    QByteArray lMoved = lMadeFile.readAll();
    const QByteArray lSignature("CL\x0c\x01", 4);
    const qsizetype lFirst = lMoved.indexOf(lSignature);
    const qsizetype lSecond = lMoved.indexOf(lSignature, lFirst + 1);
    ASSERT_GT(lFirst, 0);
    ASSERT_GT(lSecond, 0);
    const QByteArray lFirstBlock = lMoved.mid(lFirst + 4, 8);
    lMoved.replace(lFirst + 4, 8, lMoved.mid(lSecond + 4, 8));
    lMoved.replace(lSecond + 4, 8, lFirstBlock);
    const QString lCyclic = PathOf(S("cyclic.iso"));
    ASSERT_TRUE(Write(lCyclic, lMoved));
    const QString lError = ErrorOf(lCyclic);
    EXPECT_TRUE(lError.isEmpty() || lError.startsWith(lCyclic + S(": "))) << lError.toStdString();
  }
  const QString lLoop = PathOf(S("loop.iso"));
  ASSERT_TRUE(Write(lLoop, lLooping));
  const QString lError = ErrorOf(lLoop);
  EXPECT_TRUE(lError.startsWith(lLoop + S(": "))) << lError.toStdString();
  EXPECT_TRUE(lError.contains(S("leads back"))) << lError.toStdString();
}

// Copies of an image damaged where its descriptors, path tables and folders lie (the same
// copies on every run) each scan or fail with an error naming the file; none crashes or
// hangs.
TEST_F(IsoImageTarget, DamagedCopiesScanOrFailNamingTheFile)
{
  const QString lSource = PathOf(S("source"));
  ASSERT_TRUE(QDir().mkpath(lSource + S("/a/b/c")));
  ASSERT_TRUE(QDir().mkpath(lSource + S("/Ünïcode folder")));
  ASSERT_TRUE(Write(lSource + S("/a/b/c/deep.txt"), QByteArray(3000, 'd')));
  ASSERT_TRUE(Write(lSource + S("/Ünïcode folder/file with a long name.txt"), "u"));
  ASSERT_EQ(::symlink("a/b", QFile::encodeName(lSource + S("/link")).constData()), 0);
  // Deep enough for Rock Ridge to move two folders aside.
  ASSERT_TRUE(QDir().mkpath(lSource + S("/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15")));
  QFile lGood(MakeImage(lSource, {S("-J"), S("-R"), S("-rr_reloc_dir"), S("rr_moved")}, S("good.iso")));
  ASSERT_TRUE(lGood.open(QIODevice::ReadOnly));
  const QByteArray lBytes = lGood.readAll();
  const QByteArray lHead = lBytes.left(48 * 2048);
  std::mt19937 lRandom(9660);
  for (int i = 0; i < 200; ++i) {
    const QByteArray lMutated = MutatedCopy(lHead, lRandom);
    const QByteArray lCopy = lMutated.size() < lHead.size() ? lMutated : lMutated + lBytes.mid(lHead.size());
    const QString lPath = PathOf(S("copy-%1.iso").arg(i));
    ASSERT_TRUE(Write(lPath, lCopy));
    const QString lError = ErrorOf(lPath);
    EXPECT_TRUE(lError.isEmpty() || lError.startsWith(lPath + S(": "))) << i << ": " << lError.toStdString();
    QFile::remove(lPath);
  }
}

// A link to an image is not followed.
TEST_F(IsoImageTarget, ALinkToAnImageIsRefused)
{
  const QString lSource = PathOf(S("source"));
  ASSERT_TRUE(QDir().mkpath(lSource));
  const QString lImage = MakeImage(lSource, {S("-R")}, S("real.iso"));
  const QString lLink = PathOf(S("link.iso"));
  ASSERT_EQ(::symlink(QFile::encodeName(lImage).constData(), QFile::encodeName(lLink).constData()), 0);
  const QString lError = ErrorOf(lLink);
  EXPECT_TRUE(lError.startsWith(lLink + S(": "))) << lError.toStdString();
}

} // namespace IsoImageTest
