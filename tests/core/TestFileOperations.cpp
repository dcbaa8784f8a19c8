#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <climits>
#include <vector>

namespace {

class FileOperations : public TFileTestFolder
{
};

TEST_F(FileOperations, DeleteReportsMissingFilesAndFoldersAndRemovesEmptiedFolders)
{
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(PathOf(QStringLiteral("missing")), false); }), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(PathOf(QStringLiteral("missing")), true); }), ERROR_FILE_NOT_FOUND);
  MakeFolder(PathOf(QStringLiteral("folder")));
  EXPECT_EQ(TFile::TryDelete(PathOf(QStringLiteral("folder")), true), ERROR_ACCESS_DENIED);

  MakeFolder(PathOf(QStringLiteral("a")));
  MakeFolder(PathOf(QStringLiteral("a/b")));
  WriteFile(PathOf(QStringLiteral("a/b/f")), "x");
  int lRemoved = -1;
  TFile::Delete(PathOf(QStringLiteral("a/b/f")), false, true, lRemoved);
  // a/b and a are emptied; the test folder holds "folder" and stays.
  EXPECT_EQ(lRemoved, 2);
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("a"))));
  EXPECT_TRUE(ExistsRaw(fFolder.path()));
}

TEST_F(FileOperations, ReadOnlyFileIsDeletedWithForce)
{
  const QString lPath = PathOf(QStringLiteral("ro.txt"));
  WriteFile(lPath, "x");
  TFile::AddAttributes(lPath, FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(TFile::GetAttributes(lPath) & FILE_ATTRIBUTE_READONLY);
  TFile::Delete(lPath, true);
  EXPECT_FALSE(ExistsRaw(lPath));
}

TEST_F(FileOperations, CopyCreatesTheTargetFolderCopiesIntoFoldersAndRespectsFailIfExists)
{
  const QString lSource = PathOf(QStringLiteral("source.txt"));
  WriteFile(lSource, "content");
  const QString lDeep = PathOf(QStringLiteral("new/sub/target.txt"));
  TFile::Copy(lSource, lDeep, true);
  EXPECT_EQ(ReadFile(lDeep), QByteArray("content"));

  MakeFolder(PathOf(QStringLiteral("existing")));
  TFile::Copy(lSource, PathOf(QStringLiteral("existing")), true);
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("existing/source.txt"))), QByteArray("content"));

  EXPECT_EQ(ErrorOf([&] { TFile::Copy(lSource, lDeep, true); }), ERROR_FILE_EXISTS);
  EXPECT_EQ(ErrorOf([&] { TFile::Copy(PathOf(QStringLiteral("nope")), lDeep, false); }), ERROR_FILE_NOT_FOUND);
  EXPECT_THROW(TFile::Copy(QString(), lDeep, false), EArgumentException);
  EXPECT_THROW(TFile::Copy(lSource, PathOf(QStringLiteral("dir/")), false), EInvalidArgumentValue);
}

TEST_F(FileOperations, CopyKeepsHolesAndTimeStamps)
{
  const QString lSource = PathOf(QStringLiteral("sparse.bin"));
  WriteFile(lSource, "head");
  ASSERT_EQ(::truncate(EncodeFileName(lSource).constData(), 256 << 20), 0);
  const TQivFileTime lTime = TQivFileTime::FromUnixTime(1500000000, 0);
  TFile::SetTimeStamp(lSource, lTime, 3, false);
  const QString lTarget = PathOf(QStringLiteral("sparse.copy"));
  TFile::Copy(lSource, lTarget, true, false, true);
  struct stat lStat;
  ASSERT_TRUE(LStat(lTarget, lStat));
  EXPECT_EQ(lStat.st_size, 256 << 20);
  EXPECT_LT(lStat.st_blocks * 512, 1 << 20);
  EXPECT_EQ(lStat.st_mtim.tv_sec, 1500000000);
  Ref<IHandle> lHandle = TFileHandle::Construct(lTarget);
  char lHead[4] = {};
  ASSERT_TRUE(lHandle->CheckValid());
  EXPECT_EQ(::read(lHandle->GetHandle(), lHead, 4), 4);
  EXPECT_EQ(QByteArray(lHead, 4), QByteArray("head"));
}

// A copy over a file that is there leaves the source's bytes and size only, whatever the
// target held (more, data where the source has a hole, nothing); a source that ends in a
// hole keeps its size. A copy onto itself fails and leaves the file as it was.
TEST_F(FileOperations, CopyOverAFileLeavesExactlyTheSourcesBytes)
{
  struct TCase
  {
    const char* Name;
    QByteArray Data; // the source's data at its start
    off_t Size;      // beyond the data: a hole up to here
    bool TargetThere;
    QByteArray Target; // what the target held
  };
  const TCase cCases[] = {
      {"a longer target", "short", 5, true, QByteArray(3 << 20, 'x')},
      {"data where the source has its hole", "head", 6 << 20, true, QByteArray(7 << 20, 'y')},
      {"an empty target", "content", 7, true, QByteArray()},
      {"an empty source", QByteArray(), 0, true, "old"},
      {"no target, a trailing hole", QByteArray(2 << 20, 'z'), 3 << 20, false, QByteArray()},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = PathOf(QStringLiteral("source.bin"));
    const QString lTarget = PathOf(QStringLiteral("target.bin"));
    ::unlink(EncodeFileName(lTarget).constData());
    WriteFile(lSource, lCase.Data);
    ASSERT_EQ(::truncate(EncodeFileName(lSource).constData(), lCase.Size), 0);
    if (lCase.TargetThere)
      WriteFile(lTarget, lCase.Target);
    TFile::Copy(lSource, lTarget, false, false, true);
    const QByteArray lExpected = lCase.Data + QByteArray(qsizetype(lCase.Size) - lCase.Data.size(), '\0');
    EXPECT_TRUE(ReadFile(lTarget) == lExpected);
    struct stat lStat;
    ASSERT_TRUE(LStat(lTarget, lStat));
    EXPECT_EQ(lStat.st_size, lCase.Size);
  }
  const QString lSelf = PathOf(QStringLiteral("self.txt"));
  WriteFile(lSelf, "stays");
  EXPECT_NE(ErrorOf([&] { TFile::Copy(lSelf, lSelf, false); }), 0u);
  EXPECT_EQ(ReadFile(lSelf), QByteArray("stays"));
}

