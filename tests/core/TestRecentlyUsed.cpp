// Recently used strings and paths: order and touch, the bound, identity (texts ignore case,
// local paths are exact), the oldest/newest answers, snapshots and clones, the existence rule
// of new paths, the stored shape in a settings store, and the desktop's recent-files list.
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.RecentFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Walks the enumerator from before its first entry, so MoveNext must succeed before GetCurrent is
// read. The result keeps the enumerator's order, which the tests expect to be newest first.
QStringList Listed(IRecentlyUsedStrings* pList)
{
  QStringList lResult;
  const Ref<IEnumerator<QString>> lEnumerator = pList->GetEnumerator();
  while (lEnumerator->MoveNext())
    lResult.append(lEnumerator->GetCurrent());
  return lResult;
}

// Opens AddEntry to the tests.
template <class TBase>
class TOpenedList : public TBase
{
public:
  using TBase::AddEntry;
  using TBase::TBase;
};

// A store that cannot create sections (as a read-only store).
class TRefusingStore : public TXMLOptionsReaderWriter
{
public:
  using TXMLOptionsReaderWriter::TXMLOptionsReaderWriter;
  // Only coNever reaches the base class, so a section that exists can still be entered for
  // reading. With another option the answer is false before the base is called, even when the
  // section exists.
  bool MoveToChildSection(const QString& pName, TCreationOption pOption) override
  {
    return pOption == coNever && TXMLOptionsReaderWriter::MoveToChildSection(pName, pOption);
  }
};

// An in-memory settings document holding pXml.
template <class TStore = TXMLOptionsReaderWriter>
Ref<TStore> SettingsStore(const char* pXml)
{
  // The empty file name leaves the store without a file to load, so its content comes from Assign
  // alone. The root element of pXml has to be Settings, the name given here.
  const Ref<TStore> lStore = Make<TStore>(QString(), S("Settings"), false, true, 0, true);
  lStore->Assign(S(pXml));
  // Conversion errors end in a handler that does nothing, so a test can feed a time stamp such as
  // "abc" and look only at what the list makes of it.
  lStore->SetOnConvertException([](TObject*, const QString&, const EConvertError&) {});
  return lStore;
}

// A temporary folder that also holds the desktop's data folder (XDG_DATA_HOME).
class RecentlyUsed : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Folder.isValid());
    // The old value has to be taken before the variable is overwritten below, because TearDown
    // puts it back for the tests that follow in the same process.
    fSavedDataHome = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty array both for an unset variable and for one set to nothing. This
    // flag tells the two apart, so TearDown can unset the variable instead of leaving it empty.
    fHadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // Adding an existing file to a path list also writes the desktop's recent-files list. Pointing
    // the data folder into the temporary folder keeps the tests off the user's own list. The
    // folder is only named here, not created.
    qputenv("XDG_DATA_HOME", EncodeFileName(Root() + S("/data")));
  }
  void TearDown() override
  {
    if (fHadDataHome)
      qputenv("XDG_DATA_HOME", fSavedDataHome);
    else
      qunsetenv("XDG_DATA_HOME");
  }
  QString Root() const { return Folder.path(); }
  QString MakeFolder(const QString& pName) const
  {
    // EXPECT is used because the ASSERT macros return without a value and so fit only void
    // functions. mkpath also succeeds for a folder that exists, so a name may be asked for more
    // than once.
    EXPECT_TRUE(QDir(Root()).mkpath(pName));
    return Root() + S("/") + pName;
  }
  QString MakeFile(const QString& pName) const
  {
    QFile lFile(Root() + S("/") + pName);
    // Opening for writing is what creates the file. It stays empty and is closed when lFile goes
    // out of scope.
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    return lFile.fileName();
  }
  QByteArray RecentFilesContent() const
  {
    QFile lFile(RecentFilesPath());
    // A file that cannot be opened gives the same empty array as an empty file, so callers that
    // care about the difference have to check existence themselves.
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  QTemporaryDir Folder;

private:
  QByteArray fSavedDataHome;
  bool fHadDataHome = false;
};

} // namespace

// --- Order, touch and identity ----------------------------------------------------------

