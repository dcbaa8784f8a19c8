// Deduplication by links on real files in a temporary folder: which file a group keeps,
// which files become links to it, and what is refused and left as it was.
#include "core/files/Qiv.IO.Files.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "platform/Platform.Acl.h"
#include "platform/Platform.FileNames.h"
#include "search/engine/Search.Deduplication.h"
#include "search/engine/Search.Results.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Rows with only vsVisible count for ms_All but not for ms_Checked. In a run over checked files
// they are the unmarked ones, so they may be kept but are not replaced.
const TDeduplicationViewStates cShown{vsVisible};
const TDeduplicationViewStates cShownChecked{vsVisible, vsChecked};

// A file that a case wants on disk, together with the marks of its row. A larger Age means an
// older file, so of Ages 300, 100 and 200 the one with 100 is the newest.
struct TDedupFile
{
  const char* Name;
  QByteArray Content;
  int64_t Age; // seconds before now of its time of last change
  TDeduplicationViewStates Marks;
};

// Every test gets a fixture and folder of its own, but the cases inside one test share that
// folder. They therefore use different names (a1, b1, ...) or remove their files before the next
// case starts.
class Deduplication : public ::testing::Test
{
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes to a path built
  // from a folder that could not be made.
  void SetUp() override { ASSERT_TRUE(fTemp.isValid()); }

  QString In(const QString& pName) const { return fTemp.path() + u'/' + pName; }

