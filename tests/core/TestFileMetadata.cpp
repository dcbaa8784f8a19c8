#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

class FileMetadata : public TFileTestFolder
{
};

TEST(FileReferences, RecordNumbersKeepFortyEightBits)
{
  struct TCase
  {
    int64_t Reference;
    int64_t Expected;
  };
  const TCase cCases[] = {
      {0x0005000000000005LL, 5},
      {-1, -1},
      {0x0001000001234567LL, 0x1234567}, // above 16.7 M records
      {0x7FFFFFFFFFFFFFFFLL, 0xFFFFFFFFFFFFLL},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TFile::FileReferenceToRecordNumber(lCase.Reference), lCase.Expected) << std::hex << lCase.Reference;
}

TEST_F(FileMetadata, InodesLinkCountsAndSizesComeFromTheItem)
{
  const QString lPath = PathOf(QStringLiteral("file"));
  WriteFile(lPath, QByteArray(10000, 'x'));
  ASSERT_EQ(::link(EncodeFileName(lPath).constData(), EncodeFileName(PathOf(QStringLiteral("second"))).constData()), 0);
  struct stat lStat;
  ASSERT_TRUE(LStat(lPath, lStat));
  EXPECT_EQ(TFile::GetFileReferenceNumber(lPath), lStat.st_ino);
  EXPECT_EQ(TFile::GetHardLinkCount(lPath, 0), 2u);
  MakeFolder(PathOf(QStringLiteral("dir")));
  EXPECT_EQ(TFile::GetHardLinkCount(PathOf(QStringLiteral("dir")), 7), 7u); // no hard-link count for folders
  EXPECT_EQ(TFile::GetHardLinkCount(PathOf(QStringLiteral("none")), 9), 9u);
  EXPECT_EQ(TFile::GetSize(lPath, false), 10000);
  EXPECT_EQ(TFile::GetSizeOnDisk(lPath, false), int64_t(lStat.st_blocks) * 512);
  EXPECT_EQ(TFile::GetSizeOnDisk(PathOf(QStringLiteral("dir")), false), 0);
  EXPECT_EQ(TFile::GetSize(PathOf(QStringLiteral("none")), false), TFile::cUnknownSize);
  EXPECT_THROW(TFile::GetSize(PathOf(QStringLiteral("none")), true), EOSError);
  EXPECT_EQ(TFile::GetCompressionType(lPath), 6);
  EXPECT_FALSE(TFile::IsEmptyFile(lPath, true));
  EXPECT_TRUE(TFile::IsEmptyFile(PathOf(QStringLiteral("none")), true));
}

TEST(ReparseTags, CloudTagsAreRecognised)
{
  struct TCase
  {
    uint32_t Tag;
    bool Expected;
  };
  const TCase cCases[] = {{0x9000001A, true},  {0x9000101A, true},  {0x9000F01A, true},
                          {0xA000000C, false}, {0x80000013, false}, {0x9000001B, false}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TFile::IsCloudReparseTag(lCase.Tag), lCase.Expected) << std::hex << lCase.Tag;
}

TEST_F(FileMetadata, ReparseTagsAndCompressionOfLocalItems)
{
  WriteFile(PathOf(QStringLiteral("f")), "x");
  ASSERT_EQ(::symlink("f", EncodeFileName(PathOf(QStringLiteral("l"))).constData()), 0);
  EXPECT_EQ(TFile::GetReparseTag(PathOf(QStringLiteral("l"))), 0xA000000Cu);
  EXPECT_EQ(TFile::GetReparseTag(PathOf(QStringLiteral("f"))), 0u);
  struct statx lRoot;
  if (::statx(AT_FDCWD, "/", 0, STATX_TYPE, &lRoot) == 0 && (lRoot.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)) {
    EXPECT_EQ(TFile::GetReparseTag(QStringLiteral("/")), 0xA0000003u);
  }
  EXPECT_EQ(TFile::GetReparseTag(PathOf(QStringLiteral("none"))), 0u);
  uint32_t lAttributes = FILE_ATTRIBUTE_READONLY;
  TFile::AddAttributes(PathOf(QStringLiteral("f")), FILE_ATTRIBUTE_READONLY);
  try {
    TFile::SetCompression(PathOf(QStringLiteral("f")), false, lAttributes);
    EXPECT_TRUE(lAttributes & FILE_ATTRIBUTE_COMPRESSED);
  } catch (const EOSError& lError) {
    // ext4, tmpfs and most others keep no compression flag.
    EXPECT_TRUE(lError.ErrorCode == ERROR_NOT_SUPPORTED || lError.ErrorCode == (ERRNO_CODE_FLAG | EOPNOTSUPP) ||
                lError.ErrorCode == ERROR_INVALID_PARAMETER)
        << lError.ErrorCode;
  }
  EXPECT_TRUE(TFile::GetAttributes(PathOf(QStringLiteral("f"))) & FILE_ATTRIBUTE_READONLY); // restored
  EXPECT_THROW(TFile::SetCompressionState(PathOf(QStringLiteral("none")), true), EOSError);
  EXPECT_TRUE(TFile::GetApplicationFileDate().IsValid());
}

