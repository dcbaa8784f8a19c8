// Pattern lists filtering a small tree the way a scan walks it (folders that cannot lead to
// a match are not entered), and the stored forms of a list compared with golden files.
#include "ClassificationTestItems.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "tests/support/OptionsStoreSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XmlElementTestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// A name that came from the file-name codec: "caf" and the lone byte E9, then ".txt".
const QString cCodecName = S("caf") + QChar(char16_t(0xEFE9)) + S(".txt");

// The tree below /data; folders end with "/".
QStringList FixtureTree()
{
  return {S("/data/keep/"),
          S("/data/keep/a.txt"),
          S("/data/keep/b.log"),
          S("/data/keep/cache/"),
          S("/data/keep/cache/c.txt"),
          S("/data/old/"),
          S("/data/old/x.txt"),
          S("/data/old/y.tmp"),
          S("/data/other/"),
          S("/data/other/d.txt"),
          S("/data/other/photo\\2024.jpg"),
          S("/data/other/") + cCodecName};
}

QString ParentOf(const QString& pPath)
{
  return pPath.left(pPath.lastIndexOf(QLatin1Char('/')));
}

struct TWalkResult
{
  QSet<QString> Matched; // files
  QSet<QString> Pruned;  // folders not entered
};

// Enters pFolder: every file that the list lets pass is matched; a sub-folder for which
// StopTraversing answers true is pruned, any other is entered.
void Walk(TPatternList& pList, const QString& pFolder, TWalkResult& pResult)
{
  for (const QString& lEntry : FixtureTree()) {
    const bool lIsFolder = lEntry.endsWith(QLatin1Char('/'));
    const QString lPath = lIsFolder ? lEntry.chopped(1) : lEntry;
    if (ParentOf(lPath) != pFolder)
      continue;
    if (!lIsFolder) {
      if (pList.Matches(FileItem(lPath).get(), false))
        pResult.Matched.insert(lPath);
    } else if (pList.StopTraversing(FolderItem(lPath).get())) {
      pResult.Pruned.insert(lPath);
    } else {
      Walk(pList, lPath, pResult);
    }
  }
}

QSet<QString> Under(const QStringList& pRelative)
{
  QSet<QString> lResult;
  for (const QString& lPath : pRelative)
    lResult.insert(S("/data/") + lPath);
  return lResult;
}

QString Joined(const QSet<QString>& pSet)
{
  QStringList lList(pSet.cbegin(), pSet.cend());
  lList.sort();
  return lList.join(QLatin1String(", "));
}

QByteArray ReadFixture(const QString& pRelative)
{
  QFile lFile(FixturePath(pRelative));
  EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << qPrintable(lFile.fileName());
  return lFile.readAll();
}

// The list of the golden files: every pattern kind, both types, an inactive pattern, a
// case-sensitive regular expression, a name from the file-name codec, a local name holding
// "\" and texts that need escaping.
Ref<TPatternList> GoldenList()
{
  const auto lList = Make<TPatternList>(true, ptyInclude, false);
  lList->Add(Make<TWildcardPattern>(S("/data/keep/*"), TPatternTargetHelper::ToMetaData(ptaFullPath), ptyInclude));
  lList->Add(Make<TWildcardPattern>(S("R&D <\"draft\">*"), TPatternTargetHelper::ToMetaData(ptaFileName), ptyInclude));
  const auto lRegEx =
      Make<TRegExPattern>(S("^[a-c]\\.(txt|log)$"), TPatternTargetHelper::ToMetaData(ptaObjectName), ptyInclude);
  lRegEx->SetCaseSensitive(true);
  lRegEx->SetActive(false);
  lList->Add(lRegEx);
  lList->Add(Make<TExactPattern>(cCodecName, TPatternTargetHelper::ToMetaData(ptaObjectName), ptyInclude));
  lList->Add(Make<TExactPattern>(S("photo\\2024.jpg"), TPatternTargetHelper::ToMetaData(ptaObjectName), ptyInclude));
  lList->Add(Make<TExactPattern>(S("cache"), TPatternTargetHelper::ToMetaData(ptaFolderName), ptyExclude));
  lList->Add(Make<TWildcardPattern>(S("*.tmp"), TPatternTargetHelper::ToMetaData(ptaFileName), ptyExclude));
  return lList;
}