TEST_F(FileOperations, ACopyNeverWritesThroughALinkAtItsTarget)
{
  const QString lSource = PathOf(QStringLiteral("source.txt"));
  WriteFile(lSource, "copied");
  const QString lVictim = PathOf(QStringLiteral("victim.txt"));
  WriteFile(lVictim, "untouched");

  // A link planted at the target: the copy fails, and what the link points to keeps its
  // bytes (a replacing copy used to open the name and write through the link).
  const QString lTarget = PathOf(QStringLiteral("target.txt"));
  ASSERT_EQ(::symlink(EncodeFileName(lVictim).constData(), EncodeFileName(lTarget).constData()), 0);
  for (const bool lFailIfExists : {false, true}) {
    SCOPED_TRACE(lFailIfExists ? "fail if it exists" : "replace");
    EXPECT_NE(ErrorOf([&] { TFile::Copy(lSource, lTarget, lFailIfExists); }), 0u);
    EXPECT_EQ(ReadFile(lVictim), QByteArray("untouched"));
    EXPECT_TRUE(TPathUtils::IsReparsePoint(lTarget));
  }

  // A held copy whose name is swapped for a link after it was made: the bytes go into the
  // file that was made and is held, never to the link's target.
  const QString lPlaced = PathOf(QStringLiteral("placed.txt"));
  TDescriptor lHold;
  const QString lTemporary = TTemporaryFiles::HoldBeside(lSource, lPlaced, lHold);
  ASSERT_GE(lHold.Get(), 0);
  const QString lAside = PathOf(QStringLiteral("held-aside"));
  ASSERT_EQ(::rename(EncodeFileName(lTemporary).constData(), EncodeFileName(lAside).constData()), 0);
  ASSERT_EQ(::symlink(EncodeFileName(lVictim).constData(), EncodeFileName(lTemporary).constData()), 0);
  TFile::CopyInto(lSource, lTemporary, lHold.Get(), false, true);
  EXPECT_EQ(ReadFile(lVictim), QByteArray("untouched"));
  EXPECT_EQ(ReadFile(lAside), QByteArray("copied"));
  struct stat lSourceStat, lAsideStat;
  ASSERT_TRUE(LStat(lSource, lSourceStat));
  ASSERT_TRUE(LStat(lAside, lAsideStat));
  EXPECT_EQ(lAsideStat.st_mtim.tv_sec, lSourceStat.st_mtim.tv_sec);
  EXPECT_EQ(lAsideStat.st_mtim.tv_nsec, lSourceStat.st_mtim.tv_nsec);
  EXPECT_EQ(lAsideStat.st_mode & 07777, lSourceStat.st_mode & 0777);
}

// A held copy reads the regular file at its source and nothing a link there points to, and
// the bits it keeps are those of the file it read.
TEST_F(FileOperations, AHeldCopyReadsOnlyTheFileAtItsSourceAndTakesThatFilesBits)
{
  const QString lSecret = PathOf(QStringLiteral("secret.txt"));
  WriteFile(lSecret, "not to be copied");
  const QString lLink = PathOf(QStringLiteral("source-link"));
  ASSERT_EQ(::symlink(EncodeFileName(lSecret).constData(), EncodeFileName(lLink).constData()), 0);
  for (const bool lKeepOwner : {false, true}) {
    SCOPED_TRACE(lKeepOwner ? "owner kept" : "owner not kept");
    QString lTemporary;
    TDescriptor lHold(TTemporaryFiles::CreateBeside(PathOf(QStringLiteral("placed.txt")), lTemporary, false));
    ASSERT_GE(lHold.Get(), 0);
    EXPECT_NE(ErrorOf([&] { TFile::CopyInto(lLink, lTemporary, lHold.Get(), lKeepOwner, true); }), 0u);
    struct stat lHeld;
    ASSERT_EQ(::fstat(lHold.Get(), &lHeld), 0);
    EXPECT_EQ(lHeld.st_size, 0);
    ASSERT_EQ(::unlink(EncodeFileName(lTemporary).constData()), 0);
  }

  const QString lSource = PathOf(QStringLiteral("program"));
  WriteFile(lSource, "#!/bin/sh\n");
  ASSERT_EQ(::chmod(EncodeFileName(lSource).constData(), 04750), 0);
  const std::pair<bool, mode_t> lCases[] = {{false, 0750}, {true, 04750}};
  for (const auto& [lKeepOwner, lMode] : lCases) {
    SCOPED_TRACE(lKeepOwner ? "owner kept" : "owner not kept");
    QString lTemporary;
    TDescriptor lHold(TTemporaryFiles::CreateBeside(PathOf(QStringLiteral("placed.txt")), lTemporary, false));
    ASSERT_GE(lHold.Get(), 0);
    TFile::CopyInto(lSource, lTemporary, lHold.Get(), lKeepOwner, true);
    EXPECT_EQ(ReadFile(lTemporary), QByteArray("#!/bin/sh\n"));
    struct stat lStat;
    ASSERT_TRUE(LStat(lTemporary, lStat));
    EXPECT_EQ(lStat.st_mode & 07777, lMode);
    ASSERT_EQ(::unlink(EncodeFileName(lTemporary).constData()), 0);
  }
}

