// The SharePoint target against the fake site of tests/peers/sharepoint-fake.py: a scan of
// a library of 10,000 files in 1,000 folders against the fake's own tree, the sign-in and
// its repetition, throttled answers, names that need quote doubling and percent-encoding,
// answers cut off by the size limit and the stall time-out, and plain http beyond this
// machine; the address forms and the answer reader without a peer.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Debug.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "tests/targets/remote/WaitableRoot.h"
#include "tests/targets/sharepoint/SharePointTestPeer.h"

#include <QDirIterator>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// googletest runs SetUp once, before the first test. The target is registered before the global
// container is built, so the factory calls in the tests below go to a container built with this
// target in it.
class SharePointRegistration : public ::testing::Environment
{
public:
  void SetUp() override
  {
    RegisterSharePointTarget();
    TQivGlobalContainer::Build();
  }
};
// The constant exists for its initializer: the environment has to be added during static
// initialization, before the tests are run. googletest takes ownership of the object and deletes
// it itself, so nothing here may delete it.
const auto* const cRegistration = ::testing::AddGlobalTestEnvironment(new SharePointRegistration);

// What a walk found, in the form in which the fake reports its own tree, so that the two compare
// with a plain EXPECT_EQ. Paths are relative to the start of the walk; a folder ends in a slash
// and a file does not.
struct TWalked
{
  // Relative path to size in bytes. An insert under an existing key replaces the value, so a file
  // delivered twice is one entry here.
  QMap<QString, qint64> Files;
  QSet<QString> Folders;
};

// Depth-first recursion: each folder is recorded and then walked completely before the next item
// of its parent is asked for. With an empty prefix, folder "A" is stored as "A/" and its file "b"
// as "A/b". Nothing is caught here, so an error at any depth ends the whole walk and reaches the
// caller with what was collected so far still in pSeen.
void Walk(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix, TWalked& pSeen)
{
  while (pLevel->Next()) {
    const QString lName = pLevel->GetObjectName();
    if (pLevel->IsFolder()) {
      pSeen.Folders.insert(pPrefix + lName + u'/');
      Walk(pLevel->GetChildHierarchicalEnumerator(), pPrefix + lName + u'/', pSeen);
    } else {
      pSeen.Files.insert(pPrefix + lName, pLevel->GetSize());
    }
  }
}

// Takes the address by value because the factory is handed a modifiable string; the caller's copy
// stays as it was. The result can be null when no target accepts the address, which callers have
// to check.
Ref<IHierarchicalEnumerator> EnumeratorFor(QString pAddress)
{
  return THierarchicalEnumeratorFactory::CreateForPath(pAddress, THierarchicalEnumeratorOptions::Empty());
}

// Walks pAddress on a thread of its own (not the main thread, whose requests never wait
// for a throttled server): the tree, or the error that ended the walk.
struct TWalkOutcome
{
  TWalked Seen;
  bool Failed = false;
  uint32_t Code = 0;
  QString Message;
};
// The enumerator is created on the worker too, so requests made while creating it fall under the
// same rule as those of the walk. On failure Seen keeps the part read before the error.
TWalkOutcome WalkOnWorker(const QString& pAddress)
{
  TWalkOutcome lOutcome;
  // No exception may leave this function, since one escaping from a std::thread ends the process.
  // The captures by reference hold because the thread is joined before lOutcome goes out of scope.
  std::thread lWorker([&] {
    try {
      const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(pAddress);
      if (!lRoot) {
        lOutcome.Failed = true;
        lOutcome.Message = S("no enumerator for the address");
        return;
      }
      Walk(lRoot, QString(), lOutcome.Seen);
    } catch (const EOSError& lError) {
      // The code is kept beside the text because the tests compare it with system error values.
      // The other two ways to fail leave Code at 0, so a test expecting a specific code also fails
      // on those.
      lOutcome.Failed = true;
      lOutcome.Code = lError.ErrorCode;
      lOutcome.Message = lError.Message();
    } catch (const std::exception& lError) {
      lOutcome.Failed = true;
      lOutcome.Message = QString::fromUtf8(lError.what());
    }
  });
  lWorker.join();
  return lOutcome;
}

// googletest builds a new fixture object for each test, so a test starts with its own fake and an
// empty request log, and the counts it checks are not mixed with those of another test.
class SharePointFakeTest : public SharePointPeerTest
{
protected:
  // Starts the fake with pOptions and a login of its own, stored in the login store as a
  // run's /USERNAME and /PASSWORD would give it.
  void StartFake(const QStringList& pOptions)
  {
    // A failure here leaves StartFake but not the test that called it. That is why the tests check
    // IsSkipped() and HasFatalFailure() right after the call: going on would use a fake that is
    // not running.
    ASSERT_FIXTURE(StartPeer(fPeer, QStringList{S("--user"), S("reader"), S("--password"), Password()} + pOptions));
    // The login is stored under the bare web address, without the "sharepoint:" prefix. The fake
    // has to be running by now, because its address is taken from it.
    TURL lLogin = TURL::Create(TSharePointStorageService::WithoutPrefix(fPeer.Address()));
    lLogin.Username = S("reader");
    lLogin.Password = Password();
    TUserLoginHelper::StoreCredentials(lLogin, false);
  }
  // One value with several uses: the login's password, the refresh token in the OAuth2 tests, and
  // the text searched for in messages and written files to show that it did not leak.
  static QString Password() { return S("s3cr3t-Pa55word"); }

  TSharePointFakePeer fPeer;
};

} // namespace

