// The enumerators of local folders against find(1): a generated tree with hostile names is
// listed folder by folder by the native and the find-first enumerator, and every entry is
// compared with what find prints for it (name bytes, type, size, times, link count,
// allocated size by each enumerator's rule). Then the edge cases of paths, objects, links
// and unreadable folders.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "model/Qiv.StatisticKeys.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/statvfs.h>

// The tests' way to the hook the enumerators call right before they open a folder.
class TFileSystemEnumeratorTestSeam
{
public:
  static void SetFolderOpeningHook(void (*pHook)(const QString& pFolder))
  {
    TBaseFileSystemEnumerator::SetFolderOpeningHook(pHook);
  }
};

namespace {

// FILETIME ticks (100 ns since 1601) of a find time "seconds.fraction".
uint64_t TicksOfFindTime(const QByteArray& pText)
{
  const qsizetype lDot = pText.indexOf('.');
  const int64_t lSeconds = pText.left(lDot).toLongLong();
  QByteArray lFraction = lDot < 0 ? QByteArray() : pText.mid(lDot + 1);
  lFraction = (lFraction + "0000000").left(7);
  return uint64_t((lSeconds + 11644473600LL) * 10000000LL + lFraction.toLongLong());
}

// What find prints of one entry.
struct TFindEntry
{
  QByteArray Name;
  char Type = 0;       // %y
  char TargetType = 0; // %Y
  int64_t Size = 0;
  int64_t Blocks = 0;
  int64_t Links = 0;
  uint64_t Access = 0, Write = 0, Change = 0;
  QByteArray Birth; // %B@, "-1..." where find cannot tell
};

// The entries below pRoot grouped by their folder (as find names it, without trailing
// delimiter), each group sorted by name bytes.
std::map<QByteArray, std::map<QByteArray, TFindEntry>> RunFind(const QString& pRoot)
{
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(600);
  const QList<QByteArray> lFields =
      RunProgram(QStringLiteral("find"),
                 {pRoot, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"),
                  QStringLiteral("%h\\0%f\\0%y\\0%Y\\0%s\\0%b\\0%n\\0%A@\\0%T@\\0%C@\\0%B@\\0")},
                 lOptions)
          .Output.split('\0');
  std::map<QByteArray, std::map<QByteArray, TFindEntry>> lResult;
  for (qsizetype i = 0; i + 11 <= lFields.size(); i += 11) {
    TFindEntry lEntry;
    lEntry.Name = lFields[i + 1];
    lEntry.Type = lFields[i + 2].at(0);
    lEntry.TargetType = lFields[i + 3].at(0);
    lEntry.Size = lFields[i + 4].toLongLong();
    lEntry.Blocks = lFields[i + 5].toLongLong();
    lEntry.Links = lFields[i + 6].toLongLong();
    lEntry.Access = TicksOfFindTime(lFields[i + 7]);
    lEntry.Write = TicksOfFindTime(lFields[i + 8]);
    lEntry.Change = TicksOfFindTime(lFields[i + 9]);
    lEntry.Birth = lFields[i + 10];
    lResult[lFields[i]][lEntry.Name] = lEntry;
  }
  return lResult;
}

QByteArray WithoutTrailingDelimiter(QByteArray pPath)
{
  while (pPath.size() > 1 && pPath.endsWith('/'))
    pPath.chop(1);
  return pPath;
}

// One folder level as an enumerator delivered it.
struct TListedEntry
{
  bool Folder = false;
  TAttributes Attributes = 0;
  int64_t Size = 0, Allocated = 0, Links = 0;
  uint64_t Access = 0, Write = 0, Change = 0, Birth = 0;
};
using TListing = std::map<QByteArray, std::map<QByteArray, TListedEntry>>;

// Walks the tree from pRoot through GetChildHierarchicalEnumerator. A folder whose Next
// raises is recorded in pErrors with its code, and the walk goes on.
void Walk(const Ref<IHierarchicalEnumerator>& pEnumerator, TListing& pListing, QMap<QByteArray, uint32_t>& pErrors)
{
  auto* lFolder = dynamic_cast<TBaseFileSystemEnumerator*>(pEnumerator.get());
  const QByteArray lPath = WithoutTrailingDelimiter(EncodeFileName(lFolder->GetEnumeratedPath()));
  auto& lLevel = pListing[lPath];
  try {
    while (pEnumerator->Next()) {
      TListedEntry lEntry;
      lEntry.Folder = pEnumerator->IsFolder();
      lEntry.Attributes = pEnumerator->GetAttributes();
      lEntry.Size = pEnumerator->GetSize();
      lEntry.Allocated = pEnumerator->GetAllocated();
      lEntry.Links = pEnumerator->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Hardlinks));
      lEntry.Access = pEnumerator->GetLastAccessDate().Date;
      lEntry.Write = pEnumerator->GetLastChangeDate().Date;
      lEntry.Change = lFolder->GetLastModifyDate().Date;
      lEntry.Birth = lFolder->GetCreationDate().Date;
      lLevel[EncodeFileName(pEnumerator->GetObjectName())] = lEntry;
      if (const Ref<IHierarchicalEnumerator> lChild = pEnumerator->GetChildHierarchicalEnumerator())
        Walk(lChild, pListing, pErrors);
    }
  } catch (const EOSError& lError) {
    pErrors[lPath] = lError.ErrorCode;
  }
}

int64_t RoundUp(int64_t pValue, int64_t pMultiple)
{
  return (pValue + pMultiple - 1) / pMultiple * pMultiple;
}

enum class TKind { Native, FindFirst };

Ref<IHierarchicalEnumerator> MakeEnumerator(TKind pKind, const QString& pPath, THierarchicalEnumeratorFlags pFlags = {})
{
  const auto lOptions = THierarchicalEnumeratorOptions::Create(pFlags);
  if (pKind == TKind::Native)
    return Make<TNTApiEnumerator>(pPath, lOptions);
  return Make<TFileSystemEnumerator>(pPath, lOptions);
}

