// The file content condition on fixture files: split search texts, operators, folders and
// offline files, how each kind of item is reached (path, stream, local copy), cancellation,
// the keyword query, and items that are not regular files.
#include "ExpressionTestSupport.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.Streams.h"
#include "model/Qiv.ModelSettings.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With this attribute an item is refused with error 4350, unless the current settings have
// DoNotDownloadOfflineFiles switched off.
constexpr TAttributes cOffline = 0x1000;

TShellColumnId ContentColumn(int pPid)
{
  return PatternColumn(pPid);
}

// The column and the flag are both set from pCaseSensitive, so they agree on creation: 59 with
// case, 60 without. The condition may answer another column afterwards, as the XML test shows.
Ref<TFileContentExpression> Content(const QString& pValue, TStringOperator pOperator, bool pNegate = false,
                                    bool pWholeWord = false, bool pCaseSensitive = false)
{
  return Make<TFileContentExpression>(TStringExpressionParameters::Create(
      pValue, pOperator, ContentColumn(pCaseSensitive ? 59 : 60), pNegate, pWholeWord, pCaseSensitive));
}

// An item whose content is only reachable as a stream.
class TStreamItem : public TTestItem, public virtual IStream
{
public:
  // The "ftp:" prefix is not one of those searched by path, and no full path is set, so the bytes
  // can be reached through IStream alone.
  TStreamItem(const QString& pName, QByteArray pBytes)
      : TTestItem(pName)
      , fBytes(std::move(pBytes))
  {
    SetText(vt_ProtocolPrefix, QStringLiteral("ftp:"));
  }
  qint64 Read(char* pBuffer, qint64 pCount) override
  {
    // Limits the read to what is left: with 10 bytes, position 8 and pCount 4 it gives 2. At or
    // past the end the difference is zero or negative and becomes 0, which tells the reader that
    // the data is over. pCount must not be negative, since clamp needs its lower bound to be no
    // greater than its upper one.
    const qint64 lCount = std::clamp<qint64>(fBytes.size() - fPosition, 0, pCount);
    std::copy_n(fBytes.constData() + fPosition, lCount, pBuffer);
    fPosition += lCount;
    return lCount;
  }
  qint64 Write(const char*, qint64) override { throw EOSError(QStringLiteral("read-only"), 5); }
  qint64 Seek(qint64 pOffset, int pOrigin) override
  {
    // Origin 1 counts from the current position, 2 from the end, any other value from the start;
    // offset -3 from the end of 10 bytes gives 7. A position past the end is accepted, and the
    // next Read then returns 0.
    fPosition = pOffset + (pOrigin == 1 ? fPosition : pOrigin == 2 ? fBytes.size() : 0);
    return fPosition;
  }
  qint64 Size() override { return fBytes.size(); }
  void SetSize(qint64) override {}

private:
  QByteArray fBytes;
  qint64 fPosition = 0;
};

// An item of a remote target that provides a local copy of its file.
class TCopiedItem : public TTestItem, public virtual ITemporaryFile
{
public:
  // The full path lies under /remote/ and is not where the copy is, so a match on this item shows
  // that the text came from GetFilePath.
  TCopiedItem(const QString& pName, const QString& pCopy)
      : TTestItem(pName)
      , fCopy(pCopy)
  {
    SetText(vt_ProtocolPrefix, QStringLiteral("ssh:"));
    SetText(vt_FullPath, QStringLiteral("/remote/") + pName);
  }
  // Just hands out the path. The file belongs to whoever wrote it, here the fixture's temporary
  // directory, and the item does not delete it.
  QString GetFilePath() override { return fCopy; }

private:
  QString fCopy;
};

class FileContentCondition : public ::testing::Test
{
protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes to a directory
  // that could not be created.
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  // The current settings are shared by the whole process, so a test that set links or offline
  // downloads would otherwise change the outcome of the tests after it.
  void TearDown() override { TModelSettings::SetCurrent(nullptr); }

