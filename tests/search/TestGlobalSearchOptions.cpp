// The search window's own settings: their defaults, their file and the section of a saved
// search's file, copies, the rescan test and the conditions that check or lock results.
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The stored flags with their defaults.
struct TSearchWindowFlag
{
  // Handed to setProperty() and property(), so it must match the published property name exactly.
  const char* Name;
  bool Default;
};
// This table drives the checks of defaults, storing, copying and resetting alike, so a flag added
// here is covered by all of them.
const QList<TSearchWindowFlag> cSearchWindowFlags = {
    {"ImportExcludeNonExistingPaths", true},
    {"LoadViewOptionsFromXML", true},
    {"InheritThreadOptions", false},
    {"EmailExportAllLists", false},
    {"EmailCheckedItemsOnly", false},
    {"ViewExpandable", false},
    {"AllowMultipleSearches", false},
    {"CheckImportedPaths", true},
    {"FileOperationsCurrentSearchOnly", true},
    {"TrackHardLinksAndADS", false},
    {"EmailIfResultsFound", false},
};

// Holds for sizes of at least pSize. Each call builds a new object, so two conditions are compared
// with IsEqualTo and not by pointer.
Ref<IExpression> WindowSizeCondition(int64_t pSize)
{
  return Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, pSize, false);
}

// Every stored value away from its default.
void ChangeEverySearchWindowSetting(TGlobalSearchOptions& pOptions)
{
  // Inverting each default means that a value lost on the way falls back to its default and is
  // noticed by the counterpart check below.
  for (const TSearchWindowFlag& lFlag : cSearchWindowFlags)
    pOptions.setProperty(lFlag.Name, !lFlag.Default);
  // The second path carries a blank and the characters XML has to escape, so it comes back equal
  // only if writing and reading agree on the escaping.
  pOptions.DriveListExcludes = {QStringLiteral("/mnt/backup"), QStringLiteral("/with blank & <sign>")};
  pOptions.SetCheckAllMatchingExpression(WindowSizeCondition(42));
}

// Counterpart of ChangeEverySearchWindowSetting: a value added to one belongs in the other as
// well. The ASSERT leaves just this function, so a calling test goes on after a failure here.
void ExpectEverySearchWindowSettingChanged(const TGlobalSearchOptions& pOptions)
{
  for (const TSearchWindowFlag& lFlag : cSearchWindowFlags)
    EXPECT_EQ(pOptions.property(lFlag.Name).toBool(), !lFlag.Default) << lFlag.Name;
  EXPECT_EQ(pOptions.DriveListExcludes,
            (QStringList{QStringLiteral("/mnt/backup"), QStringLiteral("/with blank & <sign>")}));
  ASSERT_TRUE(pOptions.CheckAllMatchingExpression());
  EXPECT_TRUE(pOptions.CheckAllMatchingExpression()->IsEqualTo(WindowSizeCondition(42).get()));
}

// Gives an empty array both for a file that cannot be opened and for one without content; callers
// that expect a missing file rely on this.
QByteArray SearchWindowFileBytes(const QString& pFile)
{
  QFile lIn(pFile);
  return lIn.open(QIODevice::ReadOnly) ? lIn.readAll() : QByteArray();
}

} // namespace

TEST(GlobalSearchOptions, ANewObjectHasTheDefaults)
{
  const Ref<TGlobalSearchOptions> lOptions = Make<TGlobalSearchOptions>();
  for (const TSearchWindowFlag& lFlag : cSearchWindowFlags)
    EXPECT_EQ(lOptions->property(lFlag.Name).toBool(), lFlag.Default) << lFlag.Name;
  // These values are not in the flag table and are therefore checked one by one.
  EXPECT_FALSE(lOptions->UseSizeOnStorage);
  EXPECT_FALSE(lOptions->RunSearchAgain);
  EXPECT_TRUE(lOptions->DriveListExcludes.isEmpty());
  EXPECT_FALSE(lOptions->CheckAllMatchingExpression());
  EXPECT_FALSE(lOptions->LockAllMatchingExpression());
  EXPECT_EQ(TGlobalSearchOptions::SettingsFileName(), QStringLiteral("GlobalSearchOptions.xml"));
}