TEST_F(RecentlyUsed, AddingAgainTouchesTheFirstFormAndMovesItToTheFront)
{
  const Ref<TRecentlyUsedStrings> lList = Make<TRecentlyUsedStrings>(10);
  for (const char* lText : {"alpha", "Beta", "gamma"})
    lList->Add(S(lText));
  EXPECT_EQ(Listed(lList.get()), (QStringList{S("gamma"), S("Beta"), S("alpha")}));

  // "ALPHA" matches "alpha", which moves to the front in its first spelling: alpha, gamma, Beta.
  // "beta" then does the same for "Beta", giving Beta, alpha, gamma with the count still at 3.
  lList->Add(S("ALPHA"));
  lList->Add(S("beta"));
  EXPECT_EQ(lList->Count(), 3);
  EXPECT_EQ(Listed(lList.get()), (QStringList{S("Beta"), S("alpha"), S("gamma")}));
  EXPECT_EQ(lList->GetNewest(), S("Beta"));
  EXPECT_EQ(lList->GetOldest(), S("gamma"));

  // Delete finds entries by the same case-blind comparison as Add, and a text that is not in the
  // list is passed over.
  lList->Delete(S("GAMMA"));
  lList->Delete(S("absent"));
  EXPECT_EQ(Listed(lList.get()), (QStringList{S("Beta"), S("alpha")}));
  // A null string is not stored, so the count stays at 2.
  lList->Add(QString());
  EXPECT_EQ(lList->Count(), 2);
  lList->Clear();
  EXPECT_EQ(lList->Count(), 0);
  // An empty list answers with an empty string. QString comparison treats null and empty as equal,
  // so this does not pin down which of the two is returned.
  EXPECT_EQ(lList->GetNewest(), QString());
  EXPECT_EQ(lList->GetOldest(), QString());
}

TEST_F(RecentlyUsed, PathsAreExactLocallyAndIgnoreCaseInWindowsForms)
{
  // The two names differ only in case and must be two folders, which needs a case-sensitive file
  // system.
  const QString lUpper = MakeFolder(S("Dir"));
  const QString lLower = MakeFolder(S("dir"));
  const Ref<TRecentlyUsedPaths> lPaths = Make<TRecentlyUsedPaths>(10);
  lPaths->Add(lUpper);
  lPaths->Add(lLower);
  lPaths->Add(S("\\\\server\\share\\Folder"));
  // This matches the share path added just before, so it touches that entry instead of adding a
  // fourth. The first spelling stays.
  lPaths->Add(S("\\\\SERVER\\Share\\folder"));
  EXPECT_EQ(Listed(lPaths.get()), (QStringList{S("\\\\server\\share\\Folder"), lLower, lUpper}));

  // A local path must match exactly: "DIR" is neither "Dir" nor "dir", so nothing is deleted.
  lPaths->Delete(Root() + S("/DIR"));
  EXPECT_EQ(lPaths->Count(), 3);
  // The path is normalised before the lookup, so "Dir/sub/.." finds "Dir". The folder "sub" was
  // never created, so the ".." has to be resolved in the text and not on the disk.
  lPaths->Delete(lUpper + S("/sub/.."));
  EXPECT_EQ(Listed(lPaths.get()), (QStringList{S("\\\\server\\share\\Folder"), lLower}));
}

// --- The bound ----------------------------------------------------------------------------

TEST_F(RecentlyUsed, TheBoundRemovesExactlyTheOldest)
{
  const Ref<TRecentlyUsedStrings> lList = Make<TRecentlyUsedStrings>(3);
  for (const char* lText : {"a", "b", "c"})
    lList->Add(S(lText));
  // Touching an entry of a full list must not push another one out. The order goes from c, b, a to
  // a, c, b, which makes "b" the next to be dropped when "d" arrives.
  lList->Add(S("A"));
  EXPECT_EQ(Listed(lList.get()), (QStringList{S("a"), S("c"), S("b")}));
  lList->Add(S("d"));
  EXPECT_EQ(Listed(lList.get()), (QStringList{S("d"), S("a"), S("c")}));

  struct TCase
  {
    int32_t Bound;
    QStringList Kept;
  };
  // The cases build on each other, so their order matters: 5 removes nothing, 2 drops "c", 0
  // empties the list and -1 finds it empty already. The bound is handed back as set, so -1 is not
  // turned into 0.
  for (const TCase& c : {TCase{5, {S("d"), S("a"), S("c")}}, TCase{2, {S("d"), S("a")}}, TCase{0, {}}, TCase{-1, {}}}) {
    lList->SetMaxEntries(c.Bound);
    EXPECT_EQ(lList->GetMaxEntries(), c.Bound);
    EXPECT_EQ(Listed(lList.get()), c.Kept) << c.Bound;
  }
  // The bound is still -1 here. It does not mean unlimited: a new entry does not stay.
  lList->Add(S("e"));
  EXPECT_EQ(lList->Count(), 0);
}

