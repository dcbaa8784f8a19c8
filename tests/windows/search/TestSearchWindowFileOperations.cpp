// The built korvalin run from outside as the file search without a window with a file
// operation on its results: what find finds is moved, copied, recycled or zipped, read back
// with Python (listings with sizes, modes, times and SHA-256 sums, the trash's info files,
// zipfile, the CSV log with csv), and the undo script run with sh gives the tree back.
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// One line per entry below argv[1], sorted, names as the hexadecimal of their bytes:
// "D name mode" for a folder, "L name target" for a link, "F name size mode mtime sha256"
// for a file.
const char* const cListTree = R"(import os, sys, hashlib
root = os.fsencode(sys.argv[1])
out = []
for folder, folders, files in os.walk(root):
    for name in folders + files:
        path = os.path.join(folder, name)
        rel = os.path.relpath(path, root).hex()
        st = os.lstat(path)
        if os.path.islink(path):
            out.append('L %s %s' % (rel, os.readlink(path).hex()))
        elif os.path.isdir(path):
            out.append('D %s %o' % (rel, st.st_mode))
        else:
            with open(path, 'rb') as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            out.append('F %s %d %o %d %s' % (rel, st.st_size, st.st_mode, st.st_mtime_ns, digest))
out.sort()
sys.stdout.write('\n'.join(out))
)";

// For every info file of the trash folder argv[1]: the decoded bytes of its Path and the
// SHA-256 of the entry of files/ it describes, both in hexadecimal.
const char* const cReadTrash = R"(import os, sys, hashlib, urllib.parse
trash = os.fsencode(sys.argv[1])
for info in sorted(os.listdir(os.path.join(trash, b'info'))):
    with open(os.path.join(trash, b'info', info), 'rb') as f:
        lines = f.read().decode('ascii').splitlines()
    assert lines[0] == '[Trash Info]', lines
    path = [l[5:] for l in lines if l.startswith('Path=')]
    assert len(path) == 1 and any(l.startswith('DeletionDate=') for l in lines), lines
    with open(os.path.join(trash, b'files', info[:-len(b'.trashinfo')]), 'rb') as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    print(urllib.parse.unquote_to_bytes(path[0]).hex(), digest)
)";

// The file entries of the archive argv[1] as zipfile reads them: the bytes of each name
// (as stored) and the SHA-256 of its content, in hexadecimal.
const char* const cReadZip = R"(import sys, zipfile, hashlib
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        if i.is_dir():
            continue
        raw = i.filename.encode('utf-8') if i.flag_bits & 0x800 else i.filename.encode('cp437')
        print(raw.hex(), hashlib.sha256(z.read(i)).hexdigest())
)";

// The entries of the archive argv[1]: the last part of each name and the Unix mode of
// the entry, in octal.
const char* const cReadZipModes = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print(i.filename.rstrip('/').split('/')[-1], '%o' % (i.external_attr >> 16))
)";

// The rows of the CSV file argv[1] as csv reads them: each row's fields in hexadecimal of
// their bytes, separated by blanks.
const char* const cReadCsvRows = R"(import csv, sys
with open(sys.argv[1], encoding='utf-8-sig', errors='surrogateescape', newline='') as f:
    for row in csv.reader(f):
        print(' '.join(field.encode('utf-8', 'surrogateescape').hex() for field in row))
)";

// Adds to the tree argv[1] what a tree others can write may hold: files of every mode from
// 0000 to 4755 and a folder of 1777, a second owner (as root), two names of one file in two
// folders, dangling, looping and outside links, a FIFO, a 60-deep chain, a sparse file, a
// 255-byte name; then gives every entry but the folders times to the nanosecond.
const char* const cAddHostileEntries = R"(import os, sys
root = os.fsencode(sys.argv[1])
def p(*parts): return os.path.join(root, *[os.fsencode(x) for x in parts])
def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f: f.write(data)
for mode in (0o000, 0o644, 0o755, 0o1777, 0o2755, 0o4755):
    write(p('modes', 'm%04o' % mode), b'mode %o' % mode)
    os.chmod(p('modes', 'm%04o' % mode), mode)
write(p('sticky', 'in.txt'), b'in'); os.chmod(p('sticky'), 0o1777)
write(p('private', 'in.txt'), b'in'); os.chmod(p('private'), 0o700)
write(p('theirs', 'theirs.txt'), b'theirs')
for x in (p('theirs'), p('theirs', 'theirs.txt')): os.lchown(x, 1234, 1234)
write(p('pair-a'), b'shared'); os.makedirs(p('sub'), exist_ok=True); os.link(p('pair-a'), p('sub', 'pair-b'))
os.symlink(b'nowhere', p('dangling')); os.symlink(b'loop-b', p('loop-a')); os.symlink(b'loop-a', p('loop-b'))
os.symlink(b'../outside-target', p('outside-link'))
os.mkfifo(p('fifo'), 0o640)
write(os.path.join(p(*(['chain'] + ['c'] * 59)), b'bottom.txt'), b'deep')
with open(p('sparse'), 'wb') as f:
    f.write(b'head'); f.truncate(8 << 20)
write(p('n' * 255), b'long')
n = 0
for folder, folders, files in os.walk(root):
    for name in sorted(files + [d for d in folders if os.path.islink(os.path.join(folder, d))]):
        n += 1
        os.utime(os.path.join(folder, name), ns=(1500000000000000000 + n, 1600000000123456789 + 1000 * n),
                 follow_symlinks=False)
)";

// One line per entry below argv[1] (links not followed), sorted, the name in hexadecimal:
// mode, owner, group, then for all but folders the link count and the modification time in
// nanoseconds, a link's target, a file's size and SHA-256. With a second argument "copy"
// the owner and group are left out and a file's set-id and sticky bits cleared: what a copy
// by another than the owner keeps.
const char* const cManifest = R"(import os, sys, stat, hashlib
root = os.fsencode(sys.argv[1])
copy = len(sys.argv) > 2 and sys.argv[2] == 'copy'
out = []
for folder, folders, files in os.walk(root):
    for name in folders + files:
        path = os.path.join(folder, name)
        st = os.lstat(path)
        mode = st.st_mode & ~0o7000 if copy and stat.S_ISREG(st.st_mode) else st.st_mode
        line = '%s %o %s' % (os.path.relpath(path, root).hex(), mode, '-' if copy else '%d %d' % (st.st_uid, st.st_gid))
        if not stat.S_ISDIR(st.st_mode):
            line += ' %d %d' % (st.st_nlink, st.st_mtime_ns)
        if stat.S_ISLNK(st.st_mode):
            line += ' ' + os.readlink(path).hex()
        elif stat.S_ISREG(st.st_mode):
            with open(path, 'rb') as f:
                line += ' %d %s' % (st.st_size, hashlib.sha256(f.read()).hexdigest())
        out.append(line)