const char* NameOf(TKind pKind)
{
  return pKind == TKind::Native ? "native" : "find-first";
}

// ---- The generated tree against find ----------------------------------------------------

class FileSystemEnumeratorTree : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sFolder = new QTemporaryDir();
    if (!sFolder->isValid()) {
      sOutcome.Failure = "no temporary folder for the tree";
      return;
    }
    sRoot = sFolder->path() + QStringLiteral("/tree");
    const TGeneratedTree lTree =
        BuildGeneratedTree(sRoot, {QStringLiteral("--files"), QStringLiteral("20000"), QStringLiteral("--dirs"),
                                   QStringLiteral("2000"), QStringLiteral("--hostile")});
    if (!lTree.Built) {
      sOutcome = lTree.Outcome();
      sRoot.clear();
      return;
    }
    // Hard links and files with data, so that link counts and allocations are not all 1
    // and 0; a link back into the tree and one out of it; a folder to lock.
    const QByteArray lRoot = EncodeFileName(sRoot);
    ::mkdir(lRoot + "/zz-links", 0755);
    ::mkdir(lRoot + "/zz-locked", 0755);
    ::mkdir(lRoot + "/zz-locked/inner", 0755);
    const QByteArray lData(10000, 'x');
    for (const char* lName : {"/dense-a.bin", "/zz-links/dense-b.bin", "/zz-locked/inner/c.bin"}) {
      const int lHandle = ::open(lRoot + lName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (lHandle >= 0) {
        [[maybe_unused]] const ssize_t lWritten = ::write(lHandle, lData.constData(), lData.size());
        ::close(lHandle);
      }
    }
    ::link(lRoot + "/dense-a.bin", lRoot + "/zz-links/hard-a.bin");
    ::link(lRoot + "/dense-a.bin", lRoot + "/hard-a-2.bin");
    ::symlink((lRoot + "/d00000").constData(), (lRoot + "/zz-links/link-into-root").constData());
    ::symlink("/usr/share", (lRoot + "/link-out-of-root").constData());
  }
  static void TearDownTestSuite()
  {
    if (sFolder)
      RemoveTreeAt(EncodeFileName(sFolder->path()));
    delete sFolder;
    sFolder = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sOutcome);
    ASSERT_FALSE(sRoot.isEmpty());
  }

  static int64_t ClusterSize()
  {
    struct statvfs lVolume;
    return ::statvfs(EncodeFileName(sRoot).constData(), &lVolume) == 0 ? int64_t(lVolume.f_frsize) : 4096;
  }

  // Compares a walk with find, entry by entry.
  static void ExpectListingMatchesFind(TKind pKind, const TListing& pListing,
                                       const std::map<QByteArray, std::map<QByteArray, TFindEntry>>& pFind,
                                       bool pTracking)
  {
    SCOPED_TRACE(NameOf(pKind));
    const int64_t lCluster = ClusterSize();
    // Every folder find entered was listed, and no other (links are not followed).
    QList<QByteArray> lFindFolders, lListedFolders;
    for (const auto& [lFolder, lEntries] : pFind)
      lFindFolders.append(lFolder);
    for (const auto& [lFolder, lEntries] : pListing)
      if (!lEntries.empty())
        lListedFolders.append(lFolder);
    ASSERT_EQ(lListedFolders, lFindFolders);
    for (const auto& [lFolder, lEntries] : pFind) {
      SCOPED_TRACE(lFolder.toHex().constData());
      const auto& lListed = pListing.at(lFolder);
      ASSERT_EQ(lListed.size(), lEntries.size());
      for (const auto& [lName, lExpected] : lEntries) {
        SCOPED_TRACE(lName.toHex().constData());
        ASSERT_EQ(lListed.count(lName), 1u);
        const TListedEntry& lEntry = lListed.at(lName);
        const bool lFolderItem = lExpected.Type == 'd' || (lExpected.Type == 'l' && lExpected.TargetType == 'd');
        EXPECT_EQ(lEntry.Folder, lFolderItem);
        EXPECT_EQ((lEntry.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, lExpected.Type == 'l');
        EXPECT_EQ(lEntry.Size, lFolderItem ? 0 : lExpected.Size);
        EXPECT_EQ(lEntry.Access, lExpected.Access);
        EXPECT_EQ(lEntry.Write, lExpected.Write);
        EXPECT_EQ(lEntry.Change, lExpected.Change);
        if (!lExpected.Birth.startsWith('-')) {
          EXPECT_EQ(lEntry.Birth, TicksOfFindTime(lExpected.Birth));
        }
        if (pTracking) {
          if (!lFolderItem) {
            EXPECT_EQ(lEntry.Links, lExpected.Links);
          }
          EXPECT_EQ((lEntry.Attributes & 0x8000) != 0, !lFolderItem && lExpected.Links > 1);
        } else {
          EXPECT_EQ(lEntry.Links, 1);
          EXPECT_EQ(lEntry.Attributes & 0x8000, 0u);
        }
        const int64_t lLinks = pTracking && !lFolderItem && lExpected.Links > 1 ? lExpected.Links : 1;
        int64_t lAllocated = 0;
        if (pKind == TKind::Native)
          lAllocated = lFolderItem ? 0 : lExpected.Blocks * 512 / lLinks;
        else if (pTracking)
          lAllocated = lFolderItem ? 0 : RoundUp(lExpected.Blocks * 512, lCluster) / lLinks;
        else
          lAllocated = lFolderItem ? 0 : RoundUp(lExpected.Size, lCluster);
        EXPECT_EQ(lEntry.Allocated, lAllocated);
      }
    }
  }

  static QTemporaryDir* sFolder;
  static QString sRoot;
  static inline TFixtureOutcome sOutcome; // why sRoot is empty
};

QTemporaryDir* FileSystemEnumeratorTree::sFolder = nullptr;
QString FileSystemEnumeratorTree::sRoot;

