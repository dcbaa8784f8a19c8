// An archive update whose files are deflated on the worker pool ahead of the one writer:
// every file written whatever its size and the order of the adds, and a file that went
// among many failing the commit with the former archive left as it was. In the
// ThreadSanitizer pass too, since the deflating runs on several threads at once.
#include "core/files/Qiv.ZipUtils.h"
#include "tests/core/ZipFolderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

namespace {

class ZipUpdateConcurrency : public TZipTestFolder
{
};

// Bytes that deflate does not shrink, the same on every run.
QByteArray NoiseBytes(qsizetype pSize)
{
  QByteArray lBytes(pSize, Qt::Uninitialized);
  uint32_t lState = 2463534242u;
  for (char& lByte : lBytes) {
    lState ^= lState << 13;
    lState ^= lState >> 17;
    lState ^= lState << 5;
    lByte = char(lState >> 24);
  }
  return lBytes;
}

TEST_F(ZipUpdateConcurrency, AnUpdateWritesEveryFileWhateverItsSizeTheOrderOfItsAddsAndTheChangesBetween)
{
  const QString lZip = WriteZip(QStringLiteral("u.zip"), {{"old.txt", "old"}, {"keep.txt", "kept"}});
  const QString lSource = MakeFolderPath(QStringLiteral("src"));
  // Empty, small, compressible, incompressible, and larger than what is deflated ahead of
  // the writer; then many small ones, so that several are deflated at once.
  QList<std::pair<QString, QByteArray>> lFiles{
      {S("empty.txt"), QByteArray()},
      {S("one.txt"), QByteArrayLiteral("1")},
      {S("text.txt"), QByteArray(100000, 'i')},
      {S("noise.bin"), NoiseBytes(300000)},
      {S("large.bin"), NoiseBytes((8 << 20) + 4096)},
  };
  for (int i = 0; i < 300; ++i)
    lFiles.append({S("many/f%1.txt").arg(i), QByteArray::number(i).repeated(i + 1) + NoiseBytes(i * 7)});
  MakeFolder(lSource + S("/many"));
  for (const auto& [lName, lBytes] : lFiles)
    WriteFile(lSource + u'/' + lName, lBytes);
  WriteFile(lSource + S("/gone.txt"), "deleted before the write");
  WriteFile(lSource + S("/first.txt"), "replaced before the write");
  {
    TZipArchiveUpdate lUpdate(lZip);
    // Added in reverse: the writer's order is the archive's, not the adds'.
    for (qsizetype i = lFiles.size() - 1; i >= 0; --i)
      lUpdate.AddFile(lSource + u'/' + lFiles[i].first, lFiles[i].first);
    lUpdate.AddFile(lSource + S("/one.txt"), S("old.txt"), true);
    lUpdate.AddFile(lSource + S("/gone.txt"), S("gone.txt"));
    lUpdate.DeleteEntry(S("gone.txt"));
    lUpdate.AddFile(lSource + S("/first.txt"), S("second.txt"));
    lUpdate.AddFile(lSource + S("/text.txt"), S("second.txt"), true);
    lUpdate.Commit();
  }
  ASSERT_EQ(RunTool(fFolder.path(), QStringLiteral("unzip"), {QStringLiteral("-tqq"), lZip}), 0);
  const QString lOut = PathOf(QStringLiteral("out"));
  UnzipFile(lZip, lOut, true);
  for (const auto& [lName, lBytes] : lFiles)
    EXPECT_EQ(ReadFile(lOut + u'/' + lName), lBytes) << lName.toStdString();
  EXPECT_EQ(ReadFile(lOut + S("/old.txt")), "1");
  EXPECT_EQ(ReadFile(lOut + S("/keep.txt")), "kept");
  EXPECT_EQ(ReadFile(lOut + S("/second.txt")), QByteArray(100000, 'i'));
  EXPECT_FALSE(QFileInfo::exists(lOut + S("/gone.txt")));
  EXPECT_EQ(ListFolder(lOut + S("/many")).size(), 300);
  // Every file added is deflated, the entry of the former archive kept as it was.
  const QMap<QByteArray, TCentralEntry> lCentral = ReadCentralDirectory(ReadFile(lZip));
  EXPECT_EQ(lCentral.size(), lFiles.size() + 3);
  for (auto lEntry = lCentral.cbegin(); lEntry != lCentral.cend(); ++lEntry) {
    if (lEntry.key() != "keep.txt") {
      EXPECT_EQ(lEntry.value().Method, 8) << lEntry.key().toStdString();
    }
  }
}

TEST_F(ZipUpdateConcurrency, AnUpdateWhoseFileWentAmongManyRaisesAndLeavesTheFormerArchive)
{
  const QString lZip = WriteZip(QStringLiteral("u.zip"), {{"old.txt", "old"}});
  const QByteArray lBefore = ReadFile(lZip);
  const QString lSource = MakeFolderPath(QStringLiteral("src"));
  struct
  {
    const char* Label;
    int Gone; // the file removed after its add
  } const cCases[] = {{"the first", 0}, {"one in the middle", 57}, {"the last", 99}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    for (int i = 0; i < 100; ++i)
      WriteFile(lSource + S("/f%1.txt").arg(i), QByteArray::number(i).repeated(1000));
    {
      TZipArchiveUpdate lUpdate(lZip);
      for (int i = 0; i < 100; ++i)
        lUpdate.AddFile(lSource + S("/f%1.txt").arg(i), S("f%1.txt").arg(i));
      ASSERT_EQ(::unlink(EncodeFileName(lSource + S("/f%1.txt").arg(lCase.Gone)).constData()), 0);
      EXPECT_THROW(lUpdate.Commit(), Exception);
    }
    EXPECT_EQ(ReadFile(lZip), lBefore);
    EXPECT_EQ(ListFolder(fFolder.path()), (QStringList{S("src"), S("u.zip")}));
  }
}

} // namespace