// What the scan-file reader does with the list's element: a new list from the attribute
// (false when missing, include by default, no sorting), each "Pattern" element added.
Ref<TPatternList> ReadScanFileElement(const QByteArray& pBytes)
{
  Ref<TPatternList> lResult;
  QXmlStreamReader lReader(pBytes);
  while (!lReader.atEnd()) {
    if (lReader.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (lReader.name() == QLatin1String("TPatternList"))
      lResult = Make<TPatternList>(lReader.attributes().value(QLatin1String("EmptyPatternListMatchesAll")) ==
                                       QLatin1String("-1"),
                                   ptyInclude, false);
    else if (lReader.name() == QLatin1String("Pattern") && lResult)
      lResult->Add(Ref<IPattern>(TCustomPattern::CreateForXML(lReader.attributes())));
  }
  EXPECT_FALSE(lReader.hasError()) << qPrintable(lReader.errorString());
  return lResult;
}

// Every pattern of both lists, in order, with kind, text, type, target and activity.
void ExpectSamePatterns(TPatternList& pExpected, TPatternList& pActual)
{
  ASSERT_EQ(pActual.Count(false), pExpected.Count(false));
  for (int i = 0; i < pExpected.Count(false); ++i) {
    const Ref<IPattern> lExpected = pExpected.GetItem(i);
    const Ref<IPattern> lActual = pActual.GetItem(i);
    EXPECT_TRUE(lActual->Equals(lExpected, true)) << i << ": " << qPrintable(lActual->GetPattern());
    EXPECT_EQ(lActual->GetPattern(), lExpected->GetPattern()) << i;
    EXPECT_EQ(lActual->GetTarget(), lExpected->GetTarget()) << i;
  }
  EXPECT_EQ(pActual.GetEmptyPatternListMatchesAll(), pExpected.GetEmptyPatternListMatchesAll());
}

} // namespace

TEST(PatternListTree, FiltersTheTreeAndPrunesFoldersThatCannotLeadToAMatch)
{
  struct TCase
  {
    const char* Patterns; // pattern strings with their marks, added as includes
    bool EmptyMatchesAll;
    QStringList Matched;
    QStringList Pruned;
  };
  const QString lCodec = S("other/") + cCodecName;
  const QStringList lAll{S("keep/a.txt"), S("keep/b.log"),  S("keep/cache/c.txt"),      S("old/x.txt"),
                         S("old/y.tmp"),  S("other/d.txt"), S("other/photo\\2024.jpg"), lCodec};
  const TCase cCases[] = {
      {"", false, {}, {}},
      {"", true, lAll, {}},
      {"<||*.txt", false, {}, {}},
      {"*.txt", false, {S("keep/a.txt"), S("keep/cache/c.txt"), S("old/x.txt"), S("other/d.txt"), lCodec}, {}},
      {"*.TXT;(-)cache", false, {S("keep/a.txt"), S("old/x.txt"), S("other/d.txt"), lCodec}, {S("keep/cache")}},
      {"*;(-)*.tmp", false, QStringList(lAll).filter(QRegularExpression(S("^(?!old/y\\.tmp$)"))), {}},
      // A path include: folders off its path are not entered.
      {"/data/keep/*", false, {S("keep/a.txt"), S("keep/b.log"), S("keep/cache/c.txt")}, {S("old"), S("other")}},
      {"/data/keep/*;(-)/data/keep/cache",
       false,
       {S("keep/a.txt"), S("keep/b.log")},
       {S("keep/cache"), S("old"), S("other")}},
      {"/data/*/d.txt", false, {S("other/d.txt")}, {}},
      // An exclude of the files below a folder rejects them but does not prune the folder.
      {"(-)/data/old/*", false, QStringList(lAll).filter(QRegularExpression(S("^(?!old/)"))), {}},
      {"(-)/data/old", false, QStringList(lAll).filter(QRegularExpression(S("^(?!old/)"))), {S("old")}},
      {"/^[a-c]\\.(txt|log)$/", false, {S("keep/a.txt"), S("keep/b.log"), S("keep/cache/c.txt")}, {}},
      {"/^[A-C]\\.TXT$/i", false, {S("keep/a.txt"), S("keep/cache/c.txt")}, {}},
      {"/^[A-C]\\.TXT$/", false, {}, {}}, // without "/i" letter case counts
      {"\"B.LOG\";\"d.txt\"", false, {S("keep/b.log"), S("other/d.txt")}, {}},
      {"photo*", false, {S("other/photo\\2024.jpg")}, {}},
      {"*\\2024.*", false, {S("other/photo\\2024.jpg")}, {}},
      // A text holding "\" on a local target is guessed as a name, not as a path.
      {"PHOTO\\2024.JPG", false, {S("other/photo\\2024.jpg")}, {}},
  };
  for (const TCase& lCase : cCases) {
    const auto lList = Make<TPatternList>(lCase.EmptyMatchesAll, ptyInclude, true);
    lList->AddStrings(S(lCase.Patterns), ptyInclude);
    TWalkResult lResult;
    Walk(*lList, S("/data"), lResult);
    EXPECT_EQ(Joined(lResult.Matched), Joined(Under(lCase.Matched))) << lCase.Patterns;
    EXPECT_EQ(Joined(lResult.Pruned), Joined(Under(lCase.Pruned))) << lCase.Patterns;
  }
}