TEST_F(FileSystemEnumeratorTree, EachEnumeratorListsWhatFindLists)
{
  // find prints a folder's status before it reads the folder, and the first read of a new
  // folder moves its access time: a first pass settles them.
  RunFind(sRoot);
  const auto lFind = RunFind(sRoot);
  ASSERT_GE(lFind.size(), 1000u);
  bool lSawInvalidUtf8 = false, lSawSymlink = false;
  for (const auto& [lFolder, lEntries] : lFind)
    for (const auto& [lName, lEntry] : lEntries) {
      lSawInvalidUtf8 |= DecodeFileName(lName).toUtf8() != lName;
      lSawSymlink |= lEntry.Type == 'l';
    }
  ASSERT_TRUE(lSawInvalidUtf8);
  ASSERT_TRUE(lSawSymlink);
  ASSERT_EQ(lFind.at(EncodeFileName(sRoot)).at("dense-a.bin").Links, 3);
  for (TKind lKind : {TKind::Native, TKind::FindFirst})
    for (bool lTracking : {false, true}) {
      SCOPED_TRACE(lTracking ? "tracking hard links" : "plain");
      TListing lListing;
      QMap<QByteArray, uint32_t> lErrors;
      THierarchicalEnumeratorFlags lFlags;
      if (lTracking)
        lFlags.Include(heoTrackHardLinksAndADS);
      Walk(MakeEnumerator(lKind, sRoot, lFlags), lListing, lErrors);
      EXPECT_TRUE(lErrors.isEmpty());
      ExpectListingMatchesFind(lKind, lListing, lFind, lTracking);
    }
}