TEST(GlobalSearchOptions, EveryStoredValueGoesToTheFileAndBack)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TGlobalSearchOptions::SettingsFileName());
  const Ref<TGlobalSearchOptions> lWritten = Make<TGlobalSearchOptions>();
  ChangeEverySearchWindowSetting(*lWritten);
  // The next three values are set away from their defaults on purpose: finding the defaults after
  // reading shows that the file did not carry them.
  lWritten->UseSizeOnStorage = true;
  lWritten->RunSearchAgain = true;
  lWritten->SetLockAllMatchingExpression(WindowSizeCondition(7));
  lWritten->WriteOptions(lFile);

  const Ref<TGlobalSearchOptions> lRead = Make<TGlobalSearchOptions>();
  QString lError;
  ASSERT_TRUE(lRead->ReadOptions(lFile, &lError)) << lError.toStdString();
  ExpectEverySearchWindowSettingChanged(*lRead);
  // Of older files only, in memory only, and not stored.
  EXPECT_FALSE(lRead->UseSizeOnStorage);
  EXPECT_FALSE(lRead->RunSearchAgain);
  EXPECT_FALSE(lRead->LockAllMatchingExpression());
  EXPECT_FALSE(SearchWindowFileBytes(lFile).contains("UseSizeOnStorage"));

  // An older file's value is read.
  QFile lOut(lFile);
  // WriteOnly truncates, so the file now holds a single element and none of the values written
  // before.
  ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
  lOut.write("<TGlobalSearchOptions><UseSizeOnStorage>True</UseSizeOnStorage></TGlobalSearchOptions>");
  lOut.close();
  ASSERT_TRUE(lRead->ReadOptions(lFile, &lError)) << lError.toStdString();
  EXPECT_TRUE(lRead->UseSizeOnStorage);
  // Reading replaces just the values the file contains. All others keep what the first read gave
  // them, so they still count as changed.
  ExpectEverySearchWindowSettingChanged(*lRead);
}

TEST(GlobalSearchOptions, TheSettingsTravelInTheSectionOfASavedSearch)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  const Ref<TFileSearchOptions> lSearch = Make<TFileSearchOptions>();
  lSearch->ScanPaths = {QStringLiteral("/data")};
  // The search's file has to exist with its own values first, so that the section is added to a
  // filled file and the check at the end has something to find.
  lSearch->WriteOptions(lFile);
  {
    // The block drops the writing store before the same file is opened again for reading, so the
    // values below come from the file and not from this object.
    const Ref<TXMLOptionsReaderWriter> lStore =
        Make<TXMLOptionsReaderWriter>(lFile, QStringLiteral("TFileSearchOptions"), false, true, 0, true);
    const Ref<TGlobalSearchOptions> lWritten = Make<TGlobalSearchOptions>();
    ChangeEverySearchWindowSetting(*lWritten);
    lWritten->WriteOptions(lStore.get(), TGlobalSearchOptions::SectionInSearchFile());
    // Called once the section is in the store and before the block ends, as the reader below
    // depends on the file's content.
    lStore->EnsureWriteSettings(false);
  }
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(lFile, QStringLiteral("TFileSearchOptions"), false, false, 0, true);
  const Ref<TGlobalSearchOptions> lRead = Make<TGlobalSearchOptions>();
  QString lError;
  ASSERT_TRUE(lRead->ReadOptions(lStore.get(), TGlobalSearchOptions::SectionInSearchFile(), &lError))
      << lError.toStdString();
  ExpectEverySearchWindowSettingChanged(*lRead);
  // The search's own values are still in the file.
  const Ref<TFileSearchOptions> lSearchRead = Make<TFileSearchOptions>();
  ASSERT_TRUE(lSearchRead->ReadOptions(lFile));
  EXPECT_EQ(lSearchRead->ScanPaths, QStringList{QStringLiteral("/data")});

  // A file without the section changes nothing.
  const Ref<TGlobalSearchOptions> lKept = Make<TGlobalSearchOptions>();
  // The default is false, so a true that survives the failed read shows that the object was
  // neither reset nor partly filled.
  lKept->ViewExpandable = true;
  EXPECT_FALSE(lKept->ReadOptions(lStore.get(), QStringLiteral("NoSuchSection"), &lError));
  EXPECT_TRUE(lError.contains(QStringLiteral("NoSuchSection"))) << lError.toStdString();
  EXPECT_TRUE(lKept->ViewExpandable);
}

