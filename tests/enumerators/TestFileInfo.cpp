// Column values of single items computed from their paths, against what the system's own
// tools say of the same files: stat, md5sum, sha256sum, getent, statvfs and findmnt. Then
// the optical-media size and compression rate rules, the version column over a PE fixture,
// columns this system has no source for, and the file-system enumerators' fallback.
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.IO.FileInfo.h"
#include "enumerators/Qiv.Security.Sid.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

namespace {

// The standard output of a tool, without the final line break; empty when it failed.
QString RunTool(const QString& pProgram, const QStringList& pArguments)
{
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(60);
  const TProgramRun lRun = RunProgram(pProgram, pArguments, lOptions);
  // Failure looks the same as no output. toLongLong() makes 0 of the null string and split() makes
  // one empty field of it, so a caller that depends on a tool has to test for that.
  if (!lRun.Succeeded())
    return QString();
  QString lText = QString::fromUtf8(lRun.Output);
  if (lText.endsWith(u'\n'))
    lText.chop(1);
  return lText;
}

// Without -L, stat describes a symbolic link itself and not its target.
QString StatField(const QString& pPath, const char* pFormat)
{
  return RunTool(QStringLiteral("stat"), {QStringLiteral("-c"), QLatin1String(pFormat), pPath});
}

// The first word of a digest tool's output.
QString Digest(const char* pTool, const QString& pPath)
{
  // The tools print the digest, blanks and then the path, so the part before the first blank is
  // the digest alone.
  return RunTool(QLatin1String(pTool), {pPath}).section(u' ', 0, 0);
}

// The fields of a getent line.
QStringList Getent(const char* pDatabase, const QString& pKey)
{
  // A passwd line reads name:password:uid:gid:comment:home:shell, so callers take the name from
  // index 0 and the comment from index 4. An unknown key gives a list with one empty field.
  return RunTool(QStringLiteral("getent"), {QLatin1String(pDatabase), pKey}).split(u':');
}

// stat prints whole seconds for %X, %Y and %W, so the column's date is reduced to the same unit
// before comparing.
int64_t SecondsOf(const QVariant& pValue)
{
  return pValue.toDateTime().toSecsSinceEpoch();
}

class FileInfo : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    QByteArray lData;
    // 7 and 26 have no common factor, so the text runs through all 26 letters (a, h, o, v, c and
    // so on) before it repeats. The length of 10000 is relied on by the size checks in later
    // tests.
    for (int i = 0; i < 10000; ++i)
      lData.append(char('a' + (i * 7) % 26));
    WriteFile(PathOf(QStringLiteral("data.bin")), lData);
    WriteFile(PathOf(QStringLiteral("Read Me.Notes.txt")), QByteArray("hello\n"));
    MakeFolder(PathOf(QStringLiteral("sub")));
    WriteFile(PathOf(QStringLiteral("sub/.hidden")), QByteArray());
  }
};

