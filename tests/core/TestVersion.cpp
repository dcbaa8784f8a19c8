#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.Version.Resource.h"
#include "core/files/Qiv.Version.h"
#include "core/threading/Qiv.SysUtils.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/VersionTestSupport.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>

namespace {

// ---- The value type ---------------------------------------------------------------------

TEST(Versions, ParseAndFormat)
{
  // Expected carries the four numbers only; the trailing text is compared through Extra, and
  // Formatted pins the text that the parsed value must give back.
  struct TCase
  {
    const char* Text;
    TVersion Expected;
    const char* Extra;
    const char* Formatted;
  };
  const TCase cCases[] = {
      {"4.3", {4, 3, 0, 0}, "", "4.3"},
      {"4.3.1", {4, 3, 1, 0}, "", "4.3.1"},
      {"4.3.0.7", {4, 3, 0, 7}, "", "4.3.0.7"},
      {"4.3.0.0", {4, 3, 0, 0}, "", "4.3"},
      {"4.3.1.0", {4, 3, 1, 0}, "", "4.3.1"},
      {"10.2.1 Beta", {10, 2, 1, 0}, "Beta", "10.2.1 Beta"},
      {"4.3.1 Release Candidate", {4, 3, 1, 0}, "Release Candidate", "4.3.1 Release Candidate"},
      {"1.2.3.4.5.6", {1, 2, 3, 4}, "", "1.2.3.4"},
      {"", {0, 0, 0, 0}, "", "0.0"},
      {"  5.x.2  ", {5, 0, 2, 0}, "", "5.0.2"},
      {"7 build", {7, 0, 0, 0}, "build", "7.0 build"},
      {"1.2.3.4.5 tail", {1, 2, 3, 4}, "tail", "1.2.3.4 tail"},
  };
  for (const TCase& lCase : cCases) {
    const TVersion lVersion = TVersion::Parse(QString::fromUtf8(lCase.Text));
    SCOPED_TRACE(lCase.Text);
    EXPECT_EQ(lVersion.fMajor, lCase.Expected.fMajor);
    EXPECT_EQ(lVersion.fMinor, lCase.Expected.fMinor);
    EXPECT_EQ(lVersion.fRevision, lCase.Expected.fRevision);
    EXPECT_EQ(lVersion.fBugfix, lCase.Expected.fBugfix);
    EXPECT_EQ(lVersion.fExtraInfo, QString::fromUtf8(lCase.Extra));
    EXPECT_EQ(lVersion.ToString(), QString::fromUtf8(lCase.Formatted));
    // Even empty text parses to a valid 0.0; validity does not tell whether any number was found.
    EXPECT_TRUE(lVersion.IsValid());
  }
}

TEST(Versions, CompareRules)
{
  struct TCase
  {
    const char* Left;
    const char* Right;
    bool IgnoreBugfix;
    int Sign;
  };
  const TCase cCases[] = {
      {"4.3.1.5", "4.3.1.0", false, 0}, // one bugfix is 0: equal
      {"4.3.1.0", "4.3.1.5", false, 0},
      {"4.3.1.5", "4.3.1.6", false, -1},
      {"4.3.1.5", "4.3.1.6", true, 0},
      {"4.3.1 a", "4.3.1 B", false, -1}, // extra texts, letter case ignored
      {"4.3.1 b", "4.3.1 A", false, 1},
      {"4.3.1 Beta", "4.3.1 BETA", false, 0},
      {"4.3.1.5 a", "4.3.1.0 B", false, 0}, // the bugfix rule ends the comparison
      {"4.3.1.5 a", "4.3.1.6 a", true, 0},
      {"5.0", "4.9.9.9", false, 1},
      {"4.10", "4.9", false, 1},
      {"4.3.2", "4.3.10", false, -1},
  };
  for (const TCase& lCase : cCases) {
    const TVersion lLeft = TVersion::Parse(QString::fromUtf8(lCase.Left));
    const TVersion lRight = TVersion::Parse(QString::fromUtf8(lCase.Right));
    SCOPED_TRACE(std::string(lCase.Left) + " vs " + lCase.Right);
    const int lResult = lLeft.CompareTo(lRight, lCase.IgnoreBugfix);
    // Folds the result to -1, 0 or 1, because CompareTo promises a sign and not a fixed size: a
    // result of -2 gives 0 - 1 = -1.
    EXPECT_EQ((lResult > 0) - (lResult < 0), lCase.Sign);
    EXPECT_EQ(lLeft.Equal(lRight, lCase.IgnoreBugfix), lCase.Sign == 0);
    // The operators take no flag and follow the comparison that includes the bugfix, so rows that
    // ignore it would expect the wrong answer from them.
    if (!lCase.IgnoreBugfix) {
      EXPECT_EQ(lLeft == lRight, lCase.Sign == 0);
      EXPECT_EQ(lLeft != lRight, lCase.Sign != 0);
      EXPECT_EQ(lLeft < lRight, lCase.Sign < 0);
      EXPECT_EQ(lLeft <= lRight, lCase.Sign <= 0);
      EXPECT_EQ(lLeft > lRight, lCase.Sign > 0);
      EXPECT_EQ(lLeft >= lRight, lCase.Sign >= 0);
    }
  }
}

// Callers must test the sign of CompareTo; a check for exactly -1 would miss this pair.
TEST(Versions, ExtraTextComparisonGivesTheDistance)
{
  // The extra texts decide with their own comparison value, not only -1 and 1.
  EXPECT_LT(TVersion::Parse(QStringLiteral("1.0 a")).CompareTo(TVersion::Parse(QStringLiteral("1.0 c"))), -1);
}

TEST(Versions, FloatConversions)
{
  struct TCase
  {
    double Number;
    TVersion Expected;
  };
  // The first decimal is the minor number and the second the revision: 4.31 is 4.3.1 and 4.09 is
  // 4.0.9. Rounding matters, since 4.3 is stored slightly below its decimal value and cutting it
  // off would give 4.2.9. In 4.999 the fraction rounds up to a whole, which appears as minor 10
  // and is not carried into the major number.
  const TCase cCases[] = {
      {4.31, {4, 3, 1, 0}}, {4.999, {4, 10, 0, 0}}, {4.3, {4, 3, 0, 0}},   {9.2, {9, 2, 0, 0}},
      {4.0, {4, 0, 0, 0}},  {4.09, {4, 0, 9, 0}},   {-1.0, {-1, 0, 0, 0}},
  };
  for (const TCase& lCase : cCases) {
    const TVersion lVersion = TVersion::FromFloat(lCase.Number);
    SCOPED_TRACE(lCase.Number);
    EXPECT_EQ(lVersion.fMajor, lCase.Expected.fMajor);
    EXPECT_EQ(lVersion.fMinor, lCase.Expected.fMinor);
    EXPECT_EQ(lVersion.fRevision, lCase.Expected.fRevision);
    EXPECT_EQ(lVersion.fBugfix, 0);
    // The constructor taking a double must agree with FromFloat, otherwise the same number would
    // mean two versions.
    EXPECT_EQ(TVersion(lCase.Number).ToString(), lVersion.ToString());
  }
  // The float form has room for major, minor and revision only; the bugfix 7 here and the extra
  // text "x" in the next check are lost.
  EXPECT_DOUBLE_EQ(TVersion(4, 3, 1, 7).ToFloat(), 4.31);
  EXPECT_DOUBLE_EQ(static_cast<double>(TVersion::Parse(QStringLiteral("4.3.1 x"))), 4.31);
  EXPECT_DOUBLE_EQ(TVersion::Invalid().ToFloat(), -1.0);
  EXPECT_FALSE(TVersion::Invalid().IsValid());
  // The invalid version survives the trip through its float form: -1.0 comes back as major -1 with
  // the other numbers 0.
  EXPECT_TRUE(TVersion::FromFloat(TVersion::Invalid().ToFloat()) == TVersion::Invalid());
}

TEST(Versions, CreateAndAssign)
{
  TVersion lVersion = TVersion::Parse(QStringLiteral("1.2 keep"));
  // Assigning four numbers replaces only those and leaves the extra text in place, whereas
  // assigning a whole version, as below, brings its extra text along.
  lVersion.Assign(3, 4, 5, 6);
  EXPECT_EQ(lVersion.ToString(), QStringLiteral("3.4.5.6 keep"));
  TVersion lCopy;
  lCopy.Assign(lVersion);
  EXPECT_EQ(lCopy.ToString(), QStringLiteral("3.4.5.6 keep"));
  EXPECT_EQ(TVersion::Create(9, 0, 2, 0).ToString(), QStringLiteral("9.0.2"));
  EXPECT_EQ(QString(TVersion(QStringLiteral("2.5"))), QStringLiteral("2.5"));
}

// ---- The program's own version ----------------------------------------------------------

TEST(Versions, ProductVersionIsBuiltIn)
{
  const TVersion lProduct = TVersion::ProductVersion();
  EXPECT_TRUE(lProduct.GreaterEqual(TVersion(9, 2, 0, 0)));
  EXPECT_EQ(lProduct.fMajor, KORVALIN_VERSION_MAJOR);
  EXPECT_EQ(lProduct.fMinor, KORVALIN_VERSION_MINOR);
  // An empty path asks for the running program. Its file version text has four parts with a fixed
  // last 0, unlike ToString, which would drop that zero.
  const QString lFileVersion = TVersion::GetFileInfo(fiFileVersion, QString(), false, false);
  EXPECT_EQ(
      lFileVersion,
      QStringLiteral("%1.%2.%3.0").arg(KORVALIN_VERSION_MAJOR).arg(KORVALIN_VERSION_MINOR).arg(KORVALIN_VERSION_PATCH));
  EXPECT_TRUE(TVersion::GetFileVersion().Equal(lProduct));
  // Naming the program's own path must lead to the same version as giving no path.
  EXPECT_TRUE(TVersion::GetFileVersion(TSystem::GetExecutingFile()).Equal(lProduct));
  EXPECT_EQ(TVersion::GetFileInfo(fiProductVersion, QString(), false, true), lProduct.ToString());
  EXPECT_FALSE(TVersion::GetFileInfo(fiProductName, QString(), false, true).isEmpty());
  EXPECT_DOUBLE_EQ(TVersion::GetFileVersionFloat(), lProduct.ToFloat());
}

TEST(Versions, UnknownKeyRaises)
{
  // The cast makes a value outside the known kinds; it must raise and not pass as an empty text,
  // which already stands for a file without version.
  EXPECT_THROW(TVersion::GetFileInfo(static_cast<TFileInfoKey>(42), QString(), false, false), EUnknownEnumException);
}

// ---- Version resources of PE files --------------------------------------------------------

class VersionFiles : public TFileTestFolder
{
protected:
  // A copy of the fixture under a name of its own (the cache is process-wide).
  QString CopyFixture(const QString& pName)
  {
    const QString lPath = PathOf(pName);
    WriteFile(lPath, VersionFixture());
    return lPath;
  }
};

TEST_F(VersionFiles, FixtureRecord)
{
  // The strings are checked here as the record holds them, before GetFileInfo formats them; the
  // blanks around the product version, for instance, are still there.
  const TVersion::TFileVersionInfo lInfo = ReadPEFileVersionInfo(CopyFixture(QStringLiteral("fixture.dll")));
  EXPECT_EQ(lInfo.CompanyName, QStringLiteral("Fixture Works GmbH"));
  EXPECT_EQ(lInfo.FileDescription, QStringLiteral("Version reader fixture"));
  EXPECT_EQ(lInfo.FileVersion, QStringLiteral("2.1.0.5")); // ", " became "."
  EXPECT_EQ(lInfo.InternalName, QStringLiteral("4711"));
  // The resource spells these "LegalCopyright" and "OriginalFilename".
  EXPECT_EQ(lInfo.LegalCopyRight, QStringLiteral("Copyright (C) 2026 Fixture Works"));
  EXPECT_EQ(lInfo.OriginalFileName, QStringLiteral("fixture.dll"));
  EXPECT_EQ(lInfo.LegalTradeMarks, QString());
  // From the table of the first translation (0407), not from the other table.
  EXPECT_EQ(lInfo.ProductName, QStringLiteral("Fixture Suite/Pro"));
  EXPECT_EQ(lInfo.ProductVersion, QStringLiteral(" 2.1 "));
  EXPECT_EQ(lInfo.Comments, QString::fromUtf8("Grüße aus Köln"));
  EXPECT_EQ(lInfo.SpecialBuildStr, QStringLiteral("nightly"));
  EXPECT_EQ(lInfo.PrivateBuildStr, QString());
  EXPECT_EQ(lInfo.FileFunction, QStringLiteral("DLL"));
  EXPECT_FALSE(lInfo.DebugBuild);
  EXPECT_TRUE(lInfo.PreRelease);
  EXPECT_TRUE(lInfo.SpecialBuild);
  EXPECT_FALSE(lInfo.PrivateBuild);
  EXPECT_FALSE(lInfo.Patched);
  EXPECT_FALSE(lInfo.InfoInferred);
}

TEST_F(VersionFiles, FormattedTexts)
{
  // The copy has another name than the fixture's original one, yet OriginalFileName below stays
  // "fixture.dll": it comes from the resource and not from the path.
  const QString lPath = CopyFixture(QStringLiteral("texts.exe"));
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPath, false, false), QStringLiteral("2.1.0.5"));
  EXPECT_EQ(TVersion::GetFileInfo(fiProductVersion, lPath, false, false), QStringLiteral("2.1"));
  // The raw product version " 2.1 " is followed by " (", the file version and ")", which explains
  // the two blanks in the middle. The product version asked for alone comes without its outer
  // blanks.
  EXPECT_EQ(TVersion::GetFileInfo(fiVersionAll, lPath, false, false), QStringLiteral(" 2.1  (2.1.0.5)"));
  EXPECT_EQ(TVersion::GetFileInfo(fiInternalName, lPath, false, false), QStringLiteral("4711"));
  EXPECT_EQ(TVersion::GetFileInfo(fiProductName, lPath, false, false), QStringLiteral("Fixture Suite/Pro"));
  // The full listing is one "Name= value" line per field, with empty fields kept, true written as
  // -1 and no line break after the last line.
  EXPECT_EQ(TVersion::GetFileInfo(fiAll, lPath, false, false),
            QString::fromUtf8("CompanyName= Fixture Works GmbH\r\n"
                              "FileDescription= Version reader fixture\r\n"
                              "FileVersion= 2.1.0.5\r\n"
                              "InternalName= 4711\r\n"
                              "LegalCopyRight= Copyright (C) 2026 Fixture Works\r\n"
                              "LegalTradeMarks= \r\n"
                              "OriginalFileName= fixture.dll\r\n"
                              "ProductName= Fixture Suite/Pro\r\n"
                              "ProductVersion=  2.1 \r\n"
                              "Comments= Grüße aus Köln\r\n"
                              "SpecialBuildStr= nightly\r\n"
                              "PrivateBuildStr= \r\n"
                              "FileFunction= DLL\r\n"
                              "DebugBuild= 0\r\n"
                              "PreRelease= -1\r\n"
                              "SpecialBuild= -1\r\n"
                              "PrivateBuild= 0\r\n"
                              "Patched= 0\r\n"
                              "InfoInferred= 0"));
  EXPECT_TRUE(TVersion::GetFileVersion(lPath).Equal(TVersion(2, 1, 0, 5)));
  // Equal would also accept a bugfix of 0 here, so the 5 needs a check of its own.
  EXPECT_EQ(TVersion::GetFileVersion(lPath).fBugfix, 5);
  EXPECT_DOUBLE_EQ(TVersion::GetFileVersionFloat(lPath), 2.1);
}