  // Replaces a file of the same name. The file is closed, and so flushed, when lFile goes out of
  // scope, which is before a caller can use the path. The check is an EXPECT because an ASSERT
  // cannot be used in a function that returns a value.
  QString Write(const QString& pName, const QByteArray& pContent) const
  {
    const QString lPath = fDir.filePath(pName);
    QFile lFile(lPath);
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pContent);
    return lPath;
  }
  // An item named pName at pPath, whatever is there.
  static Ref<TTestItem> PathItem(const QString& pName, const QString& pPath,
                                 const QString& pPrefix = QStringLiteral("file:"))
  {
    Ref<TTestItem> lItem = Make<TTestItem>(pName);
    lItem->SetText(vt_FullPath, pPath);
    lItem->SetText(vt_ProtocolPrefix, pPrefix);
    return lItem;
  }
  Ref<TTestItem> FileItem(const QString& pName, const QByteArray& pContent,
                          const QString& pPrefix = QStringLiteral("file:"))
  {
    return PathItem(pName, Write(pName, pContent), pPrefix);
  }
  // The scan's link setting for what follows.
  static void SetFollowLinks(bool pFollow)
  {
    // Starts from a new settings object each time, so a call drops the link option of an earlier
    // call along with any other setting made before it.
    auto lSettings = std::make_shared<TModelSettings>();
    if (pFollow)
      lSettings->HierarchicalEnumeratorOptions.Include(heoFollowLinks);
    TModelSettings::SetCurrent(lSettings);
  }
  Ref<TTestItem> DocumentItem(const QString& pName, const QString& pText)
  {
    Ref<TTestItem> lItem = Make<TTestItem>(pName);
    const QString lPath = fDir.filePath(pName);
    // The working directory for the document's parts carries the item's name, so two documents in
    // one test stay apart.
    EXPECT_TRUE(TextExtractionFixtures::MakeDocx(lPath, {pText}, fDir.filePath(QStringLiteral("parts-") + pName)));
    lItem->SetText(vt_FullPath, lPath);
    lItem->SetText(vt_ProtocolPrefix, QStringLiteral("file:"));
    return lItem;
  }
  static TMatchResultValue Match(const Ref<TFileContentExpression>& pCondition, const Ref<TTestItem>& pItem)
  {
    return pCondition->Matches(pItem.get())->Value();
  }

  // Created anew for each test, as the fixture is, and removed with it; file names may therefore
  // repeat from test to test.
  QTemporaryDir fDir;
};

} // namespace

// In braces with a semicolon, all the texts have to occur: "only alpha here" lacks beta and gives
// NoMatch. Without the braces nothing is split, and "alpha;beta" is looked for as it stands, which
// "alpha and beta" does not contain.
TEST_F(FileContentCondition, BracesWithSemicolonsSplitTheSearchTexts)
{
  const Ref<TTestItem> lBoth = FileItem(QStringLiteral("both.txt"), "alpha and beta");
  const Ref<TTestItem> lOne = FileItem(QStringLiteral("one.txt"), "only alpha here");
  const Ref<TTestItem> lBraced = FileItem(QStringLiteral("braced.txt"), "a {alpha} in braces");
  struct TCase
  {
    const char* Value;
    // Points at one of the local references above, which outlive the table.
    const Ref<TTestItem>* Item;
    TMatchResultValue Expected;
  } const cCases[] = {
      {"{alpha;beta}", &lBoth, TMatchResultValue::Match},
      {"{alpha;beta}", &lOne, TMatchResultValue::NoMatch},
      {"{alpha}", &lBraced, TMatchResultValue::Match},
      {"{alpha}", &lOne, TMatchResultValue::NoMatch}, // no ";": the braces are part of the text
      {"alpha;beta", &lBoth, TMatchResultValue::NoMatch},
  };
  for (const TCase& c : cCases)
    EXPECT_EQ(Match(Content(QString::fromLatin1(c.Value), TStringOperator::Contains), *c.Item), c.Expected)
        << c.Value << " in " << (*c.Item)->GetObjectName().toStdString();
}