TEST(PatternListTree, NamesFromTheCodecAndNamesHoldingABackslashAreMatchedAsOneName)
{
  struct TCase
  {
    Ref<IPattern> Pattern;
    QStringList Matched;
  };
  const auto Name = TPatternTargetHelper::ToMetaData(ptaObjectName);
  const QString lCodecPath = S("other/") + cCodecName;
  const QString lUpperCodec = cCodecName.toUpper(); // the private-use character has no case
  const TCase cCases[] = {
      {Make<TExactPattern>(lUpperCodec, Name, ptyInclude), {lCodecPath}},
      {Make<TWildcardPattern>(S("caf") + QChar(char16_t(0xEFE9)) + S("*"), Name, ptyInclude), {lCodecPath}},
      {Make<TRegExPattern>(S("^caf\\x{EFE9}\\.txt$"), Name, ptyInclude), {lCodecPath}},
      // The byte E9 is not the letter é.
      {Make<TWildcardPattern>(S("café*"), Name, ptyInclude), {}},
      {Make<TExactPattern>(S("PHOTO\\2024.JPG"), Name, ptyInclude), {S("other/photo\\2024.jpg")}},
      {Make<TExactPattern>(S("2024.jpg"), Name, ptyInclude), {}},
      {Make<TWildcardPattern>(S("/data/other/photo\\2024.jpg"), TPatternTargetHelper::ToMetaData(ptaFullPath),
                              ptyInclude),
       {S("other/photo\\2024.jpg")}},
  };
  for (const TCase& lCase : cCases) {
    const auto lList = Make<TPatternList>(false, ptyInclude, false);
    lList->Add(lCase.Pattern);
    TWalkResult lResult;
    Walk(*lList, S("/data"), lResult);
    EXPECT_EQ(Joined(lResult.Matched), Joined(Under(lCase.Matched))) << qPrintable(lCase.Pattern->GetPattern());
  }
}

TEST(PatternListTree, PathMatchingAndItemMatchingAgreeForNameAndPathPatterns)
{
  // Without folder-only targets a file passes by its path exactly when it passes as an item.
  for (const char* lPatterns : {"*.txt;(-)/data/old/*", "/data/keep/*;*.log", "\"d.txt\";/^x/", "(-)*.tmp"}) {
    const auto lList = Make<TPatternList>(false, ptyInclude, false);
    lList->AddStrings(S(lPatterns), ptyInclude);
    for (const QString& lEntry : FixtureTree()) {
      if (!lEntry.endsWith(QLatin1Char('/'))) {
        EXPECT_EQ(lList->Matches(lEntry), lList->Matches(FileItem(lEntry).get(), false))
            << lPatterns << " " << qPrintable(lEntry);
      }
    }
  }
}

// ---- Stored forms, against golden files ---------------------------------------------------

TEST(PatternListTree, SettingsSectionEqualsTheGoldenFileAndReadsBack)
{
  const auto lList = GoldenList();
  const auto lStore = IndentedMemoryStore();
  lList->WriteProperties(lStore.get(), S("Filter"));
  const QByteArray lGolden = ReadFixture(S("patterns/list-settings.xml"));
  EXPECT_EQ(lStore->GetXMLBytes(), lGolden);

  const auto lGoldenStore = IndentedMemoryStore();
  lGoldenStore->Assign(QString::fromUtf8(lGolden));
  const auto lRead = Make<TPatternList>(true, ptyInclude, false); // the section does not store this flag
  ASSERT_TRUE(lRead->ReadProperties(lGoldenStore.get(), S("Filter")));
  ExpectSamePatterns(*lList, *lRead);
  EXPECT_TRUE(dynamic_cast<TRegExPattern&>(*lRead->GetItem(2)).GetCaseSensitive());
}