TEST_F(VersionFiles, FilesWithoutVersionGiveEmptyTexts)
{
  const QString lText = PathOf(QStringLiteral("plain.txt"));
  WriteFile(lText, QByteArray("MZ but nothing more"));
  const QString lMissing = PathOf(QStringLiteral("missing.exe"));
  const QString lFolder = PathOf(QStringLiteral("folder.exe"));
  MakeFolder(lFolder);
  const QString lFifo = PathOf(QStringLiteral("pipe.exe"));
  // Opening a pipe for reading normally waits for a writer, so a reader that does not rule out
  // special files first would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0644), 0);
  for (const QString& lPath : {lText, lMissing, lFolder, lFifo}) {
    SCOPED_TRACE(lPath.toStdString());
    EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPath, false, false), QString());
    // The fixed blank and brackets remain when both versions are empty, so callers cannot use an
    // empty result to detect a missing version for this kind.
    EXPECT_EQ(TVersion::GetFileInfo(fiVersionAll, lPath, false, false), QStringLiteral(" ()"));
    EXPECT_TRUE(TVersion::GetFileVersion(lPath).Equal(TVersion(0, 0, 0, 0)));
    EXPECT_TRUE(TVersion::GetFileVersion(lPath).IsValid());
    // The float form does tell a file without version apart: it gives -1.0, while GetFileVersion
    // gives a valid 0.0.
    EXPECT_DOUBLE_EQ(TVersion::GetFileVersionFloat(lPath), -1.0);
  }
  const QString lAll = TVersion::GetFileInfo(fiAll, lText, false, false);
  // Nineteen fields need eighteen breaks between them.
  EXPECT_EQ(lAll.count(QStringLiteral("\r\n")), 18);
  EXPECT_TRUE(lAll.startsWith(QStringLiteral("CompanyName= \r\n")));
  EXPECT_TRUE(lAll.endsWith(QStringLiteral("Patched= 0\r\nInfoInferred= 0")));
}