// The rename of a held copy into place within its folder's descriptor: over what is there
// only when asked, a link at the target replaced itself (never what it points to), a
// taken name answered 183, and an injected move fault met as the move step meets it.
TEST_F(FileOperations, ARenameInAHeldFolderReplacesOnlyWhenAskedAndNeverThroughALink)
{
  struct TCase
  {
    const char* Name;
    const char* AtTarget; // "": nothing, "file", "link"
    bool Replace;
    uint32_t Fault; // injected at the move step
    uint32_t Code;
  };
  const TCase cCases[] = {
      {"a free name", "", false, 0, 0},
      {"a taken name kept", "file", false, 0, ERROR_ALREADY_EXISTS},
      {"a taken name replaced", "file", true, 0, 0},
      {"a link kept", "link", false, 0, ERROR_ALREADY_EXISTS},
      {"a link replaced, itself", "link", true, 0, 0},
      {"a move step denied", "", false, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
  };
  const QString lVictim = PathOf(QStringLiteral("victim.txt"));
  WriteFile(lVictim, "untouched");
  TDescriptor lFolder(::open(EncodeFileName(PathOf(QString())).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(lFolder.Get(), 0);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFrom = PathOf(QStringLiteral(".copy.tmp"));
    const QString lTo = PathOf(QStringLiteral("placed.txt"));
    WriteFile(lFrom, "new");
    if (QByteArray(lCase.AtTarget) == "file")
      WriteFile(lTo, "old");
    if (QByteArray(lCase.AtTarget) == "link") {
      ASSERT_EQ(::symlink(EncodeFileName(lVictim).constData(), EncodeFileName(lTo).constData()), 0);
    }
    if (lCase.Fault != 0)
      TFaultInjection::Arm(TFaultPoint::Move, lFrom, lCase.Fault);
    EXPECT_EQ(TFile::RenameInFolder(lFolder.Get(), ".copy.tmp", "placed.txt", lFrom, lCase.Replace), lCase.Code);
    TFaultInjection::Clear();
    EXPECT_EQ(ReadFile(lVictim), QByteArray("untouched"));
    EXPECT_EQ(QFileInfo::exists(lFrom), lCase.Code != 0);
    if (lCase.Code == 0) {
      EXPECT_EQ(ReadFile(lTo), QByteArray("new"));
    } else if (QByteArray(lCase.AtTarget) == "file") {
      EXPECT_EQ(ReadFile(lTo), QByteArray("old"));
    }
    for (const QString& lPath : {lFrom, lTo})
      ::unlink(EncodeFileName(lPath).constData());
  }
}

TEST_F(FileOperations, CopyDropsSetIdAndStickyBitsUnlessTheOwnerIsKeptToo)
{
  const mode_t cModes[] = {04755, 02755, 01755, 06775};
  for (const mode_t lMode : cModes) {
    SCOPED_TRACE(lMode);
    const QString lSource = PathOf(QStringLiteral("program"));
    WriteFile(lSource, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(EncodeFileName(lSource).constData(), lMode), 0);
    struct stat lStat;
    ASSERT_TRUE(LStat(lSource, lStat));
    ASSERT_EQ(lStat.st_mode & 07777, lMode);

    const QString lPlain = PathOf(QStringLiteral("plain"));
    TFile::Copy(lSource, lPlain, false);
    ASSERT_TRUE(LStat(lPlain, lStat));
    EXPECT_EQ(lStat.st_mode & 07777, lMode & 0777);
    // An existing target is replaced with the same bits.
    TFile::Copy(lSource, lPlain, false, false, true);
    ASSERT_TRUE(LStat(lPlain, lStat));
    EXPECT_EQ(lStat.st_mode & 07777, lMode & 0777);

    // Owner and group taken over as asked (the same ones here): the mode comes along whole.
    const QString lWithOwner = PathOf(QStringLiteral("with-owner"));
    TFile::Copy(lSource, lWithOwner, false, true);
    ASSERT_TRUE(LStat(lWithOwner, lStat));
    EXPECT_EQ(lStat.st_mode & 07777, lMode);
    for (const QString& lPath : {lSource, lPlain, lWithOwner})
      ASSERT_EQ(::unlink(EncodeFileName(lPath).constData()), 0);
  }
}

TEST_F(FileOperations, MoveRefusesExistingTargetsUnlessReplacingAndLeavesLinks)
{
  const QString lSource = PathOf(QStringLiteral("m.txt"));
  const QString lTarget = PathOf(QStringLiteral("t.txt"));
  WriteFile(lSource, "new");
  WriteFile(lTarget, "old");
  EXPECT_EQ(ErrorOf([&] { TFile::MoveWithDefaults(lSource, lTarget); }), ERROR_ALREADY_EXISTS);
  TFileMoveOptions lReplace =
      TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, true, false, MOVEFILE_REPLACE_EXISTING);
  TFile::Move(lSource, lTarget, lReplace);
  EXPECT_EQ(ReadFile(lTarget), QByteArray("new"));
  EXPECT_FALSE(ExistsRaw(lSource));

  TFileMoveOptions lLink = TFileMoveOptions::Create(false, true, TLinkType::ltAuto, false, true, false, 0);
  TFile::Move(lTarget, PathOf(QStringLiteral("sub/moved.txt")), lLink);
  EXPECT_EQ(lLink.LinkType, TLinkType::ltHardLink);
  EXPECT_EQ(ReadFile(lTarget), QByteArray("new"));

  TFileMoveOptions lSymbolic = TFileMoveOptions::Create(false, false, TLinkType::ltSymbolicLink, false, true, false, 0);
  TFile::Move(PathOf(QStringLiteral("sub/moved.txt")), PathOf(QStringLiteral("sub/again.txt")), lSymbolic);
  struct stat lStat;
  ASSERT_TRUE(LStat(PathOf(QStringLiteral("sub/moved.txt")), lStat));
  EXPECT_TRUE(S_ISLNK(lStat.st_mode));
  EXPECT_EQ(TFile::GetLinkTarget(PathOf(QStringLiteral("sub/moved.txt")), false),
            PathOf(QStringLiteral("sub/again.txt")));
}

TEST_F(FileOperations, MoveRemovesEmptiedFoldersAndCounts)
{
  MakeFolder(PathOf(QStringLiteral("x")));
  MakeFolder(PathOf(QStringLiteral("x/y")));
  WriteFile(PathOf(QStringLiteral("x/y/f")), "1");
  WriteFile(PathOf(QStringLiteral("keep")), "1");
  TFileMoveOptions lOptions = TFileMoveOptions::Create(false, false, TLinkType::ltNone, true, true, false, 0);
  TFile::Move(PathOf(QStringLiteral("x/y/f")), PathOf(QStringLiteral("f")), lOptions);
  EXPECT_EQ(lOptions.RemovedFolderCount, 2);
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("x"))));
}