TEST(SharePointAddresses, ItemsAreReferencedWithDoubledQuotesAndEncodedPaths)
{
  // A quote is doubled first and encoded afterwards, so "it's.txt" becomes "it%27%27s.txt". A name
  // with "%" or "#" switches from the Url form to the Path form with decodedurl, and a trailing
  // slash is dropped. The last path is written as two literals because a hex escape takes all hex
  // digits after it: joined, the "be" of "ber" would be read as part of the escape.
  const struct
  {
    const char* Path;
    bool Folder;
    const char* Expected;
  } cCases[] = {
      {"/sites/team/Shared Documents", true, "GetFolderByServerRelativeUrl('/sites/team/Shared%20Documents')"},
      {"/sites/team/Docs/", true, "GetFolderByServerRelativeUrl('/sites/team/Docs')"},
      {"/sites/t/it's.txt", false, "GetFileByServerRelativeUrl('/sites/t/it%27%27s.txt')"},
      {"/sites/t/100%", true, "GetFolderByServerRelativePath(decodedurl='/sites/t/100%25')"},
      {"/sites/t/#1 & +", false, "GetFileByServerRelativePath(decodedurl='/sites/t/%231%20%26%20%2B')"},
      {"/sites/t/\xc3\x9c"
       "ber",
       true, "GetFolderByServerRelativeUrl('/sites/t/%C3%9Cber')"},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TSharePointStorageService::GetServerRelativeReference(S(lCase.Path), lCase.Folder), S(lCase.Expected))
        << lCase.Path;

  // The quoted literal moves out of the path into the query parameter @v. It is joined with "&"
  // when the address already has a query, as in the first case, and with "?" when it has none, as
  // in the second. The last two cases come back unchanged: one has no literal to move, the other
  // already uses the alias, so applying the function again adds no second one.
  const struct
  {
    const char* Url;
    const char* Expected;
  } cAliases[] = {
      {"https://h/_api/Web/GetFolderByServerRelativeUrl('/sites/a/Docs')/Files?$select=Name",
       "https://h/_api/Web/GetFolderByServerRelativeUrl(@v)/Files?$select=Name&@v='/sites/a/Docs'"},
      {"https://h/_api/Web/GetFileByServerRelativePath(decodedurl='/a/%25')/$value",
       "https://h/_api/Web/GetFileByServerRelativePath(decodedurl=@v)/$value?@v='/a/%25'"},
      {"https://h/_api/Web/webs?$select=Name", "https://h/_api/Web/webs?$select=Name"},
      {"https://h/_api/Web/GetFolderByServerRelativeUrl(@v)/Files?@v='/a'&$skiptoken=7",
       "https://h/_api/Web/GetFolderByServerRelativeUrl(@v)/Files?@v='/a'&$skiptoken=7"},
  };
  for (const auto& lCase : cAliases)
    EXPECT_EQ(TSharePointStorageService::UseParameterAlias(S(lCase.Url)), S(lCase.Expected)) << lCase.Url;

  EXPECT_EQ(TSharePointStorageService::WithoutPrefix(S("sharepoint:https://h/sites/x")), S("https://h/sites/x"));
  EXPECT_EQ(TSharePointStorageService::WithoutPrefix(S("SharePoint:http://h/")), S("http://h/"));
  EXPECT_EQ(TSharePointStorageService::WithoutPrefix(S("sharepoint://h/")), S("sharepoint://h/"));
  EXPECT_EQ(TSharePointStorageService::WithoutPrefix(S("sharepoint:/https://h/x")), S("https://h/x"));
  // A named variable, because CreateForPath is given a modifiable string. The target itself is
  // asked here rather than the factory, so the answer does not depend on which other targets might
  // accept a web address.
  QString lOther = S("https://example.org/sites/x");
  EXPECT_FALSE(TSharepointEnumerator::CreateForPath(lOther, THierarchicalEnumeratorOptions::Empty()))
      << "a web address off the online host is no SharePoint address without the prefix";
  // Two ways to be recognised: by the online host suffix without a prefix, or by the prefix on any
  // host name. Creating the enumerator for these made-up hosts must succeed without reaching them.
  EXPECT_TRUE(Supports<TSharepointEnumerator>(EnumeratorFor(S("https://tenant.sharepoint.com/sites/x/Docs"))));
  EXPECT_TRUE(Supports<TSharepointEnumerator>(EnumeratorFor(S("sharepoint:https://intranet/sites/x/Docs"))));
}

TEST(SharePointAnswers, FeedsAreReadAndDocumentTypesAndOtherTextsRefused)
{
  // The first entry holds a second, inline entry inside its link element, placed before its own
  // content. A reader that took each entry element for an item, or that closed the outer entry at
  // the inner end tag, would miscount or lose Name and Length.
  const QByteArray lFeed =
      "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
      "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
      "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">"
      "<entry><link title=\"ListItemAllFields\"><m:inline><entry><content><m:properties>"
      "<d:Modified>2024-01-01T00:00:00Z</d:Modified></m:properties></content></entry></m:inline></link>"
      "<content type=\"application/xml\"><m:properties><d:Name>a &amp; b</d:Name><d:Length>12</d:Length>"
      "</m:properties></content></entry><entry><content><m:properties><d:Name>c</d:Name></m:properties>"
      "</content></entry><link rel=\"next\" href=\"https://h/next\"/></feed>";
  const TSharePointFeed lParsed = TSharePointAnswer::ParseFeed(lFeed, S("test"));
  // Two, not three: the inline entry belongs to the one around it. This is an ASSERT because the
  // lines below index into the list.
  ASSERT_EQ(lParsed.Entries.size(), 2);
  EXPECT_EQ(lParsed.Entries[0].Value(S("Name")), S("a & b"));
  EXPECT_EQ(lParsed.Entries[0].Value(S("Length")), S("12"));
  // Properties of the inline entry are keyed by the link's title and a slash, which keeps them
  // apart from properties of the same name in the outer entry.
  EXPECT_EQ(lParsed.Entries[0].Value(S("ListItemAllFields/Modified")), S("2024-01-01T00:00:00Z"));
  EXPECT_EQ(lParsed.Entries[1].Value(S("Name")), S("c"));
  EXPECT_EQ(lParsed.NextLink, S("https://h/next"));

  // Four kinds of answer that must be refused alike: one with a document type that declares an
  // entity, text that is no XML, no bytes at all, and a feed that breaks off inside an entry. The
  // last one matters because its beginning is valid, so the error has to come at the end of the
  // data.
  for (const QByteArray& lBad : {QByteArray("<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY a \"aaaa\">]><feed "
                                            "xmlns=\"http://www.w3.org/2005/Atom\">&a;</feed>"),
                                 QByteArray("not xml at all"), QByteArray(),
                                 QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>")}) {
    try {
      (void)TSharePointAnswer::ParseFeed(lBad, S("the request"));
      // Reached when ParseFeed returns instead of throwing; without this line a bad answer that
      // was accepted would pass unnoticed.
      ADD_FAILURE() << "read: " << lBad.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_DATA)) << lBad.toStdString();
      // The caller's description of the request has to be in the message, so that a user can tell
      // which request got the unusable answer.
      EXPECT_TRUE(lError.Message().contains(S("the request")));
    }
  }
  // March 4, 2024 begins at 1709510400 in Unix time, and 05:06:07 adds 18367 seconds, which gives
  // 1709528767. The value holds in any local time zone because the "Z" marks UTC.
  EXPECT_EQ(TSharepointEnumerator::ParseDate(S("2024-03-04T05:06:07Z")).ToUnixTime().tv_sec, 1709528767);
  // The fraction is a decimal part of a second, so ".5" is 500,000,000 nanoseconds and not 5 units
  // of something.
  EXPECT_EQ(TSharepointEnumerator::ParseDate(S("2024-03-04T05:06:07.5Z")).ToUnixTime().tv_nsec, 500000000);
  EXPECT_EQ(TSharepointEnumerator::ParseDate(S("")).ToUnixTime().tv_sec, TQivFileTime().ToUnixTime().tv_sec);
}