TEST_F(VersionFiles, CacheKeepsTheFirstTextPerKindAndExactPath)
{
  // The two names differ only in letter case, so this test needs a case-sensitive file system;
  // elsewhere the second write would replace the fixture.
  const QString lPath = CopyFixture(QStringLiteral("Cached.exe"));
  const QString lOtherCase = PathOf(QStringLiteral("cached.exe"));
  WriteFile(lOtherCase, QByteArray("no version"));
  // This read has to come before the file is replaced, since it is the one that fills the cache.
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPath, false, true), QStringLiteral("2.1.0.5"));
  WriteFile(lPath, QByteArray("replaced"));
  // Read once: the cached text stays, a read without the cache sees the new content.
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPath, false, true), QStringLiteral("2.1.0.5"));
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPath, false, false), QString());
  // Another kind is another key.
  EXPECT_EQ(TVersion::GetFileInfo(fiInternalName, lPath, false, true), QString());
  // Local paths are case-sensitive: another letter case is another file.
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lOtherCase, false, true), QString());
}

TEST_F(VersionFiles, LastAccessTimeIsKept)
{
  const QString lPath = CopyFixture(QStringLiteral("access.exe"));
  // Last access long before the last change, so that a plain read would update it.
  const struct timespec lTimes[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lPath).constData(), lTimes, 0), 0);
  // The third argument asks to keep the access time; the last one bypasses the cache, so the file
  // is really read.
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPath, true, false), QStringLiteral("2.1.0.5"));
  struct stat lStat;
  ASSERT_TRUE(LStat(lPath, lStat));
  EXPECT_EQ(lStat.st_atim.tv_sec, 1000000000);
}

