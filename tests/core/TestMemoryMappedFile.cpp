/*
 * Checks the read-only memory mapped file by writing files with a known byte pattern into the test
 * folder, mapping them through a handle or a QFile, and comparing the window's bytes with the
 * source. Most sizes and offsets are built from the allocation granularity, because a window can
 * start only at a multiple of it. Mapped bytes are read inside AccessWindow, which turns a failed
 * page access into an EOSError. The later tests cover who closes the handle or stream,
 * cancellation, and a file that shrinks while it is mapped.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.MemoryMappedFile.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"

#include <QFile>
#include <QPointer>

namespace {

class MemoryMappedFiles : public TFileTestFolder
{
protected:
  // Asked of the system at run time, since it differs between platforms. It is 64 bit to suit file
  // offsets, so the tests cast where a 32-bit window size is wanted.
  const int64_t fGranularity = TSystem::GetMemoryAllocationGranularity();

  // Bytes that differ from page to page and within a page.
  static QByteArray Pattern(qsizetype pSize)
  {
    // The bytes may start uninitialized because the loop below writes every one of them.
    QByteArray lBytes(pSize, Qt::Uninitialized);
    // The factor 7 alone repeats every 256 bytes, so a window mapped at the wrong page would look
    // right. The second term adds one every 4093 bytes: index 0 gives 0, while index 4096 gives
    // (28672 + 1) & 0xFF = 1.
    for (qsizetype lIndex = 0; lIndex < pSize; ++lIndex)
      lBytes[lIndex] = static_cast<char>((lIndex * 7 + lIndex / 4093) & 0xFF);
    return lBytes;
  }
  QString WriteTestFile(const QString& pName, const QByteArray& pContent)
  {
    const QString lPath = PathOf(pName);
    WriteFile(lPath, pContent);
    return lPath;
  }
  // The local handle reference ends with this method, so the returned object has to keep the
  // handle alive by itself. Without a token the mapped file never reports a cancellation.
  static Ref<IReadOnlyMemoryMappedFile> Map(const QString& pPath, uint32_t pWindowSize,
                                            const Ref<ICancellationIndicator>& pToken = nullptr)
  {
    Ref<IHandle> lHandle = TFileHandle::Construct(pPath);
    lHandle->CheckValid();
    return Make<TReadOnlyMemoryMappedFile>(lHandle, pWindowSize, pToken);
  }
  // The bytes of the current window.
  static QByteArray Window(const Ref<IReadOnlyMemoryMappedFile>& pFile)
  {
    QByteArray lBytes;
    // The copy has to happen inside the callback, because that is where the pages are touched and
    // a fault is caught. QByteArray copies the bytes, so the result stays valid after the window
    // moves or the file is released.
    TMemoryMappedFileBase::AccessWindow(
        [&] { lBytes = QByteArray(reinterpret_cast<const char*>(pFile->WindowPointer()), pFile->ActualWindowSize()); });
    return lBytes;
  }
};

TEST_F(MemoryMappedFiles, SmallFileIsOneWindow)
{
  const QByteArray lContent = Pattern(3 * fGranularity + 100);
  const Ref<IReadOnlyMemoryMappedFile> lFile = Map(WriteTestFile(QStringLiteral("small"), lContent), 1 << 20);
  EXPECT_EQ(lFile->Size(), lContent.size());
  EXPECT_EQ(lFile->WindowSize(), 1u << 20); // clipped only when mapped
  EXPECT_EQ(lFile->ActualWindowSize(), lContent.size());
  EXPECT_FALSE(lFile->GetEOF());
  EXPECT_TRUE(lFile->ReadOnly());
  EXPECT_TRUE(lFile->AutoAlignOffset());
  EXPECT_EQ(Window(lFile), lContent);
  // The size is not a multiple of the granularity, yet it is accepted exactly as given: the end
  // position is exempt from rounding.
  lFile->SetWindowPosition(lFile->Size());
  EXPECT_TRUE(lFile->GetEOF());
  EXPECT_EQ(lFile->ActualWindowSize(), 0u);
}

TEST_F(MemoryMappedFiles, WindowsWalkTheFile)
{
  // With a granularity of 4096 the file has 20603 bytes and the windows are 8192, 8192 and 4219
  // bytes long.
  const QByteArray lContent = Pattern(5 * fGranularity + 123);
  const uint32_t lWindowSize = static_cast<uint32_t>(2 * fGranularity);
  const Ref<IReadOnlyMemoryMappedFile> lFile = Map(WriteTestFile(QStringLiteral("walk"), lContent), lWindowSize);
  QByteArray lRead;
  QList<uint32_t> lSizes;
  while (!lFile->GetEOF()) {
    lSizes.append(lFile->ActualWindowSize());
    lRead += Window(lFile);
    // The step is the nominal window size, a multiple of the granularity, so alignment never moves
    // a position back and no byte is read twice. The last step, 24576 in the example, lies past
    // the end, is cut to 20603 and ends the loop.
    lFile->SetWindowPosition(lFile->WindowPosition() + lFile->WindowSize());
  }
  EXPECT_EQ(lRead, lContent);
  EXPECT_EQ(lSizes, (QList<uint32_t>{lWindowSize, lWindowSize, static_cast<uint32_t>(fGranularity + 123)}));
  // The position beyond the end became the size, without a new view.
  EXPECT_EQ(lFile->WindowPosition(), lFile->Size());
}

TEST_F(MemoryMappedFiles, OffsetsAlignToTheGranularity)
{
  const QByteArray lContent = Pattern(4 * fGranularity);
  const Ref<IReadOnlyMemoryMappedFile> lFile =
      Map(WriteTestFile(QStringLiteral("align"), lContent), static_cast<uint32_t>(fGranularity));
  // Alignment rounds down: with 4096, position 5096 becomes 4096, so the byte asked for lies
  // inside the window and not at its start.
  lFile->SetWindowPosition(fGranularity + 1000);
  EXPECT_EQ(lFile->WindowPosition(), fGranularity);
  EXPECT_EQ(Window(lFile), lContent.mid(fGranularity, fGranularity));

  // From here an offset is used as given, and one that is no multiple of the granularity raises
  // instead of being moved silently.
  lFile->SetAutoAlignOffset(false);
  try {
    lFile->SetWindowPosition(2 * fGranularity + 1000);
    FAIL() << "an unaligned offset was mapped";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("fOffset")));
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("You maybe want to set AutoAlignOffset to true.")));
  }
  // The refused move leaves the object usable, and an aligned offset still works with the
  // automatic alignment off.
  lFile->SetWindowPosition(3 * fGranularity);
  EXPECT_EQ(Window(lFile), lContent.mid(3 * fGranularity));
}

TEST_F(MemoryMappedFiles, WindowSizeLargerThanTheFile)
{
  const QByteArray lContent = Pattern(2 * fGranularity);
  const Ref<IReadOnlyMemoryMappedFile> lFile =
      Map(WriteTestFile(QStringLiteral("size"), lContent), static_cast<uint32_t>(fGranularity));
  EXPECT_EQ(lFile->ActualWindowSize(), fGranularity);
  try {
    // One byte too many is enough to be refused. The constructor is more lenient: it takes a
    // window larger than the file and clips it when mapping.
    lFile->SetWindowSize(static_cast<uint32_t>(lContent.size() + 1));
    FAIL() << "a window larger than the file was accepted";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("pNewWindowSize")));
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("Window size larger than file.")));
  }
  // Exactly the file's size is the largest value accepted. The new size takes effect at once,
  // without another SetWindowPosition.
  lFile->SetWindowSize(static_cast<uint32_t>(lContent.size()));
  EXPECT_EQ(Window(lFile), lContent);
}

TEST_F(MemoryMappedFiles, PositionBeyondTheEndKeepsTheView)
{
  const QByteArray lContent = Pattern(fGranularity + 10);
  const Ref<IReadOnlyMemoryMappedFile> lFile = Map(WriteTestFile(QStringLiteral("beyond"), lContent), 1 << 20);
  // Kept for the comparison below only. At the end of the file the pointer stays the same although
  // the current window has no bytes, so a reader must go by ActualWindowSize and not by the
  // pointer.
  const uint8_t* lPointer = lFile->WindowPointer();
  lFile->SetWindowPosition(lContent.size() + 5000);
  EXPECT_EQ(lFile->WindowPosition(), lContent.size());
  EXPECT_TRUE(lFile->GetEOF());
  EXPECT_EQ(lFile->WindowPointer(), lPointer);
}

TEST_F(MemoryMappedFiles, EmptyFileCannotBeMapped)
{
  const QString lPath = WriteTestFile(QStringLiteral("empty"), QByteArray());
  try {
    // The constructor already maps the first window, so the error comes from here and no object is
    // returned.
    Map(lPath, 1 << 20);
    FAIL() << "an empty file was mapped";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_FILE_INVALID);
  }
}

TEST_F(MemoryMappedFiles, HandleIsClosedWithTheObject)
{
  const QString lPath = WriteTestFile(QStringLiteral("handle"), Pattern(100));
  Ref<IHandle> lHandle = TFileHandle::Construct(lPath);
  ASSERT_TRUE(lHandle->CheckValid());
  // The number is noted now because the handle is given up before the checks. F_GETFD only queries
  // a descriptor, and fails once it is closed.
  const int lDescriptor = lHandle->GetHandle();
  Ref<IReadOnlyMemoryMappedFile> lFile = Make<TReadOnlyMemoryMappedFile>(lHandle, 1 << 20);
  // Drops the test's own reference, which leaves the mapped file as the one that keeps the
  // descriptor open.
  lHandle.Reset();
  EXPECT_NE(::fcntl(lDescriptor, F_GETFD), -1);
  EXPECT_EQ(Window(lFile), Pattern(100));
  lFile.Reset();
  EXPECT_EQ(::fcntl(lDescriptor, F_GETFD), -1);
}

TEST_F(MemoryMappedFiles, StreamWithPreambleAndOwnership)
{
  const QByteArray lContent = Pattern(fGranularity + 50);
  const QString lPath = WriteTestFile(QStringLiteral("stream"), lContent);
  // QPointer becomes null when its QObject is destroyed, which lets the test see the deletion
  // without touching the freed stream.
  QPointer<QFile> lStream = new QFile();
  const int lDescriptor = ::open(EncodeFileName(lPath).constData(), O_RDONLY);
  ASSERT_TRUE(lStream->open(lDescriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
  // The last two arguments are the preamble's length and whether the mapped file owns the stream.
  // Offset 3 rounds down to 0, so the window still contains the preamble and a reader has to skip
  // it.
  Ref<IReadOnlyMemoryMappedFile> lFile = Make<TReadOnlyMemoryMappedFile>(lStream.data(), 1 << 20, 3, true);
  // The window starts at the aligned offset before the preamble's end.
  EXPECT_EQ(lFile->WindowPosition(), 0);
  EXPECT_EQ(lFile->FileStream(), lStream.data());
  EXPECT_EQ(Window(lFile), lContent);
  lFile.Reset();
  EXPECT_TRUE(lStream.isNull());

  QFile lKept;
  ASSERT_TRUE(lKept.open(::open(EncodeFileName(lPath).constData(), O_RDONLY), QIODevice::ReadOnly,
                         QFileDevice::AutoCloseHandle));
  // A preamble as long as the file leaves nothing to map, so the object starts at the end.
  // Ownership has to be false here, since lKept lives on the stack and must not be deleted.
  lFile = Make<TReadOnlyMemoryMappedFile>(&lKept, 1 << 20, lContent.size(), false);
  EXPECT_TRUE(lFile->GetEOF());
  lFile.Reset();
  EXPECT_TRUE(lKept.isOpen());
}

TEST_F(MemoryMappedFiles, CancellationIndicator)
{
  const QString lPath = WriteTestFile(QStringLiteral("cancel"), Pattern(100));
  EXPECT_FALSE(Map(lPath, 4096)->IsCancellationRequested());
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  const Ref<IReadOnlyMemoryMappedFile> lFile = Map(lPath, 4096, lToken);
  EXPECT_FALSE(lFile->IsCancellationRequested());
  // The token is consulted at each query, so a cancellation after the construction is seen too.
  lToken->Cancel();
  EXPECT_TRUE(lFile->IsCancellationRequested());
}

TEST_F(MemoryMappedFiles, FileThatShrankRaisesInsteadOfCrashing)
{
  const QByteArray lContent = Pattern(4 * fGranularity);
  const QString lPath = WriteTestFile(QStringLiteral("shrink"), lContent);
  const Ref<IReadOnlyMemoryMappedFile> lFile = Map(lPath, static_cast<uint32_t>(lContent.size()));
  // The mapping keeps its old length while the file behind it is cut to one granularity. Bytes up
  // to that point stay readable; the first access to a page beyond raises SIGBUS.
  ASSERT_EQ(::truncate(EncodeFileName(lPath).constData(), fGranularity), 0);
  uint32_t lSum = 0;
  try {
    TMemoryMappedFileBase::AccessWindow([&] {
      const uint8_t* lBytes = lFile->WindowPointer();
      // The bound is still the length mapped before the cut, so the loop runs into the missing
      // pages.
      for (uint32_t lIndex = 0; lIndex < lFile->ActualWindowSize(); ++lIndex)
        lSum += lBytes[lIndex];
    });
    FAIL() << "a page past the end was read";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_IO_DEVICE);
  }
  // The guard is gone again, and the page that remains is readable.
  QByteArray lFirstPage;
  // Window() would copy the full old length and fault again, so only the part that still exists is
  // copied.
  TMemoryMappedFileBase::AccessWindow(
      [&] { lFirstPage = QByteArray(reinterpret_cast<const char*>(lFile->WindowPointer()), fGranularity); });
  EXPECT_EQ(lFirstPage, lContent.left(fGranularity));
}

} // namespace