  // The file on disk and its row, with the size and time the search saw.
  TDeduplicationMember Member(const TDedupFile& pFile)
  {
    const QString lPath = In(QString::fromUtf8(pFile.Name));
    QFile lFile(lPath);
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pFile.Content);
    // Closing writes out what is still buffered. It has to come before utime, as a later write
    // would set the time of last change back to now.
    lFile.close();
    const time_t lTime = time(nullptr) - pFile.Age;
    const struct utimbuf lTimes
    {
      lTime, lTime
    };
    // The time is set before Row is called below, because Row reads size and time from the disk.
    // In the other order the row would carry the moment of writing instead of the wanted age.
    EXPECT_EQ(::utime(EncodeFileName(lPath).constData(), &lTimes), 0);
    return {Row(lPath), pFile.Marks};
  }
  // A file of the file system, as a row of the search's results.
  // pSeen: with the size and time a search saw; else as a row read from a path list.
  static Ref<IHierarchicalObject> Row(const QString& pPath, bool pSeen = true)
  {
    // The item gets its path directly and has no root. Wrapping it as a search result gives the
    // row that Seen then asks for its setter interface.
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(Ref<IHierarchicalRoot>());
    lItem->SetFullPath(pPath);
    const Ref<IHierarchicalObject> lRow = Make<TSearchResultData>(lItem, nullptr, nullptr);
    // Without this step the row knows its path but no size or time, as the test with the swapped
    // name needs.
    if (pSeen)
      Seen(lRow);
    return lRow;
  }
  // A second name pName of the file pOf, as a row.
  TDeduplicationMember HardLink(const char* pName, const char* pOf)
  {
    // The link is made before the row, so the row finds a file to read. Both names share one inode
    // and thus one time of last change, which leaves only the name to decide between them.
    const QString lPath = In(QString::fromUtf8(pName));
    EXPECT_EQ(::link(EncodeFileName(In(QString::fromUtf8(pOf))).constData(), EncodeFileName(lPath).constData()), 0);
    return {Row(lPath), cShown};
  }
  // Runs one group through a whole run with its log; pLog gets the log's text.
  std::unique_ptr<TDeduplicationRun> RunGroup(const QList<TDeduplicationMember>& pMembers, TMarkState pMarkState,
                                              QString& pLog)
  {
    // The run is returned to the caller because its lists and result text are examined after the
    // log has been read. The order is fixed: open the log, create the work item, do the work,
    // collect its results, finish.
    auto lRun = std::make_unique<TDeduplicationRun>(Settings());
    QString lError;
    EXPECT_TRUE(lRun->OpenLog(lError)) << lError.toStdString();
    const Ref<TDeduplicationWorkItem> lWorkItem = lRun->CreateWorkItem(
        Ref<IHierarchicalObject>(Make<TDuplicatesGroup>(QStringLiteral("g"))), pMarkState, pMembers, nullptr);
    lWorkItem->DoWork();
    lRun->Collect(*lWorkItem);
    lRun->Finish(false);
    QFile lLog(In(QStringLiteral("log.csv")));
    EXPECT_TRUE(lLog.open(QIODevice::ReadOnly));
    pLog = QString::fromUtf8(lLog.readAll());
    // Each run in a test logs to the same path. Removing the log here means the text a case
    // examines comes from its own run alone.
    lLog.remove();
    return lRun;
  }
  // The order of the items is kept, so a comparison with an expected list checks the order as well
  // as the names.
  static QStringList NamesOf(const THierarchicalObjects& pItems)
  {
    QStringList lNames;
    for (const Ref<IHierarchicalObject>& lItem : pItems)
      lNames.append(NameOf(lItem));
    return lNames;
  }
  // The row takes the file's size and time as they are now: what a search saw.
  static void Seen(const Ref<IHierarchicalObject>& pRow)
  {
    TByHandleFileInformation lInformation;
    TFile::GetFileInformation(pRow->GetFullPath(), lInformation);
    const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pRow);
    // An ASSERT can only be used in a function returning void, and it leaves just this function.
    // That is why the helpers that return a value use EXPECT instead.
    ASSERT_TRUE(lSetter);
    // These are the values a run later holds against the file on disk. A test that changes a file
    // after this point therefore plays the part of a change made after the search.
    lSetter->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(lInformation.FileSize));
    lSetter->SetValue(Own(vt_LastChange), QVariant::fromValue<qint64>(int64_t(lInformation.LastWriteTime.Date)));
  }
  QList<TDeduplicationMember> Members(const QList<TDedupFile>& pFiles)
  {
    QList<TDeduplicationMember> lMembers;
    for (const TDedupFile& lFile : pFiles)
      lMembers.append(Member(lFile));
    return lMembers;
  }
  // Each call makes a new settings object, but the log path is the same each time, so a log must
  // be removed before the next run of the same test.
  Ref<TFileSearchOptions> Settings(bool pSymbolicLinks = true) const
  {
    const Ref<TFileSearchOptions> lSettings = Make<TFileSearchOptions>();
    lSettings->DeduplicateUseSymLinksForOtherDrives = pSymbolicLinks;
    lSettings->DeduplicateLogFile = In(QStringLiteral("log.csv"));
    return lSettings;
  }
  // lstat does not follow a symbolic link, so such a link shows its own inode and cannot pass for
  // a hard link to its target. 0 stands for a name that could not be examined.
  static uint64_t Inode(const QString& pPath)
  {
    struct stat lStat;
    return ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0 ? lStat.st_ino : 0;
  }
  // The file is read through its name, so a name that became a link gives the hash of the linked
  // content. A file that cannot be opened gives an empty array, which differs from any real hash,
  // even that of an empty file.
  static QByteArray Sha256(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(lFile.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
  }
  // A null item becomes a readable text, so a missing link target shows up as a failed comparison
  // instead of a crash.
  static QString NameOf(const Ref<IHierarchicalObject>& pItem)
  {
    return pItem ? QFileInfo(pItem->GetFullPath()).fileName() : QStringLiteral("<none>");
  }

  // QTemporaryDir deletes the folder with its content when the fixture is destroyed, so files that
  // a test leaves behind need no clean-up.
  QTemporaryDir fTemp;
};