TEST(PatternListTree, ScanFileElementEqualsTheGoldenFileAndReadsBack)
{
  const auto lList = GoldenList();
  QString lText;
  WrittenElement(*lList, QString(), &lText);
  const QByteArray lGolden = ReadFixture(S("patterns/list-scanfile.xml"));
  EXPECT_EQ(lText.toUtf8(), lGolden);

  const Ref<TPatternList> lRead = ReadScanFileElement(lGolden);
  ASSERT_TRUE(lRead);
  ExpectSamePatterns(*lList, *lRead);
}

TEST(PatternListTree, TextFormEqualsTheGoldenFileAndParsesBack)
{
  // One pattern a line, with type marks and the unchecked mark, as the pattern editor keeps it.
  const auto lList = GoldenList();
  const QString lText = lList->ToString(false, {}, TPatternTypes(), S("\n"), true) + QLatin1Char('\n');
  const QByteArray lGolden = ReadFixture(S("patterns/list-text.txt"));
  EXPECT_EQ(lText.toUtf8(), lGolden);

  // The text keeps kinds, types and activity; targets are guessed again from the texts.
  const auto lRead = Make<TPatternList>(true, ptyInclude, false);
  lRead->Assign(QString::fromUtf8(lGolden).split(QLatin1Char('\n')));
  ASSERT_EQ(lRead->Count(false), lList->Count(false));
  for (int i = 0; i < lList->Count(false); ++i) {
    const Ref<IPattern> lExpected = lList->GetItem(i);
    const Ref<IPattern> lActual = lRead->GetItem(i);
    EXPECT_EQ(lActual->PatternClass(), lExpected->PatternClass()) << i;
    EXPECT_EQ(lActual->GetPattern(), lExpected->GetPattern()) << i;
    EXPECT_EQ(lActual->GetPatternType(), lExpected->GetPatternType()) << i;
    EXPECT_EQ(lActual->GetActive(), lExpected->GetActive()) << i;
  }
  EXPECT_EQ(lRead->ToString(false, {}, TPatternTypes(), S("\n"), true) + QLatin1Char('\n'), lText);
}

// ---- Import from a text file --------------------------------------------------------------

TEST(PatternListTree, TextImportSplitsAtCommasBlanksAndLinesUnlessQuoted)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    const char* FileName;
    const char* Text;
    QStringList Patterns; // texts with the unchecked and type marks
  };
  const TCase cCases[] = {
      {"a.txt",
       "*.tmp, \"my file.doc\" two words\n(-)/^x/i",
       {S("(+)*.tmp"), S("(+)my file.doc"), S("(+)two"), S("(+)words"), S("(-)^x")}},
      {"b.TXT", "\"say \"\"hi\"\"\"\r\n\t<||(-)old", {S("(+)say \"hi\""), S("<||(-)old")}},
      {"c.csv", "*.a\n\"*.b c\"\n", {S("(+)*.a"), S("(+)*.b c")}},
      {"d.txt", " \n ", {}},
  };
  for (const TCase& lCase : cCases) {
    const QString lFileName = lFolder.filePath(S(lCase.FileName));
    QFile lFile(lFileName);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lCase.Text);
    lFile.close();
    const Ref<IPatterns> lList = TPatternList::CreateFromFile(lFileName, ptyInclude);
    QStringList lPatterns;
    const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = lList->GetEnumerator();
    while (lEnumerator->MoveNext()) {
      const Ref<IPattern> lPattern = lEnumerator->GetCurrent();
      lPatterns.append((lPattern->GetActive() ? QString() : S("<||")) +
                       (lPattern->GetPatternType() == ptyInclude ? S("(+)") : S("(-)")) + lPattern->GetPattern());
    }
    EXPECT_EQ(lPatterns.join(QLatin1Char('|')), lCase.Patterns.join(QLatin1Char('|'))) << lCase.FileName;
  }
  EXPECT_THROW(TPatternList::CreateFromFile(lFolder.filePath(S("missing.txt")), ptyInclude), Exception);
}

TEST(PatternListTree, SettingsFileImportReadsTheListSection)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const auto lList = GoldenList();
  const auto lStore = IndentedMemoryStore();
  lList->WriteProperties(lStore.get(), S("TPatternList"));
  const QString lFileName = lFolder.filePath(S("filter.xml"));
  QFile lFile(lFileName);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(lStore->GetXMLBytes());
  lFile.close();

  const Ref<IPatterns> lRead = TPatternList::CreateFromFile(lFileName, ptyExclude);
  const auto lReadList = dynamic_cast<TPatternList*>(lRead.get());
  ASSERT_NE(lReadList, nullptr);
  const auto lExpected = GoldenList();
  lExpected->SetEmptyPatternListMatchesAll(false); // a new list's setting; the section does not store it
  ExpectSamePatterns(*lExpected, *lReadList);
  EXPECT_EQ(lReadList->GetDefaultPatternType(), ptyExclude);
  EXPECT_THROW(TPatternList::CreateFromFile(lFolder.filePath(S("missing.xml")), ptyInclude), EFOpenError);
}

