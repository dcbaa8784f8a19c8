// The pattern preview window's core without widgets: the pattern handed in and the closing
// with OK, the path "Add to List" adds, the colours of items (kept per pattern), a regular
// expression stopped by its match limit and the folder kept in the settings.
#include "classification/Qiv.PatternMatchingEx.h"
#include "settings/Korvalin.Options.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternPreview.Core.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using C = TPatternPreviewFormCore;

TShellColumnId PreviewTarget(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

const QString cInvalidPrefix = QStringLiteral("The given pattern is not valid:\r\n\r\n");

class PatternPreviewCore : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fFolder = fTemp.path() + QStringLiteral("/items");
    ASSERT_TRUE(QDir().mkpath(fFolder + QStringLiteral("/folder.txt")));
    for (const char* lName : {"notes.txt", "notes.md", "NOTES.TXT.bak"}) {
      QFile lFile(fFolder + QLatin1Char('/') + QLatin1String(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    }
  }
  QString Item(const char* pName) const { return fFolder + QLatin1Char('/') + QLatin1String(pName); }
  QString fFolder;
};

TEST_F(PatternPreviewCore, PatternsHandedInAndClosingWithOk)
{
  struct TCase
  {
    const char* Name;
    Ref<IPattern> Pattern;
    bool Accepted;
    bool Error;
    QString Folder;
  };
  const TCase lCases[] = {
      {"none", nullptr, false, false, QString()},
      {"broken expression", Make<TRegExPattern>(QStringLiteral("(a"), PreviewTarget(ptaFileName), ptyInclude), false,
       true, QString()},
      {"file name", Make<TWildcardPattern>(QStringLiteral("*.txt"), PreviewTarget(ptaFileName), ptyInclude), true,
       false, QString()},
      {"path with wildcards",
       Make<TWildcardPattern>(QStringLiteral("/usr/share/doc/*.txt"), PreviewTarget(ptaFullPath), ptyExclude), true,
       false, QStringLiteral("/usr/share/doc/")},
      {"path without wildcards",
       Make<TExactPattern>(QStringLiteral("/srv/data"), PreviewTarget(ptaFullPath), ptyInclude), true, false,
       QStringLiteral("/srv/data")},
      {"path pattern not rooted",
       Make<TWildcardPattern>(QStringLiteral("*/cache/*"), PreviewTarget(ptaFullPath), ptyInclude), true, false,
       QString()},
      {"rooted text on the name",
       Make<TExactPattern>(QStringLiteral("/srv/data"), PreviewTarget(ptaFileName), ptyInclude), true, false,
       QString()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const C::TAddPattern lResult = C::AddPattern(lCase.Pattern);
    EXPECT_EQ(lResult.Accepted, lCase.Accepted);
    EXPECT_EQ(lResult.Folder, lCase.Folder);
    const QString lCloseError = C::CloseWithOkError(lCase.Pattern);
    EXPECT_EQ(lResult.Error, lCloseError);
    if (lCase.Error) {
      EXPECT_TRUE(lResult.Error.startsWith(cInvalidPrefix)) << lResult.Error.toStdString();
      EXPECT_GT(lResult.Error.size(), cInvalidPrefix.size()); // the compiler's message follows
    } else {
      EXPECT_TRUE(lResult.Error.isEmpty()) << lResult.Error.toStdString();
    }
  }
}

TEST_F(PatternPreviewCore, PathsAddedToTheList)
{
  const struct
  {
    const char* Text;
    const char* Path;
  } lCases[] = {
      {"\"/tmp/two words/\"", "/tmp/two words"},
      {"/tmp/folder/", "/tmp/folder"},
      {"\"/tmp/file\"", "/tmp/file"},
      {"/tmp/\"quoted\" inside", "/tmp/\"quoted\" inside"},
      {"/", "/"},
      {"\"/\"", "/"},
      {"\"", "\""},
      {"\"\"", ""},
      {"", ""},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    EXPECT_EQ(C::PathToAdd(QString::fromUtf8(lCase.Text)), QString::fromUtf8(lCase.Path));
  }
  EXPECT_TRUE(C::CanAddPath(QStringLiteral("/tmp")));
  EXPECT_FALSE(C::CanAddPath(QString()));
}

TEST_F(PatternPreviewCore, ItemsAreGreenWhereThePatternMatchesAndKeptPerPattern)
{
  C lCore;
  // Without a pattern every item is red.
  EXPECT_EQ(lCore.ColourOf(Item("notes.txt")), C::pcRed);

  const Ref<IPattern> lInclude =
      Make<TWildcardPattern>(QStringLiteral("*.txt"), PreviewTarget(ptaFileName), ptyInclude);
  lCore.SetPattern(lInclude);
  EXPECT_EQ(lCore.ColourOf(Item("notes.txt")), C::pcGreen);
  EXPECT_EQ(lCore.ColourOf(Item("notes.md")), C::pcRed);
  EXPECT_EQ(lCore.ColourOf(Item("NOTES.TXT.bak")), C::pcRed);
  EXPECT_EQ(lCore.ColourOf(Item("folder.txt")), C::pcRed); // a folder has no file name
  // An exclude pattern is green for what it does not exclude.
  lCore.SetPattern(Make<TWildcardPattern>(QStringLiteral("*.txt"), PreviewTarget(ptaFileName), ptyExclude));
  EXPECT_EQ(lCore.ColourOf(Item("notes.txt")), C::pcRed);
  EXPECT_EQ(lCore.ColourOf(Item("notes.md")), C::pcGreen);

  // A colour stands for its pattern: the folder becoming a file changes it only once the
  // pattern is set again.
  lCore.SetPattern(lInclude);
  EXPECT_EQ(lCore.ColourOf(Item("folder.txt")), C::pcRed);
  ASSERT_TRUE(QDir().rmdir(Item("folder.txt")));
  QFile lFile(Item("folder.txt"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
  EXPECT_EQ(lCore.ColourOf(Item("folder.txt")), C::pcRed);
  lCore.SetPattern(lInclude);
  EXPECT_EQ(lCore.ColourOf(Item("folder.txt")), C::pcGreen);
  EXPECT_TRUE(lCore.LimitError().isEmpty());

  lCore.SetPattern(nullptr);
  EXPECT_EQ(lCore.ColourOf(Item("notes.txt")), C::pcRed);
}

TEST_F(PatternPreviewCore, ACatastrophicExpressionEndsByTheMatchLimitWithTheErrorText)
{
  C lCore;
  const QString lLong = QStringLiteral("/tmp/") + QString(10240, QLatin1Char('a')) + QLatin1Char('!');
  lCore.SetPattern(Make<TRegExPattern>(QStringLiteral("(a+)+$"), PreviewTarget(ptaFullPath), ptyInclude));
  EXPECT_TRUE(lCore.LimitError().isEmpty()); // nothing matched yet
  EXPECT_EQ(lCore.ColourOf(lLong), C::pcRed);
  const QString lError = lCore.LimitError();
  EXPECT_TRUE(lError.startsWith(cInvalidPrefix)) << lError.toStdString();
  EXPECT_TRUE(lError.contains(QStringLiteral("\"(a+)+$\" was stopped by a limit"))) << lError.toStdString();
  // Texts within the limit still match; a new pattern starts without the error.
  EXPECT_EQ(lCore.ColourOf(QStringLiteral("/tmp/aaaa")), C::pcGreen);
  EXPECT_EQ(lCore.LimitError(), lError);
  lCore.SetPattern(Make<TRegExPattern>(QStringLiteral("a+!$"), PreviewTarget(ptaFullPath), ptyInclude));
  EXPECT_TRUE(lCore.LimitError().isEmpty());
  EXPECT_EQ(lCore.ColourOf(lLong), C::pcGreen);
  EXPECT_TRUE(lCore.LimitError().isEmpty());
}

TEST_F(PatternPreviewCore, TheTreeFolderIsKeptInTheGlobalSettings)
{
  ASSERT_EQ(TQivGlobalOptions::Instance(), nullptr);
  EXPECT_EQ(C::StoredFolder(QStringLiteral("/")), QStringLiteral("/"));
  C::StoreFolder(QStringLiteral("/var")); // no settings: nothing happens

  const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  ASSERT_EQ(TQivGlobalOptions::Instance(), lSettings.get());
  EXPECT_EQ(C::StoredFolder(QStringLiteral("/")), QStringLiteral("/"));
  C::StoreFolder(fFolder);
  EXPECT_EQ(C::StoredFolder(QStringLiteral("/")), fFolder);
  EXPECT_EQ(lSettings->ReadString(QStringLiteral("TPatternPreviewForm.QivShellTree.SelectedFolder"), QString()),
            fFolder);
}

} // namespace