TEST(GlobalSearchOptions, AFileThatCannotBeReadWholeIsRefusedWithItsReasonAndChangesNothing)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    const char* Name;
    QByteArray Content; // empty: no file
    const char* Reason;
  };
  // The cases fail at different stages: no file, markup that is never closed, a foreign root
  // element around a known name, and the right root without any known name. A single known element
  // is enough for a file to be accepted, as the older file with just UseSizeOnStorage shows.
  const QList<TCase> lCases = {
      {"missing", {}, "File not found: "},
      {"not XML", "<TGlobalSearchOptions><ViewExpandable>", "cannot be read: "},
      {"the file search's file", "<TFileSearchOptions><ViewExpandable>False</ViewExpandable></TFileSearchOptions>",
       "is no settings file of the file search"},
      {"no value of its own", "<TGlobalSearchOptions><Other>1</Other></TGlobalSearchOptions>",
       "is no settings file of the file search"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Each case has a file name of its own, so the missing one cannot meet a file left by another
    // case.
    const QString lFile = lFolder.filePath(QString::fromUtf8(lCase.Name) + QStringLiteral(".xml"));
    if (!lCase.Content.isEmpty()) {
      QFile lOut(lFile);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(lCase.Content);
    }
    const Ref<TGlobalSearchOptions> lOptions = Make<TGlobalSearchOptions>();
    // Starting from changed values exposes both a reset and a partial read. In the third case
    // ViewExpandable is true beforehand and the file says False; taking that value over would fail
    // the check below.
    ChangeEverySearchWindowSetting(*lOptions);
    QString lError;
    EXPECT_FALSE(lOptions->ReadOptions(lFile, &lError));
    EXPECT_TRUE(lError.contains(QString::fromUtf8(lCase.Reason))) << lError.toStdString();
    // The message has to name the file as well as the reason.
    EXPECT_TRUE(lError.contains(lFile)) << lError.toStdString();
    ExpectEverySearchWindowSettingChanged(*lOptions);
    // For the missing file both sides are empty.
    EXPECT_EQ(SearchWindowFileBytes(lFile), lCase.Content); // reading leaves the file as it was
  }
}

TEST(GlobalSearchOptions, ACopyTakesTheCurrentValuesAndAResetKeepsTheThreadAndLinkChoices)
{
  const Ref<TGlobalSearchOptions> lSource = Make<TGlobalSearchOptions>();
  ChangeEverySearchWindowSetting(*lSource);
  // Not stored in the file, yet Assign copies it, unlike UseSizeOnStorage, which stays behind.
  lSource->RunSearchAgain = true;
  lSource->UseSizeOnStorage = true;
  const Ref<TGlobalSearchOptions> lCopy = Make<TGlobalSearchOptions>();
  lCopy->Assign(*lSource);
  ExpectEverySearchWindowSettingChanged(*lCopy);
  EXPECT_TRUE(lCopy->RunSearchAgain);
  EXPECT_FALSE(lCopy->UseSizeOnStorage); // of older files only
  // The copy's condition is its own.
  EXPECT_NE(lCopy->CheckAllMatchingExpression().get(), lSource->CheckAllMatchingExpression().get());

  // The copy has every flag inverted at this point, which is what makes a kept flag
  // distinguishable from a reset one.
  lCopy->ResetToFactorySettings();
  for (const TSearchWindowFlag& lFlag : cSearchWindowFlags) {
    // QByteArrayView compares the characters, where == on two char pointers would compare
    // addresses. InheritThreadOptions, false by default and changed to true, must stay true;
    // CheckImportedPaths, true by default and changed to false, must return to true.
    const bool lKept =
        QByteArrayView(lFlag.Name) == "InheritThreadOptions" || QByteArrayView(lFlag.Name) == "TrackHardLinksAndADS";
    EXPECT_EQ(lCopy->property(lFlag.Name).toBool(), lKept ? !lFlag.Default : lFlag.Default) << lFlag.Name;
  }
  EXPECT_FALSE(lCopy->CheckAllMatchingExpression());
  EXPECT_TRUE(lCopy->DriveListExcludes.isEmpty());
  EXPECT_FALSE(lCopy->RunSearchAgain);
}