// An unreadable folder carries its error and the listing goes on. Root reads everything,
// so the walk runs in a child that has become "nobody", and reports through a pipe.
TEST_F(FileSystemEnumeratorTree, AnUnreadableFolderCarriesItsErrorAndTheListingGoesOn)
{
  const QByteArray lLocked = EncodeFileName(sRoot) + "/zz-locked";
  ASSERT_EQ(::chmod(EncodeFileName(sFolder->path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(lLocked.constData(), 0), 0);
  const auto lFind = RunFind(sRoot);
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    int lPipe[2];
    ASSERT_EQ(::pipe(lPipe), 0);
    const int lResult = RunUnprivileged([&] {
      ::close(lPipe[0]);
      TListing lListing;
      QMap<QByteArray, uint32_t> lErrors;
      Walk(MakeEnumerator(lKind, sRoot), lListing, lErrors);
      // The report: the folders with errors and their codes, then the number of entries
      // listed in each folder find saw outside the locked one that differs from find.
      QByteArray lReport;
      for (auto lError = lErrors.cbegin(); lError != lErrors.cend(); ++lError)
        lReport += lError.key() + '=' + QByteArray::number(lError.value()) + '\n';
      int lDiffering = 0;
      for (const auto& [lFolder, lEntries] : lFind)
        if (!lFolder.startsWith(lLocked) &&
            (lListing.count(lFolder) == 0 || lListing.at(lFolder).size() != lEntries.size()))
          ++lDiffering;
      lReport += "differing=" + QByteArray::number(lDiffering) + '\n';
      const bool lWritten = ::write(lPipe[1], lReport.constData(), lReport.size()) == lReport.size();
      ::close(lPipe[1]);
      return lWritten ? 0 : 1;
    });
    ::close(lPipe[1]);
    QByteArray lReport;
    char lBuffer[4096];
    for (ssize_t lRead; (lRead = ::read(lPipe[0], lBuffer, sizeof lBuffer)) > 0;)
      lReport.append(lBuffer, lRead);
    ::close(lPipe[0]);
    if (lResult == 125) {
      ::chmod(lLocked.constData(), 0755);
      GTEST_SKIP() << "privileges could not be dropped";
    }
    EXPECT_EQ(lResult, 0);
    EXPECT_EQ(lReport, lLocked + "=5\ndiffering=0\n");
  }
  ASSERT_EQ(::chmod(lLocked.constData(), 0755), 0);
}

// Links: one into the scanned tree is never entered, also with heoFollowLinks; one out of
// it is entered only with heoFollowLinks.
TEST_F(FileSystemEnumeratorTree, LinksAreEnteredOnlyOutOfTheTreeAndWhenAsked)
{
  struct TCase
  {
    const char* Folder;
    const char* Name;
    bool FollowLinks;
    bool Entered;
  };
  const TCase lCases[] = {
      {"/zz-links", "link-into-root", false, false},
      {"/zz-links", "link-into-root", true, false},
      {"", "link-out-of-root", false, false},
      {"", "link-out-of-root", true, true},
      {"", "link-to-dir", true, false},
  };
  for (TKind lKind : {TKind::Native, TKind::FindFirst})
    for (const TCase& lCase : lCases) {
      SCOPED_TRACE(std::string(NameOf(lKind)) + " " + lCase.Name + (lCase.FollowLinks ? " following" : ""));
      THierarchicalEnumeratorFlags lFlags;
      if (lCase.FollowLinks)
        lFlags.Include(heoFollowLinks);
      const Ref<IHierarchicalEnumerator> lRoot = MakeEnumerator(lKind, sRoot, lFlags);
      Ref<IHierarchicalEnumerator> lFolder = lRoot;
      if (*lCase.Folder) {
        // The child of the root for the folder, so that the options carry the root.
        while (lRoot->Next() && lRoot->GetObjectName() != QLatin1String(lCase.Folder + 1)) {
        }
        lFolder = lRoot->GetChildHierarchicalEnumerator();
        ASSERT_TRUE(lFolder);
      }
      bool lFound = false;
      while (lFolder->Next()) {
        if (lFolder->GetObjectName() != QLatin1String(lCase.Name))
          continue;
        lFound = true;
        EXPECT_TRUE(lFolder->IsFolder());
        EXPECT_NE(lFolder->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
        EXPECT_EQ(bool(lFolder->GetChildHierarchicalEnumerator()), lCase.Entered);
      }
      EXPECT_TRUE(lFound);
    }
}

// ---- Edge cases on small folders ---------------------------------------------------------

class FileSystemEnumerator : public TFileTestFolder
{
};

TEST_F(FileSystemEnumerator, AnEmptyFolderEndsAtOnceAndHoldsNothing)
{
  MakeFolder(PathOf(QStringLiteral("empty")));
  const auto lNative = Make<TNTApiEnumerator>(PathOf(QStringLiteral("empty")));
  EXPECT_FALSE(lNative->HasCurrentHandle());
  EXPECT_FALSE(lNative->HasBuffer());
  EXPECT_FALSE(lNative->Next());
  EXPECT_FALSE(lNative->HasCurrentHandle());
  EXPECT_FALSE(lNative->HasBuffer());
  const auto lFindFirst = Make<TFileSystemEnumerator>(PathOf(QStringLiteral("empty")));
  EXPECT_FALSE(lFindFirst->Next());
  EXPECT_FALSE(lFindFirst->HasCurrentHandle());
}

TEST_F(FileSystemEnumerator, ANewPassStartsAfterTheEndAndAfterReset)
{
  MakeFolder(PathOf(QStringLiteral("f")));
  WriteFile(PathOf(QStringLiteral("f/a")), "1");
  WriteFile(PathOf(QStringLiteral("f/b")), "22");
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    const auto lEnumerator = MakeEnumerator(lKind, PathOf(QStringLiteral("f")));
    for (int lPass = 0; lPass < 2; ++lPass) {
      QStringList lNames;
      while (lEnumerator->Next())
        lNames.append(lEnumerator->GetObjectName());
      lNames.sort();
      EXPECT_EQ(lNames, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
    ASSERT_TRUE(lEnumerator->Next());
    lEnumerator->Reset(THierarchicalEnumeratorFlags{heoDefault});
    int lCount = 0;
    while (lEnumerator->Next())
      ++lCount;
    EXPECT_EQ(lCount, 2);
  }
}

// The children of a folder open their folders relative to the folder's own read
// descriptor: while the folder is read they add none, and the descriptor stays open for
// the children that have not opened yet until the last of them lets it go.
TEST_F(FileSystemEnumerator, ChildrenOpenThroughTheFoldersOwnDescriptor)
{
  const auto lOpenDescriptors = [] {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
  };
  const QStringList lNames{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  MakeFolder(PathOf(QStringLiteral("p")));
  for (const QString& lName : lNames) {
    MakeFolder(PathOf(QStringLiteral("p/") + lName));
    WriteFile(PathOf(QStringLiteral("p/") + lName + QStringLiteral("/in-") + lName), "1");
  }
  const qsizetype lBefore = lOpenDescriptors();
  const auto lParent = Make<TNTApiEnumerator>(PathOf(QStringLiteral("p")));
  std::map<QString, Ref<IHierarchicalEnumerator>> lChildren;
  while (lParent->Next()) {
    lChildren[lParent->GetObjectName()] = lParent->GetChildHierarchicalEnumerator();
    EXPECT_EQ(lOpenDescriptors(), lBefore + 1);
  }
  ASSERT_EQ(lChildren.size(), size_t(lNames.size()));
  EXPECT_FALSE(lParent->HasCurrentHandle());
  EXPECT_EQ(lOpenDescriptors(), lBefore + 1);
  for (const auto& [lName, lChild] : lChildren) {
    SCOPED_TRACE(lName.toStdString());
    ASSERT_TRUE(lChild);
    QStringList lFound;
    while (lChild->Next())
      lFound.append(lChild->GetObjectName());
    EXPECT_EQ(lFound, QStringList{QStringLiteral("in-") + lName});
  }
  lChildren.clear();
  EXPECT_EQ(lOpenDescriptors(), lBefore);
}

// The raw answers of an entry say what its columns say: the name's bytes, the status, and
// the owner's id, whose statistics key is the one the owner column's text gives.
TEST_F(FileSystemEnumerator, RawEntriesAnswerWhatTheColumnsSay)
{
  MakeFolder(PathOf(QStringLiteral("raw")));
  MakeFolder(PathOf(QStringLiteral("raw/sub")));
  WriteFile(PathOf(QStringLiteral("raw/plain")), "1");
  WriteFile(PathOf(QStringLiteral("raw/Report.PDF")), "22");
  WriteFile(PathOf(QStringLiteral("raw/.profile")), "333");
  WriteFile(PathOf(QString::fromUtf8("raw/Stra\xc3\x9f"
                                     "e.\xc3\x9c")),
            "4444");
  ASSERT_EQ(::symlink("plain", EncodeFileName(PathOf(QStringLiteral("raw/link"))).constData()), 0);
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    const auto lEnumerator = MakeEnumerator(lKind, PathOf(QStringLiteral("raw")));
    IRawEntrySource* lRaw = DynamicCast<IRawEntrySource>(lEnumerator.get());
    ASSERT_TRUE(lRaw);
    std::string_view lName;
    uint32_t lUser = 0;
    EXPECT_FALSE(lRaw->GetRawName(lName));
    EXPECT_FALSE(lRaw->GetRawOwnerId(lUser));
    EXPECT_EQ(lRaw->GetRawStatus(), nullptr);
    int lEntries = 0;
    while (lEnumerator->Next()) {
      ++lEntries;
      SCOPED_TRACE(lEnumerator->GetObjectName().toStdString());
      ASSERT_TRUE(lRaw->GetRawName(lName));
      EXPECT_EQ(QByteArray(lName.data(), qsizetype(lName.size())), EncodeFileName(lEnumerator->GetObjectName()));
      ASSERT_TRUE(lRaw->GetRawOwnerId(lUser));
      EXPECT_EQ(lUser, ::getuid());
      EXPECT_EQ(
          TStatisticKeys::OwnerKeyOf(lUser).Key,
          TStatisticKeys::KeyOf(lEnumerator->GetFormattedString(Own(vt_Owner)), TUserSizeArray::DefaultOptions()).Key);
      const struct statx* lStatus = lRaw->GetRawStatus();
      ASSERT_TRUE(lStatus);
      EXPECT_EQ(S_ISDIR(lStatus->stx_mode), lEnumerator->IsFolder());
      if (!lEnumerator->IsFolder()) {
        EXPECT_EQ(int64_t(lStatus->stx_size), lEnumerator->GetSize());
      }
      EXPECT_EQ(lRaw->GetRawFolderPathLength() + lEnumerator->GetObjectName().size(),
                lEnumerator->GetFullPath().size() - (lEnumerator->IsFolder() ? 1 : 0));
    }
    EXPECT_EQ(lEntries, 6);
    EXPECT_FALSE(lRaw->GetRawName(lName));
  }
}

// A child opens its folder relative to the folder its parent read, not by its whole path:
// moved away after the child was made (its path text then names nothing), the folder is
// still the one listed, also when the parent is gone. A new pass goes by the path again.
TEST_F(FileSystemEnumerator, AChildOpensItsFolderThroughItsParentsFolder)
{
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    const QString lTop = PathOf(QString::fromUtf8(NameOf(lKind)));
    MakeFolder(lTop);
    MakeFolder(lTop + QStringLiteral("/sub"));
    WriteFile(lTop + QStringLiteral("/sub/file"), "123");
    Ref<IHierarchicalEnumerator> lParent = MakeEnumerator(lKind, lTop);
    ASSERT_TRUE(lParent->Next());
    ASSERT_EQ(lParent->GetObjectName(), QStringLiteral("sub"));
    const Ref<IHierarchicalEnumerator> lChild = lParent->GetChildHierarchicalEnumerator();
    ASSERT_TRUE(lChild);
    EXPECT_FALSE(lParent->Next());
    lParent = nullptr;
    ASSERT_EQ(::rename(EncodeFileName(lTop).constData(), EncodeFileName(lTop + QStringLiteral("-moved")).constData()),
              0);

    ASSERT_TRUE(lChild->Next());
    EXPECT_EQ(lChild->GetObjectName(), QStringLiteral("file"));
    EXPECT_EQ(lChild->GetSize(), 3);
    EXPECT_FALSE(lChild->Next());
    EXPECT_THROW(lChild->Next(), EOSError);
  }
}

TEST_F(FileSystemEnumerator, AMissingFolderRaisesPathNotFound)
{
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    const auto lEnumerator = MakeEnumerator(lKind, PathOf(QStringLiteral("missing")));
    try {
      lEnumerator->Next();
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, ERROR_PATH_NOT_FOUND);
      EXPECT_TRUE(QString::fromStdString(lError.what()).contains(PathOf(QStringLiteral("missing"))));
    }
  }
}