out.sort()
sys.stdout.write('\n'.join(out))
)";

// Run in a mount namespace of its own: mounts a tmpfs on the target $1 (exit 90 when it
// cannot), runs korvalin ($2) with the search of the tree $3 and the operation $4 into the
// target, the undo script $5, writes the manifest ($6, a Python program) of the target into
// $7 before the undo script runs (with $9 as the manifest's second argument), and what is
// left at the target after it into $8.
const char* const cOtherFileSystemRun = R"(mount -t tmpfs korvalin-test "$1" || exit 90
"$2" /SEARCH /NOGUI /SCAN "$3" "$4" "$1" /PRESERVEDIRLEVEL 0 /UNDOSCRIPT "$5" >&2
echo "run $?"
python3 -c "$6" "$1" "$9" >"$7" || exit 91
sh "$5" >&2
echo "undo $?"
find "$1" -mindepth 1 >"$8"
)";

class SearchWindowFileOperation : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    if (::access("/usr/bin/python3", X_OK) != 0)
      GTEST_SKIP() << "/usr/bin/python3 is needed to read the trees, archives and logs back";
  }
  void TearDown() override { RemoveTreeAt(EncodeFileName(fHome.path())); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  // The search of "*.txt" below pTree with pSwitches after it.
  KorvalinRun::TRun SearchAndOperate(const QString& pTree, const QStringList& pSwitches) const
  {
    return KorvalinRun::Run(QStringList{S("/SEARCH"), S("/NOGUI"), S("/SCAN"), pTree, S("/FILTER"), S("*.txt")} +
                                pSwitches,
                            KorvalinRun::Options(fHome.path()));
  }

  // A small generated tree with the hostile names (and one with a comma) at pTree; the
  // outcome says why not when it cannot be built (ASSERT_FIXTURE).
  TFixtureOutcome BuildHostileTree(const QString& pTree) const
  {
    const TGeneratedTree lBuilt = BuildGeneratedTree(
        pTree, {S("--files"), S("200"), S("--dirs"), S("20"), S("--seed"), S("5"), S("--dense"), S("--hostile")});
    if (lBuilt.Built)
      WriteFile(pTree + S("/a,comma \"and\" quotes.txt"), "comma");
    return lBuilt.Outcome();
  }

  static void WriteFile(const QString& pPath, const QByteArray& pContent)
  {
    QDir().mkpath(pPath.left(pPath.lastIndexOf(u'/')));
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pContent);
  }

  static QList<QByteArray> RunPython(const char* pScript, const QStringList& pArguments)
  {
    const TProgramRun lRun =
        RunProgram(S("/usr/bin/python3"), QStringList{S("-c"), QString::fromUtf8(pScript)} + pArguments);
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    QList<QByteArray> lLines = lRun.Output.split('\n');
    lLines.removeAll(QByteArray());
    return lLines;
  }

  static QList<QByteArray> Listing(const QString& pTree) { return RunPython(cListTree, {pTree}); }

  // The file lines of a listing by name (hexadecimal), each with its other fields.
  static QMap<QByteArray, QList<QByteArray>> FileLines(const QList<QByteArray>& pListing)
  {
    QMap<QByteArray, QList<QByteArray>> lFiles;
    for (const QByteArray& lLine : pListing)
      if (lLine.startsWith("F "))
        lFiles.insert(lLine.split(' ').at(1), lLine.split(' ').mid(2));
    return lFiles;
  }

  // What find lists for "-type f -name '*.txt'" below pTree, as the bytes of each path.
  static QList<QByteArray> FindTextFiles(const QString& pTree)
  {
    const TProgramRun lFind = RunProgram(S("find"), {pTree, S("-type"), S("f"), S("-name"), S("*.txt"), S("-print0")});
    EXPECT_TRUE(lFind.Succeeded()) << lFind.Errors.toStdString();
    QList<QByteArray> lPaths = lFind.Output.split('\0');
    lPaths.removeAll(QByteArray());
    std::sort(lPaths.begin(), lPaths.end());
    return lPaths;
  }

  // The bytes of pPath relative to the folder pTree.
  static QByteArray Relative(const QByteArray& pPath, const QString& pTree)
  {
    return pPath.mid(EncodeFileName(pTree).size() + 1);
  }

  // The place of pSource below the target for the level pLevel: its path parts from index
  // pLevel on (at least the name).
  static QByteArray KeptLevels(const QByteArray& pSource, int pLevel)
  {
    QList<QByteArray> lParts = pSource.split('/');
    lParts.removeAll(QByteArray());
    return lParts.mid(qMin<qsizetype>(pLevel, lParts.size() - 1)).join('/');
  }

  // The fields of pListing's file line of the source, that a move keeps: size, mode, time
  // and content; pContentOnly: size and content.
  static QList<QByteArray> Kept(const QList<QByteArray>& pFields, bool pContentOnly)
  {
    return pContentOnly ? QList<QByteArray>{pFields.at(0), pFields.at(3)} : pFields;
  }

  // A tree before an operation: its listing, its file lines, and the text files find lists.
  struct TTreeBefore
  {
    QList<QByteArray> Listing;
    QMap<QByteArray, QList<QByteArray>> Files;
    QList<QByteArray> Found;
  };
  static TTreeBefore Before(const QString& pTree)
  {
    TTreeBefore lBefore;
    lBefore.Listing = Listing(pTree);
    lBefore.Files = FileLines(lBefore.Listing);
    lBefore.Found = FindTextFiles(pTree);
    return lBefore;
  }
  // The file lines a target should hold for the found files placed with their whole path;
  // pContentOnly: only sizes and contents (a copy).
  static QMap<QByteArray, QList<QByteArray>> ExpectedAtTarget(const TTreeBefore& pBefore, const QString& pTree,
                                                              bool pContentOnly)
  {
    QMap<QByteArray, QList<QByteArray>> lExpected;
    for (const QByteArray& lPath : pBefore.Found)
      lExpected.insert(KeptLevels(lPath, 0).toHex(),
                       Kept(pBefore.Files.value(Relative(lPath, pTree).toHex()), pContentOnly));
    return lExpected;
  }

  // Every file of the tree as it was before, but pOther (whose place was taken meanwhile).
  static void ExpectBackButOne(const TTreeBefore& pBefore, const QString& pTree, const QByteArray& pOther)
  {
    QMap<QByteArray, QList<QByteArray>> lExpected = pBefore.Files;
    lExpected.remove(Relative(pOther, pTree).toHex());
    QMap<QByteArray, QList<QByteArray>> lNow = FileLines(Listing(pTree));
    lNow.remove(Relative(pOther, pTree).toHex());
    EXPECT_EQ(lNow, lExpected);
  }

  static TProgramRun RunUndoScript(const QString& pScript, const QString& pFolder)
  {
    TProgramOptions lOptions;
    lOptions.WorkingDirectory = pFolder;
    return RunProgram(S("sh"), {pScript}, lOptions);
  }

  QTemporaryDir fHome;
};