// Time stamps that the oldest/newest answers leave out must not stop trimming.
TEST_F(RecentlyUsed, OldestAndNewestSkipOutOfRangeTimeStamps)
{
  // A NaN compares false with any number, so a plain search for the smallest or largest stamp can
  // pass such an entry over.
  const double lNaN = std::numeric_limits<double>::quiet_NaN();
  struct TCase
  {
    std::vector<std::pair<const char*, double>> Entries;
    const char* Oldest;
    const char* Newest;
    // The one text left after the bound is lowered to 1. It can differ from Newest, which is empty
    // when no stamp qualifies.
    const char* KeptByOne;
  };
  // The expected answers follow two limits: the oldest must lie below MaxDateTime and the newest
  // above zero. With stamps 0 and -2 there is no newest, and with MaxDateTime and 3e6 there is no
  // oldest. A trim that relied on GetOldest would find nothing to remove in the second case and
  // never get down to the bound.
  const TCase lCases[] = {
      {{{"zero", 0}, {"negative", -2}}, "negative", "", "zero"},
      {{{"max", MaxDateTime}, {"beyond", 3e6}}, "", "beyond", "beyond"},
      {{{"max", MaxDateTime}, {"today", 46000}, {"old", 100}}, "old", "max", "max"},
      {{{"today", 46000}, {"nan", lNaN}}, "today", "today", "today"},
  };
  for (const TCase& c : lCases) {
    const Ref<TOpenedList<TRecentlyUsedStrings>> lList = Make<TOpenedList<TRecentlyUsedStrings>>(10);
    for (const auto& [lText, lTimeStamp] : c.Entries)
      lList->AddEntry(S(lText), lTimeStamp);
    EXPECT_EQ(lList->GetOldest(), S(c.Oldest)) << c.Entries.front().first;
    EXPECT_EQ(lList->GetNewest(), S(c.Newest)) << c.Entries.front().first;

    // Trimming still ends, keeping the newest entry.
    lList->SetMaxEntries(1);
    EXPECT_EQ(Listed(lList.get()), QStringList{S(c.KeptByOne)}) << c.Entries.front().first;
  }
  const Ref<TOpenedList<TRecentlyUsedStrings>> lFull = Make<TOpenedList<TRecentlyUsedStrings>>(2);
  lFull->AddEntry(S("far"), 3e6);
  lFull->AddEntry(S("farther"), 4e6);
  // The current time is far below 3e6 days, so "now" is the oldest of the three entries and is
  // itself the one trimmed. A fresh entry therefore does not win over stamps from the far future.
  lFull->Add(S("now"));
  EXPECT_EQ(Listed(lFull.get()), (QStringList{S("farther"), S("far")}));
}

// --- Snapshots and clones ---------------------------------------------------------------

TEST_F(RecentlyUsed, EnumeratorIsASnapshot)
{
  const Ref<TRecentlyUsedStrings> lList = Make<TRecentlyUsedStrings>(5);
  lList->Add(S("one"));
  lList->Add(S("two"));
  const Ref<IEnumerator<QString>> lEnumerator = lList->GetEnumerator();
  QStringList lSeen;
  while (lEnumerator->MoveNext()) {
    lSeen.append(lEnumerator->GetCurrent());
    // The list is emptied and refilled during the walk. An enumerator reading the live list would
    // stop early or return "three", whereas the snapshot still gives "two" and then "one".
    lList->Clear();
    lList->Add(S("three"));
  }
  EXPECT_EQ(lSeen, (QStringList{S("two"), S("one")}));
}