// Every column the tools can tell, for a file, an empty hidden file and a folder.
TEST_F(FileInfo, ColumnsEqualWhatTheToolsSay)
{
  for (const QString& lPath : {PathOf(QStringLiteral("data.bin")), PathOf(QStringLiteral("Read Me.Notes.txt")),
                               PathOf(QStringLiteral("sub/.hidden")), PathOf(QStringLiteral("sub"))}) {
    SCOPED_TRACE(lPath.toStdString());
    // The kind of item is taken from stat, so the expectations below do not depend on the code
    // under test.
    const bool lFolder = StatField(lPath, "%F") == QStringLiteral("directory");
    const QString lUid = StatField(lPath, "%u");
    const QStringList lAccount = Getent("passwd", lUid);
    // Index 4 is read below. An id without an account yields a single field and ends the test
    // here.
    ASSERT_GE(lAccount.size(), 5);

    // stat reports a size for a folder as well, but the column must show 0 for it.
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Size)).toLongLong(), lFolder ? 0 : StatField(lPath, "%s").toLongLong());
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_FRN)).toULongLong(), StatField(lPath, "%i").toULongLong());
    EXPECT_EQ(SecondsOf(GetFileMetaData(lPath, Own(vt_LastChange))), StatField(lPath, "%Y").toLongLong());
    // Compared before the digests further down, because reading a file's content may move its
    // access time.
    EXPECT_EQ(SecondsOf(GetFileMetaData(lPath, Own(vt_LastAccess))), StatField(lPath, "%X").toLongLong());
    // stat prints 0 for %W when the birth time is unknown; the column must then be empty and not
    // show 1970.
    const int64_t lBirth = StatField(lPath, "%W").toLongLong();
    if (lBirth > 0)
      EXPECT_EQ(SecondsOf(GetFileMetaData(lPath, Own(vt_CreationDate))), lBirth);
    else
      EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lPath, Own(vt_CreationDate))));
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_LastChange)).toDateTime().timeSpec(), Qt::LocalTime);

    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Owner)).toString(), lAccount[0]);
    // The uid is the last part of the SID: uid 1000 gives S-1-22-1-1000.
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_OwnerSID)).toString(), QStringLiteral("S-1-22-1-") + lUid);
    const QString lGecos = lAccount[4];
    // The full name is the comment field up to its first comma: "Backup User,Room 5" gives "Backup
    // User". When nothing is left, the account name is expected instead.
    const QString lFullName = lGecos.section(u',', 0, 0).trimmed();
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_UserFullName)).toString(), lFullName.isEmpty() ? lAccount[0] : lFullName);

    // Bit 0x10 marks a folder and bit 0x2 a hidden item. Hidden follows from a leading dot in the
    // name, so of the four paths only .hidden has it.
    const TAttributes lAttributes = TAttributes(GetFileMetaData(lPath, Own(vt_Attributes)).toLongLong());
    EXPECT_EQ((lAttributes & 0x10) != 0, lFolder);
    EXPECT_EQ((lAttributes & 0x2) != 0, TPath::ExtractFileName(lPath).startsWith(u'.'));

    // A folder has a link count in stat too, yet the column stays without a value; its digests are
    // empty texts.
    if (lFolder) {
      EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lPath, Own(vt_Hardlinks))));
      EXPECT_EQ(GetFileMetaData(lPath, Own(vt_MD5)).toString(), QString());
      EXPECT_EQ(GetFileMetaData(lPath, Own(vt_SHA256)).toString(), QString());
    } else {
      // %b counts blocks and %B is the size of one such block, so the product is the space in use:
      // 24 blocks of 512 bytes are 12288, more than the 10000 bytes of data.bin on a volume with
      // 4096-byte clusters.
      EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Allocated)).toLongLong(),
                StatField(lPath, "%b").toLongLong() * StatField(lPath, "%B").toLongLong());
      EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Hardlinks)).toLongLong(), StatField(lPath, "%h").toLongLong());
      EXPECT_EQ(GetFileMetaData(lPath, Own(vt_MD5)).toString(), Digest("md5sum", lPath));
      EXPECT_EQ(GetFileMetaData(lPath, Own(vt_SHA256)).toString(), Digest("sha256sum", lPath));
    }
  }
}

// The columns of the path text itself.
TEST_F(FileInfo, PathColumns)
{
  // The name holds two dots and only the last one starts the extension: ".txt" with its dot,
  // leaving "Read Me.Notes".
  const QString lPath = PathOf(QStringLiteral("Read Me.Notes.txt"));
  const QString lFolder = PathOf(QString());
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Name)).toString(), QStringLiteral("Read Me.Notes.txt"));
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Extension)).toString(), QStringLiteral(".txt"));
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_NameWithoutExtension)).toString(), QStringLiteral("Read Me.Notes"));
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_DisplayPath)).toString(), lPath);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_PathWithoutName)).toString().toStdString(), lFolder.toStdString());
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_DisplayPathWithoutName)).toString(), lFolder);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_PathLength)).toLongLong(), lPath.size());
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_DirLevelAbsolute)).toLongLong(), TPath::GetDepth(lPath, u'/'));
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_PathDelimiter)).toString(), QStringLiteral("/"));
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Files)).toLongLong(), 1);
  // Volumes are named as such; the type names of extensions have no source here.
  EXPECT_EQ(GetFileMetaData(QStringLiteral("/"), Own(vt_FileType)).toString(), QStringLiteral("Drive"));
  EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lPath, Own(vt_FileType))));
  // A relative path is shown in its absolute form.
  EXPECT_EQ(GetFileMetaData(QStringLiteral("some/name.txt"), Own(vt_DisplayPath)).toString(),
            TPath::GetCurrentDir() + QStringLiteral("/some/name.txt"));
  // No path, no value.
  for (const QString& lNoPath : {QString(), QStringLiteral("\\\\")}) {
    EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lNoPath, Own(vt_Name))));
    EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lNoPath, TShellColumns::Volume_FreeSpace())));
  }
}