TEST_F(FileOperations, HardLinksToFoldersKeepTheirErrorAndShortcutsAreNotSupported)
{
  MakeFolder(PathOf(QStringLiteral("dir")));
  TLinkType lType = TLinkType::ltHardLink;
  EXPECT_EQ(
      ErrorOf([&] { TFile::CreateLink(PathOf(QStringLiteral("l")), PathOf(QStringLiteral("dir")), lType, false); }),
      ERROR_DIRECTORY_NOT_SUPPORTED);
  lType = TLinkType::ltShortCut;
  EXPECT_EQ(
      ErrorOf([&] { TFile::CreateLink(PathOf(QStringLiteral("l")), PathOf(QStringLiteral("dir")), lType, false); }),
      ERROR_NOT_SUPPORTED);
  lType = TLinkType::ltAuto;
  TFile::CreateLink(PathOf(QStringLiteral("l")), PathOf(QStringLiteral("dir")), lType, false);
  EXPECT_EQ(lType, TLinkType::ltSymbolicLink);
}

TEST_F(FileOperations, TimeStampsAreWrittenAndACreationTimeAloneChangesNothing)
{
  const QString lPath = PathOf(QStringLiteral("new/folder/stamped.txt"));
  const TQivFileTime lAccess = TQivFileTime::FromUnixTime(1400000000, 500);
  const TQivFileTime lChange = TQivFileTime::FromUnixTime(1300000000, 0);
  TFile::SetTimeStamps(lPath, TFileTimeStamps::Create(lAccess, lChange, TQivFileTime()), true);
  TFileTimeStamps lRead = TFile::GetTimeStamps(lPath);
  EXPECT_EQ(lRead.LastAccess, lAccess);
  EXPECT_EQ(lRead.LastChange, lChange);
  TFile::SetTimeStamp(lPath, TQivFileTime::FromUnixTime(1600000000, 0), 4, false);
  EXPECT_EQ(TFile::GetTimeStamps(lPath).LastChange, lChange);
  EXPECT_EQ(ErrorOf([&] { TFile::SetTimeStamps(PathOf(QStringLiteral("none")), lRead, false); }), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(TFile::TryGetTimeStamps(PathOf(QStringLiteral("none"))).HasAny());
}

TEST_F(FileOperations, RotateBackupsShiftsNumberedBackups)
{
  struct TCase
  {
    int Count;
    QStringList Existing;
    QStringList Expected; // backup contents afterwards, bak0 first
  };
  const TCase cCases[] = {
      {3,
       {QStringLiteral("b0"), QStringLiteral("b1")},
       {QStringLiteral("file"), QStringLiteral("b0"), QStringLiteral("b1")}},
      {3, {}, {QStringLiteral("file")}},
      {1, {QStringLiteral("b0")}, {QStringLiteral("file")}},
      {2, {QStringLiteral("b0"), QStringLiteral("b1")}, {QStringLiteral("file"), QStringLiteral("b0")}},
  };
  int lRound = 0;
  for (const TCase& lCase : cCases) {
    const QString lFolder = PathOf(QString::number(lRound++));
    MakeFolder(lFolder);
    const QString lPath = lFolder + QStringLiteral("/Settings.xml");
    WriteFile(lPath, "file");
    for (int i = 0; i < lCase.Existing.size(); ++i)
      WriteFile(lFolder + QStringLiteral("/Settings.bak%1.xml").arg(i), lCase.Existing[i].toUtf8());
    EXPECT_EQ(TFile::CreateBackup(lPath, lCase.Count, nullptr), lFolder + QStringLiteral("/Settings.bak0.xml"));
    for (int i = 0; i < lCase.Count; ++i)
      EXPECT_EQ(ReadFile(lFolder + QStringLiteral("/Settings.bak%1.xml").arg(i)),
                i < lCase.Expected.size() ? lCase.Expected[i].toUtf8() : QByteArray())
          << lCase.Count << " backup " << i;
  }
  EXPECT_EQ(ErrorOf([&] { TFile::CreateBackup(PathOf(QStringLiteral("missing.xml")), 2, nullptr); }),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOperations, AttributesAreDerivedFromTheItem)
{
  WriteFile(PathOf(QStringLiteral(".hidden")), "x");
  WriteFile(PathOf(QStringLiteral("plain")), "x");
  MakeFolder(PathOf(QStringLiteral("dir")));
  ASSERT_EQ(::symlink("dir", EncodeFileName(PathOf(QStringLiteral("link"))).constData()), 0);
  WriteFile(PathOf(QStringLiteral("sparse")), "");
  ASSERT_EQ(::truncate(EncodeFileName(PathOf(QStringLiteral("sparse"))).constData(), 1 << 24), 0);
  struct TCase
  {
    const char* Name;
    uint32_t Expected;
  };
  const TCase cCases[] = {
      {".hidden", FILE_ATTRIBUTE_HIDDEN},     {"plain", FILE_ATTRIBUTE_NORMAL},
      {"dir", FILE_ATTRIBUTE_DIRECTORY},      {"link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"sparse", FILE_ATTRIBUTE_SPARSE_FILE}, {"missing", INVALID_FILE_ATTRIBUTES},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TFile::GetAttributes(PathOf(QString::fromLatin1(lCase.Name))), lCase.Expected) << lCase.Name;
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOperations, ReadTextDecodesByByteOrderMarkElseUtf8ElseAnsi)
{
  const struct TCase
  {
    const char* Name;
    QByteArray Bytes;
    QString Expected;
  } cCases[] = {
      {"utf-8 with mark", QByteArray("\xEF\xBB\xBFM\xC3\xBCller"), QStringLiteral("Müller")},
      {"utf-8 without mark", QByteArray("M\xC3\xBCller caf\xC3\xA9"), QStringLiteral("Müller café")},
      {"utf-16le", QByteArray("\xFF\xFEM\x00\xFC\x00", 6), QStringLiteral("Mü")},
      {"utf-16be", QByteArray("\xFE\xFF\x00M\x00\xFC", 6), QStringLiteral("Mü")},
      {"windows-1252", QByteArray("M\xFCller \x80"), QStringLiteral("Müller €")},
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = PathOf(QString::fromLatin1(lCase.Name));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lCase.Bytes);
    lFile.close();
    EXPECT_EQ(TFile::ReadText(lPath), lCase.Expected) << lCase.Name;
  }
}

TEST_F(FileOperations, TextFilesKeepTheirEncodingWhenAppended)
{
  const QString lPath = PathOf(QStringLiteral("text.txt"));
  TFile::WriteTextWithEncoding(lPath, QStringLiteral("Größe"), false, QStringLiteral("UTF-16LE"));
  TFile::WriteTextWithEncoding(lPath, QStringLiteral("\r\nzwei\r\n\r\n"), true, QString());
  EXPECT_TRUE(ReadFile(lPath).startsWith("\xFF\xFE"));
  EXPECT_EQ(TFile::ReadText(lPath), QStringLiteral("Größe\r\nzwei"));
  EXPECT_EQ(TFile::ReadText(lPath, false, 0, 0), QString());
  EXPECT_EQ(TFile::ReadText(lPath, false, -1, 1), QStringLiteral("zwei"));
  EXPECT_EQ(TFile::ReadText(lPath, false, -1, 5), QString());

  const QString lEmpty = PathOf(QStringLiteral("empty.txt"));
  WriteFile(lEmpty, "");
  TFile::WriteText(lEmpty, QStringLiteral("a"), true);
  EXPECT_EQ(ReadFile(lEmpty), QByteArray("\xEF\xBB\xBF"
                                         "a"));
}

TEST_F(FileOperations, WholeFileReadsTakeRegularFilesOnlyAndStopAtTheLimit)
{
  const QString lFifo = PathOf(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  MakeFolder(PathOf(QStringLiteral("folder")));
  const QString lSmall = PathOf(QStringLiteral("small"));
  WriteFile(lSmall, QByteArray(1024, 'x'));
  const QString lHuge = PathOf(QStringLiteral("huge"));
  WriteFile(lHuge, "head");
  ASSERT_EQ(::truncate(EncodeFileName(lHuge).constData(), TFile::cReadAllBytesLimit + 1), 0);
  const QString lLinkToFifo = PathOf(QStringLiteral("link"));
  ASSERT_EQ(::symlink("fifo", EncodeFileName(lLinkToFifo).constData()), 0);

  struct TCase
  {
    const char* Name;
    QString Path;
    int64_t Limit;
    int Code; // the Windows code raised, 0 for none
  };
  const TCase cCases[] = {
      {"a device that never ends", QStringLiteral("/dev/zero"), TFile::cReadAllBytesLimit, int(ERROR_NOT_SUPPORTED)},
      {"a FIFO without a writer", lFifo, TFile::cReadAllBytesLimit, int(ERROR_NOT_SUPPORTED)},
      {"a link to a FIFO", lLinkToFifo, TFile::cReadAllBytesLimit, int(ERROR_NOT_SUPPORTED)},
      {"a folder", PathOf(QStringLiteral("folder")), TFile::cReadAllBytesLimit, int(ERROR_ACCESS_DENIED)},
      {"a file above the default limit", lHuge, TFile::cReadAllBytesLimit, int(ERROR_FILE_TOO_LARGE)},
      {"a file one byte above the limit", lSmall, 1023, int(ERROR_FILE_TOO_LARGE)},
      {"a file at the limit", lSmall, 1024, 0},
      // Its size says 0, its content is longer: reading stops at the limit all the same.
      {"a file that reads longer than its size", QStringLiteral("/proc/self/status"), 16, int(ERROR_FILE_TOO_LARGE)},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const int lCode = RunGuarded([&] {
      try {
        return TFile::ReadAllBytes(lCase.Path, lCase.Limit).size() == 1024 ? 0 : 254;
      } catch (const EOSError& lError) {
        return int(lError.ErrorCode);
      }
    });
    EXPECT_EQ(lCode, lCase.Code);
  }
  EXPECT_EQ(TFile::ReadAllBytes(lSmall, 1024), QByteArray(1024, 'x'));
  EXPECT_TRUE(TFile::ReadAllBytes(QStringLiteral("/proc/self/status")).contains("Pid:"));
  try {
    TFile::ReadAllBytes(lSmall, 1000);
    ADD_FAILURE() << "a file above the limit was read";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().contains(lSmall)) << lError.Message().toStdString();
  }
}

// Both folder-creating calls create missing parents through the same routine and report a
// failure as the Windows code of its errno; the path layer names a file in the way 267.
TEST_F(FileOperations, ForceDirectoriesCreatesParentsAndReportsCodes)
{
  WriteFile(PathOf(QStringLiteral("file")), "x");
  struct TCase
  {
    const char* Name;
    uint32_t FileLayerCode;
    uint32_t PathLayerCode;
  };
  const TCase cCases[] = {
      {"new/a/b", 0, 0},
      {"new/a/b", 0, 0},
      {"file", ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY},
      {"file/below", ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY},
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = PathOf(QString::fromLatin1(lCase.Name));
    EXPECT_EQ(ErrorOf([&] { TFile::ForceDirectories(lPath); }), lCase.FileLayerCode) << lCase.Name;
    EXPECT_EQ(ErrorOf([&] { TPath::ForceDirectories(lPath, 0700); }), lCase.PathLayerCode) << lCase.Name;
    if (lCase.FileLayerCode == 0) {
      EXPECT_TRUE(TFile::DirectoryExists(lPath)) << lCase.Name;
    }
  }
  EXPECT_EQ(ErrorOf([&] { TFile::ForceDirectories(QString()); }), 0u);
  EXPECT_EQ(ErrorOf([&] { TPath::ForceDirectories(QString(), 0700); }), ERROR_INVALID_NAME);
  const QString lDenied = PathOf(QStringLiteral("locked/inner"));
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  MakeFolder(PathOf(QStringLiteral("locked")));
  ASSERT_EQ(::chmod(EncodeFileName(PathOf(QStringLiteral("locked"))).constData(), 0555), 0);
  EXPECT_EQ(RunUnprivileged([&] {
              return ErrorOf([&] { TFile::ForceDirectories(lDenied); }) == ERROR_ACCESS_DENIED &&
                             ErrorOf([&] { TPath::ForceDirectories(lDenied, 0700); }) == ERROR_ACCESS_DENIED
                         ? 0
                         : 1;
            }),
            0);
  ::chmod(EncodeFileName(PathOf(QStringLiteral("locked"))).constData(), 0755);
}

TEST(FileNamesAndExtensions, ExtensionTests)
{
  struct TCase
  {
    const char* Path;
    const char* Extension;
    bool Expected;
  };
  const TCase cCases[] = {
      {"/a/b.TXT", "txt", true}, {"/a/b.txt", ".txt", true}, {"/a/b.txt/", "txt", true},
      {"/a/.txt", "txt", false}, {"/a.txt/b", "txt", false}, {"/a/b.tar.gz", "gz", true},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TFile::HasExtension(QString::fromLatin1(lCase.Path), QString::fromLatin1(lCase.Extension)),
              lCase.Expected)
        << lCase.Path;
  EXPECT_TRUE(TFile::IsImageFile(QStringLiteral("x.JPEG")));
  EXPECT_FALSE(TFile::IsHTMLFile(QStringLiteral("x.xhtml")));
  EXPECT_EQ(TFile::EnsureShortcutExtension(QStringLiteral("run.COM")), QStringLiteral("run.COM.pif"));
  EXPECT_EQ(TFile::EnsureShortcutExtension(QStringLiteral("site.URL")), QStringLiteral("site.URL"));
  EXPECT_EQ(TFile::EnsureShortcutExtension(QStringLiteral("doc")), QStringLiteral("doc.lnk"));
}

// A tree deeper than PATH_MAX: every operation must reach it by its full path.
TEST_F(FileOperations, PathsLongerThanPathMaxWork)
{
  const QString lSegment(200, u's');
  QString lFolder = fFolder.path();
  int lDir = ::open(EncodeFileName(lFolder).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lDir, 0);
  while (EncodeFileName(lFolder).size() < PATH_MAX + 300) {
    ASSERT_EQ(::mkdirat(lDir, EncodeFileName(lSegment).constData(), 0755), 0);
    const int lNext = ::openat(lDir, EncodeFileName(lSegment).constData(), O_RDONLY | O_DIRECTORY);
    ::close(lDir);
    lDir = lNext;
    lFolder += u'/' + lSegment;
  }
  ::close(lDir);
  const QString lFile = lFolder + QStringLiteral("/deep.txt");
  TFile::WriteText(lFile, QStringLiteral("deep"), false);
  EXPECT_TRUE(TFile::Exists(lFile));
  EXPECT_EQ(TFile::ReadText(lFile), QStringLiteral("deep"));
  TFile::Copy(lFile, lFolder + QStringLiteral("/copy.txt"), true, false, true);
  TFile::MoveWithDefaults(lFolder + QStringLiteral("/copy.txt"), lFolder + QStringLiteral("/moved.txt"));
  EXPECT_EQ(TFile::GetSize(lFolder + QStringLiteral("/moved.txt"), true), TFile::GetSize(lFile, true));
  TFile::SetTimeStamp(lFile, TQivFileTime::FromUnixTime(1200000000, 0), 2, false);
  EXPECT_EQ(TFile::GetTimeStamps(lFile).LastChange, TQivFileTime::FromUnixTime(1200000000, 0));
  TFile::Delete(lFolder + QStringLiteral("/moved.txt"), false);
  EXPECT_FALSE(TFile::Exists(lFolder + QStringLiteral("/moved.txt")));
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(lFolder + QStringLiteral("/missing"), false); }), ERROR_FILE_NOT_FOUND);
  // The fixture removes the tree through descriptors (deeper than PATH_MAX).
}