TEST_F(RecentlyUsed, CloneKeepsClassBoundAndOrderAndIsIndependent)
{
  const QString lFolder = MakeFolder(S("f"));
  // Both classes go through the same steps by way of the base type, so a clone that fell back to
  // the base class would show up in the second round.
  const std::vector<Ref<TRecentlyUsedStrings>> lOriginals = {Make<TRecentlyUsedStrings>(4),
                                                             Make<TRecentlyUsedPaths>(4)};
  for (const Ref<TRecentlyUsedStrings>& lOriginal : lOriginals) {
    // The folder is made anew in each round because the round before removed it, and a path list
    // takes a new local path only if it exists.
    const QString lOther = MakeFolder(S("g"));
    lOriginal->Add(lFolder);
    lOriginal->Add(lOther);
    // Touching the first folder makes the order differ from the order of adding, so a clone that
    // merely kept insertion order would fail.
    lOriginal->Add(lFolder);
    const Ref<IRecentlyUsedStrings> lClone = Supports<ICloneable<IRecentlyUsedStrings>>(lOriginal)->Clone();
    const bool lIsPaths = Supports<TRecentlyUsedPaths>(lOriginal) != nullptr;
    EXPECT_EQ(Supports<TRecentlyUsedPaths>(lClone) != nullptr, lIsPaths);
    EXPECT_EQ(lClone->GetMaxEntries(), 4);
    EXPECT_EQ(Listed(lClone.get()), (QStringList{lFolder, lOther}));

    lClone->Delete(lFolder);
    EXPECT_EQ(lOriginal->Count(), 2);
    // Copying checks no existence: a folder removed since it was added stays in the copy.
    ASSERT_TRUE(QDir(lOther).removeRecursively());
    // The constructor has to be chosen by the actual class, since each takes a pointer to its own
    // type. The cast is valid because lIsPaths was found by asking the object itself.
    const Ref<TRecentlyUsedStrings> lCopy =
        lIsPaths
            ? Ref<TRecentlyUsedStrings>(Make<TRecentlyUsedPaths>(static_cast<TRecentlyUsedPaths*>(lOriginal.get())))
            : Make<TRecentlyUsedStrings>(lOriginal.get());
    EXPECT_EQ(Listed(lCopy.get()), Listed(lOriginal.get()));
  }
}

// --- New paths must exist ----------------------------------------------------------------

TEST_F(RecentlyUsed, NewPathsAreKeptWhenTheyExistOrCannotBeChecked)
{
  const QString lFolder = MakeFolder(S("folder"));
  const QString lFile = MakeFile(S("file.txt"));
  struct TCase
  {
    QString Added;
    QString Stored; // empty: not added
  };
  // The first two cases show normalising: "sub/.." is resolved without "sub" existing, and a
  // doubled trailing slash shrinks to one. A plain missing path is refused, but a path with a
  // wildcard names no single file and a server path is not looked up, so both are kept as given.
  const TCase lCases[] = {
      {lFolder + S("/sub/.."), lFolder},
      {lFolder + S("//"), lFolder + S("/")},
      {lFile, lFile},
      {Root() + S("/missing"), QString()},
      {Root() + S("/missing/*.txt"), Root() + S("/missing/*.txt")},
      {S("\\\\nowhere\\share\\missing"), S("\\\\nowhere\\share\\missing")},
      {S("\\\\nowhere"), S("\\\\nowhere")},
  };
  for (const TCase& c : lCases) {
    // A new list for each case keeps an entry accepted earlier from hiding a refusal.
    const Ref<TRecentlyUsedPaths> lPaths = Make<TRecentlyUsedPaths>(5);
    lPaths->Add(c.Added);
    EXPECT_EQ(Listed(lPaths.get()), c.Stored.isEmpty() ? QStringList() : QStringList{c.Stored})
        << c.Added.toStdString();
  }

  // An entry with an older time stamp is taken without looking at the disk.
  const Ref<TOpenedList<TRecentlyUsedPaths>> lPaths = Make<TOpenedList<TRecentlyUsedPaths>>(5);
  // Time stamps count in days, so 2.0 / 1440 is two minutes. That age is enough to skip the
  // existence check, while the entry stamped with the current time is checked and refused.
  lPaths->AddEntry(Root() + S("/missing"), Now() - 2.0 / 1440);
  lPaths->AddEntry(Root() + S("/missing2"), Now());
  EXPECT_EQ(Listed(lPaths.get()), QStringList{Root() + S("/missing")});
  // Neither "missing" nor "deeper" exists, yet the path must still be recognised as local.
  EXPECT_FALSE(TRecentlyUsedPaths::IsNetworkPath(Root() + S("/missing/deeper")));
}

// --- The settings store -------------------------------------------------------------------