// A missing file has no sizes, dates or digests; nothing raises.
TEST_F(FileInfo, MissingFileGivesNoValues)
{
  const QString lPath = PathOf(QStringLiteral("missing.bin"));
  for (TViewType lColumn :
       {vt_Size, vt_Allocated, vt_Attributes, vt_LastChange, vt_LastAccess, vt_CreationDate, vt_FRN, vt_Hardlinks})
    EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lPath, Own(lColumn)))) << int(lColumn);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_MD5)).toString(), QString());
  // A missing file answers in different forms: the digests are empty texts, this column is the
  // number NoPlainValue, and the compression rate is 0. NoPlainValue must not reach the user as
  // digits, so its text form is empty.
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_CDSize)).toLongLong(), NoPlainValue);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_CompressionRate)).toLongLong(), 0);
  EXPECT_EQ(GetFileMetaDataAsString(lPath, Own(vt_CDSize)), QString());
}

// A FIFO is not opened for a digest (the open would wait for a writer).
TEST_F(FileInfo, DigestsOfNoRegularFileAreEmpty)
{
  const QString lFifo = PathOf(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0644), 0);
  // The lambda answers 0 only when both digests are empty. It goes through RunInChild so that an
  // open that waits does not happen in the test's own code path.
  EXPECT_EQ(RunInChild([&] {
              return GetFileMetaData(lFifo, Own(vt_MD5)).toString().isEmpty() &&
                             GetFileMetaData(lFifo, Own(vt_SHA256)).toString().isEmpty()
                         ? 0
                         : 1;
            }),
            0);
}

TEST_F(FileInfo, OpticalMediaSizes)
{
  struct TCase
  {
    int Size;
    int64_t Expected;
  };
  // Sizes are rounded up to whole sectors of 2048 bytes: 1 byte takes one sector, 2048 still fits
  // in one, 2049 needs two and gives 4096. An empty file takes none.
  for (const TCase& lCase : {TCase{0, 0}, TCase{1, 2048}, TCase{2048, 2048}, TCase{2049, 4096}}) {
    const QString lPath = PathOf(QStringLiteral("cd%1").arg(lCase.Size));
    WriteFile(lPath, QByteArray(lCase.Size, 'x'));
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_CDSize)).toLongLong(), lCase.Expected) << lCase.Size;
  }
}

TEST_F(FileInfo, CompressionRate)
{
  // The rate is the share of the size that is saved, in whole per cent with the fraction cut:
  // (10000 - 4096) * 100 / 10000 = 59.04 gives 59.
  EXPECT_EQ(CompressionRateOf(10000, 4096), 59);
  EXPECT_EQ(CompressionRateOf(10000, 12288), 0); // more on disk than the size
  // An empty file has no share to compute, and the division by its size must not happen.
  EXPECT_EQ(CompressionRateOf(0, 4096), 0);
  EXPECT_EQ(CompressionRateOf(10000, 9990), 0); // below 1 per cent
  EXPECT_EQ(CompressionRateOf(10000, 0), 100);
  // A sparse file: 1 MiB of size, almost nothing on disk.
  const QString lSparse = PathOf(QStringLiteral("sparse"));
  const int lHandle = ::open(EncodeFileName(lSparse).constData(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(lHandle, 0);
  // Lengthening the file without writing leaves a hole: the size becomes 1048576 while no data
  // blocks are needed for it.
  ASSERT_EQ(::ftruncate(lHandle, 1 << 20), 0);
  ::close(lHandle);
  const int64_t lOnDisk = StatField(lSparse, "%b").toLongLong() * StatField(lSparse, "%B").toLongLong();
  EXPECT_EQ(GetFileMetaData(lSparse, Own(vt_CompressionRate)).toLongLong(),
            CompressionRateOf(int64_t(1) << 20, lOnDisk));
  // The check above uses CompressionRateOf on both sides; this one holds the result to a fixed
  // bound as well.
  EXPECT_GT(GetFileMetaData(lSparse, Own(vt_CompressionRate)).toLongLong(), 90);
}

// Hard links and the "user." extended attributes (the alternate streams).
TEST_F(FileInfo, HardLinksAndStreams)
{
  const QString lPath = PathOf(QStringLiteral("data.bin"));
  // A second name for the same inode raises its link count from 1 to 2, also when asked through
  // the first name.
  ASSERT_EQ(::link(EncodeFileName(lPath).constData(), EncodeFileName(PathOf(QStringLiteral("link.bin"))).constData()),
            0);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_Hardlinks)).toLongLong(), 2);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_ADS)).toLongLong(), 0);
  // The value is 10 bytes long and the column counts those, not the attribute's name. Where the
  // file system refuses the attribute, the link checks above have already run.
  if (::setxattr(EncodeFileName(lPath).constData(), "user.stream", "0123456789", 10, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_ADS)).toLongLong(), 10);
}

