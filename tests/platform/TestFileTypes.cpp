#include "platform/Platform.FileTypes.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <gtest/gtest.h>

namespace {

// The description the shared MIME database holds for the type named pMimeName.
QString DescriptionOf(const char* pMimeName)
{
  const QMimeType lType = QMimeDatabase().mimeTypeForName(QString::fromLatin1(pMimeName));
  EXPECT_TRUE(lType.isValid()) << pMimeName;
  return lType.comment();
}

struct TKnownExtension
{
  const char* Extension;
  const char* MimeName;
};

} // namespace

TEST(FileTypes, KnownExtensionsGetTheDescriptionOfTheirMimeType)
{
  const TKnownExtension lCases[] = {
      {"txt", "text/plain"},      {".png", "image/png"},
      {"pdf", "application/pdf"}, {".zip", "application/zip"},
      {"html", "text/html"},      {".mp3", "audio/mpeg"},
      {"c", "text/x-csrc"},       {"tar.gz", "application/x-compressed-tar"},
  };
  for (const TKnownExtension& lCase : lCases) {
    const QString lType = FileTypeOfExtension(QString::fromLatin1(lCase.Extension));
    EXPECT_FALSE(lType.isEmpty()) << lCase.Extension;
    EXPECT_EQ(lType, DescriptionOf(lCase.MimeName)) << lCase.Extension;
  }
}

TEST(FileTypes, LetterCaseAndTheDotDoNotMatter)
{
  // ".C" is C++ for a case-sensitive pattern of the database; as an extension it is ".c".
  const QString lC = FileTypeOfExtension(QStringLiteral(".C"));
  EXPECT_EQ(lC, DescriptionOf("text/x-csrc"));
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral("c")), lC);

  const QString lJpeg = FileTypeOfExtension(QStringLiteral("jpeg"));
  EXPECT_EQ(lJpeg, DescriptionOf("image/jpeg"));
  for (const char* lSpelling : {".jpeg", ".JPEG", "JPeg"})
    EXPECT_EQ(FileTypeOfExtension(QString::fromLatin1(lSpelling)), lJpeg) << lSpelling;
}

TEST(FileTypes, EachExtensionIsLookedUpOnce)
{
  const uint64_t lBefore = FileTypeLookupCount();
  const QString lFirst = FileTypeOfExtension(QStringLiteral(".odt"));
  const uint64_t lAfterFirst = FileTypeLookupCount();
  EXPECT_EQ(lAfterFirst - lBefore, 1u); // found in lower case at once
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral("ODT")), lFirst);
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral(".Odt")), lFirst);
  EXPECT_EQ(FileTypeLookupCount(), lAfterFirst);
}

TEST(FileTypes, UnknownExtensionsAreNamedAfterThemselves)
{
  const uint64_t lBefore = FileTypeLookupCount();
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral(".qzxw")), QStringLiteral("QZXW File"));
  const uint64_t lAfterFirst = FileTypeLookupCount();
  EXPECT_EQ(lAfterFirst - lBefore, 2u); // tried in lower and in upper case
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral("QzXw")), QStringLiteral("QZXW File"));
  EXPECT_EQ(FileTypeLookupCount(), lAfterFirst); // the answer is kept too
  // Digits and other characters have no case.
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral("7q_9")), QStringLiteral("7Q_9 File"));
}

TEST(FileTypes, NoExtensionIsAPlainFile)
{
  const uint64_t lBefore = FileTypeLookupCount();
  EXPECT_EQ(FileTypeOfExtension(QString()), QStringLiteral("File"));
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral(".")), QStringLiteral("File"));
  EXPECT_EQ(FileTypeLookupCount(), lBefore);
}

TEST(FileTypes, TextsWithADelimiterAreNoExtensions)
{
  // A text with a path delimiter is no extension: it is not taken for a folder.
  const uint64_t lBefore = FileTypeLookupCount();
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral("txt/")), QStringLiteral("TXT/ File"));
  EXPECT_EQ(FileTypeOfExtension(QStringLiteral("/")), QStringLiteral("/ File"));
  EXPECT_EQ(FileTypeLookupCount(), lBefore);
}