TEST_F(FileSystemEnumerator, TheNameBeforeNextIsEmptyOrRaises)
{
  MakeFolder(PathOf(QStringLiteral("f")));
  EXPECT_EQ(Make<TNTApiEnumerator>(PathOf(QStringLiteral("f")))->GetObjectName(), QString());
  EXPECT_THROW(Make<TFileSystemEnumerator>(PathOf(QStringLiteral("f")))->GetObjectName(), EInvalidOperation);
}

TEST_F(FileSystemEnumerator, AnEmptyPathIsRefused)
{
  EXPECT_THROW(Make<TNTApiEnumerator>(QString()), EInvalidArgumentValue);
  EXPECT_THROW(Make<TFileSystemEnumerator>(QString()), EInvalidArgumentValue);
}

TEST_F(FileSystemEnumerator, PathsAreAcceptedAsFoldersOnly)
{
  MakeFolder(PathOf(QStringLiteral("f")));
  WriteFile(PathOf(QStringLiteral("f/file.txt")), "x");
  WriteFile(PathOf(QStringLiteral("f/inner.txt")), "y");
  using TCreate = Ref<IHierarchicalEnumerator> (*)(QString&, const THierarchicalEnumeratorOptions&);
  const std::pair<const char*, TCreate> lClasses[] = {{"native", &TNTApiEnumerator::CreateForPath},
                                                      {"find-first", &TFileSystemEnumerator::CreateForPath}};
  for (const auto& [lClassName, lCreate] : lClasses) {
    SCOPED_TRACE(lClassName);
    const auto lOptions = THierarchicalEnumeratorOptions::Empty();
    QString lFile = PathOf(QStringLiteral("f/file.txt"));
    EXPECT_FALSE(lCreate(lFile, lOptions));
    QString lFileAsFolder = PathOf(QStringLiteral("f/file.txt/"));
    EXPECT_TRUE(lCreate(lFileAsFolder, lOptions));
    QString lPrefixed = QStringLiteral("file:") + PathOf(QStringLiteral("f"));
    const Ref<IHierarchicalEnumerator> lEnumerator = lCreate(lPrefixed, lOptions);
    ASSERT_TRUE(lEnumerator);
    EXPECT_EQ(lPrefixed, PathOf(QStringLiteral("f")));
    QStringList lNames;
    while (lEnumerator->Next())
      lNames.append(lEnumerator->GetFullPath());
    lNames.sort();
    EXPECT_EQ(lNames, (QStringList{PathOf(QStringLiteral("f/file.txt")), PathOf(QStringLiteral("f/inner.txt"))}));
  }
}