TEST_F(FileInfo, LinkTargetAndEffectivePath)
{
  // The link is made with an absolute target, so its stored text and the effective path are the
  // same here.
  const QString lTarget = PathOf(QStringLiteral("data.bin"));
  const QString lLink = PathOf(QStringLiteral("symlink"));
  ASSERT_EQ(::symlink(EncodeFileName(lTarget).constData(), EncodeFileName(lLink).constData()), 0);
  EXPECT_EQ(GetFileMetaData(lLink, Own(vt_LinkTarget)).toString(), RunTool(QStringLiteral("readlink"), {lLink}));
  EXPECT_EQ(GetFileMetaData(lLink, Own(vt_EffectiveFullPath)).toString(), lTarget);
  // For a file that is no link the target is an empty text, and the effective path is the file
  // itself.
  EXPECT_EQ(GetFileMetaData(lTarget, Own(vt_LinkTarget)).toString(), QString());
  EXPECT_EQ(GetFileMetaData(lTarget, Own(vt_EffectiveFullPath)).toString(), lTarget);
  // The link's own item: the reparse bit, not its target's size.
  EXPECT_NE(GetFileMetaData(lLink, Own(vt_Attributes)).toLongLong() & 0x400, 0);
}

// The version resource of executables (and of files without extension); documents would
// show their document version, which this system has no reader for; other files none.
TEST_F(FileInfo, VersionColumn)
{
  const QByteArray lPE = ReadFile(FixturePath(QStringLiteral("version/fixture.exe")));
  // An empty fixture would let the cases that expect no version pass for the wrong reason.
  ASSERT_FALSE(lPE.isEmpty());
  struct TCase
  {
    const char* Name;
    const char* Expected;
  };
  // The same PE bytes are written under every name, so the name alone makes the difference.
  // SETUP.DLL shows that the case of the extension does not matter, and notes.txt that a valid
  // resource is ignored under another extension.
  for (const TCase& lCase : {TCase{"setup.exe", "2.1.0.5"}, TCase{"SETUP.DLL", "2.1.0.5"},
                             TCase{"noextension", "2.1.0.5"}, TCase{"notes.txt", ""}, TCase{"report.doc", ""}}) {
    const QString lPath = PathOf(QLatin1String(lCase.Name));
    WriteFile(lPath, lPE);
    const QVariant lValue = GetFileMetaData(lPath, Own(vt_Version));
    EXPECT_EQ(lValue.toString(), QLatin1String(lCase.Expected)) << lCase.Name;
  }
  // An ELF executable has no version resource.
  const QString lElf = PathOf(QStringLiteral("tool"));
  WriteFile(lElf, ReadFile(QStringLiteral("/proc/self/exe")));
  EXPECT_EQ(GetFileMetaData(lElf, Own(vt_Version)).toString(), QString());
}