// LinkTarget is asked directly and DoWork is not called, so no file is replaced and only the
// choice is tested. In the first case the ages 300, 100 and 200 make a2 the newest; in the second
// the mark outweighs the age, so b1 (300) is kept before b2 (100).
TEST_F(Deduplication, TheKeptFileIsAnUnmarkedOneOnTheDriveElseAMarkedOneNewestFirst)
{
  const QByteArray lSame = "same bytes";
  struct TCase
  {
    const char* Name;
    TMarkState MarkState;
    QList<TDedupFile> Files;
    bool OtherDrive; // asked for a drive none of the files is on
    const char* Kept;
  };
  const QList<TCase> lCases = {
      {"all marked: the newest",
       ms_Checked,
       {{"a1", lSame, 300, cShownChecked}, {"a2", lSame, 100, cShownChecked}, {"a3", lSame, 200, cShownChecked}},
       false,
       "a2"},
      {"an unmarked older file before a marked newer one",
       ms_Checked,
       {{"b1", lSame, 300, cShown}, {"b2", lSame, 100, cShownChecked}},
       false,
       "b1"},
      {"the newest of several unmarked",
       ms_Checked,
       {{"c1", lSame, 300, cShown}, {"c2", lSame, 200, cShown}, {"c3", lSame, 100, cShownChecked}},
       false,
       "c2"},
      {"every file of ms_All: the newest",
       ms_All,
       {{"d1", lSame, 100, cShown}, {"d2", lSame, 200, cShown}},
       false,
       "d1"},
      {"equal times: the greater name", ms_All, {{"e1", lSame, 100, cShown}, {"e2", lSame, 100, cShown}}, false, "e2"},
      {"unselected before selected",
       ms_Selected,
       {{"f1", lSame, 100, TDeduplicationViewStates{vsVisible, vsSelected}}, {"f2", lSame, 200, cShown}},
       false,
       "f2"},
      {"no file on the drive: the unmarked one anywhere",
       ms_Checked,
       {{"g1", lSame, 300, cShown}, {"g2", lSame, 100, cShownChecked}},
       true,
       "g1"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QList<TDeduplicationMember> lMembers = Members(lCase.Files);
    const Ref<TDeduplicationWorkItem> lWorkItem =
        Make<TDeduplicationWorkItem>(Ref<IHierarchicalObject>(Make<TDuplicatesGroup>(QStringLiteral("g"))),
                                     lCase.MarkState, lMembers, Settings(), nullptr, nullptr);
    // All files lie in the one temporary folder, so the drive of the first member stands for the
    // whole group.
    const std::optional<uint64_t> lDrive = lWorkItem->DriveOf(lMembers.first().Item);
    ASSERT_TRUE(lDrive.has_value());
    // The drive number plus one matches none of the members, which forces the fallback to a file
    // on another drive. For g1 and g2 that fallback still prefers the unmarked g1, though g2 is
    // newer.
    EXPECT_EQ(NameOf(lWorkItem->LinkTarget(lCase.OtherDrive ? std::optional<uint64_t>(*lDrive + 1) : lDrive)),
              QString::fromUtf8(lCase.Kept));
    // With no drive given, the answer must be the same, since all members share one drive.
    EXPECT_EQ(NameOf(lWorkItem->LinkTarget(std::nullopt)), QString::fromUtf8(lCase.Kept));
  }
}

TEST_F(Deduplication, MarkedEqualFilesBecomeLinksToTheKeptOneAndAnythingElseIsRefusedUnchanged)
{
  const QByteArray lSame(3 * 1024 * 1024 + 17, 'x'); // beyond one compare block
  // The copy has the same size and differs only at its very end. Neither a comparison of sizes nor
  // one of the first blocks can tell it apart, only one that reads to the last byte.
  QByteArray lLastByte = lSame;
  lLastByte[lLastByte.size() - 1] = 'y';
  // Changed is null where no file is touched after the rows were made. RefusedCode is 0 in the
  // cases that expect no refusal, where no error is there to be compared with it.
  struct TCase
  {
    const char* Name;
    TMarkState MarkState;
    QList<TDedupFile> Files;
    // Applied after the "search": the member to change, and how.
    const char* Changed;
    // True overwrites the first byte, so size stays and content and time change. False appends
    // four bytes, so the size changes too.
    bool ChangeKeepsSize;
    QStringList Replaced;
    QStringList Refused;
    uint32_t RefusedCode;
  };
  // The changed cases also show that the kept file is chosen by the time stored in the row.
  // Writing to d1 makes it the newest file on disk, yet d2 (age 100 against 300) must be kept and
  // d1 refused. In the last case the kept f2 is the changed one, so f1 is refused although it was
  // not touched itself.
  const QList<TCase> lCases = {
      {"three equal files",
       ms_All,
       {{"a1", lSame, 300, cShown}, {"a2", lSame, 100, cShown}, {"a3", lSame, 200, cShown}},
       nullptr,
       false,
       {QStringLiteral("a1"), QStringLiteral("a3")},
       {},
       0},
      {"the unchecked file stays and is kept",
       ms_Checked,
       {{"b1", lSame, 300, cShown}, {"b2", lSame, 100, cShownChecked}, {"b3", lSame, 200, cShownChecked}},
       nullptr,
       false,
       {QStringLiteral("b2"), QStringLiteral("b3")},
       {},
       0},
      {"a member differing in its last byte",
       ms_All,
       {{"c1", lSame, 300, cShown}, {"c2", lSame, 100, cShown}, {"c3", lLastByte, 200, cShown}},
       nullptr,
       false,
       {QStringLiteral("c1")},
       {QStringLiteral("c3")},
       TDeduplicationWorkItem::cChangedCode},
      {"a member grown since the search",
       ms_All,
       {{"d1", lSame, 300, cShown}, {"d2", lSame, 100, cShown}},
       "d1",
       false,
       {},
       {QStringLiteral("d1")},
       TDeduplicationWorkItem::cChangedCode},
      {"a member rewritten with its size since the search",
       ms_All,
       {{"e1", lSame, 300, cShown}, {"e2", lSame, 100, cShown}},
       "e1",
       true,
       {},
       {QStringLiteral("e1")},
       TDeduplicationWorkItem::cChangedCode},
      {"the kept file changed since the search",
       ms_All,
       {{"f1", lSame, 300, cShown}, {"f2", lSame, 100, cShown}},
       "f2",
       true,
       {},
       {QStringLiteral("f1")},
       TDeduplicationWorkItem::cChangedCode},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The rows take size and time here, before the change below. If the change came first, the
    // rows would already describe the changed file and there would be nothing to refuse.
    const QList<TDeduplicationMember> lMembers = Members(lCase.Files);
    if (lCase.Changed) {
      QFile lFile(In(QString::fromUtf8(lCase.Changed)));
      // ReadWrite does not truncate and starts at position 0, so the single byte written replaces
      // the first one. WriteOnly would empty the file and thereby change its size.
      ASSERT_TRUE(lFile.open(lCase.ChangeKeepsSize ? QIODevice::ReadWrite : QIODevice::Append));
      lFile.write(lCase.ChangeKeepsSize ? "z" : "more");
      lFile.close();
    }
    // The hashes are taken after the change and before the run, so a difference found later can
    // only come from the run.
    QMap<QString, QByteArray> lSha;
    for (const TDedupFile& lFile : lCase.Files)
      lSha[QString::fromUtf8(lFile.Name)] = Sha256(In(QString::fromUtf8(lFile.Name)));
    TDeduplicationRun lRun(Settings());
    QString lError;
    ASSERT_TRUE(lRun.OpenLog(lError)) << lError.toStdString();
    const Ref<TDeduplicationWorkItem> lWorkItem = lRun.CreateWorkItem(
        Ref<IHierarchicalObject>(Make<TDuplicatesGroup>(QStringLiteral("g"))), lCase.MarkState, lMembers, nullptr);
    lWorkItem->DoWork();
    lRun.Collect(*lWorkItem);
    lRun.Finish(false);

    QStringList lReplaced, lRefused;
    for (const Ref<IHierarchicalObject>& lItem : lRun.DeduplicatedItems())
      lReplaced.append(NameOf(lItem));
    // A refused row itself carries the error code and a text for it, so both are read from the
    // item and not from the run.
    for (const Ref<IHierarchicalObject>& lItem : lRun.DeduplicationErrors()) {
      lRefused.append(NameOf(lItem));
      EXPECT_EQ(lItem->GetPlainValue(Own(vt_ErrorCode)), lCase.RefusedCode);
      EXPECT_FALSE(lItem->GetFormattedString(Own(vt_Error)).isEmpty());
    }
    EXPECT_EQ(lReplaced, lCase.Replaced);
    EXPECT_EQ(lRefused, lCase.Refused);
    // Every name keeps its bytes; the replaced ones share the kept file's inode, the refused
    // ones keep their own.
    const Ref<IHierarchicalObject> lKept = lWorkItem->LinkTarget(std::nullopt);
    for (const TDedupFile& lFile : lCase.Files) {
      const QString lName = QString::fromUtf8(lFile.Name);
      EXPECT_EQ(Sha256(In(lName)), lSha[lName]) << lFile.Name;
      // The kept file is left out, since comparing its inode with itself would say nothing.
      if (lName != NameOf(lKept)) {
        // Comparing the two truth values checks both directions at once: a replaced name must
        // share the kept file's inode, and a name that was not replaced must not.
        EXPECT_EQ(Inode(In(lName)) == Inode(lKept->GetFullPath()), lCase.Replaced.contains(lName)) << lFile.Name;
      }
    }
    // The log names each replaced or refused file with the kept one; the run's own lines.
    QFile lLog(In(QStringLiteral("log.csv")));
    ASSERT_TRUE(lLog.open(QIODevice::ReadOnly));
    const QString lText = QString::fromUtf8(lLog.readAll());
    // The changed path is followed by the kept one in the same log line. Both the quoted and the
    // unquoted form of the fields are accepted.
    for (const QString& lName : lCase.Replaced + lCase.Refused)
      EXPECT_TRUE(lText.contains(In(lName) + QStringLiteral("\",\"") + lKept->GetFullPath()) ||
                  lText.contains(In(lName) + QStringLiteral(",") + lKept->GetFullPath()))
          << lName.toStdString() << "\n"
          << lText.toStdString();
    EXPECT_TRUE(lText.contains(QStringLiteral("Start replacing duplicates by links.")));
    EXPECT_TRUE(lText.contains(QStringLiteral("Operation finished.")));
    // Qt reports the owner's rights twice, as owner and as current user. The exact comparison thus
    // means mode 0600: neither the group nor others may read the listed paths.
    EXPECT_TRUE(QFileInfo(lLog).permissions() ==
                (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    lLog.close();
    // The next case opens a log at the same path, and its checks must not be met by lines of this
    // one.
    QFile::remove(In(QStringLiteral("log.csv")));
  }
}

TEST_F(Deduplication, NamesThatAlreadyAreOneFileAreDoneAndCountedNotFailed)
{
  const QByteArray lSame(64 * 1024 + 5, 's');
  // a2 is a second name of a1; the greater name of the two is kept, a3 is an equal copy.
  QList<TDeduplicationMember> lMembers = Members({{"a1", lSame, 100, cShown}, {"a3", lSame, 300, cShown}});
  // a1 and a2 have equal times because they are one inode, so the greater name a2 is kept. a1 is
  // then already linked, and only a3 is really replaced.
  lMembers.append(HardLink("a2", "a1"));
  // b1 and b2 are one file and all the group has.
  QList<TDeduplicationMember> lPair = Members({{"b1", lSame, 100, cShown}});
  lPair.append(HardLink("b2", "b1"));
  struct TCase
  {
    const char* Name;
    QList<TDeduplicationMember> Members;
    QStringList Replaced;
    QStringList AlreadyLinked;
  };
  // The files of both groups exist before the first case runs. Their names do not overlap, so
  // neither run touches the other's files.
  for (const TCase& lCase :
       {TCase{"a pair of one inode", lPair, {}, {QStringLiteral("b1")}},
        TCase{"two names of the kept file and a copy", lMembers, {QStringLiteral("a3")}, {QStringLiteral("a1")}}}) {
    SCOPED_TRACE(lCase.Name);
    QString lLog;
    const std::unique_ptr<TDeduplicationRun> lRun = RunGroup(lCase.Members, ms_All, lLog);
    EXPECT_TRUE(lRun->DeduplicationErrors().isEmpty()) << lRun->ResultText().toStdString();
    // Names that already were one file are listed apart from the replaced ones, so the two lists
    // together tell which replacements freed space.
    EXPECT_EQ(NamesOf(lRun->DeduplicatedItems()), lCase.Replaced);
    EXPECT_EQ(NamesOf(lRun->AlreadyLinkedItems()), lCase.AlreadyLinked);
    EXPECT_TRUE(lRun->ResultText().contains(
        QStringLiteral("1 files already were links to their kept file; they free nothing.")))
        << lRun->ResultText().toStdString();
    EXPECT_FALSE(lLog.contains(QStringLiteral("Failed to create link"))) << lLog.toStdString();
    EXPECT_TRUE(lLog.contains(QStringLiteral("Already linked"))) << lLog.toStdString();
    // Every name of the group is now one file.
    for (const TDeduplicationMember& lMember : lCase.Members)
      EXPECT_EQ(Inode(lMember.Item->GetFullPath()), Inode(lCase.Members.first().Item->GetFullPath()));
  }
}

TEST_F(Deduplication, AFileOfAnotherOwnerGroupModeOrAccessListIsNeverLinkedAndTheOthersGoOn)
{
  const QByteArray lSame(64 * 1024 + 9, 'o');
  // Each change is a function that takes a path and returns whether it worked, so the loop can
  // apply any of them to any file and stop if it failed.
  const auto lChmod = [](mode_t pMode) {
    return [pMode](const QString& pPath) { return ::chmod(EncodeFileName(pPath).constData(), pMode) == 0; };
  };
  // chown leaves an id unchanged where -1 is passed, which lets one case alter only the owner and
  // another only the group.
  const auto lChown = [](uid_t pOwner, gid_t pGroup) {
    return [pOwner, pGroup](const QString& pPath) {
      return ::chown(EncodeFileName(pPath).constData(), pOwner, pGroup) == 0;
    };
  };
  // Mode 0644 stays; only the list has one more reader.
  const auto lNamedUser = [](const QString& pPath) {
    // An access list with a named user must also have a mask, and the mask then appears as the
    // group bits of the mode. With read alone in it the mode still reads 0644, so comparing modes
    // would not notice the added reader.
    const TAclEntries lAccess{{TAclTag::UserObj, 0, cAclRead | cAclWrite},
                              {TAclTag::User, 1234, cAclRead},
                              {TAclTag::GroupObj, 0, cAclRead},
                              {TAclTag::Mask, 0, cAclRead},
                              {TAclTag::Other, 0, cAclRead}};
    return WritePathAcl(pPath, TFollowLinks::No, lAccess, nullptr) == 0;
  };
  // Only root may give a file to another owner, so the cases that need this depend on it.
  const bool lRoot = ::geteuid() == 0;
  struct TCase
  {
    const char* Name;
    bool NeedsRoot;
    // The kept file k (the newest) or the file o gets what the other two do not have.
    bool OnKept;
    std::function<bool(const QString&)> Change;
    QStringList Replaced;
    QStringList Refused;
  };
  // k has age 100 and is kept in each case. Where only o is altered, c still matches k and is
  // linked while o is refused; where k itself is altered, neither c nor o matches it and both are
  // refused.
  const QList<TCase> lCases = {
      {"another mode", false, false, lChmod(0755), {QStringLiteral("c")}, {QStringLiteral("o")}},
      {"set-uid", false, false, lChmod(04644), {QStringLiteral("c")}, {QStringLiteral("o")}},
      {"a named user in the access list", false, false, lNamedUser, {QStringLiteral("c")}, {QStringLiteral("o")}},
      {"another owner", true, false, lChown(1234, uid_t(-1)), {QStringLiteral("c")}, {QStringLiteral("o")}},
      {"another group", true, false, lChown(uid_t(-1), 1234), {QStringLiteral("c")}, {QStringLiteral("o")}},
      // Root's older script and another user's newer copy: the copy is kept, the script
      // keeps its own inode.
      {"the kept file of another owner and mode",
       true,
       true,
       [](const QString& pPath) { return ::chown(EncodeFileName(pPath).constData(), 1234, 1234) == 0; },
       {},
       {QStringLiteral("c"), QStringLiteral("o")}},
  };
  // The names are gathered and the skip is reported at the end, because GTEST_SKIP leaves the test
  // at once and would drop the cases that can run without root.
  QStringList lSkipped;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    if (lCase.NeedsRoot && !lRoot) {
      lSkipped.append(QString::fromUtf8(lCase.Name));
      continue;
    }
    const QList<TDeduplicationMember> lMembers =
        Members({{"k", lSame, 100, cShown}, {"c", lSame, 300, cShown}, {"o", lSame, 200, cShown}});
    // The mode of a new file depends on the process's umask. Setting 0644 on all three makes the
    // change below the only difference between them.
    for (const char* lName : {"k", "c", "o"})
      ASSERT_EQ(::chmod(EncodeFileName(In(QString::fromUtf8(lName))).constData(), 0644), 0);
    const QString lChanged = In(QString::fromUtf8(lCase.OnKept ? "k" : "o"));
    // Changing mode, owner or access list leaves size and time of last change alone. The rows
    // still match their files, so the refusal must come from the ownership check and not from the
    // one for changed files.
    ASSERT_TRUE(lCase.Change(lChanged)) << std::strerror(errno);
    QMap<QString, struct stat> lBefore;
    // The state is recorded after the change, as this is what a refused file must still have when
    // the run is over.
    for (const char* lName : {"k", "c", "o"})
      ASSERT_EQ(::lstat(EncodeFileName(In(QString::fromUtf8(lName))).constData(), &lBefore[QString::fromUtf8(lName)]),
                0);

    QString lLog;
    const std::unique_ptr<TDeduplicationRun> lRun = RunGroup(lMembers, ms_All, lLog);
    EXPECT_EQ(NamesOf(lRun->DeduplicatedItems()), lCase.Replaced);
    EXPECT_EQ(NamesOf(lRun->DeduplicationErrors()), lCase.Refused);
    for (const Ref<IHierarchicalObject>& lRefused : lRun->DeduplicationErrors()) {
      EXPECT_EQ(lRefused->GetPlainValue(Own(vt_ErrorCode)), TDeduplicationWorkItem::cOtherOwnerCode);
      const QString lPath = lRefused->GetFullPath();
      // Named in the result text (standard error without a window) and in the log.
      EXPECT_TRUE(
          lRun->ResultText().contains(lPath + QStringLiteral(": ") + lRefused->GetFormattedString(Own(vt_Error))))
          << lRun->ResultText().toStdString();
      EXPECT_TRUE(lLog.contains(lPath)) << lLog.toStdString();
      // Its own inode, owner and mode, untouched.
      struct stat lNow;
      ASSERT_EQ(::lstat(EncodeFileName(lPath).constData(), &lNow), 0);
      const struct stat& lThen = lBefore[NameOf(lRefused)];
      EXPECT_EQ(lNow.st_ino, lThen.st_ino);
      EXPECT_EQ(lNow.st_mode, lThen.st_mode);
      EXPECT_EQ(lNow.st_uid, lThen.st_uid);
      EXPECT_EQ(lNow.st_gid, lThen.st_gid);
      // A count of one shows that no other name was attached to the refused file's inode either.
      EXPECT_EQ(lNow.st_nlink, 1u);
    }
    EXPECT_TRUE(lLog.contains(QStringLiteral("differs from those of the kept file"))) << lLog.toStdString();
    // The files alike go on: they became names of the kept file.
    for (const QString& lName : lCase.Replaced)
      EXPECT_EQ(Inode(In(lName)), lBefore[QStringLiteral("k")].st_ino) << lName.toStdString();
    // A replaced c is still a second name of k. Without the removal, writing c for the next case
    // would write into k as well, and a changed owner, mode or access list would be carried over.
    for (const char* lName : {"k", "c", "o"})
      QFile::remove(In(QString::fromUtf8(lName)));
  }
  if (!lSkipped.isEmpty())
    GTEST_SKIP() << "not run as root, so no file can be given another owner: "
                 << lSkipped.join(QStringLiteral(", ")).toStdString();
}

TEST_F(Deduplication, AKeptNamePlantedAsALinkAfterTheListingRedirectsNothing)
{
  // Rows of a path list carry no search values; the kept name (the newer file) is then
  // swapped for a symbolic link to an equal file outside the group.
  const QByteArray lSame(64 * 1024 + 3, 'v');
  // Called only to create the three files; the rows it returns, which hold sizes and times, are
  // dropped. The file victim has equal content but is not a member of the group.
  Members({{"r-a", lSame, 300, cShown}, {"r-b", lSame, 100, cShown}, {"victim", lSame, 200, cShown}});
  // The rows are made while r-b is still a regular file, but without search values, so there is no
  // stored size or time that could give the swap away.
  const QList<TDeduplicationMember> lMembers{{Row(In(QStringLiteral("r-a")), false), cShown},
                                             {Row(In(QStringLiteral("r-b")), false), cShown}};
  ASSERT_EQ(::rename(EncodeFileName(In(QStringLiteral("r-b"))).constData(),
                     EncodeFileName(In(QStringLiteral("r-b.orig"))).constData()),
            0);
  // The relative target is resolved in the folder of the link itself, so r-b now leads to victim.
  // Its content equals that of r-a, so comparing bytes through the link would find no difference.
  ASSERT_EQ(::symlink("victim", EncodeFileName(In(QStringLiteral("r-b"))).constData()), 0);
  const uint64_t lBefore = Inode(In(QStringLiteral("r-a")));
  QString lLog;
  const std::unique_ptr<TDeduplicationRun> lRun = RunGroup(lMembers, ms_All, lLog);
  EXPECT_TRUE(lRun->DeduplicatedItems().isEmpty());
  // r-a is reported as an error and not passed over in silence, even though its own file did not
  // change.
  EXPECT_EQ(NamesOf(lRun->DeduplicationErrors()), QStringList{QStringLiteral("r-a")});
  struct stat lNow;
  ASSERT_EQ(::lstat(EncodeFileName(In(QStringLiteral("r-a"))).constData(), &lNow), 0);
  // The same inode, still a regular file with a single name, shows that r-a was replaced neither
  // by a symbolic link nor by a hard link.
  EXPECT_TRUE(S_ISREG(lNow.st_mode));
  EXPECT_EQ(lNow.st_ino, lBefore);
  EXPECT_EQ(lNow.st_nlink, 1u);
  ASSERT_EQ(::lstat(EncodeFileName(In(QStringLiteral("victim"))).constData(), &lNow), 0);
  // Had the link been followed when r-a was replaced by a hard link, victim would now have two
  // names.
  EXPECT_EQ(lNow.st_nlink, 1u);
}

// This needs no files, so it runs without the fixture. It tests the two functions on marks by
// themselves.
TEST(DeduplicationMarks, AMarkStateTakesTheFilesWithItsViewStateOrWithoutItsOpposites)
{
  struct TCase
  {
    TMarkState MarkState;
    TDeduplicationViewStates ViewStates;
    bool Has;
  };
  // The un-states look only for the absence of their own mark: a checked row still counts as
  // unselected. ms_UnSpecified takes even a row without any view state, while ms_All needs the row
  // to be visible.
  const QList<TCase> lCases = {
      {ms_All, {vsVisible}, true},
      {ms_All, {}, false},
      {ms_Checked, {vsVisible, vsChecked}, true},
      {ms_Checked, {vsVisible}, false},
      {ms_UnChecked, {vsVisible}, true},
      {ms_UnChecked, {vsChecked}, false},
      {ms_Selected, {vsSelected}, true},
      {ms_UnSelected, {vsSelected}, false},
      {ms_UnSelected, {vsChecked}, true},
      {ms_UnSpecified, {}, true},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(HasMarkState(lCase.ViewStates, lCase.MarkState), lCase.Has)
        << int(lCase.MarkState) << " " << int(lCase.ViewStates.Bits());
  // Each pair is checked in both directions, so taking the opposite twice leads back to the start.
  // ms_All and ms_UnSpecified are their own opposites.
  for (const auto& [lState, lOpposite] :
       {std::pair{ms_All, ms_All}, std::pair{ms_Checked, ms_UnChecked}, std::pair{ms_Selected, ms_UnSelected},
        std::pair{ms_UnSpecified, ms_UnSpecified}}) {
    EXPECT_EQ(OppositeMarkState(lState), lOpposite);
    EXPECT_EQ(OppositeMarkState(lOpposite), lState);
  }
}

} // namespace