TEST_F(FileContentCondition, OperatorsCaseAndWholeWords)
{
  // The second line starts with "reported", which lets "^reported" match: the anchor holds at the
  // start of a line, not just at the start of the text. "Quarterly" is the one word containing
  // "quarter", so the whole-word search for the shorter text fails.
  const Ref<TTestItem> lItem = FileItem(QStringLiteral("t.txt"), "The Quarterly Report\nreported 42 items\n");
  using enum TStringOperator;
  struct TCase
  {
    const char* Value;
    TStringOperator Operator;
    bool Negate;
    bool WholeWord;
    bool CaseSensitive;
    // A pattern that does not compile counts as not found and raises no error: "(broken" gives
    // NoMatch for MatchesRegEx and therefore Match for NotMatchesRegEx.
    TMatchResultValue Expected;
  } const cCases[] = {
      {"report", Contains, false, false, false, TMatchResultValue::Match},
      {"report", Contains, false, false, true, TMatchResultValue::Match}, // "reported"
      {"REPORT", Contains, false, false, true, TMatchResultValue::NoMatch},
      {"quarter", Contains, false, true, false, TMatchResultValue::NoMatch},
      {"quarterly", Contains, false, true, false, TMatchResultValue::Match},
      {"missing", NotContains, false, false, false, TMatchResultValue::Match},
      {"report", NotContains, false, false, false, TMatchResultValue::NoMatch},
      {"report", Contains, true, false, false, TMatchResultValue::NoMatch}, // negated
      {"^reported \\d+", MatchesRegEx, false, false, false, TMatchResultValue::Match},
      {"^REPORTED", MatchesRegEx, false, false, true, TMatchResultValue::NoMatch},
      {"^REPORTED", MatchesRegEx, false, false, false, TMatchResultValue::Match},
      {"^reported", NotMatchesRegEx, false, false, false, TMatchResultValue::NoMatch},
      {"(broken", MatchesRegEx, false, false, false, TMatchResultValue::NoMatch},
      {"(broken", NotMatchesRegEx, false, false, false, TMatchResultValue::Match},
  };
  for (const TCase& c : cCases) {
    const auto lCondition = Content(QString::fromLatin1(c.Value), c.Operator, c.Negate, c.WholeWord, c.CaseSensitive);
    EXPECT_EQ(Match(lCondition, lItem), c.Expected) << c.Value << " operator " << int(c.Operator);
  }
}

TEST_F(FileContentCondition, OtherOperatorsAreNotSupported)
{
  const Ref<TTestItem> lItem = FileItem(QStringLiteral("t.txt"), "text");
  for (const TStringOperator lOperator : {TStringOperator::Equals, TStringOperator::StartsWith}) {
    // The failure line after the call is reached when nothing was thrown; an exception of another
    // type leaves the test and fails it as well. The message is compared in full, so its wording
    // has to change in both places.
    try {
      Match(Content(QStringLiteral("text"), lOperator), lItem);
      ADD_FAILURE() << "no error for operator " << int(lOperator);
    } catch (const ENotImplemented& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Only \"Contains\", \"Not Contains\" \"Matches RegEx\" and \"Not Matches "
                                            "RegEx\" are supported at the moment"));
    }
  }
}

TEST_F(FileContentCondition, FoldersNeverMatchAndOfflineFilesAreNotDownloaded)
{
  Ref<TTestItem> lFolder = Make<TTestItem>(QStringLiteral("folder"), true);
  lFolder->SetText(vt_FullPath, fDir.path());
  lFolder->SetText(vt_ProtocolPrefix, QStringLiteral("file:"));
  // NotContains is the critical one: a folder holds no text, and "does not contain" must not turn
  // that into a match. Anything other than Match is accepted, so NeverMatch is fine too.
  for (const TStringOperator lOperator : {TStringOperator::Contains, TStringOperator::NotContains})
    EXPECT_NE(Match(Content(QStringLiteral("x"), lOperator), lFolder), TMatchResultValue::Match);

  const Ref<TTestItem> lCloud = FileItem(QStringLiteral("cloud.txt"), "cloud text");
  // The file is on disk and readable; the attribute alone causes the refusal. No settings have
  // been installed in this test yet, so refusing is the default.
  lCloud->SetPlain(vt_Attributes, cOffline);
  const auto lCondition = Content(QStringLiteral("cloud"), TStringOperator::Contains);
  try {
    // An error and not a NoMatch, so the caller can tell a skipped file from one that was searched
    // without success.
    Match(lCondition, lCloud);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 4350u);
    EXPECT_EQ(e.Message(),
              QStringLiteral("Cloud storage file cannot be accessed without downloading and will be skipped"));
  }
  // Settings that allow downloads: the file is searched.
  auto lSettings = std::make_shared<TModelSettings>();
  lSettings->DoNotDownloadOfflineFiles = false;
  TModelSettings::SetCurrent(lSettings);
  // The same condition and item as before: the setting has to be read at the time of the match,
  // not when the condition is created.
  EXPECT_EQ(Match(lCondition, lCloud), TMatchResultValue::Match);
}