// Shell, Office and content-filter properties have no source here: no value, and writes
// are refused.
TEST_F(FileInfo, ColumnsWithoutSourceGiveNoValue)
{
  WriteFile(PathOf(QStringLiteral("image.png")), QByteArray("png"));
  WriteFile(PathOf(QStringLiteral("report.doc")), QByteArray("doc"));
  WriteFile(PathOf(QStringLiteral("paper.pdf")), QByteArray("%PDF-1.4"));
  struct TCase
  {
    const char* Name;
    TShellColumnId Column;
  };
  const TCase lCases[] = {
      {"image.png", Own(vt_OfficeAuthor)},
      {"report.doc", Own(vt_OfficeAuthor)},
      {"report.doc", Own(vt_OfficeLastSaveDate)},
      {"report.doc", Own(vt_Description)},
      {"report.doc", Own(vt_Error)},
      {"report.doc", Own(vt_ErrorCode)},
      {"report.doc", Own(vt_Title)},
      {"report.doc", TShellColumns::Title()},
      {"report.doc", TShellColumns::Author()},
      {"paper.pdf", TShellColumns::Keywords()},
      {"report.doc", TShellColumnId(ItemIdListFormatId, InterfaceColumnPid)},
  };
  for (const TCase& lCase : lCases) {
    const QString lPath = PathOf(QLatin1String(lCase.Name));
    SCOPED_TRACE(lCase.Name);
    // Many cases share report.doc, so the trace needs the column's name to tell them apart.
    SCOPED_TRACE(TMetaDataHelper::GetCanonicalName(lCase.Column).toStdString());
    EXPECT_TRUE(VarIsNullOrEmpty(GetFileMetaData(lPath, lCase.Column)));
    EXPECT_EQ(GetFileMetaDataAsString(lPath, lCase.Column), QString());
  }
  const QString lDoc = PathOf(QStringLiteral("report.doc"));
  EXPECT_EQ(SetShellPropertyForPath(lDoc, TShellColumns::Author(), QStringLiteral("me")), cHResultNoInterface);
  // An empty path has its own error code, different from the one for a property that cannot be
  // written.
  EXPECT_EQ(SetShellPropertyForPath(QString(), TShellColumns::Author(), QStringLiteral("me")), cHResultUnexpected);
  // The refused write must leave the file's bytes as they were.
  EXPECT_EQ(ReadFile(lDoc), QByteArray("doc"));
  EXPECT_FALSE(IsOfflineFileToSkip(lDoc));
}

// The drive keys against statvfs and the mount table.
TEST_F(FileInfo, DriveKeys)
{
  const QString lPath = PathOf(QStringLiteral("data.bin"));
  struct statvfs lStat;
  ASSERT_EQ(::statvfs(EncodeFileName(lPath).constData(), &lStat), 0);
  // statvfs counts f_blocks and f_bavail in units of f_frsize; f_bsize stands in when that is 0.
  const int64_t lFragment = int64_t(lStat.f_frsize ? lStat.f_frsize : lStat.f_bsize);
  EXPECT_EQ(GetFileMetaData(lPath, TShellColumns::Volume_TotalSpace()).toLongLong(),
            int64_t(lStat.f_blocks) * lFragment);
  // Other processes write meanwhile: the free space agrees within 256 MiB.
  const int64_t lFree = GetFileMetaData(lPath, TShellColumns::Volume_FreeSpace()).toLongLong();
  // f_bavail is the space open to ordinary users, without the blocks reserved for root.
  EXPECT_LE(std::llabs(lFree - int64_t(lStat.f_bavail) * lFragment), int64_t(256) << 20);
  const int64_t lCluster = GetFileMetaData(lPath, TShellColumnId(RootColumnsFormatId, 1)).toLongLong();
  // The cluster size is the fragment size when it lies between 1 byte and 32 MiB; outside that
  // range 4096 is expected.
  EXPECT_EQ(lCluster, lFragment > 0 && lFragment <= (int64_t(32) << 20) ? lFragment : 4096);
  // With -T findmnt looks up the mount that holds the path, and -n drops the header, leaving just
  // the type.
  const QString lType = RunTool(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"),
                                                            QStringLiteral("FSTYPE"), QStringLiteral("-T"), lPath});
  const QStringList lRenamed{QStringLiteral("ntfs"),   QStringLiteral("ntfs3"), QStringLiteral("fuseblk"),
                             QStringLiteral("vfat"),   QStringLiteral("msdos"), QStringLiteral("exfat"),
                             QStringLiteral("iso9660")};
  // The listed types are not expected as their plain upper-case name, so they are left out; others
  // are, such as ext4 as "EXT4". Without an answer from findmnt there is nothing to compare.
  if (!lType.isEmpty() && !lRenamed.contains(lType)) {
    EXPECT_EQ(GetFileMetaData(lPath, TShellColumnId(RootColumnsFormatId, 4)).toString(), lType.toUpper());
  }
  // Only the kind of value is fixed here: a text, whatever it says.
  EXPECT_EQ(GetFileMetaData(lPath, TShellColumnId(RootColumnsFormatId, 53)).typeId(), QMetaType::QString);
  // Texts: sizes in the size format.
  EXPECT_EQ(GetFileMetaDataAsString(lPath, Own(vt_Size)), TSizeFormat::Default().Format(10000));
  EXPECT_NE(GetFileMetaDataAsString(lPath, Own(vt_Size)), QStringLiteral("10000"));
}