// A move of every text file below the tree with the whole path kept, then the undo script:
// the tree is as it was, to each file's size, mode, time and content.
TEST_F(SearchWindowFileOperation, AMoveTakesWhatFindListsAndItsUndoScriptGivesTheTreeBack)
{
  const QString lTree = InHome(S("T"));
  const QString lTarget = InHome(S("D"));
  ASSERT_FIXTURE(BuildHostileTree(lTree));
  const TTreeBefore lBefore = Before(lTree);
  const QList<QByteArray>& lFound = lBefore.Found;
  ASSERT_GT(lFound.size(), 20);

  const KorvalinRun::TRun lRun =
      SearchAndOperate(lTree, {S("/MOVE"), lTarget, S("/PRESERVEDIRLEVEL"), S("0"), S("/UNDOSCRIPT"), InHome(S("u.sh")),
                               S("/OPERATIONLOG"), InHome(S("l.csv"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(FindTextFiles(lTree), QList<QByteArray>());
  // Each file below the target at its whole path, as it was.
  EXPECT_EQ(FileLines(Listing(lTarget)), ExpectedAtTarget(lBefore, lTree, false));
  // Every source is one row of the log, which csv reads whatever the names hold: the
  // source's own bytes, then the bytes of its new place, which open the moved file.
  QMap<QByteArray, int> lRowsPerSource;
  for (const QByteArray& lRow : RunPython(cReadCsvRows, {InHome(S("l.csv"))})) {
    const QList<QByteArray> lFields = lRow.split(' ');
    for (qsizetype i = 0; i + 1 < lFields.size(); ++i) {
      const QByteArray lPath = QByteArray::fromHex(lFields.at(i));
      if (!lFound.contains(lPath))
        continue;
      ++lRowsPerSource[lPath];
      const QByteArray lMoved = QByteArray::fromHex(lFields.at(i + 1));
      EXPECT_EQ(lMoved, EncodeFileName(lTarget) + '/' + KeptLevels(lPath, 0)) << lPath.toHex().constData();
      const int lOpened = ::open(lMoved.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      EXPECT_GE(lOpened, 0) << lMoved.toHex().constData();
      if (lOpened >= 0)
        ::close(lOpened);
    }
  }
  EXPECT_EQ(lRowsPerSource.size(), lFound.size());
  for (auto lEntry = lRowsPerSource.cbegin(); lEntry != lRowsPerSource.cend(); ++lEntry)
    EXPECT_EQ(lEntry.value(), 1) << lEntry.key().toHex().constData();

  const TProgramRun lUndo = RunUndoScript(InHome(S("u.sh")), fHome.path());
  EXPECT_EQ(lUndo.ExitCode, 0) << lUndo.Errors.toStdString();
  EXPECT_EQ(Listing(lTree), lBefore.Listing);
}

// A hostile tree moved to another file system (a tmpfs, mounted in a mount namespace of
// the test's own) and back by the undo script is as it was: every entry's bytes, mode,
// owner, modification time to the nanosecond and link count (the two names of one file
// stay one file both ways). Copied there, every copy is as its source but for what a copy
// does not keep (owners, set-id bits), and the undo script takes every copy back. The
// link to a folder goes there and back as the link it is, as every other link does.
TEST_F(SearchWindowFileOperation, AHostileTreeGoesToAnotherFileSystemAndComesBackAsItWas)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "root is needed to give the tree a second owner and to mount another file system";
  if (::access("/usr/bin/unshare", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/unshare (util-linux) is needed to mount a file system for the test alone";
  for (const QString& lOperation : {S("/MOVE"), S("/COPY")}) {
    SCOPED_TRACE(lOperation.toStdString());
    const QString lName = lOperation.mid(1).toLower();
    const QString lTree = InHome(lName + S("-T"));
    const QString lTarget = InHome(lName + S("-D"));
    ASSERT_FIXTURE(BuildHostileTree(lTree));
    ASSERT_TRUE(QDir().mkpath(lTarget));
    RunPython(cAddHostileEntries, {lTree});
    const bool lCopy = lOperation == S("/COPY");
    const QList<QByteArray> lBefore = RunPython(cManifest, {lTree});
    ASSERT_GT(lBefore.size(), 250);

    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    const TProgramRun lRun =
        RunProgram(S("/usr/bin/unshare"),
                   {S("--mount"), S("--propagation"), S("private"), S("sh"), S("-c"),
                    QString::fromUtf8(cOtherFileSystemRun), S("sh"), lTarget, KorvalinExecutable(), lTree, lOperation,
                    InHome(lName + S(".sh")), QString::fromUtf8(cManifest), InHome(lName + S("-target.txt")),
                    InHome(lName + S("-left.txt")), lCopy ? S("copy") : S("as-is")},
                   lOptions);
    if (lRun.ExitCode == 90)
      GTEST_SKIP() << "no file system can be mounted here: " << lRun.Errors.toStdString();
    ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    EXPECT_EQ(lRun.Output, QByteArray("run 0\nundo 0\n")) << lRun.Errors.toStdString();

    // At the target, below the tree's whole path, every entry of the tree, the link to a
    // folder a link there too (its mode line says so, and nothing was walked through it).
    const QByteArray lPrefix = EncodeFileName(lTree.mid(1) + u'/').toHex();
    QList<QByteArray> lAtTarget;
    for (const QByteArray& lLine : TFile::ReadAllBytes(InHome(lName + S("-target.txt"))).split('\n'))
      if (lLine.startsWith(lPrefix))
        lAtTarget << lLine.mid(lPrefix.size());
    const QList<QByteArray> lExpected = lCopy ? RunPython(cManifest, {lTree, S("copy")}) : lBefore;
    const QByteArray lLinkToFolder = QByteArray("link-to-dir").toHex() + " 120777 ";
    EXPECT_EQ(std::count_if(lAtTarget.cbegin(), lAtTarget.cend(),
                            [&](const QByteArray& pLine) { return pLine.startsWith(lLinkToFolder); }),
              1);
    EXPECT_EQ(lAtTarget.join('\n').toStdString(), lExpected.join('\n').toStdString());
    // The undo script left nothing at the target, and the tree is as it was.
    EXPECT_EQ(TFile::ReadAllBytes(InHome(lName + S("-left.txt"))).toStdString(), std::string());
    EXPECT_EQ(RunPython(cManifest, {lTree}).join('\n').toStdString(), lBefore.join('\n').toStdString());
  }
}

// A copy leaves the tree as it was; its undo script removes every copy but one changed
// meanwhile, which it names, and says so in its exit status.
TEST_F(SearchWindowFileOperation, ACopyKeepsTheTreeAndItsUndoScriptKeepsTheOneCopyChangedMeanwhile)
{
  const QString lTree = InHome(S("T"));
  const QString lTarget = InHome(S("D"));
  ASSERT_FIXTURE(BuildHostileTree(lTree));
  const TTreeBefore lBefore = Before(lTree);
  const QList<QByteArray>& lFound = lBefore.Found;
  ASSERT_GT(lFound.size(), 20);

  const KorvalinRun::TRun lRun = SearchAndOperate(
      lTree, {S("/COPY"), lTarget, S("/PRESERVEDIRLEVEL"), S("0"), S("/UNDOSCRIPT"), InHome(S("u.sh"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(Listing(lTree), lBefore.Listing);
  QMap<QByteArray, QList<QByteArray>> lCopies = FileLines(Listing(lTarget));
  for (QList<QByteArray>& lFields : lCopies)
    lFields = Kept(lFields, true);
  EXPECT_EQ(lCopies, ExpectedAtTarget(lBefore, lTree, true));

  // One copy changes after the operation.
  const QByteArray lChanged = lFound.first();
  const QString lChangedCopy = lTarget + u'/' + DecodeFileName(KeptLevels(lChanged, 0));
  {
    QFile lFile(lChangedCopy);
    ASSERT_TRUE(lFile.open(QIODevice::Append));
    lFile.write("changed");
  }
  const TProgramRun lUndo = RunUndoScript(InHome(S("u.sh")), fHome.path());
  EXPECT_EQ(lUndo.ExitCode, 1);
  EXPECT_TRUE((lUndo.Errors + lUndo.Output).contains(EncodeFileName(lChangedCopy))) << lUndo.Errors.toStdString();
  EXPECT_EQ(FileLines(Listing(lTarget)).keys(), QList<QByteArray>{KeptLevels(lChanged, 0).toHex()});
  EXPECT_EQ(Listing(lTree), lBefore.Listing);
}

// A recycle puts every text file into the trash of the run's own data folder: one info
// file for each, whose decoded path names it, beside its unchanged content.
TEST_F(SearchWindowFileOperation, ARecycleGivesEachFileOneTrashEntryThatNamesIt)
{
  const QString lTree = InHome(S("T"));
  ASSERT_FIXTURE(BuildHostileTree(lTree));
  const QMap<QByteArray, QList<QByteArray>> lFilesBefore = FileLines(Listing(lTree));
  const QList<QByteArray> lFound = FindTextFiles(lTree);
  ASSERT_GT(lFound.size(), 20);

  const KorvalinRun::TRun lRun = SearchAndOperate(lTree, {S("/RECYCLE")});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(FindTextFiles(lTree), QList<QByteArray>());
  QList<QByteArray> lExpected;
  for (const QByteArray& lPath : lFound)
    lExpected.append(lPath.toHex() + ' ' + lFilesBefore.value(Relative(lPath, lTree).toHex()).at(3));
  QList<QByteArray> lTrashed = RunPython(cReadTrash, {InHome(S("data/Trash"))});
  std::sort(lTrashed.begin(), lTrashed.end());
  std::sort(lExpected.begin(), lExpected.end());
  EXPECT_EQ(lTrashed, lExpected);
}

// A recycle with an undo script: the script takes every file back out of the trash to its
// place (size, mode, time and content), leaving the trash empty; a file put at one of the old
// places meanwhile is kept and named, and its item stays in the trash.
TEST_F(SearchWindowFileOperation, ARecycleUndoScriptTakesEachFileBackOutOfTheTrash)
{
  const QString lTree = InHome(S("T"));
  ASSERT_FIXTURE(BuildHostileTree(lTree));
  for (const bool lTaken : {false, true}) {
    SCOPED_TRACE(lTaken ? "one old place taken" : "every old place free");
    const QString lScript = InHome(lTaken ? S("u2.sh") : S("u1.sh"));
    const TTreeBefore lBefore = Before(lTree);
    ASSERT_GT(lBefore.Found.size(), 20);
    const KorvalinRun::TRun lRun = SearchAndOperate(lTree, {S("/RECYCLE"), S("/UNDOSCRIPT"), lScript});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    EXPECT_EQ(FindTextFiles(lTree), QList<QByteArray>());
    EXPECT_EQ(RunPython(cReadTrash, {InHome(S("data/Trash"))}).size(), lBefore.Found.size());
    const QByteArray lOccupied = lBefore.Found.first();
    if (lTaken)
      WriteFile(DecodeFileName(lOccupied), "taken meanwhile");

    const TProgramRun lUndo = RunUndoScript(lScript, fHome.path());
    QList<QByteArray> lLeft = RunPython(cReadTrash, {InHome(S("data/Trash"))});
    if (!lTaken) {
      EXPECT_EQ(lUndo.ExitCode, 0) << lUndo.Errors.toStdString();
      EXPECT_EQ(Listing(lTree), lBefore.Listing);
      EXPECT_EQ(lLeft, QList<QByteArray>());
      continue;
    }
    EXPECT_EQ(lUndo.ExitCode, 1);
    EXPECT_TRUE(lUndo.Errors.contains(lOccupied)) << lUndo.Errors.toStdString();
    EXPECT_EQ(TFile::ReadAllBytes(DecodeFileName(lOccupied)), "taken meanwhile");
    // Every other file is back as it was; the one whose place was taken is still in the trash.
    ExpectBackButOne(lBefore, lTree, lOccupied);
    ASSERT_EQ(lLeft.size(), 1);
    EXPECT_TRUE(lLeft.first().startsWith(lOccupied.toHex() + ' ')) << lLeft.first().constData();
  }
}

// A delete for good with an undo script: no script is written (an empty one would say that
// all is undone), and the run says so on standard error and in its log, before the first
// item is deleted.
TEST_F(SearchWindowFileOperation, ADeleteForGoodSaysThatItHasNoUndoScript)
{
  const QString lTree = InHome(S("T"));
  WriteFile(lTree + S("/a.txt"), "a");
  WriteFile(lTree + S("/sub/b.txt"), "b");
  const QByteArray cNoUndo = "No undo script is written for /DELETE: what is deleted for good cannot be put back.";
  const KorvalinRun::TRun lRun = SearchAndOperate(
      lTree, {S("/DELETE"), S("/UNDOSCRIPT"), InHome(S("u.sh")), S("/OPERATIONLOG"), InHome(S("l.csv"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(FindTextFiles(lTree), QList<QByteArray>());
  EXPECT_TRUE(lRun.ErrorText().contains(cNoUndo)) << lRun.ErrorText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(InHome(S("u.sh"))));
  // The sentence is one row of the log, before the row of any deleted file.
  qsizetype lSentenceRow = -1;
  qsizetype lFirstDeleteRow = -1;
  const QList<QByteArray> lRows = RunPython(cReadCsvRows, {InHome(S("l.csv"))});
  for (qsizetype i = 0; i < lRows.size(); ++i) {
    if (lRows.at(i).contains(cNoUndo.toHex()) && lSentenceRow < 0)
      lSentenceRow = i;
    if (lRows.at(i).contains(EncodeFileName(lTree + S("/a.txt")).toHex()) && lFirstDeleteRow < 0)
      lFirstDeleteRow = i;
  }
  EXPECT_GE(lSentenceRow, 0);
  EXPECT_GT(lFirstDeleteRow, lSentenceRow);
}

// A zip holds every text file under the path levels the command line keeps, with its
// content; the sources go unless the flags keep them.
TEST_F(SearchWindowFileOperation, AZipHoldsEachFileUnderTheLevelsKept)
{
  const QString lTree = InHome(S("T"));
  ASSERT_FIXTURE(BuildHostileTree(lTree));
  const QList<QByteArray> lPristine = Listing(lTree);
  const QList<QByteArray> lFound = FindTextFiles(lTree);
  ASSERT_GT(lFound.size(), 20);
  QList<QByteArray> lTreeParts = EncodeFileName(lTree).split('/');
  lTreeParts.removeAll(QByteArray());
  struct TCase
  {
    const char* Name;
    int Level;
    bool KeepAfterZip;
  };
  const QList<TCase> lCases{
      {"the whole path", 0, false},
      {"below the tree", int(lTreeParts.size()), false},
      {"one level more", 1, true},
      {"the names alone, sources kept", 999, true},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Every case starts from the same tree.
    if (Listing(lTree) != lPristine) {
      RemoveTreeAt(EncodeFileName(lTree));
      ASSERT_FIXTURE(BuildHostileTree(lTree));
    }
    const QMap<QByteArray, QList<QByteArray>> lFilesBefore = FileLines(Listing(lTree));
    const QString lZip = InHome(S("Z%1.zip").arg(++lNumber));
    QStringList lSwitches{S("/ZIP"), lZip, S("/PRESERVEDIRLEVEL"), QString::number(lCase.Level)};
    if (lCase.KeepAfterZip)
      lSwitches += {S("/OPERATIONFLAGS"), S("KeepAfterZip")};
    const KorvalinRun::TRun lRun = SearchAndOperate(lTree, lSwitches);
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    QList<QByteArray> lExpected;
    for (const QByteArray& lPath : lFound)
      lExpected.append(KeptLevels(lPath, lCase.Level).toHex() + ' ' +
                       lFilesBefore.value(Relative(lPath, lTree).toHex()).at(3));
    QList<QByteArray> lEntries = RunPython(cReadZip, {lZip});
    std::sort(lEntries.begin(), lEntries.end());
    std::sort(lExpected.begin(), lExpected.end());
    EXPECT_EQ(lEntries, lExpected);
    EXPECT_EQ(FindTextFiles(lTree), lCase.KeepAfterZip ? lFound : QList<QByteArray>());
  }
}

// A link to a folder outside the tree is found as the link it is: a delete, a recycle or a
// zip of the found items removes the link (the trash holds the link, the archive a link
// entry) and leaves the folder it leads to and its file as they were.
TEST_F(SearchWindowFileOperation, ALinkToAFolderIsRemovedAsALinkAndWhatItLeadsToStays)
{
  const QString lOutside = InHome(S("outside"));
  struct TCase
  {
    const char* Name;
    QStringList Switches;
  };
  for (const TCase& lCase : {TCase{"delete", {S("/DELETE")}}, TCase{"recycle", {S("/RECYCLE")}},
                             TCase{"zip", {S("/ZIP"), InHome(S("z.zip"))}}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lTree = InHome(S("T-") + QString::fromUtf8(lCase.Name));
    WriteFile(lTree + S("/sub/a.txt"), "a");
    WriteFile(lOutside + S("/in/kept.txt"), "kept");
    const QByteArray lLink = EncodeFileName(lTree + S("/sub/to-outside"));
    ASSERT_EQ(::symlink("../../outside/in", lLink.constData()), 0);
    const KorvalinRun::TRun lRun = KorvalinRun::Run(
        QStringList{S("/SEARCH"), S("/NOGUI"), S("/SCAN"), lTree} + lCase.Switches, KorvalinRun::Options(fHome.path()));
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    struct stat lStatus = {};
    EXPECT_NE(::lstat(lLink.constData(), &lStatus), 0) << "the link is still there";
    EXPECT_EQ(TFile::ReadAllBytes(lOutside + S("/in/kept.txt")), QByteArray("kept"));
    EXPECT_EQ(QDir(lOutside + S("/in")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{S("kept.txt")});
    if (QString::fromUtf8(lCase.Name) == S("recycle")) {
      const QByteArray lTrashed = EncodeFileName(InHome(S("data/Trash/files/to-outside")));
      lStatus = {};
      EXPECT_EQ(::lstat(lTrashed.constData(), &lStatus), 0);
      EXPECT_TRUE(S_ISLNK(lStatus.st_mode));
    }
    if (QString::fromUtf8(lCase.Name) == S("zip")) {
      const QList<QByteArray> lModes = RunPython(cReadZipModes, {InHome(S("z.zip"))});
      EXPECT_TRUE(lModes.contains(QByteArray("to-outside 120777"))) << lModes.join(' ').toStdString();
    }
  }
}

// A zip with an undo script, which takes each zipped file out of the archive again with unzip
// (size, mode, time and content as before): with every old place free; with one taken
// meanwhile, which is kept and named; and where unzip is missing, which the script names for
// every file, restoring nothing.
TEST_F(SearchWindowFileOperation, AZipUndoScriptTakesEachFileOutOfTheArchiveAgain)
{
  if (::access("/usr/bin/unzip", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/unzip is needed to run the undo script of a zip";
  const QString lTree = InHome(S("T"));
  ASSERT_FIXTURE(BuildHostileTree(lTree));
  // A folder of the tools the script uses, unzip left out.
  const QString lBin = InHome(S("bin"));
  ASSERT_TRUE(QDir().mkpath(lBin));
  for (const char* lTool : {"stat", "mktemp", "mv", "chmod", "touch", "rm", "mkdir", "ln", "readlink", "rmdir"}) {
    const TProgramRun lWhere = RunProgram(S("sh"), {S("-c"), S("command -v %1").arg(QLatin1String(lTool))});
    ASSERT_TRUE(lWhere.Succeeded()) << lTool;
    ASSERT_EQ(::symlink(lWhere.Output.trimmed().constData(), (EncodeFileName(lBin) + '/' + lTool).constData()), 0);
  }
  enum class TUndo { AllFree, OneTaken, NoUnzip };
  int lNumber = 0;
  for (const TUndo lCase : {TUndo::AllFree, TUndo::OneTaken, TUndo::NoUnzip}) {
    SCOPED_TRACE(int(lCase));
    ++lNumber;
    const QString lScript = InHome(S("u%1.sh").arg(lNumber));
    const QString lZip = InHome(S("Z%1.zip").arg(lNumber));
    const TTreeBefore lBefore = Before(lTree);
    ASSERT_GT(lBefore.Found.size(), 20);
    const KorvalinRun::TRun lRun = SearchAndOperate(lTree, {S("/ZIP"), lZip, S("/UNDOSCRIPT"), lScript});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    ASSERT_EQ(FindTextFiles(lTree), QList<QByteArray>());
    const QByteArray lOccupied = lBefore.Found.first();
    if (lCase == TUndo::OneTaken)
      WriteFile(DecodeFileName(lOccupied), "taken meanwhile");

    TProgramOptions lOptions;
    lOptions.WorkingDirectory = fHome.path();
    if (lCase == TUndo::NoUnzip)
      lOptions.Environment.push_back({"PATH", EncodeFileName(lBin)});
    const TProgramRun lUndo = RunProgram(S("/bin/sh"), {lScript}, lOptions);
    if (lCase == TUndo::AllFree) {
      EXPECT_EQ(lUndo.ExitCode, 0) << lUndo.Errors.toStdString();
      EXPECT_EQ(Listing(lTree), lBefore.Listing);
      continue;
    }
    EXPECT_EQ(lUndo.ExitCode, 1);
    if (lCase == TUndo::NoUnzip) {
      for (const QByteArray& lPath : lBefore.Found)
        EXPECT_TRUE(lUndo.Errors.contains(lPath)) << lPath.toHex().constData();
      EXPECT_TRUE(lUndo.Errors.contains("unzip is needed")) << lUndo.Errors.toStdString();
      EXPECT_EQ(FindTextFiles(lTree), QList<QByteArray>());
    } else {
      EXPECT_TRUE(lUndo.Errors.contains(lOccupied)) << lUndo.Errors.toStdString();
      EXPECT_EQ(TFile::ReadAllBytes(DecodeFileName(lOccupied)), "taken meanwhile");
      ExpectBackButOne(lBefore, lTree, lOccupied);
    }
    // The next case starts from the whole tree again.
    RemoveTreeAt(EncodeFileName(lTree));
    ASSERT_FIXTURE(BuildHostileTree(lTree));
  }
}

// Each collision rule with a file of the same name at the target: the names and contents
// it leaves at the target and at the source, never an existing file silently replaced;
// the CSV log names each source once, whatever its name holds.
TEST_F(SearchWindowFileOperation, EachCollisionRuleGivesItsNamesAndTheLogNamesEachSourceOnce)
{
  const QString lOdd = S("odd, \"quoted\"\nname.txt");
  struct TCase
  {
    const char* Rule;
    int ExistingAge; // seconds the existing a.txt is older than the new one (negative: newer)
    QMap<QString, QByteArray> Target;
    QStringList LeftAtSource;
  };
  const QMap<QString, QByteArray> lMovedOthers{{S("b.txt"), "new b"}, {lOdd, "odd"}};
  const auto With = [&lMovedOthers](QMap<QString, QByteArray> pEntries) {
    for (auto lEntry = lMovedOthers.cbegin(); lEntry != lMovedOthers.cend(); ++lEntry)
      pEntries.insert(lEntry.key(), lEntry.value());
    return pEntries;
  };
  const QList<TCase> lCases{
      {"KeepExisting", 3600, With({{S("a.txt"), "old a"}}), {S("a.txt")}},
      {"RenameExisting", 3600, With({{S("a.txt"), "new a"}, {S("a.bak0.txt"), "old a"}}), {}},
      {"ReplaceExisting", -3600, With({{S("a.txt"), "new a"}}), {}},
      {"ReplaceOlderExisting", 3600, With({{S("a.txt"), "new a"}}), {}},
      {"ReplaceOlderExisting", -3600, With({{S("a.txt"), "old a"}}), {S("a.txt")}},
      {"RenameNewIfExisting", 3600, With({{S("a.txt"), "old a"}, {S("a - Copy.txt"), "new a"}}), {}},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Rule) + " " + std::to_string(lCase.ExistingAge));
    const QString lSource = InHome(S("S%1").arg(++lNumber));
    const QString lTarget = InHome(S("D%1").arg(lNumber));
    WriteFile(lSource + S("/a.txt"), "new a");
    WriteFile(lSource + S("/b.txt"), "new b");
    WriteFile(lSource + u'/' + lOdd, "odd");
    WriteFile(lTarget + S("/a.txt"), "old a");
    const time_t lNow = ::time(nullptr);
    const struct utimbuf lExistingTime
    {
      lNow - lCase.ExistingAge, lNow - lCase.ExistingAge
    };
    ASSERT_EQ(::utime(EncodeFileName(lTarget + S("/a.txt")).constData(), &lExistingTime), 0);
    const QString lLog = InHome(S("log%1.csv").arg(lNumber));
    // Level 999 keeps the names alone.
    const KorvalinRun::TRun lRun =
        SearchAndOperate(lSource, {S("/MOVE"), lTarget, S("/PRESERVEDIRLEVEL"), S("999"), S("/IFEXISTS"),
                                   QString::fromLatin1(lCase.Rule), S("/OPERATIONLOG"), lLog});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    QMap<QString, QByteArray> lAtTarget;
    for (const QString& lName : QDir(lTarget).entryList(QDir::Files | QDir::Hidden))
      lAtTarget.insert(lName, TFile::ReadAllBytes(lTarget + u'/' + lName));
    EXPECT_EQ(lAtTarget, lCase.Target);
    EXPECT_EQ(QDir(lSource).entryList(QDir::Files | QDir::Hidden), lCase.LeftAtSource);

    QMap<QString, int> lRowsPerSource;
    for (const QByteArray& lRow : RunPython(cReadCsvRows, {lLog}))
      for (const QByteArray& lField : lRow.split(' '))
        if (const QString lText = QString::fromUtf8(QByteArray::fromHex(lField)); lText.startsWith(lSource + u'/'))
          ++lRowsPerSource[lText];
    EXPECT_EQ(lRowsPerSource,
              (QMap<QString, int>{{lSource + S("/a.txt"), 1}, {lSource + S("/b.txt"), 1}, {lSource + u'/' + lOdd, 1}}));
  }
}

} // namespace

// The collision rule is one of its value names, letter case ignored; any other value is
// refused with the names and exit code 88 (system error 160) before the search runs: no report, no log, no
// undo script, nothing moved.
TEST_F(SearchWindowFileOperation, ACollisionRuleThatNamesNoBehaviourIsRefusedBeforeAnythingIsTouched)
{
  struct TCase
  {
    const char* Rule;
    bool Accepted;
  };
  const QList<TCase> lCases{
      {"replaceexisting", true}, {"RENAMEexisting", true}, {"overwrite", false},
      {"replace", false},        {"\"overwrite\"", false}, {"ReplaceExisting,", false},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Rule);
    const QString lSource = InHome(S("R%1").arg(++lNumber));
    const QString lTarget = InHome(S("RT%1").arg(lNumber));
    const QString lReport = InHome(S("report%1.csv").arg(lNumber));
    const QString lLog = InHome(S("log%1.txt").arg(lNumber));
    const QString lUndo = InHome(S("undo%1.sh").arg(lNumber));
    WriteFile(lSource + S("/a.txt"), "new a");
    WriteFile(lTarget + S("/a.txt"), "old a");
    const KorvalinRun::TRun lRun = SearchAndOperate(
        lSource, {S("/MOVE"), lTarget, S("/PRESERVEDIRLEVEL"), S("999"), S("/IFEXISTS"), QString::fromUtf8(lCase.Rule),
                  S("/OPERATIONLOG"), lLog, S("/UNDOSCRIPT"), lUndo, S("/CSV"), lReport});
    if (lCase.Accepted) {
      ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
      EXPECT_TRUE(QFile::exists(lReport));
      EXPECT_TRUE(QFile::exists(lLog));
      EXPECT_TRUE(QDir(lSource).entryList(QDir::Files | QDir::Hidden).isEmpty());
      EXPECT_EQ(TFile::ReadAllBytes(lTarget + S("/a.txt")), "new a");
      continue;
    }
    EXPECT_EQ(lRun.ExitCode, 88) << lRun.ErrorText().toStdString();
    for (const char* lNamed : {"/IFEXISTS", "KeepExisting", "RenameExisting", "ReplaceExisting", "ReplaceOlderExisting",
                               "RenameNewIfExisting"})
      EXPECT_TRUE(lRun.ErrorText().contains(lNamed)) << lNamed << ": " << lRun.ErrorText().toStdString();
    EXPECT_FALSE(QFile::exists(lReport)) << "the search ran";
    EXPECT_FALSE(QFile::exists(lLog));
    EXPECT_FALSE(QFile::exists(lUndo));
    EXPECT_EQ(QDir(lSource).entryList(QDir::Files | QDir::Hidden), QStringList{S("a.txt")});
    EXPECT_EQ(QDir(lTarget).entryList(QDir::Files | QDir::Hidden), QStringList{S("a.txt")});
    EXPECT_EQ(TFile::ReadAllBytes(lTarget + S("/a.txt")), "old a");
  }
}

// A source that cannot be moved stays where it is, is named on standard error, and the run
// ends with the system's error code; a run whose every source is handled ends with 0.
TEST_F(SearchWindowFileOperation, TheExitCodeIsTheSystemErrorOfTheFirstFailedSource)
{
  struct TCase
  {
    const char* Name;
    QString Destination; // below the home
    int ExitCode;
  };
  const QList<TCase> lCases{
      {"a folder that can be made", S("D/sub"), 0},
      {"a folder below a file", S("blocker/D"), 3}, // the system cannot find the path
  };
  WriteFile(InHome(S("blocker")), "not a folder");
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = InHome(S("S%1").arg(++lNumber));
    WriteFile(lSource + S("/a.txt"), "a");
    WriteFile(lSource + S("/b.txt"), "b");
    const KorvalinRun::TRun lRun =
        SearchAndOperate(lSource, {S("/MOVE"), InHome(lCase.Destination), S("/PRESERVEDIRLEVEL"), S("999")});
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lRun.ErrorText().toStdString();
    const QStringList lLeft = QDir(lSource).entryList(QDir::Files);
    EXPECT_EQ(lLeft, lCase.ExitCode == 0 ? QStringList() : (QStringList{S("a.txt"), S("b.txt")}));
    for (const QString& lName : lLeft)
      EXPECT_TRUE(lRun.ErrorText().contains(EncodeFileName(lSource + u'/' + lName))) << lRun.ErrorText().toStdString();
  }
}

// Two sources with one target name, flattened into one folder: the second meets the file the
// first wrote in the same operation, which no rule replaces or renames away. A rule that
// would replace or rename the target gives the second the unique name instead; the other
// rules settle it as for a file that was there before. Nothing is lost, whatever the rule.
TEST_F(SearchWindowFileOperation, ASecondSourceOfOneTargetNameNeverReplacesTheFirst)
{
  struct TCase
  {
    const char* Rule;
    QStringList Target;
    QStringList Kept; // the contents at the target and left at the source
  };
  // Both arrive, the second under the unique name.
  const QStringList lBoth{S("a - Copy.txt"), S("a.txt")};
  const QList<TCase> lCases{
      {"KeepExisting", {S("a.txt")}, {S("x"), S("y")}},  {"RenameExisting", lBoth, {S("x"), S("y")}},
      {"RenameNewIfExisting", lBoth, {S("x"), S("y")}},  {"ReplaceExisting", lBoth, {S("x"), S("y")}},
      {"ReplaceOlderExisting", lBoth, {S("x"), S("y")}},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Rule);
    const QString lSource = InHome(S("M%1").arg(++lNumber));
    const QString lTarget = InHome(S("T%1").arg(lNumber));
    WriteFile(lSource + S("/x/a.txt"), "x");
    WriteFile(lSource + S("/y/a.txt"), "y");
    const KorvalinRun::TRun lRun = SearchAndOperate(lSource, {S("/MOVE"), lTarget, S("/PRESERVEDIRLEVEL"), S("999"),
                                                              S("/IFEXISTS"), QString::fromLatin1(lCase.Rule)});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    EXPECT_EQ(QDir(lTarget).entryList(QDir::Files | QDir::Hidden), lCase.Target);
    QStringList lContents;
    for (const QString& lName : QDir(lTarget).entryList(QDir::Files | QDir::Hidden))
      lContents.append(QString::fromUtf8(TFile::ReadAllBytes(lTarget + u'/' + lName)));
    for (const QString& lFolder : {S("/x"), S("/y")})
      for (const QString& lName : QDir(lSource + lFolder).entryList(QDir::Files))
        lContents.append(QString::fromUtf8(TFile::ReadAllBytes(lSource + lFolder + u'/' + lName)));
    lContents.sort();
    EXPECT_EQ(lContents, lCase.Kept);
  }
}

// SIGTERM while a move runs cancels it as the Cancel button of its progress does: no
// further file is moved, each file is whole at its source or at its target, the log says
// the operation was cut, the undo script is complete and puts back what was moved, and the
// run ends with 128 plus the signal's number. The test wakes on the log's first "Success."
// line (the move is under way) and signals then.
TEST_F(SearchWindowFileOperation, ASignalCancelsAMoveUnderWayAndLeavesEveryFileWholeInOnePlace)
{
  const QString lTree = InHome(S("T"));
  const QString lTarget = InHome(S("D"));
  const QString lLog = InHome(S("l.txt"));
  const QString lUndo = InHome(S("u.sh"));
  // Enough files that the run cannot end between the first logged file and the signal.
  constexpr int cFiles = 4000;
  QMap<QString, QByteArray> lContents; // by the path below the tree
  for (int i = 0; i < cFiles; ++i) {
    const QString lPath = S("d%1/f%2.txt").arg(i % 40).arg(i);
    lContents.insert(lPath, lPath.toUtf8().repeated(1 + i % 7));
    WriteFile(lTree + u'/' + lPath, lContents.value(lPath));
  }
  const int lWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(lWatch, 0);
  ASSERT_GE(::inotify_add_watch(lWatch, QFile::encodeName(fHome.path()).constData(), IN_MODIFY | IN_CLOSE_WRITE), 0);
  bool lSignalled = false;
  TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
  lOptions.WakeDescriptor = lWatch;
  lOptions.WhileRunning = [&](const TProgramRun&, int pProcessId) {
    alignas(inotify_event) char lEvents[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (::read(lWatch, lEvents, sizeof(lEvents)) > 0) {
    }
    if (!lSignalled && TFile::ReadAllBytes(lLog).contains("Success.")) {
      lSignalled = true;
      ::kill(pProcessId, SIGTERM);
    }
  };
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/SCAN"), lTree, S("/FILTER"), S("*.txt"), S("/MOVE"), lTarget,
                        S("/PRESERVEDIRLEVEL"), S("0"), S("/UNDOSCRIPT"), lUndo, S("/OPERATIONLOG"), lLog},
                       lOptions);
  ::close(lWatch);
  ASSERT_TRUE(lSignalled) << "the log never named a moved file:\n" << lRun.ErrorText().toStdString();
  EXPECT_EQ(lRun.ExitCode, 128 + SIGTERM) << lRun.ErrorText().toStdString();

  // Each file once, whole, at its source or below the target at its whole path.
  const QString lTargetTree = lTarget + lTree;
  int lMoved = 0;
  for (auto lFile = lContents.cbegin(); lFile != lContents.cend(); ++lFile) {
    const bool lAtSource = QFileInfo::exists(lTree + u'/' + lFile.key());
    const bool lAtTarget = QFileInfo::exists(lTargetTree + u'/' + lFile.key());
    ASSERT_NE(lAtSource, lAtTarget) << lFile.key().toStdString();
    EXPECT_EQ(TFile::ReadAllBytes((lAtSource ? lTree : lTargetTree) + u'/' + lFile.key()), lFile.value())
        << lFile.key().toStdString();
    lMoved += lAtTarget ? 1 : 0;
  }
  // Nothing else is left beside the moved files (no temporary file of a transfer).
  int lAtTarget = 0;
  QDirIterator lEntries(lTarget, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (lEntries.hasNext()) {
    lEntries.next();
    ++lAtTarget;
  }
  EXPECT_EQ(lAtTarget, lMoved);
  const QByteArray lLogText = TFile::ReadAllBytes(lLog);
  EXPECT_TRUE(lLogText.contains("Operation aborted by user.")) << lLogText.right(2000).toStdString();
  // Cut short: not every file moved (a machine that moved them all before the signal took
  // effect has nothing to show here).
  if (lMoved == cFiles)
    std::cout << "[ NOTE     ] every file was moved before the signal took effect: the early end is not checked\n";
  else
    EXPECT_LT(lMoved, cFiles);

  // The undo script is whole and puts every moved file back.
  const QByteArray lScript = TFile::ReadAllBytes(lUndo);
  EXPECT_TRUE(lScript.contains("# #############################")) << lScript.right(2000).toStdString();
  const TProgramRun lUndone = RunUndoScript(lUndo, fHome.path());
  EXPECT_EQ(lUndone.ExitCode, 0) << lUndone.Errors.toStdString();
  for (auto lFile = lContents.cbegin(); lFile != lContents.cend(); ++lFile)
    EXPECT_EQ(TFile::ReadAllBytes(lTree + u'/' + lFile.key()), lFile.value()) << lFile.key().toStdString();
}