TEST_F(FileSystemEnumerator, TheLegacySwitchChoosesTheEnumerator)
{
  const QStringList lPlain{QStringLiteral("korvalin")};
  const QStringList lSlash{QStringLiteral("korvalin"), QStringLiteral("/QIV_ForceNTEnumerator")};
  const QStringList lHyphen{QStringLiteral("korvalin"), QStringLiteral("-qiv_forcentenumerator")};
  const QStringList lOther{QStringLiteral("korvalin"), QStringLiteral("/QIV_ForceNTEnumeratorX")};
  const THierarchicalEnumeratorFlags lLegacy{heoLegacy};
  EXPECT_TRUE(TCustomNTApiEnumerator::UseNTApi({}, lPlain));
  EXPECT_FALSE(TCustomNTApiEnumerator::UseNTApi(lLegacy, lPlain));
  EXPECT_TRUE(TCustomNTApiEnumerator::UseNTApi(lLegacy, lSlash));
  EXPECT_TRUE(TCustomNTApiEnumerator::UseNTApi(lLegacy, lHyphen));
  EXPECT_FALSE(TCustomNTApiEnumerator::UseNTApi(lLegacy, lOther));

  EXPECT_FALSE(TCustomNTApiEnumerator::DefaultOptions(lPlain).Flags.Contains(heoLegacy));
  EXPECT_TRUE(TCustomNTApiEnumerator::DefaultOptions(
                  {QStringLiteral("korvalin"), QStringLiteral("/UseLegacyEnumerator"), QStringLiteral("true")})
                  .Flags.Contains(heoLegacy));
  EXPECT_FALSE(TCustomNTApiEnumerator::DefaultOptions(
                   {QStringLiteral("korvalin"), QStringLiteral("/UseLegacyEnumerator"), QStringLiteral("false")})
                   .Flags.Contains(heoLegacy));

  // The factory asks the native class first; with heoLegacy it declines and the find-first
  // class takes the path.
  MakeFolder(PathOf(QStringLiteral("f")));
  THierarchicalEnumeratorRegistry lRegistry;
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TFileSystemEnumerator>(), false);
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TNTApiEnumerator>(), true);
  const auto lNative = lRegistry.CreateForPath(PathOf(QStringLiteral("f")), {}, false);
  EXPECT_TRUE(dynamic_cast<TNTApiEnumerator*>(lNative.get()));
  const auto lFindFirst =
      lRegistry.CreateForPath(PathOf(QStringLiteral("f")), THierarchicalEnumeratorOptions::Create(lLegacy), false);
  EXPECT_TRUE(dynamic_cast<TFileSystemEnumerator*>(lFindFirst.get()));
}

// The network's top is a root of its own, whichever file-system class the program asks
// first; a share below it is addressed as it is.
TEST(FileSystemEnumeratorRegistration, TwoBackslashesAloneAddressTheWholeNetwork)
{
  for (const THierarchicalEnumeratorClass& lClass : {THierarchicalEnumeratorClass::Of<TFileSystemEnumerator>(),
                                                     THierarchicalEnumeratorClass::Of<TNTApiEnumerator>()}) {
    THierarchicalEnumeratorRegistry lRegistry;
    lRegistry.RegisterEnumerator(lClass, false);
    EXPECT_EQ(lRegistry.ParseAddress(QStringLiteral("\\\\")).RootKey(), QStringLiteral("\\\\*"))
        << qPrintable(lClass.ClassName());
    EXPECT_EQ(lRegistry.ParseAddress(QStringLiteral("\\\\server\\share")).RootKey(),
              QStringLiteral("\\\\server\\share"))
        << qPrintable(lClass.ClassName());
    EXPECT_FALSE(lRegistry.ParseAddress(QStringLiteral("/home")).Protocol) << qPrintable(lClass.ClassName());
  }
}

TEST_F(FileSystemEnumerator, AnObjectIsReadItself)
{
  MakeFolder(PathOf(QStringLiteral("f")));
  WriteFile(PathOf(QStringLiteral("f/.hidden.txt")), "12345");
  for (bool lLegacy : {false, true}) {
    SCOPED_TRACE(lLegacy ? "find-first" : "native");
    const auto lOptions = THierarchicalEnumeratorOptions::Create(lLegacy ? THierarchicalEnumeratorFlags{heoLegacy}
                                                                         : THierarchicalEnumeratorFlags{});
    const QString lPath = PathOf(QStringLiteral("f/.hidden.txt"));
    const Ref<IHierarchicalEnumerator> lObject = TCustomNTApiEnumerator::CreateForObject(lPath, lOptions);
    EXPECT_EQ(bool(dynamic_cast<TCustomFileSystemEnumerator*>(lObject.get())), lLegacy);
    EXPECT_EQ(lObject->GetObjectName(), QStringLiteral(".hidden.txt"));
    EXPECT_EQ(lObject->GetFullPath(), lPath);
    EXPECT_EQ(lObject->GetSize(), 5);
    EXPECT_FALSE(lObject->IsFolder());
    EXPECT_NE(lObject->GetAttributes() & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_FALSE(lObject->Next());

    const Ref<IHierarchicalEnumerator> lFolder =
        TCustomNTApiEnumerator::CreateForObject(PathOf(QStringLiteral("f")), lOptions);
    EXPECT_TRUE(lFolder->IsFolder());
    EXPECT_EQ(lFolder->GetObjectName(), QFileInfo(PathOf(QStringLiteral("f"))).fileName());
    EXPECT_EQ(lFolder->GetFullPath(), PathOf(QStringLiteral("f/")));
    const Ref<IHierarchicalEnumerator> lChild = lFolder->GetChildHierarchicalEnumerator();
    ASSERT_TRUE(lChild);
    ASSERT_TRUE(lChild->Next());
    EXPECT_EQ(lChild->GetFullPath(), lPath);

    try {
      TCustomNTApiEnumerator::CreateForObject(PathOf(QStringLiteral("f/missing")), lOptions);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, ERROR_FILE_NOT_FOUND);
    }
  }
}

TEST_F(FileSystemEnumerator, AMaskListsTheMatchingEntriesOfItsFolder)
{
  MakeFolder(PathOf(QStringLiteral("f")));
  for (const char* lName : {"a.log", "B.LOG", "c.txt", "log"})
    WriteFile(PathOf(QStringLiteral("f/") + QLatin1String(lName)), "x");
  const auto lEnumerator = Make<TFileSystemEnumerator>(PathOf(QStringLiteral("f/*.log")));
  QStringList lPaths;
  while (lEnumerator->Next())
    lPaths.append(lEnumerator->GetFullPath());
  lPaths.sort();
  EXPECT_EQ(lPaths, (QStringList{PathOf(QStringLiteral("f/B.LOG")), PathOf(QStringLiteral("f/a.log"))}));
}