TEST_F(FileContentCondition, EachKindOfItemIsReachedItsOwnWay)
{
  // Both texts are required, so a match shows that the content was really searched to the end and
  // not just up to the first hit.
  const auto lCondition = Content(QStringLiteral("{needle;thread}"), TStringOperator::Contains);
  // File-system targets by their full path.
  for (const char* lPrefix : {"file:", "WEBDAV:", "vdisk:"})
    EXPECT_EQ(Match(lCondition, FileItem(QStringLiteral("f.txt"), "needle and thread", QString::fromLatin1(lPrefix))),
              TMatchResultValue::Match)
        << lPrefix;
  // A stream: both texts are found although the second lies before the first match's end.
  const Ref<TTestItem> lStream = Make<TStreamItem>(QStringLiteral("s.txt"), "thread then needle");
  // In "thread then needle" the text "needle" ends at byte 18, the end of the data, while "thread"
  // starts at 0. A search for the second text that read on from there would find nothing.
  EXPECT_EQ(Match(lCondition, lStream), TMatchResultValue::Match);
  const Ref<TTestItem> lOtherStream = Make<TStreamItem>(QStringLiteral("s.txt"), "needle only");
  EXPECT_EQ(Match(lCondition, lOtherStream), TMatchResultValue::NoMatch);
  // A local copy of a remote file.
  const Ref<TTestItem> lCopied =
      Make<TCopiedItem>(QStringLiteral("r.txt"), Write(QStringLiteral("copy.txt"), "a needle, a thread"));
  EXPECT_EQ(Match(lCondition, lCopied), TMatchResultValue::Match);
  // Anything else cannot be searched.
  Ref<TTestItem> lOther = Make<TTestItem>(QStringLiteral("o.txt"));
  // The item offers neither a stream nor a local copy, and its prefix is not one of a file system.
  // The condition reports this as an error, since NoMatch would claim that the content had been
  // looked at.
  lOther->SetText(vt_ProtocolPrefix, QStringLiteral("shell"));
  try {
    Match(lCondition, lOther);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 1u);
    EXPECT_EQ(e.Message(), QStringLiteral("This scan target is not supported by the content search."));
  }
}

TEST_F(FileContentCondition, CancelStopsTheSearchOfThisConditionOnly)
{
  // A document: its text is read piece by piece, and the token is asked between pieces.
  const Ref<TTestItem> lItem = DocumentItem(QStringLiteral("t.docx"), QStringLiteral("some needle"));
  const auto lCondition = Content(QStringLiteral("needle"), TStringOperator::Contains);
  // Cloned before the cancel, so that the last line can show that the clone has a cancellation
  // state of its own.
  const Ref<IExpression> lClone = lCondition->Clone();
  // The condition is its own way to the token: whoever holds it as an interface can ask for
  // ICancellationToken without knowing the concrete class. CancellationToken() below reports the
  // same state.
  const Ref<ICancellationToken> lToken = Supports<ICancellationToken>(static_cast<IInterface*>(lCondition.get()));
  ASSERT_TRUE(lToken);
  EXPECT_FALSE(lToken->IsCancellationRequested());
  // Matches before the cancel, so the NoMatch on the same item afterwards can come from nothing
  // but the cancel.
  EXPECT_EQ(Match(lCondition, lItem), TMatchResultValue::Match);
  lToken->Cancel();
  EXPECT_TRUE(lCondition->CancellationToken()->IsCancellationRequested());
  // A cancelled search ends quietly with NoMatch and does not throw, so a caller has to ask the
  // token if it needs to know whether the answer is complete.
  EXPECT_EQ(Match(lCondition, lItem), TMatchResultValue::NoMatch);
  EXPECT_EQ(lClone->Matches(lItem.get())->Value(), TMatchResultValue::Match);
}