TEST_F(FileMetadata, UserExtendedAttributesCountAsAlternateStreams)
{
  const QString lPath = PathOf(QStringLiteral("streams"));
  WriteFile(lPath, "x");
  const QByteArray lName = EncodeFileName(lPath);
  if (::setxattr(lName.constData(), "user.one", "12345", 5, 0) != 0)
    GTEST_SKIP() << "the file system keeps no user extended attributes";
  ASSERT_EQ(::setxattr(lName.constData(), "user.two", "abc", 3, 0), 0);
  EXPECT_EQ(TFile::GetAlternateStreamsSize(lPath), 8);
  int64_t lSize = 100;
  bool lHasStreams = false;
  EXPECT_EQ(TFile::GetHardLinkCountAndStreamsSize(lPath, lSize, lHasStreams), 1u);
  EXPECT_EQ(lSize, 108);
  EXPECT_TRUE(lHasStreams);
}

TEST_F(FileMetadata, LinksResolveWithParentsAndAreCached)
{
  MakeFolder(PathOf(QStringLiteral("target")));
  MakeFolder(PathOf(QStringLiteral("target/sub")));
  WriteFile(PathOf(QStringLiteral("target/sub/file.txt")), "x");
  ASSERT_EQ(::symlink(EncodeFileName(PathOf(QStringLiteral("target"))).constData(),
                      EncodeFileName(PathOf(QStringLiteral("junction"))).constData()),
            0);
  const QString lFile = PathOf(QStringLiteral("junction/sub/file.txt"));
  EXPECT_EQ(TFile::ResolveLinkTarget(lFile, false, false), QString());
  EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
  EXPECT_EQ(TFile::ResolveLinkTarget(lFile, false, true), PathOf(QStringLiteral("target/sub/file.txt")));
  for (const char* lCached : {"junction", "junction/sub", "junction/sub/file.txt"}) {
    TLinkResolutionResult lResult;
    EXPECT_TRUE(TFile::TryGetCachedLinkResolution(PathOf(QString::fromLatin1(lCached)), lResult)) << lCached;
  }
  // The cache answers, also after the link changed.
  ASSERT_EQ(::unlink(EncodeFileName(PathOf(QStringLiteral("junction"))).constData()), 0);
  EXPECT_EQ(TFile::ResolveLinkTarget(lFile, false, true), PathOf(QStringLiteral("target/sub/file.txt")));
  EXPECT_EQ(TFile::GetLinkTarget(PathOf(QStringLiteral("target")), false), QString());
}

TEST_F(FileMetadata, FileHandlesAreOwnedAndReportTheirOpenError)
{
  WriteFile(PathOf(QStringLiteral("f")), "data");
  Ref<IHandle> lHandle = TFileHandle::Construct(PathOf(QStringLiteral("f")));
  ASSERT_TRUE(lHandle->CheckValid());
  char lBuffer[4];
  EXPECT_EQ(::read(lHandle->GetHandle(), lBuffer, 4), 4);
  lHandle->Dispose();
  lHandle->Dispose();
  EXPECT_FALSE(lHandle->IsValid());

  Ref<IHandle> lMissing = TFileHandle::Construct(PathOf(QStringLiteral("missing")));
  EXPECT_FALSE(lMissing->IsValid());
  try {
    lMissing->CheckValid();
    FAIL() << "no exception";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_FILE_NOT_FOUND);
  }
  try {
    TFileHandle::InvalidHandle()->CheckValid();
    FAIL() << "no exception";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, 0u);
  }
}

TEST_F(FileMetadata, OneTimeStampByOwnColumn)
{
  const QString lPath = PathOf(QStringLiteral("stamped"));
  WriteFile(lPath, "x");
  const struct timespec lTimes[2] = {{1000000000, 5000}, {1200000000, 700}}; // access, change
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lPath).constData(), lTimes, 0), 0);

  EXPECT_EQ(TFile::GetTimeStamp(lPath, TViewTypeHelper::ToMetaData(vt_LastAccess)).Date,
            TQivFileTime::FromUnixTime(1000000000, 5000).Date);
  EXPECT_EQ(TFile::GetTimeStamp(lPath, TViewTypeHelper::ToMetaData(vt_LastChange)).Date,
            TQivFileTime::FromUnixTime(1200000000, 700).Date);
  EXPECT_EQ(TFile::GetTimeStamp(lPath, TViewTypeHelper::ToMetaData(vt_CreationDate)).Date,
            TFile::GetTimeStamps(lPath).Creation.Date);
  // Any other column: the empty time, even for a path that does not exist.
  EXPECT_EQ(TFile::GetTimeStamp(lPath, TViewTypeHelper::ToMetaData(vt_Size)).Date, 0u);
  EXPECT_EQ(TFile::GetTimeStamp(PathOf(QStringLiteral("missing")), TViewTypeHelper::ToMetaData(vt_Size)).Date, 0u);
  try {
    TFile::GetTimeStamp(PathOf(QStringLiteral("missing")), TViewTypeHelper::ToMetaData(vt_LastChange));
    FAIL() << "a missing file has no time stamp";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, 2u);
  }
}

} // namespace