// The test folder goes with everything in it, also what QTemporaryDir cannot remove: names
// that are not valid UTF-8, a tree deeper than PATH_MAX, a folder without permissions.
TEST(FileTestFolder, RemovesEverythingItHolds)
{
  struct TProbe : TFileTestFolder
  {
    void TestBody() override {}
    using TFileTestFolder::fFolder;
  };
  QByteArray lPath;
  {
    TProbe lProbe;
    ASSERT_TRUE(lProbe.fFolder.isValid());
    lPath = EncodeFileName(lProbe.fFolder.path());
    int lDir = ::open(lPath.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lDir, 0);
    ASSERT_EQ(::mkdirat(lDir, "locked", 0), 0);
    const int lFile = ::openat(lDir, "\xff\xfe-not-utf8", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(lFile, 0);
    ::close(lFile);
    const QByteArray lSegment(200, 'd');
    for (int lDepth = 0; lDepth * (lSegment.size() + 1) < PATH_MAX + 300; ++lDepth) {
      ASSERT_EQ(::mkdirat(lDir, lSegment.constData(), 0755), 0);
      const int lNext = ::openat(lDir, lSegment.constData(), O_RDONLY | O_DIRECTORY);
      ::close(lDir);
      ASSERT_GE(lNext, 0);
      lDir = lNext;
    }
    ASSERT_EQ(::symlinkat("..", lDir, "up"), 0); // removed, never followed
    ::close(lDir);
  }
  struct stat lStat;
  EXPECT_NE(::lstat(lPath.constData(), &lStat), 0);
}

TEST_F(FileOperations, AccessDeniedIsReportedAsWindowsCode5)
{
  const QString lSecret = PathOf(QStringLiteral("secret.txt"));
  WriteFile(lSecret, "x");
  ASSERT_EQ(::chmod(EncodeFileName(lSecret).constData(), 0600), 0);
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  const QString lTarget = QStringLiteral("/tmp/korvalin-denied-%1").arg(::getpid());
  const int lResult = RunUnprivileged([&] {
    if (TFile::CheckReadAccess(lSecret) != ERROR_ACCESS_DENIED)
      return 1;
    if (ErrorOf([&] { TFile::Copy(lSecret, lTarget, false); }) != ERROR_ACCESS_DENIED)
      return 2;
    if (TFile::TryDelete(lSecret, true) != ERROR_ACCESS_DENIED)
      return 3;
    return 0;
  });
  ::unlink(EncodeFileName(lTarget).constData());
  if (lResult == 125)
    GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_EQ(lResult, 0);
}

// End to end on a generated tree with hostile names: every file can be stat'ed, copied,
// moved, linked, time-stamped, backed up and deleted by the program's own routines.
TEST_F(FileOperations, EveryFileOfAHostileTreeCanBeHandled)
{
  const QString lRoot = PathOf(QStringLiteral("tree"));
  const TGeneratedTree lMade =
      BuildGeneratedTree(lRoot, {QStringLiteral("--files"), QStringLiteral("2000"), QStringLiteral("--dirs"),
                                 QStringLiteral("200"), QStringLiteral("--hostile")});
  ASSERT_FIXTURE(lMade.Outcome());
  TProgramOptions lLong;
  lLong.Timeout = std::chrono::seconds(600);

  auto lFind = [&] {
    const TProgramRun lRun =
        RunProgram(QStringLiteral("find"),
                   {lRoot, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-print0")}, lLong);
    QStringList lFiles;
    for (const QByteArray& lPath : lRun.Output.split('\0'))
      if (!lPath.isEmpty())
        lFiles.append(DecodeFileName(lPath));
    lFiles.sort();
    return lFiles;
  };
  const QStringList lFiles = lFind();
  ASSERT_GE(lFiles.size(), 2000);
  bool lSawInvalidUtf8 = false, lSawNewline = false;
  const TQivFileTime lStamp = TQivFileTime::FromUnixTime(1234567890, 0);
  for (const QString& lFile : lFiles) {
    SCOPED_TRACE(EncodeFileName(lFile).toHex().constData());
    lSawInvalidUtf8 |= EncodeFileName(lFile) != lFile.toUtf8();
    lSawNewline |= lFile.contains(u'\n');
    struct stat lStat;
    ASSERT_TRUE(LStat(lFile, lStat));
    ASSERT_TRUE(TFile::Exists(lFile));
    ASSERT_EQ(TFile::GetSize(lFile, true), lStat.st_size);
    ASSERT_EQ(TFile::GetFileReferenceNumber(lFile), lStat.st_ino);
    ASSERT_EQ(TFile::GetHardLinkCount(lFile, 0), lStat.st_nlink);

    const QString lCopy = lFile + QStringLiteral(".copy");
    TFile::Copy(lFile, lCopy, true);
    struct stat lCopyStat;
    ASSERT_TRUE(LStat(lCopy, lCopyStat));
    ASSERT_EQ(lCopyStat.st_size, lStat.st_size);
    const QString lMoved = lFile + QStringLiteral(".moved");
    TFile::MoveWithDefaults(lCopy, lMoved);
    ASSERT_FALSE(ExistsRaw(lCopy));
    ASSERT_TRUE(ExistsRaw(lMoved));

    TLinkType lHard = TLinkType::ltHardLink, lSymbolic = TLinkType::ltSymbolicLink;
    TFile::CreateLink(lFile + QStringLiteral(".hard"), lFile, lHard, false);
    struct stat lLinkStat;
    ASSERT_TRUE(LStat(lFile + QStringLiteral(".hard"), lLinkStat));
    ASSERT_EQ(lLinkStat.st_ino, lStat.st_ino);
    TFile::CreateLink(lFile + QStringLiteral(".sym"), lFile, lSymbolic, false);
    ASSERT_EQ(TFile::GetLinkTarget(lFile + QStringLiteral(".sym"), false), lFile);

    TFile::SetTimeStamp(lFile, lStamp, 2, false);
    ASSERT_TRUE(LStat(lFile, lStat));
    ASSERT_EQ(lStat.st_mtim.tv_sec, 1234567890);

    const QString lBackup = TFile::CreateBackup(lFile, 2, nullptr);
    ASSERT_TRUE(LStat(lBackup, lCopyStat));
    ASSERT_EQ(lCopyStat.st_size, lStat.st_size);

    for (const QString& lMade : {lMoved, lFile + QStringLiteral(".hard"), lFile + QStringLiteral(".sym"), lBackup}) {
      TFile::Delete(lMade, false);
      ASSERT_FALSE(ExistsRaw(lMade));
    }
  }
  EXPECT_TRUE(lSawInvalidUtf8);
  EXPECT_TRUE(lSawNewline);
  EXPECT_EQ(lFind(), lFiles);
  // QTemporaryDir cannot remove names that are not valid UTF-8.
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lRoot)));
}

} // namespace