TEST_F(VersionFiles, ResourceFileWithoutVersionDoesNotMatch)
{
  // An unknown resource name counts as a difference and does not raise.
  EXPECT_FALSE(TVersion::ResFileEqualsAppFileVersion(QStringLiteral("no-such-resource-file")));
}

// ---- Malformed files ------------------------------------------------------------------------

TEST(VersionResources, EveryTruncationGivesAnEmptyRecordOrTheWholeOne)
{
  const QByteArray lFixture = VersionFixture();
  ASSERT_FALSE(lFixture.isEmpty());
  const TPEFixtureLayout lLayout = TPEFixtureLayout::Of(lFixture);
  ASSERT_GT(lLayout.VersionData, 0);
  // Runs through every prefix, from no bytes up to and including the whole file.
  for (qsizetype lLength = 0; lLength <= lFixture.size(); ++lLength) {
    const TVersion::TFileVersionInfo lInfo = ReadPEFileVersionInfo(lFixture.left(lLength));
    // The record is readable from the moment the last byte of the version data is present; what
    // follows it in the file does not matter. One byte less must give an empty record, never a
    // partly filled one.
    const bool lComplete = lLength >= lLayout.VersionData + lLayout.VersionSize;
    ASSERT_EQ(lInfo.FileVersion, lComplete ? QStringLiteral("2.1.0.5") : QString()) << lLength;
    ASSERT_EQ(lInfo.FileFunction, lComplete ? QStringLiteral("DLL") : QString()) << lLength;
  }
}