// An owner without an account shows its SID; its name and comment columns show that text.
TEST_F(FileInfo, OwnerWithoutAccount)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "changing owners needs root";
  // Goes up from 54321 until the user database knows no such id.
  uid_t lUid = 54321;
  while (::getpwuid(lUid) != nullptr)
    ++lUid;
  const QString lPath = PathOf(QStringLiteral("data.bin"));
  // A group of -1 tells chown to leave the group unchanged.
  ASSERT_EQ(::chown(EncodeFileName(lPath).constData(), lUid, gid_t(-1)), 0);
  ASSERT_TRUE(Getent("passwd", QString::number(lUid)).join(QString()).isEmpty());
  const QString lSid = QStringLiteral("S-1-22-1-%1").arg(lUid);
  // The id is asked of the user database once, however often its columns are read.
  const uint64_t lLookupsBefore = AccountLookupCount();
  QString lOwner;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_OwnerSID)).toString(), lSid);
    lOwner = GetFileMetaData(lPath, Own(vt_Owner)).toString();
    EXPECT_EQ(lOwner, lSid);
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_UserFullName)).toString(), lOwner);
    EXPECT_EQ(GetFileMetaData(lPath, Own(vt_UserComment)).toString(), QString());
  }
  // Twelve reads in three rounds may cost one look-up at most, so the answer "no such account" has
  // to be remembered too. None at all is also accepted.
  EXPECT_LE(AccountLookupCount() - lLookupsBefore, 1u);
  // The SID names no account on the owner road either: its text stands for it.
  const TSidPtr lOwnerSid(CreateUserSid(lUid));
  EXPECT_EQ(TSID2Username::GetUserNameFromCache(lOwnerSid.get(), lPath), lSid);
}

// The permission columns against getfacl: every entry with rights shows under the name
// getent gives its id, with the letters that take effect.
TEST_F(FileInfo, PermissionColumnsEqualGetfacl)
{
  const QString lPath = PathOf(QStringLiteral("data.bin"));
  const QString lNobody = Getent("passwd", QStringLiteral("65534")).value(0);
  const QString lNoGroup = Getent("group", QStringLiteral("65534")).value(0);
  // Equal names would make the search for "name: rights" below unable to tell the user's entry
  // from the group's.
  if (lNobody.isEmpty() || lNoGroup.isEmpty() || lNobody == lNoGroup)
    GTEST_SKIP() << "no distinct account and group 65534 here";
  // The mask rw- limits the named entries: the user's r-x takes effect as r--, while the group's
  // rw- stays whole. The outcome of this call is judged from the getfacl output that follows.
  RunTool(QStringLiteral("setfacl"),
          {QStringLiteral("-m"), QStringLiteral("u::rw-,u:65534:r-x,g::r--,g:65534:rw-,m::rw-,o::r--"), lPath});
  const QString lAcl = RunTool(QStringLiteral("getfacl"), {QStringLiteral("-c"), lPath});
  if (!lAcl.contains(QStringLiteral("user:") + lNobody + QStringLiteral(":r-x")))
    GTEST_SKIP() << "setfacl is not available or the file system has no access control lists";

  const QString lText = GetFileMetaData(lPath, Own(vt_Permissions)).toString();
  const QString lOwner = GetFileMetaData(lPath, Own(vt_Owner)).toString();
  SCOPED_TRACE(lText.toStdString());
  SCOPED_TRACE(lAcl.toStdString());
  int lChecked = 0;
  for (const QString& lLine : lAcl.split(u'\n', Qt::SkipEmptyParts)) {
    // "user:nobody:r-x\t#effective:r--"
    const QStringList lParts = lLine.section(u'\t', 0, 0).split(u':');
    // Of the lines with three fields, mask and other are left out, as they name no account or
    // group.
    if (lParts.size() != 3 || lParts[0] == QStringLiteral("mask") || lParts[0] == QStringLiteral("other"))
      continue;
    QString lLetters = lParts[2];
    // getfacl adds this remark where the mask takes rights away; its letters then replace those of
    // the entry.
    if (lLine.contains(QStringLiteral("#effective:")))
      lLetters = lLine.section(QStringLiteral("#effective:"), 1).trimmed();
    // Puts the letters in the column's form: "r--" becomes "+r" and "rw-" becomes "+r+w".
    QString lRights;
    for (QChar lLetter : lLetters)
      if (lLetter != u'-')
        lRights += u'+' + lLetter;
    // An entry with an empty name belongs to the file's owner or to its owning group, so the name
    // is looked up.
    const QString lName =
        lParts[1].isEmpty()
            ? (lParts[0] == QStringLiteral("user") ? lOwner : Getent("group", StatField(lPath, "%g")).value(0))
            : lParts[1];
    // Skips the owner's own entry, and also the owning group when it bears the owner's name.
    if (lRights.isEmpty() || lName == lOwner)
      continue;
    EXPECT_TRUE(lText.contains(lName + QStringLiteral(": ") + lRights)) << lName.toStdString();
    ++lChecked;
  }
  // Two is the least that can be left: the named user and the named group, when the owning group
  // was skipped.
  EXPECT_GE(lChecked, 2);
  // The cut-away write of the named user: the mask lets only read through.
  EXPECT_FALSE(lText.contains(lNobody + QStringLiteral(": +r+x")));
  // All entries count as the file's own, so this column repeats the full text and the inherited
  // one is empty.
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_OwnPermissions)).toString(), lText);
  EXPECT_EQ(GetFileMetaData(lPath, Own(vt_InheritPermissions)).toString(), QString());
  EXPECT_EQ(GetFileMetaDataAsString(lPath, Own(vt_Permissions)), lText);
}