// Settings text -> list -> settings file -> list.
TEST_F(RecentlyUsed, StoredShapeAndRoundTripThroughAnXmlFile)
{
  const QString lGone = MakeFolder(S("gone"));
  const QString lKept = MakeFolder(S("kept"));
  // One hour and half an hour ago, oldest first, which is the order the stored items are expected
  // in. Both are old enough to be read without an existence check.
  const TDateTime lStamps[] = {Now() - 1.0 / 24, Now() - 1.0 / 48};
  // The newer item comes first here, so the order found in the saved file must come from the list
  // and not from this text. Seventeen significant digits are enough to bring a double back
  // unchanged.
  const QString lXml =
      S("<Settings><Recent><Item><Path>%1</Path><TimeStamp>%2</TimeStamp></Item>"
        "<Item><Path>%3</Path><TimeStamp>%4</TimeStamp></Item></Recent></Settings>")
          .arg(lKept, QString::number(lStamps[1], 'g', 17), lGone, QString::number(lStamps[0], 'g', 17));
  const Ref<TRecentlyUsedPaths> lPaths = Make<TRecentlyUsedPaths>(5);
  EXPECT_TRUE(lPaths->ReadProperties(SettingsStore(lXml.toUtf8().constData()).get(), S("Recent")));

  const QString lFile = Root() + S("/settings.xml");
  {
    const Ref<TXMLOptionsReaderWriter> lStore =
        Make<TXMLOptionsReaderWriter>(lFile, S("Settings"), false, true, 0, true);
    // Another section is created first and left again, so that the list is written into a document
    // that already has content and from a cursor on the root.
    lStore->MoveToChildSection(S("Other"), coIfNotExists);
    lStore->MoveToParentSection();
    lPaths->WriteProperties(lStore.get(), S("Recent"));
    // WriteProperties has to return the cursor to where it was, or the caller's next section would
    // end up inside "Recent".
    EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
    // The file is read from disk right after this block, so the settings must be written out and
    // the store released by then.
    lStore->EnsureWriteSettings(false);
  }

  QFile lSaved(lFile);
  ASSERT_TRUE(lSaved.open(QIODevice::ReadOnly));
  QDomDocument lDocument;
  ASSERT_TRUE(lDocument.setContent(lSaved.readAll()));
  const QDomElement lSection = lDocument.documentElement().firstChildElement(S("Recent"));
  EXPECT_EQ(lSection.attribute(S("Type")), S("TRecentlyUsedPaths"));
  QStringList lStoredPaths;
  int lIndex = 0;
  for (QDomElement lItem = lSection.firstChildElement(); !lItem.isNull();
       lItem = lItem.nextSiblingElement(), ++lIndex) {
    EXPECT_EQ(lItem.tagName(), S("Item"));
    lStoredPaths.append(lItem.firstChildElement(S("Path")).text());
    // This must stop the test before lStamps is indexed, because a third item would read past the
    // array.
    ASSERT_LT(lIndex, 2);
    // The tolerance of 1e-8 days is about 0.9 milliseconds, which leaves room for rounding in the
    // stored text.
    EXPECT_NEAR(lItem.firstChildElement(S("TimeStamp")).text().toDouble(), lStamps[lIndex], 1e-8);
  }
  EXPECT_EQ(lStoredPaths, (QStringList{lGone, lKept}));

  // Read back later: the folder removed meanwhile stays, its time stamp being old.
  ASSERT_TRUE(QDir(lGone).removeRecursively());
  const Ref<TXMLOptionsReaderWriter> lStore = Make<TXMLOptionsReaderWriter>(lFile, S("Settings"), false, true, 0, true);
  const Ref<TRecentlyUsedPaths> lRead = Make<TRecentlyUsedPaths>(5);
  // This entry must be gone after reading: ReadProperties replaces the content of the list and
  // does not merge into it.
  lRead->Add(Root());
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), S("Recent")));
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
  EXPECT_EQ(Listed(lRead.get()), (QStringList{lKept, lGone}));
}