TEST(PatternListTree, DamagedItemsOfASettingsSectionAreDroppedAndTheOthersKept)
{
  const auto lList = GoldenList();
  const QString lGolden = QString::fromUtf8(ReadFixture(S("patterns/list-settings.xml")));
  struct TCase
  {
    const char* From;
    const char* To;
  };
  // Each damages the first item only ("/data/keep/*").
  const TCase cCases[] = {
      {"<Pattern>/data/keep/*</Pattern>", "<Pattern></Pattern>"},
      {"<Item Type=\"TWildcardPattern\">\n      <Pattern>/data/keep/*",
       "<Item Type=\"TNoSuchPattern\">\n      <Pattern>/data/keep/*"},
  };
  for (const TCase& lCase : cCases) {
    QString lText = lGolden;
    const qsizetype lAt = lText.indexOf(S(lCase.From));
    ASSERT_GE(lAt, 0) << lCase.From;
    lText.replace(lAt, qsizetype(strlen(lCase.From)), S(lCase.To));
    const auto lStore = IndentedMemoryStore();
    lStore->Assign(lText);
    const auto lRead = Make<TPatternList>(false, ptyInclude, false);
    EXPECT_NO_THROW(lRead->ReadProperties(lStore.get(), S("Filter"))) << lCase.To;
    EXPECT_EQ(lRead->Count(false), lList->Count(false) - 1) << lCase.To;
    EXPECT_GE(lRead->IndexOf(S("*.tmp")), 0) << lCase.To;
  }
}

// ---- Cost order ---------------------------------------------------------------------------

TEST(PatternListTree, CostsOfTargetsClassesAndTypes)
{
  const auto Pta = [](TPatternTarget pTarget) { return TPatternTargetHelper::ToMetaData(pTarget); };
  const std::pair<TShellColumnId, int> cTargets[] = {
      {Own(vt_Attributes), 10},
      {Own(vt_Name), 12},
      {Pta(ptaFileName), 12},
      {Pta(ptaFolderName), 12},
      {Pta(ptaObjectName), 12},
      {Pta(ptaFileType), 12},
      {Pta(ptaParentFolderName), 14},
      {Pta(ptaAnyParentFolderName), 14},
      {Pta(ptaFullPath), 16},
      {Own(vt_DisplayPath), 16},
      {Own(vt_DisplayPathWithoutName), 16},
      {Own(vt_FullPath), 16},
      {Own(vt_PathWithoutName), 16},
      {Pta(ptaOwner), 30},
      {Own(vt_Owner), 30},
      {Pta(ptaFileContent), 46},
      {Pta(ptaFileContentCaseInsensitive), 50},
      {Own(vt_Size), 36},
  };
  for (const auto& [lTarget, lCost] : cTargets)
    EXPECT_EQ(TPatternComparer::GetPatternTargetCost(lTarget), lCost) << lTarget.Column.pid;
  EXPECT_EQ(TPatternComparer::GetPatternClassCost(pcExact), 2);
  EXPECT_EQ(TPatternComparer::GetPatternClassCost(pcWildcard), 4);
  EXPECT_EQ(TPatternComparer::GetPatternClassCost(pcRegEx), 6);
  EXPECT_EQ(TPatternComparer::GetPatternTypeCost(ptyInclude), 2);
  EXPECT_EQ(TPatternComparer::GetPatternTypeCost(ptyExclude), 6);

  // The sum orders: exact name include (16), regular-expression name include (20), wildcard
  // path include (22), regular-expression name exclude (24), wildcard owner include (36).
  const auto lList = Make<TPatternList>(false, ptyInclude, false);
  lList->AddStrings(S("/^x/;/data/*;\"n\""), ptyInclude);
  lList->Add(Make<TRegExPattern>(S("y"), Pta(ptaObjectName), ptyExclude));
  lList->Add(Make<TWildcardPattern>(S("root"), Pta(ptaOwner), ptyInclude));
  lList->SetAutoSort(true);
  EXPECT_EQ(lList->ToString(S(" ")).toStdString(), "(+)\"n\" (+)/^x/ (+)/data/* (-)/y/i (+)*root*");
}