// ---- A folder replaced while the walk runs ------------------------------------------------

// A tree "t" to walk and a folder "o" outside it, whose names the tests look for in the
// listing; the hook runs pOnOpening once, when the folder pAt is about to be opened.
class FileSystemEnumeratorSwap : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    sOnOpening = nullptr;
    TFileSystemEnumeratorTestSeam::SetFolderOpeningHook(&OnOpening);
  }
  void TearDown() override
  {
    TFileSystemEnumeratorTestSeam::SetFolderOpeningHook(nullptr);
    sOnOpening = nullptr;
  }

  // t/d/{f0,f1,in/f2} and t/e/f3 in the tree; o/{outside-0,in/outside-1} and
  // o/d/outside-2 outside it.
  void MakeTrees(const QString& pTop)
  {
    MakeFolder(pTop);
    for (const char* lFolder : {"/t", "/t/d", "/t/d/in", "/t/e", "/o", "/o/in", "/o/d"})
      MakeFolder(pTop + QLatin1String(lFolder));
    for (const char* lFile :
         {"/t/d/f0", "/t/d/f1", "/t/d/in/f2", "/t/e/f3", "/o/outside-0", "/o/in/outside-1", "/o/d/outside-2"})
      WriteFile(pTop + QLatin1String(lFile), "x");
  }
  // What the attacker does: the folder pFolder goes aside and a link to pTarget takes its
  // place.
  static void SwapForLink(const QString& pFolder, const QString& pTarget)
  {
    const QByteArray lFolder = EncodeFileName(pFolder);
    ASSERT_EQ(::rename(lFolder.constData(), (lFolder + ".orig").constData()), 0);
    ASSERT_EQ(::symlink(EncodeFileName(pTarget).constData(), lFolder.constData()), 0);
  }
  static void RunOnceWhenOpening(const QString& pFolder, std::function<void()> pAction)
  {
    sOnOpening = [lFolder = pFolder, lAction = std::move(pAction)](const QString& pOpened) mutable {
      if (lAction && pOpened == lFolder)
        std::exchange(lAction, nullptr)();
    };
  }
  // The names listed anywhere in pListing.
  static QSet<QByteArray> NamesIn(const TListing& pListing)
  {
    QSet<QByteArray> lNames;
    for (const auto& [lFolder, lEntries] : pListing)
      for (const auto& [lName, lEntry] : lEntries)
        lNames.insert(lName);
    return lNames;
  }

private:
  static void OnOpening(const QString& pFolder)
  {
    if (sOnOpening)
      sOnOpening(pFolder);
  }
  static inline std::function<void(const QString&)> sOnOpening;
};

// A folder listed as a folder and replaced by a link to a folder outside the tree before
// it is opened: nothing outside is listed, the folder is reported as not read (a link
// where the listing saw a folder), and the walk goes on with the others. With
// heoFollowLinks the link is followed as before.
TEST_F(FileSystemEnumeratorSwap, AFolderReplacedByALinkBeforeItIsOpenedIsNotEntered)
{
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    const QString lTop = PathOf(QString::fromUtf8(NameOf(lKind)));
    MakeTrees(lTop);
    RunOnceWhenOpening(lTop + QStringLiteral("/t/d/"),
                       [&] { SwapForLink(lTop + QStringLiteral("/t/d"), lTop + QStringLiteral("/o")); });
    TListing lListing;
    QMap<QByteArray, uint32_t> lErrors;
    Walk(MakeEnumerator(lKind, lTop + QStringLiteral("/t")), lListing, lErrors);
    const QSet<QByteArray> lNames = NamesIn(lListing);
    EXPECT_FALSE(lNames.contains("outside-0"));
    EXPECT_FALSE(lNames.contains("outside-1"));
    EXPECT_TRUE(lNames.contains("f3"));
    const QByteArray lSwapped = EncodeFileName(lTop) + "/t/d";
    EXPECT_EQ(lErrors, (QMap<QByteArray, uint32_t>{{lSwapped, uint32_t(ERROR_CANT_RESOLVE_FILENAME)}}));
    try {
      Ref<IHierarchicalEnumerator> lAgain = MakeEnumerator(lKind, lTop + QStringLiteral("/t"));
      while (lAgain->Next() && lAgain->GetObjectName() != QStringLiteral("d")) {
      }
      ASSERT_EQ(lAgain->GetObjectName(), QStringLiteral("d"));
      // Now listed as the link it is: not entered unless links are followed.
      EXPECT_FALSE(lAgain->GetChildHierarchicalEnumerator());
    } catch (const EOSError& lError) {
      ADD_FAILURE() << lError.what();
    }
  }
}

// A folder above the one opened replaced by a link after the walk listed it: a folder
// opened by its path then lies outside the tree, and its ".." tells so. The child below
// is read once through its parent's folder; its next pass goes by the path.
TEST_F(FileSystemEnumeratorSwap, AParentReplacedByALinkIsCaughtByTheFoldersParent)
{
  for (TKind lKind : {TKind::Native, TKind::FindFirst}) {
    SCOPED_TRACE(NameOf(lKind));
    const QString lTop = PathOf(QString::fromUtf8(NameOf(lKind)));
    MakeFolder(lTop);
    for (const char* lFolder : {"/t", "/t/a", "/t/a/d", "/o", "/o/d"})
      MakeFolder(lTop + QLatin1String(lFolder));
    WriteFile(lTop + QStringLiteral("/t/a/d/inside"), "x");
    WriteFile(lTop + QStringLiteral("/o/d/outside"), "x");
    const Ref<IHierarchicalEnumerator> lRoot = MakeEnumerator(lKind, lTop + QStringLiteral("/t"));
    ASSERT_TRUE(lRoot->Next());
    ASSERT_EQ(lRoot->GetObjectName(), QStringLiteral("a"));
    const Ref<IHierarchicalEnumerator> lFolderA = lRoot->GetChildHierarchicalEnumerator();
    ASSERT_TRUE(lFolderA);
    ASSERT_TRUE(lFolderA->Next());
    ASSERT_EQ(lFolderA->GetObjectName(), QStringLiteral("d"));
    const Ref<IHierarchicalEnumerator> lFolderD = lFolderA->GetChildHierarchicalEnumerator();
    ASSERT_TRUE(lFolderD);
    QStringList lFirst;
    while (lFolderD->Next())
      lFirst.append(lFolderD->GetObjectName());
    EXPECT_EQ(lFirst, QStringList{QStringLiteral("inside")});

    SwapForLink(lTop + QStringLiteral("/t/a"), lTop + QStringLiteral("/o"));
    QStringList lSecond;
    try {
      while (lFolderD->Next())
        lSecond.append(lFolderD->GetObjectName());
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_CANT_RESOLVE_FILENAME));
      EXPECT_TRUE(QString::fromUtf8(lError.what()).contains(lTop + QStringLiteral("/t/a/d"))) << lError.what();
    }
    EXPECT_EQ(lSecond, QStringList{});
  }
}