// The file-system enumerators answer what their entries do not hold from the path.
TEST_F(FileInfo, EnumeratorsFallBackToThePath)
{
  const QString lPath = PathOf(QStringLiteral("data.bin"));
  const Ref<IHierarchicalEnumerator> lObject = TCustomNTApiEnumerator::CreateForObject(lPath);
  // A borrowed pointer: lObject holds the reference and must outlive its use.
  auto* lEnumerator = dynamic_cast<TBaseFileSystemEnumerator*>(lObject.get());
  ASSERT_NE(lEnumerator, nullptr);
  EXPECT_EQ(lEnumerator->GetVariantValue(Own(vt_MD5)).toString(), Digest("md5sum", lPath));
  EXPECT_EQ(lEnumerator->GetVariantValue(Own(vt_Size)).toLongLong(), 10000);
  EXPECT_EQ(lEnumerator->GetVariantValue(TShellColumns::Volume_TotalSpace()).toLongLong(),
            GetFileMetaData(lPath, TShellColumns::Volume_TotalSpace()).toLongLong());
  EXPECT_EQ(lEnumerator->GetFormattedString(TShellColumnId(RootColumnsFormatId, 4)),
            GetFileMetaDataAsString(lPath, TShellColumnId(RootColumnsFormatId, 4)));
  EXPECT_FALSE(lEnumerator->GetFormattedString(TShellColumnId(RootColumnsFormatId, 4)).isEmpty());
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_OfficeAuthor)), QString());

  // Entries of a folder listing, by both enumerators.
  for (bool lNative : {true, false}) {
    SCOPED_TRACE(lNative);
    QString lFolderPath = PathOf(QString());
    const Ref<IHierarchicalEnumerator> lFolder =
        lNative ? TNTApiEnumerator::CreateForPath(lFolderPath, THierarchicalEnumeratorOptions())
                : TFileSystemEnumerator::CreateForPath(lFolderPath, THierarchicalEnumeratorOptions());
    ASSERT_TRUE(lFolder);
    auto* lBase = dynamic_cast<TBaseFileSystemEnumerator*>(lFolder.get());
    ASSERT_NE(lBase, nullptr);
    bool lSeen = false;
    while (lFolder->Next()) {
      if (lFolder->GetObjectName() != QStringLiteral("data.bin"))
        continue;
      lSeen = true;
      // The values belong to the entry that Next() last moved to, so they are read before the loop
      // goes on.
      EXPECT_EQ(lBase->GetVariantValue(Own(vt_SHA256)).toString(), Digest("sha256sum", lPath));
      EXPECT_EQ(lBase->GetVariantValue(Own(vt_FRN)).toULongLong(), StatField(lPath, "%i").toULongLong());
    }
    // Without this, a listing that never showed data.bin would pass with nothing compared.
    EXPECT_TRUE(lSeen);
  }
}

} // namespace