TEST_F(SharePointFakeTest, TheScanOfAThousandFoldersEqualsTheFakesTreeAndKeepsTheLoginSecret)
{
  // With seven entries to a page, a longer listing arrives in several answers linked by a next
  // address. Much of the tree can be complete only if those links are followed.
  StartFake({S("--folders"), S("1000"), S("--files"), S("10000"), S("--page-size"), S("7")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TSharePointFakePeer::TTree lTree = fPeer.Tree();
  // Checks the fake first: if it had built a smaller tree, the comparisons below could agree and
  // still show little.
  ASSERT_EQ(lTree.Files.size(), 10000);
  ASSERT_EQ(lTree.Folders.size(), 1000);

  // The scan engine over the target's root.
  const QString lAddress = fPeer.Address();
  // The factory gets a copy it may change; lAddress is needed unchanged for the root and for the
  // walk further down.
  QString lAsked = lAddress;
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lAsked, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  ASSERT_TRUE(Supports<TSharepointEnumerator>(lEnumerator)) << "the factory asks this target first";
  const Ref<TWaitableRoot<TSharepointRoot>> lRoot =
      Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, lAddress});
  ASSERT_TRUE(lRoot->GetRootFolder());
  ASSERT_TRUE(lRoot->ScanAndWait()) << lRoot->GetRootFolder()->GetFormattedString(Own(vt_Error)).toStdString();
  // The root's size must be the sum over all files, since the scan adds sizes upwards through the
  // folders.
  qint64 lTotal = 0;
  for (const qint64 lSize : lTree.Files)
    lTotal += lSize;
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Size)), lTotal);
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), lTree.Files.size());
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Folders)), lTree.Folders.size());
  // Every file of the fake is an item of the scanned tree at its own address.
  const QString lTop = lRoot->GetRootFolder()->GetFullPath();
  // The totals above could match by chance with items in the wrong place, so each file is also
  // looked up on its own.
  int lFound = 0;
  for (auto lFile = lTree.Files.cbegin(); lFile != lTree.Files.cend(); ++lFile) {
    const Ref<IHierarchicalObject> lItem(
        lRoot->GetElementByPath(TBaseUnixRemoteStorageService::IncludeTrailingSlash(lTop) + lFile.key(), true,
                                THierarchicalObjectTypes{htFile}, nullptr));
    // The lookup passes the name as it is, while the item's full path is percent-encoded; the
    // expected ending is therefore encoded before the comparison. An item found under a wrong
    // folder does not count.
    if (lItem && lItem->GetFullPath().endsWith(TURL::EncodePath(u'/' + lFile.key())))
      ++lFound;
  }
  EXPECT_EQ(lFound, lTree.Files.size());
  lRoot->Dispose();

  // The debug log on, into the test's own folder, for the secrets check below.
  QTemporaryDir lLogFolder;
  ASSERT_TRUE(lLogFolder.isValid());
  // Logging starts after the scan above, so the file covers the walk that follows. That walk signs
  // in and lists the library again through an enumerator of its own, which gives the log the
  // requests that carry the login.
  TDebug::Initialize({S("korvalin"), S("/DEBUGLOG"), lLogFolder.filePath(S("debug.txt"))});
  TDebug::SetActive(true);
  // The walk of the same address gives exactly the fake's tree.
  const TWalkOutcome lWalk = WalkOnWorker(lAddress);
  ASSERT_FALSE(lWalk.Failed) << lWalk.Message.toStdString();
  EXPECT_EQ(lWalk.Seen.Folders, lTree.Folders);
  EXPECT_EQ(lWalk.Seen.Files, lTree.Files);
  // Guards the meaning of the test: had the fake ignored the page size, the trees would match
  // without any next link having been followed.
  EXPECT_GT(fPeer.CountOf(S("$skiptoken=")), 0) << "the listings came in pages";

  // Puts at least one entry into the log, and switching it off afterwards ends the logging before
  // the files are read back.
  TDebug::Log(S("end of the SharePoint scan"));
  TDebug::SetActive(false);
  // Neither the password nor the Basic credentials are in any file the test's runs wrote.
  const QByteArray lBasic = QByteArray("reader:" + Password().toUtf8()).toBase64();
  int lFiles = 0;
  // Both the log folder and the settings folder are searched, with subfolders and hidden files.
  // The encoded form is looked for as well, because a Basic header carries "user:password" in
  // Base64, where a search for the plain password finds nothing.
  for (const QString& lFolder : {lLogFolder.path(), fSettingsHome.path()}) {
    QDirIterator lWritten(lFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (lWritten.hasNext()) {
      QFile lFile(lWritten.next());
      ASSERT_TRUE(lFile.open(QIODevice::ReadOnly)) << lFile.fileName().toStdString();
      const QByteArray lText = lFile.readAll();
      EXPECT_FALSE(lText.contains(Password().toUtf8())) << lFile.fileName().toStdString();
      EXPECT_FALSE(lText.contains(lBasic)) << lFile.fileName().toStdString();
      ++lFiles;
    }
  }
  // With no file at all the loop above would check nothing and still pass.
  EXPECT_GE(lFiles, 1) << "the debug log at least";
  EXPECT_FALSE(lRoot->GetPath().contains(Password()));
}