TEST_F(FileContentCondition, ConditionReadFromXmlHasTheContentColumnAndAToken)
{
  const auto lCondition = Content(QStringLiteral("needle"), TStringOperator::Contains);
  // Created on the column of content ignoring case: the choice stays in CaseSensitive only.
  EXPECT_EQ(lCondition->GetMetaData(), ContentColumn(59));
  EXPECT_FALSE(lCondition->GetCaseSensitive());
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // The XML is written and read by the container, so a single condition makes the round trip as
  // its one member.
  lContainer->Add(lCondition);
  const Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lContainer->ToXMLString());
  ASSERT_EQ(lBack->Count(), 1);
  const Ref<IExpression> lRead = lBack->GetSubExpressions()[0];
  EXPECT_TRUE(lRead->IsEqualTo(lCondition.get()));
  const Ref<ICancellationToken> lToken = Supports<ICancellationToken>(lRead);
  // The reading path creates the condition in its own way and has to provide a token too; without
  // one, a search loaded from XML could not be stopped.
  ASSERT_TRUE(lToken);
  // Upper case in the document, lower case in the condition: the match shows that ignoring case
  // survived the XML, although the column alone, 59, is the one for matching case.
  const Ref<TTestItem> lItem = DocumentItem(QStringLiteral("t.docx"), QStringLiteral("NEEDLE"));
  EXPECT_EQ(lRead->Matches(lItem.get())->Value(), TMatchResultValue::Match);
  lToken->Cancel();
  EXPECT_EQ(lRead->Matches(lItem.get())->Value(), TMatchResultValue::NoMatch);
}

// Without whole word the text gets a trailing "*", so it matches as a prefix. Negation and
// NotContains cancel each other out: one of them wraps the query in NOT, both together give the
// plain form. An empty text or a lone "*" gives an empty query, and no item is needed for any of
// this.
TEST_F(FileContentCondition, KeywordQuery)
{
  using enum TStringOperator;
  struct TCase
  {
    const char* Value;
    TStringOperator Operator;
    bool Negate;
    bool WholeWord;
    const char* Expected;
  } const cCases[] = {
      {"report", Contains, false, false, "(body:report* OR contents:report*)"},
      {"report", Contains, true, false, "NOT ((body:report* OR contents:report*))"},
      {"report", NotContains, false, false, "NOT ((body:report* OR contents:report*))"},
      {"report", NotContains, true, false, "(body:report* OR contents:report*)"},
      {"report", Contains, false, true, "(body:report OR contents:report)"},
      {"", Contains, false, false, ""},
      {"*", Contains, false, false, ""},
  };
  for (const TCase& c : cCases)
    EXPECT_EQ(Content(QString::fromLatin1(c.Value), c.Operator, c.Negate, c.WholeWord)->ToSharePointQuery(),
              QString::fromLatin1(c.Expected))
        << c.Value << " " << int(c.Operator) << " " << c.Negate;
}

TEST_F(FileContentCondition, FifoAnswersNoMatchAtOnce)
{
  const QString lFifo = fDir.filePath(QStringLiteral("pipe.txt"));
  // The system call wants the path as bytes in the file system's encoding, which encodeName
  // supplies; the temporary array lives until the call returns.
  ASSERT_EQ(::mkfifo(QFile::encodeName(lFifo).constData(), 0600), 0);
  const Ref<TTestItem> lItem = PathItem(QStringLiteral("pipe.txt"), lFifo);
  // Opening the FIFO would block this thread for good: an answer at all shows it was not;
  // a negated operator does not turn "nothing to search" into a match.
  for (const TStringOperator lOperator :
       {TStringOperator::Contains, TStringOperator::NotContains, TStringOperator::NotMatchesRegEx})
    EXPECT_EQ(Match(Content(QStringLiteral("x"), lOperator), lItem), TMatchResultValue::NoMatch) << int(lOperator);
}