TEST_F(RecentlyUsed, ReadingSkipsIncompleteItemsAndKeepsTheListWithoutItsSection)
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      SettingsStore("<Settings><Searches><Item><Path>no time</Path></Item><Item><TimeStamp>40000</TimeStamp></Item>"
                    "<Item><Path>bad time</Path><TimeStamp>abc</TimeStamp></Item></Searches><Empty/></Settings>");
  const Ref<TRecentlyUsedStrings> lList = Make<TRecentlyUsedStrings>(5);
  lList->Add(S("kept"));
  // A section that does not exist leaves the list as it was.
  EXPECT_FALSE(lList->ReadProperties(lStore.get(), S("Missing")));
  EXPECT_EQ(Listed(lList.get()), QStringList{S("kept")});
  // Here the section exists, but its three items lack a time stamp, a path and a readable time
  // stamp, so none is taken. The result is false as before, yet the list is now empty: false alone
  // does not mean the list was left untouched.
  EXPECT_FALSE(lList->ReadProperties(lStore.get(), S("Searches")));
  EXPECT_EQ(lList->Count(), 0);
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));

  // A section without children, read in place: the cursor stays on it.
  ASSERT_TRUE(lStore->MoveToChildSection(S("Empty"), coNever));
  // With no section name the current section is read, so there is none to leave afterwards. Moving
  // to the parent anyway would take the caller's cursor up to Settings.
  EXPECT_FALSE(lList->ReadProperties(lStore.get(), QString()));
  EXPECT_EQ(lStore->ReadCurrentName(), S("Empty"));
}

TEST_F(RecentlyUsed, ReadingKeepsTheBoundAndAStoreThatRefusesSectionsIsLeftAlone)
{
  const char* lXml = "<Settings><Item><Path>1</Path><TimeStamp>40001</TimeStamp></Item>"
                     "<Item><Path>2</Path><TimeStamp>40002.5</TimeStamp></Item>"
                     "<Item><Path>3</Path><TimeStamp>40003</TimeStamp></Item>"
                     "<Item><Path>4</Path><TimeStamp>40002</TimeStamp></Item></Settings>";
  const Ref<TRefusingStore> lStore = SettingsStore<TRefusingStore>(lXml);
  const Ref<TRecentlyUsedStrings> lList = Make<TRecentlyUsedStrings>(2);
  // The items are not in time order: 40001, 40002.5, 40003, 40002. With a bound of 2 the latest
  // two must remain, "3" and then "2", whatever their position in the text.
  EXPECT_TRUE(lList->ReadProperties(lStore.get(), QString()));
  EXPECT_EQ(Listed(lList.get()), (QStringList{S("3"), S("2")}));

  const QByteArray lBefore = lStore->GetXMLBytes();
  // "Elsewhere" would have to be created, which this store refuses. Writing on regardless would
  // put the items into the current section, so the bytes are compared before and after.
  lList->WriteProperties(lStore.get(), S("Elsewhere"));
  EXPECT_EQ(lStore->GetXMLBytes(), lBefore);
}

// --- The desktop's recent files -----------------------------------------------------------

TEST_F(RecentlyUsed, ExistingFilesGoToTheDesktopsRecentFiles)
{
  const QString lFile = MakeFile(S("report 1.txt"));
  const Ref<TRecentlyUsedPaths> lPaths = Make<TRecentlyUsedPaths>(5);
  lPaths->Add(MakeFolder(S("only a folder")));
  // A folder joins the path list but does not reach the desktop's list, so that file has not even
  // been created yet.
  EXPECT_FALSE(QFile::exists(RecentFilesPath()));
  lPaths->Add(lFile);
  // The second add must update the existing bookmark: one bookmark element with a count of 2, not
  // two elements.
  lPaths->Add(lFile);

  QDomDocument lDocument;
  ASSERT_TRUE(lDocument.setContent(RecentFilesContent()));
  const QDomElement lBookmark = lDocument.documentElement().firstChildElement(S("bookmark"));
  // Only the space is replaced, which is enough as long as the temporary folder's path has no
  // other character that a URL must escape.
  EXPECT_EQ(lBookmark.attribute(S("href")), S("file://") + QString(lFile).replace(S(" "), S("%20")));
  EXPECT_TRUE(lBookmark.nextSiblingElement(S("bookmark")).isNull());
  const QDomElement lMetadata = lBookmark.firstChildElement(S("info")).firstChildElement(S("metadata"));
  // The document is parsed without namespace handling, so the prefix is part of the tag name and
  // has to be spelled out in these lookups.
  EXPECT_EQ(lMetadata.firstChildElement(S("mime:mime-type")).attribute(S("type")), S("text/plain"));
  const QDomElement lApplication =
      lMetadata.firstChildElement(S("bookmark:applications")).firstChildElement(S("bookmark:application"));
  EXPECT_EQ(lApplication.attribute(S("count")), S("2"));
  EXPECT_FALSE(lBookmark.attribute(S("added")).isEmpty());
}