// --- Sharing violations: Linux never reports them, so the tests inject them ----------------

namespace {

std::vector<int> gPauses; // the retry pauses asked for, on the test thread

class SharingViolations : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    gPauses.clear();
    fPreviousPause = TFile::SetRetryPauseHandler([](int pMilliseconds) { gPauses.push_back(pMilliseconds); });
    fLog = Make<TRecordingLog>();
    TMessageManager::Enregister(fLog);
  }
  void TearDown() override
  {
    TMessageManager::Deregister(fLog);
    TFile::SetRetryPauseHandler(fPreviousPause);
    TFaultInjection::Clear();
  }
  static void ExpectPausesInRange()
  {
    for (int lPause : gPauses)
      EXPECT_TRUE(lPause >= 500 && lPause <= 1499) << lPause;
  }

  TFile::TRetryPauseHandler fPreviousPause = nullptr;
  Ref<TRecordingLog> fLog;
};

TEST_F(SharingViolations, AMoveIsAttemptedFiveTimesWithFourLoggedRetries)
{
  const QString lSource = PathOf(QStringLiteral("busy.txt"));
  const QString lTarget = PathOf(QStringLiteral("moved.txt"));
  WriteFile(lSource, "x");
  TFaultInjection::Arm(TFaultPoint::Move, lSource, ERROR_SHARING_VIOLATION, 10);
  EXPECT_EQ(ErrorOf([&] { TFile::MoveWithDefaults(lSource, lTarget); }), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(TFaultInjection::Pending(), 5); // five attempts used five of the ten
  EXPECT_EQ(gPauses.size(), 4u);
  ExpectPausesInRange();
  ASSERT_EQ(fLog->Lines.size(), 4);
  EXPECT_EQ(fLog->Lines.first().toStdString(),
            QStringLiteral("ERROR_SHARING_VIOLATION for file \"%1\" while trying to move to \"%2\". Start a retry with "
                           "random sleep (retry count 4)")
                .arg(lSource, lTarget)
                .toStdString());
  EXPECT_TRUE(fLog->Lines.last().endsWith(QStringLiteral("(retry count 1)"))) << fLog->Lines.last().toStdString();
  EXPECT_TRUE(ExistsRaw(lSource));
}

TEST_F(SharingViolations, AMoveSucceedsOnceTheViolationIsOver)
{
  const QString lSource = PathOf(QStringLiteral("busy.txt"));
  WriteFile(lSource, "x");
  TFaultInjection::Arm(TFaultPoint::Move, lSource, ERROR_SHARING_VIOLATION, 2);
  TFile::MoveWithDefaults(lSource, PathOf(QStringLiteral("moved.txt")));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("moved.txt"))), QByteArray("x"));
  EXPECT_EQ(gPauses.size(), 2u);
}