// A symbolic link to a file is no unreadable item: without the link setting it is passed
// over (whatever the operator), with it the target's content counts.
TEST_F(FileContentCondition, LinksToFilesFollowTheLinkSetting)
{
  const QString lTarget = Write(QStringLiteral("target.txt"), "a needle in here");
  const QString lLink = fDir.filePath(QStringLiteral("link.txt"));
  ASSERT_EQ(::symlink(QFile::encodeName(lTarget).constData(), QFile::encodeName(lLink).constData()), 0);
  const Ref<TTestItem> lItem = PathItem(QStringLiteral("link.txt"), lLink);
  using enum TStringOperator;
  struct TCase
  {
    const char* Value;
    TStringOperator Operator;
    // Applies when links are followed; otherwise NoMatch is expected on each row, including the
    // negated operators. For "^needle" the text is "a needle in here", where the word is not at
    // the start of the line, so NotMatchesRegEx matches.
    TMatchResultValue Followed;
  } const cCases[] = {
      {"needle", Contains, TMatchResultValue::Match},         {"missing", Contains, TMatchResultValue::NoMatch},
      {"missing", NotContains, TMatchResultValue::Match},     {"a needle", MatchesRegEx, TMatchResultValue::Match},
      {"^needle", NotMatchesRegEx, TMatchResultValue::Match},
  };
  for (bool lFollow : {false, true}) {
    // Set before the conditions of this round are created and matched. The item and the link stay
    // the same, so the setting alone makes the difference between the rounds.
    SetFollowLinks(lFollow);
    for (const TCase& c : cCases)
      EXPECT_EQ(Match(Content(QString::fromLatin1(c.Value), c.Operator), lItem),
                lFollow ? c.Followed : TMatchResultValue::NoMatch)
          << c.Value << " operator " << int(c.Operator) << (lFollow ? " followed" : "");
  }
}

// Links to items without content of their own are passed over with or without the link
// setting; a link that leads nowhere is passed over unless followed, when its read fails
// as a missing file's does.
TEST_F(FileContentCondition, LinksToFifosAndMissingItems)
{
  const QString lFifo = fDir.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(lFifo).constData(), 0600), 0);
  // The target need not exist: symlink stores the path without looking at it, which is how the
  // dangling link is made.
  const auto lLinkTo = [&](const QString& pName, const QString& pTarget) {
    const QString lLink = fDir.filePath(pName);
    EXPECT_EQ(::symlink(QFile::encodeName(pTarget).constData(), QFile::encodeName(lLink).constData()), 0);
    return PathItem(pName, lLink);
  };
  // A path without any link, for comparison: the link setting must not change how a missing file
  // fails.
  const Ref<TTestItem> lMissing = PathItem(QStringLiteral("missing.txt"), fDir.filePath(QStringLiteral("missing.txt")));
  struct TCase
  {
    const char* Name;
    Ref<TTestItem> Item;
    // These two say whether the match throws EOSError; where they are false, NoMatch is expected.
    // The link to nothing is the one row where they differ: unfollowed it is just a link to pass
    // over, followed it is a file that cannot be opened.
    bool FailsWhenFollowed;
    bool FailsUnfollowed;
  } const cCases[] = {
      {"link to a FIFO", lLinkTo(QStringLiteral("pipe-link.txt"), lFifo), false, false},
      {"link to nothing", lLinkTo(QStringLiteral("dangling.txt"), fDir.filePath(QStringLiteral("gone.txt"))), true,
       false},
      {"missing file", lMissing, true, true},
  };
  for (bool lFollow : {false, true}) {
    SetFollowLinks(lFollow);
    for (const TCase& c : cCases)
      for (const TStringOperator lOperator : {TStringOperator::Contains, TStringOperator::NotContains}) {
        // Names the row, the link setting and the operator in a failure message, because one pair
        // of checks serves all twelve combinations.
        SCOPED_TRACE(std::string(c.Name) + (lFollow ? " followed" : "") + " operator " +
                     std::to_string(int(lOperator)));
        if (lFollow ? c.FailsWhenFollowed : c.FailsUnfollowed)
          EXPECT_THROW(Match(Content(QStringLiteral("x"), lOperator), c.Item), EOSError);
        else
          EXPECT_EQ(Match(Content(QStringLiteral("x"), lOperator), c.Item), TMatchResultValue::NoMatch);
      }
  }
}