TEST(VersionResources, WrongOffsetsAndLoops)
{
  const QByteArray lFixture = VersionFixture();
  const TPEFixtureLayout lLayout = TPEFixtureLayout::Of(lFixture);
  ASSERT_GT(lLayout.ResourceRoot, 0);
  ASSERT_GT(lLayout.ResourceSectionHeader, 0);

  struct TCase
  {
    const char* Name;
    qsizetype Offset;
    uint32_t Value;
    bool Readable;
  };
  // Each row overwrites four bytes. In a resource directory the entries start after 16 header
  // bytes: the first four bytes of an entry are its id, the next four its target. A set high bit
  // in the target means a subdirectory at the offset in the remaining bits, so 0x80000000 leads
  // back to the root, while 0x0FFFFFF0 is taken as a data entry. The block length has only 16
  // bits, so its rows also clear the two bytes after it.
  const TCase cCases[] = {
      {"PE header beyond the end", 0x3C, 0xFFFFFFF0u, false},
      {"PE header at the DOS header", 0x3C, 0, false},
      {"resource section data beyond the end", lLayout.ResourceSectionHeader + 20, 0x7FFFFFF0u, false},
      {"resource section raw size too small", lLayout.ResourceSectionHeader + 16, 0x10u, false},
      {"resource section raw size huge (data still inside the file)", lLayout.ResourceSectionHeader + 16, 0xFFFFFFFFu,
       true},
      {"no version type", lLayout.ResourceRoot + 16, 17, false},
      {"type entry points at the root (loop)", lLayout.ResourceRoot + 16 + 4, 0x80000000u, false},
      {"name entry points at the root (loop)", lLayout.ResourceRoot + lLayout.TypeDirectory + 16 + 4, 0x80000000u,
       false},
      {"language entry points at its directory (loop)", lLayout.ResourceRoot + lLayout.NameDirectory + 16 + 4,
       0x80000000u | uint32_t(lLayout.NameDirectory), false},
      {"type directory beyond the section", lLayout.ResourceRoot + 16 + 4, 0x8FFFFFF0u, false},
      {"data entry beyond the section", lLayout.ResourceRoot + lLayout.NameDirectory + 16 + 4, 0x0FFFFFF0u, false},
      {"data beyond the file", lLayout.ResourceRoot + lLayout.DataEntry, 0x7FFFFFF0u, false},
      {"data size huge", lLayout.ResourceRoot + lLayout.DataEntry + 4, 0xFFFFFFFFu, false},
      {"version block length beyond the data", lLayout.VersionData, 0xFFFFu, false},
      {"version block length too small", lLayout.VersionData, 0x00000002u, false},
  };
  for (const TCase& lCase : cCases) {
    QByteArray lBroken = lFixture;
    // All four bytes must lie inside the image, or the writes below would go past its end.
    ASSERT_LE(lCase.Offset + 4, lBroken.size()) << lCase.Name;
    // Writes the value with the lowest byte first, as PE files store numbers: 0x80000000 becomes
    // 00 00 00 80.
    for (int lByte = 0; lByte < 4; ++lByte)
      lBroken[lCase.Offset + lByte] = static_cast<char>((lCase.Value >> (8 * lByte)) & 0xFF);
    const TVersion::TFileVersionInfo lInfo = ReadPEFileVersionInfo(lBroken);
    EXPECT_EQ(lInfo.FileVersion, lCase.Readable ? QStringLiteral("2.1.0.5") : QString()) << lCase.Name;
  }
}

TEST(VersionResources, RandomDamageNeverReadsOutside)
{
  const QByteArray lFixture = VersionFixture();
  // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  QRandomGenerator lRandom(20261216);
  for (int lRound = 0; lRound < 3000; ++lRound) {
    QByteArray lBroken = lFixture;
    // bounded(8) gives 0 to 7, hence one to eight writes; two may hit the same byte, or write the
    // value already there.
    const int lChanges = 1 + static_cast<int>(lRandom.bounded(8));
    for (int lChange = 0; lChange < lChanges; ++lChange)
      lBroken[lRandom.bounded(static_cast<int>(lBroken.size()))] = static_cast<char>(lRandom.bounded(256));
    const TVersion::TFileVersionInfo lInfo = ReadPEFileVersionInfo(lBroken);
    // Damaged text may come out as anything, so only its length is bounded: UTF-16 takes two bytes
    // per unit, and a name longer than the file has bytes cannot have come from inside it.
    EXPECT_LE(lInfo.CompanyName.size(), lBroken.size());
  }
}

} // namespace
