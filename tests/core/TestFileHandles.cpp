/*
 * Runs TFile's functions for handles, file information and sizes on real items in a test folder
 * and compares the results with what stat and the file content say; a last test writes through
 * TStreamWriterHelper into a memory buffer. Callers speak in Windows access flags, dispositions
 * and error codes, while the handles are plain POSIX descriptors that the tests close themselves.
 * Several functions answer a failure with -1 or a fallback value and leave the code in
 * GetLastError(), which has to be read before the next call. GetFileInformation raises an EOSError
 * instead.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QTextStream>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

class FileHandles : public TFileTestFolder
{
protected:
  // Opens and closes at once; returns the code.
  static uint32_t Open(const QString& pPath, uint32_t pAccess, uint32_t pDisposition, uint32_t pFlags = 0)
  {
    // Starts at -1 so that a failed call which leaves it alone counts as no handle; code 0 and a
    // handle from 0 up must come together.
    int lHandle = -1;
    const uint32_t lCode = TFile::TryCreateHandle(pPath, pAccess, FILE_SHARE_READ, pDisposition, pFlags, lHandle);
    EXPECT_EQ(lCode == 0, lHandle >= 0) << pPath.toStdString();
    if (lHandle >= 0)
      ::close(lHandle);
    return lCode;
  }
};

TEST_F(FileHandles, DispositionsCreateTruncateOrRefuseAsOnWindows)
{
  struct TCase
  {
    const char* Name;
    bool Exists;
    uint32_t Access;
    uint32_t Disposition;
    uint32_t Expected;
    const char* ContentAfter; // nullptr: no file afterwards
  };
  // A missing file and a missing folder are both ENOENT in POSIX, yet must come out as
  // ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND. Where a call on an existing file is refused, as
  // with CREATE_NEW or the unknown disposition 9, the content "old" shows that nothing was
  // truncated on the way.
  const TCase cCases[] = {
      {"new-on-existing", true, GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS, "old"},
      {"new-on-missing", false, GENERIC_WRITE, CREATE_NEW, 0, ""},
      {"always-on-existing", true, GENERIC_WRITE, CREATE_ALWAYS, 0, ""},
      {"open-missing", false, GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {"open-always-missing", false, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0, ""},
      {"open-always-existing", true, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0, "old"},
      {"truncate-existing", true, GENERIC_WRITE, TRUNCATE_EXISTING, 0, ""},
      {"unknown-disposition", true, GENERIC_READ, 9, ERROR_INVALID_PARAMETER, "old"},
      {"no-folder/file", false, GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = PathOf(QString::fromLatin1(lCase.Name));
    if (lCase.Exists)
      WriteFile(lPath, "old");
    EXPECT_EQ(Open(lPath, lCase.Access, lCase.Disposition), lCase.Expected) << lCase.Name;
    // Success must reset the last error as well: the second case expects 0 although the first has
    // just left ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), lCase.Expected) << lCase.Name;
    EXPECT_EQ(ExistsRaw(lPath), lCase.ContentAfter != nullptr) << lCase.Name;
    if (lCase.ContentAfter) {
      EXPECT_EQ(ReadFile(lPath), QByteArray(lCase.ContentAfter)) << lCase.Name;
    }
  }
}

TEST_F(FileHandles, FoldersNeedBackupSemanticsAndLinksAreOpenedThemselves)
{
  MakeFolder(PathOf(QStringLiteral("dir")));
  EXPECT_EQ(Open(PathOf(QStringLiteral("dir")), GENERIC_READ, OPEN_EXISTING), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(PathOf(QStringLiteral("dir")), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS), 0u);
  EXPECT_EQ(TFile::CheckReadAccess(PathOf(QStringLiteral("dir"))), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(TFile::IsInUse(PathOf(QStringLiteral("dir")), true));

  WriteFile(PathOf(QStringLiteral("target")), "data");
  ASSERT_EQ(::symlink("target", EncodeFileName(PathOf(QStringLiteral("link"))).constData()), 0);
  const int lMetadata = TFile::OpenMetadataHandle(PathOf(QStringLiteral("link")));
  ASSERT_GE(lMetadata, 0);
  struct stat lStat;
  ASSERT_EQ(::fstat(lMetadata, &lStat), 0);
  EXPECT_TRUE(S_ISLNK(lStat.st_mode));
  ::close(lMetadata);
  // A data handle on the link itself cannot be had; following it can.
  EXPECT_EQ(TFile::OpenReadHandle(PathOf(QStringLiteral("link")), false), -1);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(Open(PathOf(QStringLiteral("link")), GENERIC_READ, OPEN_EXISTING), 0u);
  EXPECT_EQ(TFile::CreateHandle(PathOf(QStringLiteral("missing")), GENERIC_READ, 0, OPEN_EXISTING, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The second argument is the answer for a path that cannot be checked, given back here as false
  // and then as true. The folder above answers false despite true, so it does not count as such a
  // case.
  EXPECT_FALSE(TFile::IsInUse(PathOf(QStringLiteral("no-folder/missing")), false));
  EXPECT_TRUE(TFile::IsInUse(PathOf(QStringLiteral("no-folder/missing")), true));
}

// A FIFO in a file's place: a read-only open comes back at once, in blocking mode, and the
// FIFO without a writer reads as its end; a regular file's descriptor blocks as usual too.
TEST_F(FileHandles, ReadOnlyOpensDoNotWaitForTheOtherEndOfAFifo)
{
  const QString lFifo = PathOf(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  WriteFile(PathOf(QStringLiteral("file")), "data");
  for (const QString& lPath : {lFifo, PathOf(QStringLiteral("file"))}) {
    SCOPED_TRACE(lPath.toStdString());
    // Opening a FIFO for reading normally blocks until a writer comes, so the open runs on its own
    // thread, where the test can time it.
    std::future<int> lOpened = std::async(std::launch::async, [&lPath] { return TFile::OpenReadHandle(lPath, false); });
    // The future of std::async waits in its destructor; leaving with the open still stuck would
    // hang the test instead of failing it.
    if (lOpened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Let the waiting open go before failing: a writer on the other end ends its wait.
      const int lWriter = ::open(EncodeFileName(lPath).constData(), O_WRONLY);
      const int lHandle = lOpened.get();
      ::close(lWriter);
      ::close(lHandle);
      FAIL() << "the open waited for a writer";
    }
    const int lHandle = lOpened.get();
    ASSERT_GE(lHandle, 0);
    // O_NONBLOCK must be off in the descriptor handed out, or later reads could fail with EAGAIN
    // instead of waiting for data.
    EXPECT_EQ(::fcntl(lHandle, F_GETFL) & O_NONBLOCK, 0);
    char lByte = 0;
    EXPECT_EQ(::read(lHandle, &lByte, 1), lPath == lFifo ? 0 : 1);
    ::close(lHandle);
  }
}

// Run as another user: metadata handles need no read permission, and a reader that may
// not keep the access time (O_NOATIME is for owners) still gets its handle.
TEST_F(FileHandles, UnreadableFilesStillGiveMetadataAndForeignFilesAreRead)
{
  const QString lSecret = PathOf(QStringLiteral("secret"));
  const QString lPublic = PathOf(QStringLiteral("public"));
  WriteFile(lSecret, "s");
  WriteFile(lPublic, "public");
  ASSERT_EQ(::chmod(EncodeFileName(lSecret).constData(), 0000), 0);
  ASSERT_EQ(::chmod(EncodeFileName(lPublic).constData(), 0644), 0);
  // The other user needs search permission on the folder; otherwise both files would be refused
  // because of the path and not because of their own modes.
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "needs a file of another user";
  // The callback returns the number of the step that failed, or 0; 125 stands apart for privileges
  // that could not be dropped and skips the test.
  const int lResult = RunUnprivileged([&] {
    if (TFile::OpenReadHandle(lSecret, true) != -1 || GetLastError() != ERROR_ACCESS_DENIED)
      return 1;
    const int lMetadata = TFile::OpenMetadataHandle(lSecret);
    if (lMetadata < 0)
      return 2;
    ::close(lMetadata);
    TByHandleFileInformation lInformation;
    TFile::GetFileInformation(lSecret, lInformation);
    if (lInformation.FileSize != 1)
      return 3;
    Ref<IHandle> lHandle = TFileHandle::Construct(lPublic);
    char lBuffer[6];
    if (!lHandle->IsValid() || ::read(lHandle->GetHandle(), lBuffer, 6) != 6)
      return 4;
    return 0;
  });
  if (lResult == 125)
    GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_EQ(lResult, 0);
}

TEST_F(FileHandles, FileInformationDescribesTheItemItself)
{
  // The leading dot is what makes the file hidden. The link to it has no dot and reports only the
  // reparse attribute, so nothing is inherited from its target.
  const QString lPath = PathOf(QStringLiteral(".data"));
  WriteFile(lPath, QByteArray(300, 'x'));
  ASSERT_EQ(::link(EncodeFileName(lPath).constData(), EncodeFileName(PathOf(QStringLiteral("second"))).constData()), 0);
  ASSERT_EQ(::symlink(".data", EncodeFileName(PathOf(QStringLiteral("link"))).constData()), 0);
  struct stat lStat;
  ASSERT_TRUE(LStat(lPath, lStat));
  TByHandleFileInformation lInformation;
  TFile::GetFileInformation(lPath, lInformation);
  EXPECT_EQ(lInformation.FileIndex, lStat.st_ino);
  EXPECT_EQ(lInformation.VolumeSerialNumber, lStat.st_dev);
  EXPECT_EQ(lInformation.NumberOfLinks, 2u);
  EXPECT_EQ(lInformation.FileSize, 300);
  EXPECT_EQ(lInformation.FileAttributes, uint32_t(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(lInformation.LastWriteTime,
            TQivFileTime::FromUnixTime(lStat.st_mtim.tv_sec, uint32_t(lStat.st_mtim.tv_nsec)));

  TFile::GetFileInformation(PathOf(QStringLiteral("link")), lInformation);
  EXPECT_EQ(lInformation.FileAttributes, uint32_t(FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_NE(lInformation.FileIndex, lStat.st_ino);
  try {
    TFile::GetFileInformation(PathOf(QStringLiteral("missing")), lInformation);
    FAIL() << "no exception";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(lError.Message().contains(QStringLiteral("missing")));
  }
}

TEST_F(FileHandles, HardLinksAndStreamsByHandle)
{
  const QString lPath = PathOf(QStringLiteral("f"));
  WriteFile(lPath, "x");
  ASSERT_EQ(::link(EncodeFileName(lPath).constData(), EncodeFileName(PathOf(QStringLiteral("g"))).constData()), 0);
  MakeFolder(PathOf(QStringLiteral("dir")));
  const int lFile = TFile::OpenMetadataHandle(lPath);
  const int lFolder = TFile::OpenMetadataHandle(PathOf(QStringLiteral("dir")));
  ASSERT_GE(lFile, 0);
  ASSERT_GE(lFolder, 0);
  EXPECT_EQ(TFile::GetHardLinkCountByHandle(lFile, 0), 2u);
  // The second argument is the count to fall back on: the folder and the invalid handle return it,
  // the file with its two links does not.
  EXPECT_EQ(TFile::GetHardLinkCountByHandle(lFolder, 7), 7u);
  EXPECT_EQ(TFile::GetHardLinkCountByHandle(-1, 9), 9u);
  // Start values other than 0 show that sizes are added to what is there, and that the size stays
  // as it was when no streams are found.
  int64_t lSize = 10, lAllocation = 20;
  EXPECT_FALSE(TFile::GetAlternateStreamsSizeByHandle(lFile, 0, lSize, lAllocation));
  EXPECT_EQ(lSize, 10);
  const QByteArray lName = EncodeFileName(lPath);
  // Extended attributes play the part of streams; a file system may refuse user attributes, and
  // then this part is left out.
  if (::setxattr(lName.constData(), "user.one", "12345", 5, 0) == 0) {
    ASSERT_EQ(::setxattr(lName.constData(), "user.two", "abc", 3, 0), 0);
    // Through a metadata handle and through a read handle alike.
    const int lRead = TFile::OpenReadHandle(lPath, false);
    for (int lHandle : {lFile, lRead}) {
      lSize = 10;
      lAllocation = 20;
      // With a minimum of 4 the size grows by both values, 10 + 5 + 3 = 18, but the allocation
      // only by the five bytes, 20 + 5 = 25.
      EXPECT_TRUE(TFile::GetAlternateStreamsSizeByHandle(lHandle, 4, lSize, lAllocation));
      EXPECT_EQ(lSize, 18);
      EXPECT_EQ(lAllocation, 25); // "abc" is below the minimum allocation
    }
    ::close(lRead);
  }
  ::close(lFile);
  ::close(lFolder);
}

TEST_F(FileHandles, SizeOnDiskByAttributes)
{
  const QString lPath = PathOf(QStringLiteral("f"));
  WriteFile(lPath, QByteArray(70000, 'x'));
  struct stat lStat;
  ASSERT_TRUE(LStat(lPath, lStat));
  const int64_t lAllocated = int64_t(lStat.st_blocks) * 512;
  const QString lMissing = PathOf(QStringLiteral("missing"));
  struct TCase
  {
    QString Path;
    uint32_t Attributes;
    int64_t Expected;
  };
  // The directory bit gives 0 even for a path that is a file, and unknown attributes outweigh the
  // offline and directory bits set beside them. The offline bit changes the answer only for the
  // missing file; the existing one still gives its real allocation.
  const TCase cCases[] = {
      {lPath, FILE_ATTRIBUTE_NORMAL, lAllocated},
      {lPath, FILE_ATTRIBUTE_OFFLINE, lAllocated},
      {lPath, FILE_ATTRIBUTE_DIRECTORY, 0},
      {lMissing, FILE_ATTRIBUTE_OFFLINE, 1}, // an offline file always occupies something
      {lMissing, FILE_ATTRIBUTE_NORMAL, TFile::cUnknownSize},
      {lMissing, cAttributesUnknown | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_DIRECTORY, TFile::cUnknownSize},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TFile::GetSizeOnDiskByAttributes(lCase.Path, lCase.Attributes), lCase.Expected)
        << std::hex << lCase.Attributes;
  EXPECT_EQ(TFile::GetAllocationSizeByHandle(lPath), lAllocated);
  EXPECT_EQ(TFile::GetAllocationSizeByHandle(lMissing), TFile::cUnknownSize);
  EXPECT_EQ(TFile::GetSizeOnDisk(lMissing, false), TFile::cUnknownSize);
  EXPECT_EQ(TFile::GetSizeOnDisk(lPath, false), lAllocated);
}

TEST_F(FileHandles, NoCloudPlaceholdersDfsOrShortcutsOnLinux)
{
  WriteFile(PathOf(QStringLiteral("f")), "x");
  EXPECT_FALSE(TFile::IsBelowCloudReparsePoint(PathOf(QStringLiteral("f"))));
  EXPECT_EQ(TFile::GetDfsTarget(PathOf(QStringLiteral("f"))), QString());
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The name alone decides: "f" has no .lnk ending and is passed over, while "run.LNK" is refused
  // in spite of its capitals and although no such file was created.
  TFile::SetShortcutRunAsAdministrator(PathOf(QStringLiteral("f")));
  try {
    TFile::SetShortcutRunAsAdministrator(PathOf(QStringLiteral("run.LNK")));
    FAIL() << "no exception";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_NOT_SUPPORTED);
  }
}

TEST(StreamWriterHelper, PreparedBytesFollowTheFlushedText)
{
  QBuffer lDevice;
  lDevice.open(QIODevice::WriteOnly);
  QTextStream lWriter(&lDevice);
  lWriter << QStringLiteral("<head>");
  // QTextStream buffers its text, so the helper has to flush before it writes to the device;
  // otherwise the part would land ahead of the head.
  TStreamWriterHelper::WriteStream(lWriter, QByteArray("<part/>"));
  lWriter << QStringLiteral("</head>");
  lWriter.flush();
  EXPECT_EQ(lDevice.data(), QByteArray("<head><part/></head>"));
  QString lText;
  // A stream over a string has no device that could take the raw bytes.
  QTextStream lStringWriter(&lText);
  EXPECT_THROW(TStreamWriterHelper::WriteStream(lStringWriter, QByteArray("x")), EInvalidOperation);
}

} // namespace