TEST(GlobalSearchOptions, ARescanIsRequiredOnlyWhenAnExpandableViewIsNoLongerExpandable)
{
  struct TCase
  {
    bool Current;
    bool Other;
    bool Required;
  };
  // All four combinations of the two flags. The order matters: the object asked holds the current
  // settings and the argument the new ones, so true to false needs a rescan while false to true
  // does not.
  for (const TCase& lCase :
       {TCase{true, false, true}, TCase{false, true, false}, TCase{true, true, false}, TCase{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << lCase.Current << " -> " << lCase.Other);
    const Ref<TGlobalSearchOptions> lCurrent = Make<TGlobalSearchOptions>();
    const Ref<TGlobalSearchOptions> lOther = Make<TGlobalSearchOptions>();
    lCurrent->ViewExpandable = lCase.Current;
    lOther->ViewExpandable = lCase.Other;
    EXPECT_EQ(lCurrent->IsRescanRequired(*lOther), lCase.Required);
  }
}

TEST(GlobalSearchOptions, NoConditionIsRefusedAndTheConditionHeldIsKept)
{
  const Ref<TGlobalSearchOptions> lOptions = Make<TGlobalSearchOptions>();
  // The two sizes differ so that a setter writing into the other's condition would be noticed.
  lOptions->SetCheckAllMatchingExpression(WindowSizeCondition(1));
  lOptions->SetLockAllMatchingExpression(WindowSizeCondition(2));
  // The setter must throw before it touches the held condition; the comparisons below would fail
  // if it cleared the old one first.
  EXPECT_THROW(lOptions->SetCheckAllMatchingExpression(nullptr), EInvalidArgumentValue);
  EXPECT_THROW(lOptions->SetLockAllMatchingExpression(nullptr), EInvalidArgumentValue);
  ASSERT_TRUE(lOptions->CheckAllMatchingExpression());
  EXPECT_TRUE(lOptions->CheckAllMatchingExpression()->IsEqualTo(WindowSizeCondition(1).get()));
  ASSERT_TRUE(lOptions->LockAllMatchingExpression());
  EXPECT_TRUE(lOptions->LockAllMatchingExpression()->IsEqualTo(WindowSizeCondition(2).get()));
}

TEST(GlobalSearchOptions, NeitherSettingsFileIsWrittenThroughASymbolicLink)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lTarget = lFolder.filePath(QStringLiteral("elsewhere.txt"));
  {
    // The block closes the file, and so flushes its content, before any link to it is used.
    QFile lOut(lTarget);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    lOut.write("kept");
  }
  struct TCase
  {
    const char* Name;
    // The two options classes are called through one signature, so both go through the same
    // checks.
    std::function<void(const QString&)> Write;
  };
  const QList<TCase> lCases = {
      {"the search window's", [](const QString& pFile) { Make<TGlobalSearchOptions>()->WriteOptions(pFile); }},
      {"the file search's", [](const QString& pFile) { Make<TFileSearchOptions>()->WriteOptions(pFile); }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lLink = lFolder.filePath(QString::fromUtf8(lCase.Name) + QStringLiteral(".xml"));
    // The link points to an existing file, so a write that followed it would overwrite "kept".
    ASSERT_TRUE(QFile::link(lTarget, lLink));
    try {
      lCase.Write(lLink);
      // Reached when nothing was thrown. It records the failure without leaving the test, so the
      // target and the link are still examined.
      ADD_FAILURE() << "written through the link";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, 5u);
      EXPECT_TRUE(lError.Message().contains(lLink)) << lError.Message().toStdString();
    }
    // Both checks are needed: the content shows that the link was not followed, and isSymLink()
    // that it was not replaced by a regular file.
    EXPECT_EQ(SearchWindowFileBytes(lTarget), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(lLink).isSymLink());
  }
}