TEST_F(RecentlyUsed, RecentFilesKeepOtherBookmarksAndLeaveDamagedFilesAlone)
{
  // The single byte E9 is not valid UTF-8. Decoding and encoding the name must give back the same
  // byte, or the file created below could not be found.
  const QString lName = DecodeFileName(QByteArray("caf\xE9.bin"));
  const QString lFile = Root() + S("/") + lName;
  const int lHandle = open(EncodeFileName(lFile).constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(lHandle, 0);
  close(lHandle);
  ASSERT_TRUE(QDir().mkpath(Root() + S("/data")));

  const QByteArray lOther = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><bookmark "
                            "href=\"file:///elsewhere/x.odt\" added=\"2020-01-01T00:00:00Z\"><title>kept</title>"
                            "</bookmark></xbel>\n";
  struct TCase
  {
    QByteArray Before;
    bool Added;
  };
  // The first text is a complete list holding a foreign bookmark, the second breaks off inside a
  // tag. The damaged one must be refused and stay the same byte for byte, since rewriting it would
  // lose what it still holds.
  for (const TCase& c : {TCase{lOther, true}, TCase{"<xbel><bookmark", false}}) {
    QFile lStored(RecentFilesPath());
    ASSERT_TRUE(lStored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lStored.write(c.Before);
    // Closing flushes the text to disk before AddToRecentFiles reads it.
    lStored.close();

    EXPECT_EQ(AddToRecentFiles(lFile, S("tester")), c.Added);
    const QByteArray lAfter = RecentFilesContent();
    if (!c.Added) {
      EXPECT_EQ(lAfter, c.Before);
      continue;
    }
    // The URL escapes the raw bytes of the file name, so E9 becomes %E9. Going through UTF-8 text
    // would give another sequence and point to no existing file.
    EXPECT_TRUE(lAfter.contains("file://" + QByteArray(EncodeFileName(Root()).toPercentEncoding("/")) + "/caf%E9.bin"));
    EXPECT_TRUE(lAfter.contains("<title>kept</title>"));
    EXPECT_TRUE(lAfter.contains("href=\"file:///elsewhere/x.odt\""));
    EXPECT_TRUE(lAfter.contains("name=\"tester\""));
  }
  // QTemporaryDir cannot remove names that are not valid UTF-8.
  EXPECT_EQ(unlink(EncodeFileName(lFile).constData()), 0);
}

// The recently used list is shared with every other program of the desktop: one that is no
// regular file is neither waited for nor replaced, and one beyond any real list's size is not
// read into memory.
TEST_F(RecentlyUsed, RecentFilesThatAreNoRegularFileOrTooLargeAreLeftAlone)
{
  ASSERT_TRUE(QDir().mkpath(Root() + S("/data")));
  const QByteArray lStored = EncodeFileName(RecentFilesPath());
  const QString lFile = Root() + S("/some.txt");
  QFile lSome(lFile);
  ASSERT_TRUE(lSome.open(QIODevice::WriteOnly));
  lSome.close();
  constexpr off_t cLarge = 17 * 1024 * 1024;
  for (const bool lFifo : {true, false}) {
    // Removes what the previous round left; in the first round there is nothing and the result is
    // ignored. Without this the second round would open the FIFO for writing and wait for a
    // reader.
    unlink(lStored.constData());
    if (lFifo) {
      ASSERT_EQ(mkfifo(lStored.constData(), 0600), 0);
    } else {
      const int lHandle = open(lStored.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      ASSERT_GE(lHandle, 0);
      ASSERT_EQ(ftruncate(lHandle, cLarge), 0); // sparse: no disk space taken
      close(lHandle);
    }
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // lambda turns a refusal into 0, the value expected in both rounds.
    EXPECT_EQ(RunGuarded([&] { return AddToRecentFiles(lFile, S("tester")) ? 1 : 0; }), 0) << lFifo;
    struct stat lAfter;
    // lstat looks at the name itself and does not follow a link, so a FIFO replaced by a link or a
    // new file would be noticed.
    ASSERT_EQ(lstat(lStored.constData(), &lAfter), 0);
    if (lFifo)
      EXPECT_TRUE(S_ISFIFO(lAfter.st_mode));
    else
      EXPECT_EQ(lAfter.st_size, cLarge);
  }
}