// Links that the rules follow are still entered, and so are the folders below them: with
// heoFollowLinks, and without it where every entry of the scanned folder is a link.
TEST_F(FileSystemEnumeratorSwap, FollowedLinksAreStillListedWithTheFoldersBelowThem)
{
  struct TCase
  {
    const char* Name;
    bool FollowLinks;
    bool OnlyLinks; // the scanned folder holds the link alone
  };
  const TCase lCases[] = {{"following", true, false}, {"all-links", false, true}};
  for (TKind lKind : {TKind::Native, TKind::FindFirst})
    for (const TCase& lCase : lCases) {
      SCOPED_TRACE(std::string(NameOf(lKind)) + " " + lCase.Name);
      const QString lTop = PathOf(QString::fromUtf8(NameOf(lKind)) + u'-' + QLatin1String(lCase.Name));
      MakeTrees(lTop);
      if (lCase.OnlyLinks) {
        RemoveTreeAt(EncodeFileName(lTop + QStringLiteral("/t")));
        MakeFolder(lTop + QStringLiteral("/t"));
      }
      ASSERT_EQ(::symlink(EncodeFileName(lTop + QStringLiteral("/o")).constData(),
                          EncodeFileName(lTop + QStringLiteral("/t/ln")).constData()),
                0);
      THierarchicalEnumeratorFlags lFlags;
      if (lCase.FollowLinks)
        lFlags.Include(heoFollowLinks);
      TListing lListing;
      QMap<QByteArray, uint32_t> lErrors;
      Walk(MakeEnumerator(lKind, lTop + QStringLiteral("/t"), lFlags), lListing, lErrors);
      EXPECT_TRUE(lErrors.isEmpty());
      const QByteArray lLink = EncodeFileName(lTop) + "/t/ln";
      ASSERT_EQ(lListing.count(lLink), 1u);
      EXPECT_EQ(lListing.at(lLink).count("outside-0"), 1u);
      ASSERT_EQ(lListing.count(lLink + "/in"), 1u);
      EXPECT_EQ(lListing.at(lLink + "/in").count("outside-1"), 1u);
      ASSERT_EQ(lListing.count(lLink + "/d"), 1u);
      EXPECT_EQ(lListing.at(lLink + "/d").count("outside-2"), 1u);
    }
}

// ---- The attribute rule -----------------------------------------------------------------

TEST(FileAttributesFromStatx, OneRuleForEveryReader)
{
  auto lStat = [](mode_t pMode, uint64_t pSize = 0, uint64_t pBlocks = 0, uint64_t pAttributes = 0,
                  uint64_t pAttributesMask = 0) {
    struct statx lResult
    {
    };
    lResult.stx_mode = pMode;
    lResult.stx_size = pSize;
    lResult.stx_blocks = pBlocks;
    lResult.stx_attributes = pAttributes;
    lResult.stx_attributes_mask = pAttributesMask;
    return lResult;
  };
  struct TCase
  {
    const char* Name;
    struct statx Stat;
    uint32_t Expected;
  };
  const TCase lCases[] = {
      {"plain", lStat(S_IFREG | 0644, 100, 8), FILE_ATTRIBUTE_NORMAL},
      {"readonly", lStat(S_IFREG | 0444, 100, 8), FILE_ATTRIBUTE_READONLY},
      {"folder", lStat(S_IFDIR | 0755), FILE_ATTRIBUTE_DIRECTORY},
      {"readonly folder", lStat(S_IFDIR | 0555), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
      // A link's own mode bits mean nothing: never read-only.
      {"link", lStat(S_IFLNK | 0777, 10), FILE_ATTRIBUTE_REPARSE_POINT},
      {"link", lStat(S_IFLNK | 0555, 10), FILE_ATTRIBUTE_REPARSE_POINT},
      {".dot", lStat(S_IFREG | 0644, 0, 0), FILE_ATTRIBUTE_HIDDEN},
      {".", lStat(S_IFDIR | 0755), FILE_ATTRIBUTE_DIRECTORY},
      {"..", lStat(S_IFDIR | 0755), FILE_ATTRIBUTE_DIRECTORY},
      {"/a/.dot/", lStat(S_IFDIR | 0755), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"sparse", lStat(S_IFREG | 0644, 100000, 8), FILE_ATTRIBUTE_SPARSE_FILE},
      {"mount", lStat(S_IFDIR | 0755, 0, 0, STATX_ATTR_MOUNT_ROOT, STATX_ATTR_MOUNT_ROOT),
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"packed", lStat(S_IFREG | 0644, 100, 8, STATX_ATTR_COMPRESSED | STATX_ATTR_ENCRYPTED),
       FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(FileAttributesFromStatx(QString::fromUtf8(lCase.Name), lCase.Stat), lCase.Expected) << lCase.Name;
}

} // namespace