// A library beyond the list-view threshold: the server refuses its folders' listings, so the
// walk reads the whole list in pages the threshold allows (once, for every folder below) and
// still gives exactly the fake's tree, odd names included.
TEST_F(SharePointFakeTest, ALibraryBeyondTheListViewThresholdIsReadFromItsListInPages)
{
  StartFake({S("--folders"), S("25"), S("--files"), S("11000"), S("--names"), S("--threshold"), S("5000")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TSharePointFakePeer::TTree lTree = fPeer.Tree();
  // The 11,000 generated files and the two that the --names option adds.
  ASSERT_EQ(lTree.Files.size(), 11002);
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  ASSERT_FALSE(lWalk.Failed) << lWalk.Message.toStdString();
  EXPECT_EQ(lWalk.Seen.Folders, lTree.Folders);
  EXPECT_EQ(lWalk.Seen.Files, lTree.Files);
  // The folders' listings were refused, the list read in three pages of at most 5000.
  EXPECT_GT(fPeer.CountOf(S("/Folders?")), 0);
  QStringList lPages;
  // Each page of the list leaves a LISTPAGE line whose last word is the number of items in it.
  for (const QString& lLine : fPeer.Requests())
    if (lLine.contains(S(" LISTPAGE ")))
      lPages.append(lLine.section(u' ', -1));
  // The list holds files and folders together: 11,002 files and 26 folders, the 25 generated ones
  // and the odd-named one, make 11,028 items, so 5000 + 5000 + 1028. The exact list also shows a
  // single pass: a second reading for another folder would add further pages.
  EXPECT_EQ(lPages, (QStringList{S("5000"), S("5000"), S("1028")}));
}

// A file's earlier versions: counted, and added to its allocated size only with the option
// to track them; without it no version is asked for.
TEST_F(SharePointFakeTest, EarlierVersionsAddToTheAllocatedSizeOnlyWhenTracked)
{
  StartFake({S("--folders"), S("0"), S("--files"), S("3"), S("--versions"), S("2"), S("--names")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TSharePointFakePeer::TTree lTree = fPeer.Tree();
  // The untracked pass has to come first. The fake's log grows over both passes, so the expected
  // count of 0 is possible only before the tracked one has asked for versions.
  for (const bool lTracked : {false, true}) {
    std::thread lWorker([&] {
      // Starts from the current options and sets or clears just this flag, so the outcome does not
      // depend on its default.
      THierarchicalEnumeratorFlags lFlags = TModelSettings::Current()->HierarchicalEnumeratorOptions;
      if (lTracked)
        lFlags.Include(heoTrackSharepointFileVersions);
      else
        lFlags.Exclude(heoTrackSharepointFileVersions);
      // The walk starts inside the odd-named folder, which puts the quote, percent and hash
      // characters into the version requests too. It holds two files; the three generated ones lie
      // above it and are not visited.
      QString lAddress = fPeer.Address(TURL::EncodePath(S("/sites/team/Docs/Odd 'quote' 100% #1 \u00dcn\u00efcode")));
      const Ref<IHierarchicalEnumerator> lLevel =
          THierarchicalEnumeratorFactory::CreateForPath(lAddress, THierarchicalEnumeratorOptions::Create(lFlags));
      // Leaves the lambda and so ends the thread; the join and the check after it still run.
      ASSERT_TRUE(lLevel);
      int lFiles = 0;
      while (lLevel->Next()) {
        const qint64 lSize = lLevel->GetSize();
        // A name the fake does not know yields -1, which no real size equals, so a wrongly decoded
        // name fails here.
        EXPECT_EQ(lSize, lTree.Files.value(S("Odd 'quote' 100% #1 \u00dcn\u00efcode/") + lLevel->GetObjectName(), -1));
        // The two earlier versions of a file take 30 bytes together. They count towards the
        // allocated size alone; GetSize stays that of the current version in both passes.
        EXPECT_EQ(lLevel->GetAllocated(), lTracked ? lSize + 30 : lSize) << lLevel->GetObjectName().toStdString();
        if (lTracked) {
          // Two earlier versions and the current one.
          EXPECT_EQ(lLevel->GetPlainValue(Own(vt_VersionCount)), 3);
        }
        ++lFiles;
      }
      // Without this count an empty listing would pass, since the checks inside the loop would not
      // run.
      EXPECT_EQ(lFiles, 2);
    });
    lWorker.join();
    EXPECT_EQ(fPeer.CountOf(S(" VERSIONS ")), lTracked ? 2 : 0) << "versions asked once per file, only when tracked";
  }
}

TEST_F(SharePointFakeTest, NamesWithQuotesPercentHashAndOtherLettersAreReached)
{
  // No generated folders or files, so the tree consists of just the odd-named folder and its two
  // files, and the expected values can be written out in full.
  StartFake({S("--folders"), S("0"), S("--files"), S("0"), S("--names")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  ASSERT_FALSE(lWalk.Failed) << lWalk.Message.toStdString();
  // The fake refuses a quote that is not doubled and a name with "%" or "#" in the Url form.
  const QString lFolder = S("Odd 'quote' 100% #1 \xc3\x9c"
                            "n\xc3\xaf"
                            "code/");
  EXPECT_EQ(lWalk.Seen.Folders, QSet<QString>{lFolder});
  EXPECT_EQ(lWalk.Seen.Files, (QMap<QString, qint64>{{lFolder + S("it's 50% #2 \xc3\xa9"
                                                                  "t\xc3\xa9 & + .txt"),
                                                      42},
                                                     {lFolder + S("plain's.txt"), 7}}));
  // Ties the names spelled out above to the fake's own report, so an encoding mistake shared by
  // walk and literal would show as a difference.
  EXPECT_EQ(lWalk.Seen.Files, fPeer.Tree().Files);
}

TEST_F(SharePointFakeTest, RetryAfterIsWaitedOutWithinMaxThrottleWaitTime)
{
  StartFake({S("--throttle"), S("2"), S("--retry-after"), S("1")});
  if (IsSkipped() || HasFatalFailure())
    return;
  // Permits waiting for a throttled server at all; the tests below use 0 for no waiting and -1 for
  // no limit.
  fSettings->SetMaxThrottleWaitTime(1);
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  ASSERT_FALSE(lWalk.Failed) << lWalk.Message.toStdString();
  EXPECT_EQ(lWalk.Seen.Files, fPeer.Tree().Files);
  // The request after each throttled answer came at least the second it asked for later.
  const QStringList lRequests = fPeer.Requests();
  int lThrottled = 0;
  // Looks at each request together with the one after it, so the loop stops one short of the end.
  for (qsizetype i = 0; i + 1 < lRequests.size(); ++i) {
    // A line of the request log begins with the time in seconds and ends with the status of the
    // answer.
    const QStringList lThis = lRequests[i].split(u' ');
    if (lThis.last() != u"429" && lThis.last() != u"503")
      continue;
    ++lThrottled;
    const double lGap = lRequests[i + 1].split(u' ').first().toDouble() - lThis.first().toDouble();
    // The comparison allows a hundredth of a second below the one that Retry-After asked for.
    EXPECT_GE(lGap, 0.99) << lRequests[i].toStdString() << " then " << lRequests[i + 1].toStdString();
  }
  // Both throttled answers must be in the log; with none, the loop would have compared nothing.
  // The throttled requests are followed by others, because the walk succeeded.
  EXPECT_EQ(lThrottled, 2);
}

TEST_F(SharePointFakeTest, AThrottledServerEndsTheRequestWhenNoWaitIsAllowed)
{
  StartFake({S("--throttle"), S("1"), S("--retry-after"), S("30")});
  if (IsSkipped() || HasFatalFailure())
    return;
  // With 0, the 30 seconds the fake asks for exceed what is allowed, so the request has to fail
  // with ERROR_BUSY right away instead of sleeping first.
  fSettings->SetMaxThrottleWaitTime(0);
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  ASSERT_TRUE(lWalk.Failed);
  EXPECT_EQ(lWalk.Code, uint32_t(ERROR_BUSY)) << lWalk.Message.toStdString();
  EXPECT_TRUE(lWalk.Message.contains(S("throttled by the server"))) << lWalk.Message.toStdString();
  // Exactly one throttled answer: the request was given up, not repeated without the wait.
  EXPECT_EQ(fPeer.CountOf(S(" 429")), 1) << "no second attempt";
}

// Set once by the service's hook as a wait for the server begins; the test waits on it.
struct TWaitBegun
{
  // Guards Milliseconds and Begun, which are written in the hook and read by the waiting test on
  // another thread.
  std::mutex Lock;
  std::condition_variable Event;
  uint32_t Milliseconds = 0;
  bool Begun = false;
  // The callback keeps a pointer to this object, so the object must live until the service has
  // made its last request. In the test below the worker is joined before it goes out of scope.
  void Hook(TSharePointStorageService& pService)
  {
    pService.SetWaitStarted([this](uint32_t pMilliseconds) {
      std::lock_guard lGuard(Lock);
      Milliseconds = pMilliseconds;
      Begun = true;
      Event.notify_all();
    });
  }
  // A guard of a minute against a hang, not a timing.
  bool WaitForIt()
  {
    // The predicate covers a wait that began before this call, whose notification would otherwise
    // be missed, and also spurious wake-ups. The result is false when a minute passes without a
    // wait.
    std::unique_lock lGuard(Lock);
    return Event.wait_for(lGuard, std::chrono::minutes(1), [this] { return Begun; });
  }
};

TEST_F(SharePointFakeTest, ACancelDuringAnHourLongRetryAfterEndsTheWaitAtOnce)
{
  // An hour's Retry-After and no limit: only the cancel can end the wait before the test's
  // guard does.
  StartFake({S("--throttle"), S("1"), S("--retry-after"), S("3600")});
  if (IsSkipped() || HasFatalFailure())
    return;
  // Without a limit the service accepts the whole hour, which puts the request into a long wait
  // for the cancel to interrupt.
  fSettings->SetMaxThrottleWaitTime(-1);

  // The service's own cancel, from another thread, during a request's wait.
  {
    // The enumerator is created here and not through WalkOnWorker, because the test needs its
    // service in hand before the walk begins.
    const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(fPeer.Address());
    ASSERT_TRUE(Supports<TSharepointEnumerator>(lRoot));
    // The hook and the cancel are reached through the concrete class, so the service behind the
    // interface is cast down to it. A null result means another implementation is in use.
    auto* lService =
        dynamic_cast<TSharePointStorageService*>(Supports<TSharepointEnumerator>(lRoot)->GetSharePointService().get());
    ASSERT_NE(lService, nullptr);
    TWaitBegun lBegun;
    // Installed before the worker starts; otherwise the wait could begin with nobody told, and the
    // test would sit out its guard.
    lBegun.Hook(*lService);
    TWalkOutcome lOutcome;
    std::thread lWorker([&] {
      try {
        TWalked lSeen;
        Walk(lRoot, QString(), lSeen);
      } catch (const EOSError& lError) {
        lOutcome.Failed = true;
        lOutcome.Code = lError.ErrorCode;
        lOutcome.Message = lError.Message();
      }
    });
    // The result is stored and asserted after the join. An ASSERT at this point would leave the
    // function with the thread still joinable, and the destructor of std::thread would then end
    // the process.
    const bool lWaiting = lBegun.WaitForIt();
    // Issued even when no wait was seen, so that the join below does not hang on a request that
    // started waiting late.
    lService->Cancel();
    lWorker.join();
    ASSERT_TRUE(lWaiting) << "the throttled request did not wait";
    // 3600 seconds times 1000: the service took over the full Retry-After without shortening it.
    EXPECT_EQ(lBegun.Milliseconds, 3600000u);
    ASSERT_TRUE(lOutcome.Failed);
    // A cancel has its own error, distinct from the ERROR_BUSY of a throttled request that was
    // given up.
    EXPECT_EQ(lOutcome.Code, uint32_t(ERROR_OPERATION_ABORTED)) << lOutcome.Message.toStdString();
    EXPECT_EQ(fPeer.CountOf(S(" 429")), 1) << "the throttled request was not sent again";
  }
}

TEST_F(SharePointFakeTest, AServerAskingForNtlmGetsLibcurlsNtlmHandshake)
{
  // The fake cannot check the handshake: it refuses it. What it shows is that the NTLM
  // option reached libcurl, whose negotiate message came after Basic was refused.
  StartFake({S("--ntlm")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  ASSERT_TRUE(lWalk.Failed);
  // The refused handshake ends as a failed sign-in, the same error a wrong login gives.
  EXPECT_EQ(lWalk.Code, uint32_t(ERROR_NOT_AUTHENTICATED)) << lWalk.Message.toStdString();
  EXPECT_GE(fPeer.CountOf(S("ntlm-negotiate")), 1);
  EXPECT_FALSE(lWalk.Message.contains(Password()));
}

// The OAuth2 sign-in against the fake's token endpoint: the login "auth:MSAL" with the
// refresh token as its password.
class SharePointOAuthTest : public SharePointFakeTest
{
protected:
  // The fake always expects the same application id, while pClientId is the one the client is
  // configured with; passing another makes the two disagree.
  void StartOAuthFake(const QStringList& pOptions, const QString& pClientId = S("korvalin-test-client"))
  {
    StartFake(QStringList{S("--client-id"), S("korvalin-test-client")} + pOptions);
    if (IsSkipped() || HasFatalFailure())
      return;
    const QString lTokenUrl = QStringLiteral("http://127.0.0.1:%1/_token").arg(fPeer.Port());
    // The token address contains the fake's port, which is known only once it runs, so the
    // settings come after StartFake.
    ChangeNetSettings([&](TNetSettings& pSettings) {
      pSettings.SharePointTokenUrl = lTokenUrl;
      pSettings.SharePointClientId = pClientId;
    });
    // StartFake has stored a name-and-password login for this address; this one selects the OAuth2
    // sign-in instead, with Password() as its refresh token.
    TURL lLogin = Login();
    lLogin.Password = Password();
    TUserLoginHelper::StoreCredentials(lLogin, false);
  }
  // Address and user name without a password. Storing and looking up both begin with it, so they
  // use the same key.
  TURL Login() const
  {
    TURL lLogin = TURL::Create(TSharePointStorageService::WithoutPrefix(fPeer.Address()));
    lLogin.Username = S("auth:MSAL");
    return lLogin;
  }
  // The refresh token the login store holds now.
  QString StoredToken() const
  {
    TURL lLookup = Login();
    // The lookup fills the password into lLookup. Without a stored login the result is a null
    // string.
    return TUserLoginHelper::TryGetPasswordAndUser(lLookup, nullptr) ? lLookup.Password : QString();
  }
};

TEST_F(SharePointOAuthTest, ARefreshTokenSignsInAnExpiredTokenIsRenewedOnceAndTheNewOneStored)
{
  StartOAuthFake({S("--expire-after"), S("4"), S("--rotate")});
  if (IsSkipped() || HasFatalFailure())
    return;
  QTemporaryDir lLogFolder;
  ASSERT_TRUE(lLogFolder.isValid());
  // Logging is on before the walk, so that the token requests and the renewal fall into the logged
  // part.
  TDebug::Initialize({S("korvalin"), S("/DEBUGLOG"), lLogFolder.filePath(S("debug.txt"))});
  TDebug::SetActive(true);
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  TDebug::Log(S("end of the OAuth2 walk"));
  TDebug::SetActive(false);
  ASSERT_FALSE(lWalk.Failed) << lWalk.Message.toStdString();
  EXPECT_EQ(lWalk.Seen.Files, fPeer.Tree().Files);
  // The first token, then one more after the one refused request.
  EXPECT_EQ(fPeer.CountOf(S("POST /_token ")), 2);
  // The expired token costs a single refused request: it is renewed and that request sent again,
  // while the later ones use the new token from the start.
  EXPECT_EQ(fPeer.CountOf(S(" 401")), 2) << "the probe without a login and the expired token";
  // The fake rotates refresh tokens: the store holds the last one it handed out (the one it
  // still takes), not the first.
  const QString lStored = StoredToken();
  // This is the beginning of a token that the fake handed out. The characters "+", "&" and "="
  // have meanings of their own in a form-encoded body, so a token sent without encoding would
  // arrive changed and be refused.
  EXPECT_TRUE(lStored.startsWith(S("R+&=")));
  // No token in any file the run wrote (the debug log, the settings).
  for (const QString& lFolder : {lLogFolder.path(), fSettingsHome.path()}) {
    QDirIterator lWritten(lFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (lWritten.hasNext()) {
      QFile lFile(lWritten.next());
      ASSERT_TRUE(lFile.open(QIODevice::ReadOnly)) << lFile.fileName().toStdString();
      const QByteArray lText = lFile.readAll();
      // Three searches: for the first refresh token, for the one stored last, and for the header
      // word in front of an access token, whose value the test does not know.
      EXPECT_FALSE(lText.contains(Password().toUtf8())) << lFile.fileName().toStdString();
      EXPECT_FALSE(lText.contains(lStored.toUtf8())) << lFile.fileName().toStdString();
      EXPECT_FALSE(lText.contains("Bearer ")) << lFile.fileName().toStdString();
    }
  }
}

TEST_F(SharePointOAuthTest, ASecondRefusalAfterANewTokenEndsWithTheSignInError)
{
  StartOAuthFake({S("--reject-after"), S("4")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
  ASSERT_TRUE(lWalk.Failed);
  EXPECT_EQ(lWalk.Code, uint32_t(ERROR_NOT_AUTHENTICATED)) << lWalk.Message.toStdString();
  // The first token and one renewal. When the renewed one is refused as well, the walk has to end,
  // or a server that refuses everything would keep it asking for tokens endlessly.
  EXPECT_EQ(fPeer.CountOf(S("POST /_token ")), 2) << "renewed once, not again";
  EXPECT_FALSE(lWalk.Message.contains(Password()));
}

TEST_F(SharePointOAuthTest, AWriteRefusedForAnExpiredTokenIsSentAgainWithANewOne)
{
  StartOAuthFake({S("--expire-on-write")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const QString lAddress = fPeer.Address();
  QString lAsked = lAddress;
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lAsked, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  ASSERT_TRUE(Supports<TSharepointEnumerator>(lEnumerator));
  const Ref<TWaitableRoot<TSharepointRoot>> lRoot =
      Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, lAddress});
  ASSERT_TRUE(lRoot->ScanAndWait());
  const QString lTop = TBaseUnixRemoteStorageService::IncludeTrailingSlash(lRoot->GetRootFolder()->GetFullPath());
  // EncodePath begins its result with a slash and lTop already ends in one, so mid(1) drops the
  // first character: "/folder%200000/..." becomes "folder%200000/...".
  const Ref<IHierarchicalBase> lFile(
      lRoot->GetElementByPath(lTop + TURL::EncodePath(S("folder 0000/file 00000.bin")).mid(1), true,
                              THierarchicalObjectTypes{htFile}, nullptr));
  ASSERT_TRUE(lFile);
  // The starting point for the count after the delete: the whole scan got by with one token.
  EXPECT_EQ(fPeer.CountOf(S("POST /_token ")), 1);
  // The write goes through the service that made the scan, so it carries the token obtained then,
  // which the fake refuses at this moment.
  Supports<TSharepointEnumerator>(lEnumerator)->GetSharePointService()->Delete(lFile, false);
  EXPECT_FALSE(fPeer.Tree().Files.contains(S("folder 0000/file 00000.bin")));
  EXPECT_EQ(fPeer.CountOf(S("POST /_token ")), 2) << "one new token for the refused write";
  // The repetition must not perform the action twice: one entry, although the request was sent
  // again.
  EXPECT_EQ(fPeer.CountOf(S("RECYCLE ")), 1);
  lRoot->Dispose();
}

TEST_F(SharePointOAuthTest, RefusedOrUnconfiguredSignInsAskNothingFurther)
{
  // One way for the sign-in to fail, with the number of token requests it may cost.
  struct TCase
  {
    const char* What;
    QString ClientId;
    QString RefreshToken;
    int TokenRequests;
  };
  // A missing id is noticed before anything is sent, hence 0. The other two can be refused only by
  // the token service, hence one request each and no further attempt.
  const TCase lCases[] = {
      {"no application id", QString(), Password(), 0},
      {"a refresh token the service does not know", S("korvalin-test-client"), S("not-the-token"), 1},
      {"another application's id", S("other-client"), Password(), 1},
  };
  StartOAuthFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  for (const TCase& lCase : lCases) {
    // All cases share one fake and its growing log, so each one measures the difference from its
    // own start.
    const int lBefore = fPeer.CountOf(S("POST /_token "));
    ChangeNetSettings([&](TNetSettings& pSettings) { pSettings.SharePointClientId = lCase.ClientId; });
    TURL lLogin = Login();
    lLogin.Password = lCase.RefreshToken;
    TUserLoginHelper::StoreCredentials(lLogin, false);
    const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address());
    ASSERT_TRUE(lWalk.Failed) << lCase.What;
    EXPECT_EQ(lWalk.Code, uint32_t(ERROR_NOT_AUTHENTICATED)) << lCase.What << ": " << lWalk.Message.toStdString();
    EXPECT_FALSE(lWalk.Message.contains(lCase.RefreshToken)) << lCase.What;
    EXPECT_EQ(fPeer.CountOf(S("POST /_token ")) - lBefore, lCase.TokenRequests) << lCase.What;
  }
}

// Deleting (to the recycle bin and for good), uploading and copying on the fake, with names
// that need quote doubling and percent-encoding; a scan alone changes nothing.
TEST_F(SharePointFakeTest, DeletesUploadsAndCopiesChangeTheSiteOnlyWhenAsked)
{
  StartFake({S("--names"), S("--folders"), S("3"), S("--files"), S("9")});
  if (IsSkipped() || HasFatalFailure())
    return;
  // The tree before the scan, used to show that scanning leaves the site as it was, and to confirm
  // that the odd-named file exists.
  const TSharePointFakePeer::TTree lBefore = fPeer.Tree();
  const QString lAddress = fPeer.Address();
  QString lAsked = lAddress;
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lAsked, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  ASSERT_TRUE(Supports<TSharepointEnumerator>(lEnumerator));
  const Ref<ISharePointStorageService> lService = Supports<TSharepointEnumerator>(lEnumerator)->GetSharePointService();
  ASSERT_TRUE(lService);
  const Ref<TWaitableRoot<TSharepointRoot>> lRoot =
      Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, lAddress});
  ASSERT_TRUE(lRoot->ScanAndWait());
  // The scan asked and changed nothing.
  EXPECT_EQ(fPeer.Tree().Files, lBefore.Files);
  // The fake logs " done" for changes it carried out, so none may be there yet.
  EXPECT_EQ(fPeer.CountOf(S(" done")), 0);
  const QString lTop = TBaseUnixRemoteStorageService::IncludeTrailingSlash(lRoot->GetRootFolder()->GetFullPath());
  // The address of pPath below the library (EncodePath writes a path from "/").
  const auto lAddressOf = [&](const QString& pPath) { return lTop + TURL::EncodePath(pPath).mid(1); };
  // Finds an item in the scanned tree, not on the server. The type has to match, and a path
  // without such an item gives null, which is why each result is asserted before use.
  const auto lItem = [&](const QString& pPath, THierarchicalObjectType pType) {
    return Ref<IHierarchicalBase>(
        lRoot->GetElementByPath(lAddressOf(pPath), true, THierarchicalObjectTypes{pType}, nullptr));
  };
  const QString lOdd = S("Odd 'quote' 100% #1 \u00dcn\u00efcode");
  const QString lOddFile = lOdd + S("/it's 50% #2 \u00e9t\u00e9 & + .txt");
  ASSERT_TRUE(lBefore.Files.contains(lOddFile));

  // To the recycle bin, and for good.
  const Ref<IHierarchicalBase> lPlain = lItem(S("folder 0000/file 00000.bin"), htFile);
  ASSERT_TRUE(lPlain);
  // The second argument decides between the two kinds of delete: false moves the item to the
  // recycle bin, true removes it for good. The counts below follow from this: two recycled, one
  // deleted.
  lService->Delete(lPlain, false);
  const Ref<IHierarchicalBase> lOddItem = lItem(lOddFile, htFile);
  ASSERT_TRUE(lOddItem);
  lService->Delete(lOddItem, true);
  const Ref<IHierarchicalBase> lFolder = lItem(S("folder 0001"), htFolder);
  ASSERT_TRUE(lFolder);
  lService->Delete(lFolder, false);
  TSharePointFakePeer::TTree lAfter = fPeer.Tree();
  EXPECT_FALSE(lAfter.Files.contains(S("folder 0000/file 00000.bin")));
  EXPECT_FALSE(lAfter.Files.contains(lOddFile));
  EXPECT_FALSE(lAfter.Folders.contains(S("folder 0001/")));
  // Deleting the folder must take its contents with it, so no file may be left under its path.
  for (auto lFile = lAfter.Files.cbegin(); lFile != lAfter.Files.cend(); ++lFile)
    EXPECT_FALSE(lFile.key().startsWith(S("folder 0001/"))) << lFile.key().toStdString();
  EXPECT_EQ(fPeer.CountOf(S("RECYCLE ")), 2);
  EXPECT_EQ(fPeer.CountOf(S("DELETE ")), 1);

  // An upload of a file with such a name, then again with other content: one file, replaced.
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  const QString lName = S("it's 75% #3 & + \u00e9t\u00e9.txt");
  // The file closes as the lambda returns, which writes out its content before the upload reads
  // it. Truncate lets the second call replace the first content.
  const auto lWrite = [&](const QByteArray& pContent) {
    QFile lFile(lLocal.filePath(lName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(pContent);
  };
  const Ref<IHierarchicalBase> lOddFolder = lItem(lOdd, htFolder);
  ASSERT_TRUE(lOddFolder);
  lWrite("hello");
  lService->Upload(lLocal.filePath(lName), lOddFolder, false);
  // The length of "hello". The default of -1 tells a missing file from an empty one.
  EXPECT_EQ(fPeer.Tree().Files.value(lOdd + u'/' + lName, -1), 5);
  lWrite("hello again");
  lService->Upload(lLocal.filePath(lName), lOddFolder, false);
  lAfter = fPeer.Tree();
  // "hello again" has 11 bytes. Had the second upload been refused or stored under another name,
  // this would still be 5.
  EXPECT_EQ(lAfter.Files.value(lOdd + u'/' + lName, -1), 11);

  // A copy within the host; to another host nothing is sent.
  const QString lSourceOfCopy = lAddressOf(lOdd + u'/' + lName);
  const QString lCopy = lAddressOf(S("folder 0002/copy's #4.txt"));
  lService->CopyFile(lSourceOfCopy, lCopy);
  EXPECT_EQ(fPeer.Tree().Files.value(S("folder 0002/copy's #4.txt"), -1), 11);
  // Taken just before the attempt; comparing the total afterwards covers requests of every kind,
  // reads included.
  const int lRequests = fPeer.Requests().size();
  try {
    // Another loopback address with the same port already counts as another host, because the host
    // names are compared and not the machines behind them.
    lService->CopyFile(lSourceOfCopy, S("sharepoint:http://127.0.0.2:%1/sites/team/Docs/x.txt").arg(fPeer.Port()));
    ADD_FAILURE() << "a copy to another host";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().contains(S("different hosts"))) << lError.Message().toStdString();
  }
  EXPECT_EQ(fPeer.Requests().size(), lRequests);
  lRoot->Dispose();
}

// The online sign-in: Basic refused, the login traded at the security token service for a
// token (a federated account's first at its federation server for an assertion), the token
// for the site's cookies; only for sites on the online host suffix.
TEST_F(SharePointFakeTest, TheOnlineSignInTradesTheLoginForTheSitesCookies)
{
  // One sign-in attempt and the number of requests expected at each of its stages.
  struct TCase
  {
    const char* What;
    bool OnlineHost;
    bool RightPassword;
    bool SignedIn;
    int TokenRequests;
    int CookieRequests;
    // The default values let the cases without a federation server leave out the last two columns.
    bool Federated = false;
    int Assertions = 0;
  };
  // Each row shows how far the exchange gets. With a wrong password no token is issued, so no
  // cookie request follows. For the federated account with a wrong password the federation server
  // gives no assertion either, so the token service is asked once and not a second time.
  const TCase lCases[] = {
      {"a site of the online service", true, true, true, 1, 1},
      {"a wrong password (the service's fault)", true, false, false, 1, 0},
      {"a site of another host: its login never goes to the service", false, true, false, 0, 0},
      // The password refused at the token service, then traded at the account's federation
      // server for an assertion, which the token service takes.
      {"a federated account", true, true, true, 2, 1, true, 1},
      {"a federated account with a wrong password", true, false, false, 1, 0, true, 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.What);
    // A new fake for each case, so its counts begin at zero and no sign-in from the case before is
    // known to it.
    TSharePointFakePeer lPeer;
    ASSERT_FIXTURE(
        StartPeer(lPeer, QStringList{S("--sts"), S("--user"), S("reader@example.org"), S("--password"), Password()} +
                             (lCase.Federated ? QStringList{S("--federated")} : QStringList())));
    TURL lLogin = TURL::Create(TSharePointStorageService::WithoutPrefix(lPeer.Address()));
    lLogin.Username = S("reader@example.org");
    lLogin.Password = lCase.RightPassword ? Password() : S("not-the-password");
    TUserLoginHelper::StoreCredentials(lLogin, false);
    ChangeNetSettings([&](TNetSettings& pSettings) {
      pSettings.SharePointStsUrl = QStringLiteral("http://127.0.0.1:%1/extSTS.srf").arg(lPeer.Port());
      pSettings.SharePointOnlineHostSuffix = lCase.OnlineHost ? S("127.0.0.1") : S(".sharepoint.com");
    });
    const TWalkOutcome lWalk = WalkOnWorker(lPeer.Address());
    const auto lCount = [&](const QString& pWhat) {
      int lCount = 0;
      for (const QString& lLine : lPeer.Requests())
        if (lLine.contains(pWhat))
          ++lCount;
      return lCount;
    };
    EXPECT_EQ(!lWalk.Failed, lCase.SignedIn) << lWalk.Message.toStdString();
    if (lCase.SignedIn)
      EXPECT_EQ(lWalk.Seen.Files, lPeer.Tree().Files);
    else
      EXPECT_EQ(lWalk.Code, uint32_t(ERROR_NOT_AUTHENTICATED)) << lWalk.Message.toStdString();
    // For the site on another host this is 0, which shows that its password was not sent to the
    // token service even though Basic had been refused.
    EXPECT_EQ(lCount(S("POST /extSTS.srf ")), lCase.TokenRequests);
    EXPECT_EQ(lCount(S("POST /_forms/default.aspx")), lCase.CookieRequests);
    EXPECT_EQ(lCount(S("ASSERTION issued")), lCase.Assertions);
    EXPECT_FALSE(lWalk.Message.contains(Password()));
  }
}

TEST_F(SharePointFakeTest, AnExpiredSignInIsRenewedOnceAndTheScanGoesOn)
{
  // The fake lets the sign-in expire during the walk, so the renewal has to happen in the middle
  // of the listing without losing or repeating items.
  StartFake({S("--expire-after"), S("4")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TWalkOutcome lRenewed = WalkOnWorker(fPeer.Address());
  ASSERT_FALSE(lRenewed.Failed) << lRenewed.Message.toStdString();
  EXPECT_EQ(lRenewed.Seen.Files, fPeer.Tree().Files);
  // The probe without a login (the site asks for one), and the one expired request.
  EXPECT_EQ(fPeer.CountOf(S(" 401")), 2);
}

TEST_F(SharePointFakeTest, ASecondRefusalAfterSigningInAgainEndsWithTheSignInError)
{
  // Unlike an expiry, this refusal continues after the renewed sign-in, so repeating the request
  // cannot help.
  StartFake({S("--reject-after"), S("4")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const TWalkOutcome lRejected = WalkOnWorker(fPeer.Address());
  ASSERT_TRUE(lRejected.Failed);
  EXPECT_EQ(lRejected.Code, uint32_t(ERROR_NOT_AUTHENTICATED)) << lRejected.Message.toStdString();
  EXPECT_FALSE(lRejected.Message.contains(Password()));
  // The probe without a login, the request, the sign-in again, and nothing after it.
  EXPECT_EQ(fPeer.CountOf(S(" 401")), 3);
}

TEST_F(SharePointFakeTest, AnswersBeyondTheSizeLimitOrThatNeverEndAreCutOff)
{
  StartFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  // An answer that makes no progress is given up after a second, which keeps the test short.
  ChangeNetSettings([](TNetSettings& pSettings) { pSettings.StallTimeoutMs = 1000; });
  // The two folders end differently: the first answer by the size limit, the second by the stall
  // time-out. Each has a code of its own, so one cut-off cannot stand in for the other.
  const struct
  {
    const char* Folder;
    uint32_t Code;
  } cCases[] = {{"/sites/team/Huge", 12030}, {"/sites/team/Endless", 1460}};
  for (const auto& lCase : cCases) {
    const TWalkOutcome lWalk = WalkOnWorker(fPeer.Address(S(lCase.Folder)));
    ASSERT_TRUE(lWalk.Failed) << lCase.Folder;
    EXPECT_EQ(lWalk.Code, lCase.Code) << lCase.Folder << ": " << lWalk.Message.toStdString();
    // The message has to name the request that was cut off, not just the reason.
    EXPECT_TRUE(lWalk.Message.contains(S(" - Request: "))) << lWalk.Message.toStdString();
  }
}

TEST_F(SharePointFakeTest, PlainHttpBeyondThisMachineOnlyWithTheSetting)
{
  StartFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  const QString lAddress = QStringLiteral("sharepoint:http://0.0.0.0:%1/sites/team/Docs").arg(fPeer.Port());
  // StartFake stored the login for the fake's usual address. Logins are kept by address, so this
  // one needs an entry of its own.
  TURL lLogin = TURL::Create(TSharePointStorageService::WithoutPrefix(lAddress));
  lLogin.Username = S("reader");
  lLogin.Password = Password();
  TUserLoginHelper::StoreCredentials(lLogin, false);
  for (const bool lAllowed : {false, true}) {
    SCOPED_TRACE(lAllowed ? "allowed" : "not allowed");
    // The setting as the options hold it, published to the HTTP layer.
    fSettings->SetSharePointAllowPlainHttp(lAllowed);
    EXPECT_EQ(TNetSettings::Current()->SharePointAllowPlainHttp, lAllowed);
    const TWalkOutcome lWalk = WalkOnWorker(lAddress);
    // The walk must fail exactly when the setting is off; the same address and login work once it
    // is on, so the setting alone makes the difference.
    EXPECT_EQ(lWalk.Failed, !lAllowed) << lWalk.Message.toStdString();
    if (lAllowed)
      EXPECT_EQ(lWalk.Seen.Files, fPeer.Tree().Files);
    else
      EXPECT_TRUE(lWalk.Message.contains(S("plain http"))) << lWalk.Message.toStdString();
  }
}