TEST_F(SharingViolations, AReplacingMoveRemovesALinkInTheWayWithoutWaiting)
{
  const QString lSource = PathOf(QStringLiteral("new.txt"));
  const QString lTarget = PathOf(QStringLiteral("link.txt"));
  WriteFile(lSource, "new");
  WriteFile(PathOf(QStringLiteral("elsewhere.txt")), "old");
  ASSERT_EQ(::symlink("elsewhere.txt", EncodeFileName(lTarget).constData()), 0);
  TFaultInjection::Arm(TFaultPoint::Move, lSource, ERROR_SHARING_VIOLATION, 1);
  TFileMoveOptions lOptions =
      TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, true, false, MOVEFILE_REPLACE_EXISTING);
  TFile::Move(lSource, lTarget, lOptions);
  struct stat lStat;
  ASSERT_TRUE(LStat(lTarget, lStat));
  EXPECT_TRUE(S_ISREG(lStat.st_mode));
  EXPECT_EQ(ReadFile(lTarget), QByteArray("new"));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("elsewhere.txt"))), QByteArray("old"));
  EXPECT_TRUE(gPauses.empty());
}

TEST_F(SharingViolations, TimeStampsAreRetriedAsOftenAsAsked)
{
  const QString lPath = PathOf(QStringLiteral("stamped.txt"));
  WriteFile(lPath, "x");
  const TFileTimeStamps lStamps =
      TFileTimeStamps::Create(TQivFileTime(), TQivFileTime::FromUnixTime(1300000000, 0), TQivFileTime());
  struct TCase
  {
    int Violations;
    int Retries;
    bool Written;
    size_t Pauses;
  };
  const TCase cCases[] = {{1, 2, true, 1}, {3, 2, false, 2}, {1, 0, false, 0}, {0, 0, true, 0}};
  for (const TCase& lCase : cCases) {
    gPauses.clear();
    TFaultInjection::Clear();
    TFile::SetTimeStamp(lPath, TQivFileTime::FromUnixTime(1000000000, 0), 2, false);
    TFaultInjection::Arm(TFaultPoint::SetTimeStamps, lPath, ERROR_SHARING_VIOLATION, lCase.Violations);
    EXPECT_EQ(TFile::TrySetTimeStamps(lPath, lStamps, lCase.Retries), lCase.Written) << lCase.Violations;
    EXPECT_EQ(TFile::GetTimeStamps(lPath).LastChange == lStamps.LastChange, lCase.Written) << lCase.Violations;
    EXPECT_EQ(gPauses.size(), lCase.Pauses) << lCase.Violations;
  }
  ExpectPausesInRange();
  ASSERT_FALSE(fLog->Lines.isEmpty());
  EXPECT_EQ(
      fLog->Lines.first().toStdString(),
      QStringLiteral("ERROR_SHARING_VIOLATION for file \"%1\" while trying to set time stamps. Start a retry with "
                     "random sleep (retry count 2)")
          .arg(lPath)
          .toStdString());
  TFaultInjection::Arm(TFaultPoint::SetTimeStamps, lPath, ERROR_SHARING_VIOLATION, 1);
  EXPECT_EQ(ErrorOf([&] { TFile::SetTimeStamps(lPath, lStamps, false); }), ERROR_SHARING_VIOLATION);
}

TEST_F(SharingViolations, OtherOperationsReportTheViolation)
{
  const QString lPath = PathOf(QStringLiteral("open.txt"));
  WriteFile(lPath, "x");
  TFaultInjection::Arm(TFaultPoint::Delete, lPath, ERROR_SHARING_VIOLATION, 1);
  // No deletion at restart on Linux: the violation itself is reported, also when forced.
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(lPath, true); }), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(ExistsRaw(lPath));
  TFaultInjection::Arm(TFaultPoint::Open, lPath, ERROR_SHARING_VIOLATION, 3);
  EXPECT_EQ(TFile::CheckReadAccess(lPath), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(TFile::IsInUse(lPath, false));
  Ref<IHandle> lHandle = TFileHandle::Construct(lPath);
  EXPECT_FALSE(lHandle->IsValid());
  EXPECT_EQ(ErrorOf([&] { lHandle->CheckValid(); }), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(TFile::IsInUse(lPath, false));
  EXPECT_TRUE(gPauses.empty());
}

} // namespace
