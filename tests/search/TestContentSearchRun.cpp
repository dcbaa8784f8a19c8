// Whole searches for a text in the files' content, compared with grep on the same tree:
// hits at the borders of the blocks the search reads, letter case, a file without a
// trailing newline, an empty file, links to a file, to a folder and to nothing, a FIFO and a
// file that cannot be read. Links are followed as the search's own setting says (grep -r against
// grep -R), whatever the scan's setting is, and none is an error unless followed to nothing.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QMap>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SearchRunTest;

namespace {

const TPresenterID cContent{QStringLiteral("{6B1C2D30-9E4F-4A5B-8C7D-1E2F3A4B5C01}")};

// The first block a search reads of a file and the later blocks (the file's tail carried
// over between them is shorter than any filler here).
constexpr int cFirstBlock = 32768;
constexpr int cLaterBlock = 262144;

Ref<IExpression> ContentContains(const QString& pText, bool pCaseSensitive)
{
  // The file-content pattern column of each case choice (ptaFileContent, ...CaseInsensitive).
  return Make<TFileContentExpression>(TStringExpressionParameters::Create(
      pText, TStringOperator::Contains, PatternColumn(pCaseSensitive ? 59 : 60), false, false, pCaseSensitive));
}

// pCount bytes of text without the word (lines of dots).
QByteArray Filler(int pCount)
{
  QByteArray lBytes(pCount, '.');
  for (int i = 79; i < pCount; i += 80)
    lBytes[i] = '\n';
  return lBytes;
}

void WriteFile(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
  ASSERT_EQ(lFile.write(pBytes), pBytes.size());
}

// What grep -l (-R: following links) lists for pText below pFolder and the paths it could
// not read, both relative to pBase and sorted. FIFOs are skipped: grep -R would read one
// reached through no link.
struct TGrepAnswer
{
  QStringList Files;
  QStringList Unreadable;
};

TGrepAnswer Grep(const QString& pText, const QString& pFolder, const QString& pBase, bool pIgnoreCase, bool pFollow)
{
  QString lOptions = pFollow ? QStringLiteral("-RlF") : QStringLiteral("-rlF");
  if (pIgnoreCase)
    lOptions += QLatin1Char('i');
  const TProgramRun lRun = RunProgram(
      QStringLiteral("grep"), {lOptions, QStringLiteral("--devices=skip"), QStringLiteral("--"), pText, pFolder});
  EXPECT_TRUE(lRun.Started);
  // 0: found, 1: nothing found, 2: an error (an unreadable item), found or not.
  EXPECT_TRUE(lRun.ExitCode == 0 || lRun.ExitCode == 1 || lRun.ExitCode == 2) << lRun.ExitCode;
  const QString lPrefix = pBase + QLatin1Char('/');
  TGrepAnswer lAnswer;
  for (const QByteArray& lLine : lRun.Output.split('\n'))
    if (!lLine.isEmpty())
      lAnswer.Files.append(QString::fromUtf8(lLine).mid(lPrefix.size()));
  // "grep: PATH: reason"
  for (const QByteArray& lBytes : lRun.Errors.split('\n')) {
    const QString lLine = QString::fromUtf8(lBytes);
    const qsizetype lStart = lLine.indexOf(lPrefix);
    const qsizetype lEnd = lLine.lastIndexOf(QStringLiteral(": "));
    if (lStart >= 0 && lEnd > lStart)
      lAnswer.Unreadable.append(lLine.mid(lStart + lPrefix.size(), lEnd - lStart - lPrefix.size()));
  }
  lAnswer.Files.sort();
  lAnswer.Unreadable.sort();
  return lAnswer;
}

// The search's scan errors: the paths, relative to pTree and sorted, with the code of each.
QStringList ErrorPaths(const Ref<ISearch>& pSearch, const TSearchTree& pTree, QMap<QString, qint64>* pCodes = nullptr)
{
  QStringList lPaths;
  const QString lPrefix = pTree.Path() + QLatin1Char('/');
  for (const Ref<IHierarchicalObject>& lError : pSearch->GetScanErrors()->ToArray()) {
    const QString lPath = lError->GetFullPath();
    lPaths.append(lPath.startsWith(lPrefix) ? lPath.mid(lPrefix.size()) : lPath);
    if (pCodes)
      pCodes->insert(lPaths.back(), lError->GetPlainValue(Own(vt_ErrorCode)));
  }
  lPaths.sort();
  return lPaths;
}

} // namespace

TEST(ContentSearchRun, FindsWhatGrepFindsAndFollowsLinksAsTheSearchSays)
{
  if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
    GTEST_SKIP() << "grep is not installed";
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("scan/"), QStringLiteral("scan/sub/"), QStringLiteral("outside/"),
                           QStringLiteral("outside/deep/")});
  ASSERT_TRUE(lTree.IsValid());
  const auto lPath = [&](const char* pRelative) { return lTree.Path(QString::fromUtf8(pRelative)); };
  const QByteArray lWord = "Needle";
  // A hit across the end of the first block, one across the end of the second, and one in
  // each later block's first bytes.
  WriteFile(lPath("scan/first-border.txt"), Filler(cFirstBlock - 3) + lWord + Filler(100));
  const int lSecondEnd = cFirstBlock + cLaterBlock - 64;
  WriteFile(lPath("scan/second-border.txt"), Filler(lSecondEnd - 2) + lWord + Filler(cLaterBlock));
  WriteFile(lPath("scan/late.txt"), Filler(cFirstBlock + cLaterBlock + 5) + lWord + "\n" + Filler(1000));
  WriteFile(lPath("scan/upper.txt"), "the NEEDLE in capitals\n");
  WriteFile(lPath("scan/mixed.txt"), "a nEeDlE in mixed case\n");
  WriteFile(lPath("scan/no-newline.txt"), "ends with the word Needle");
  WriteFile(lPath("scan/empty.txt"), QByteArray());
  WriteFile(lPath("scan/near-misses.txt"), "Needl eedle Neddle N e e d l e\n");
  WriteFile(lPath("scan/sub/inner.txt"), "Needle below\n");
  WriteFile(lPath("scan/locked.txt"), "a Needle nobody may read\n");
  WriteFile(lPath("outside/far.txt"), "Needle outside\n");
  WriteFile(lPath("outside/deep/near.txt"), "no word here\n");
  WriteFile(lPath("outside/deep/deeper.txt"), "needle, lower case\n");
  const auto lLink = [&](const char* pName, const char* pTarget) {
    ASSERT_EQ(::symlink(pTarget, lPath(pName).toUtf8().constData()), 0) << pName;
  };
  lLink("scan/to-file.txt", "upper.txt");
  lLink("scan/to-far.txt", "../outside/far.txt");
  lLink("scan/to-folder", "../outside");
  lLink("scan/dangling.txt", "missing.txt");
  // The search never reads a FIFO (a read would wait for a writer for good), nor does grep
  // told to skip devices.
  ASSERT_EQ(::mkfifo(lPath("scan/pipe.txt").toUtf8().constData(), 0600), 0);
  // Links are followed by the scan's setting: only the search's own one may hold them back
  // (and the other way round).
  const auto lBefore = TModelSettings::Current();
  // Root reads every file: then the open of the locked file fails by injection, which grep
  // does not see.
  const bool lInjected = ::geteuid() == 0;
  ASSERT_EQ(::chmod(lPath("scan/locked.txt").toUtf8().constData(), 0), 0);
  for (const bool lFollow : {false, true})
    for (const bool lCaseSensitive : {false, true}) {
      SCOPED_TRACE(std::string(lFollow ? "followed" : "not followed") +
                   (lCaseSensitive ? ", case-sensitive" : ", ignoring case"));
      auto lScanSettings = std::make_shared<TModelSettings>(*lBefore);
      if (lFollow)
        lScanSettings->HierarchicalEnumeratorOptions.Exclude(heoFollowLinks);
      else
        lScanSettings->HierarchicalEnumeratorOptions.Include(heoFollowLinks);
      TModelSettings::SetCurrent(lScanSettings);
      TGrepAnswer lExpected = Grep(QString::fromLatin1(lWord), lPath("scan"), lTree.Path(), !lCaseSensitive, lFollow);
      if (lInjected) {
        lExpected.Files.removeAll(QStringLiteral("scan/locked.txt"));
        lExpected.Unreadable.append(QStringLiteral("scan/locked.txt"));
        lExpected.Unreadable.sort();
        // Both opens of a read (with and without the right to write attributes).
        TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lPath("scan/locked.txt"), 5, 2);
      }
      TSearchSettingsScope lSettings;
      lSettings->ScanPaths = {lPath("scan")};
      lSettings->FollowReparsePoints = lFollow;
      lSettings->AddCustomSearch(
          cContent, AdvancedSearch(ContentContains(QString::fromLatin1(lWord), lCaseSensitive), ffFilesOnly, false));
      const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({cContent}, {});
      ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished));
      TFaultInjection::ClearAnyThread();
      EXPECT_EQ(RelativePaths(ResultsOf(cContent), lTree), lExpected.Files);
      // The unreadable file and, followed, the link to nothing; a link is never unreadable.
      // Each error keeps the code of its read: access denied, and a missing file for a link
      // that leads nowhere.
      QMap<QString, qint64> lCodes;
      EXPECT_EQ(ErrorPaths(lSearch, lTree, &lCodes), lExpected.Unreadable);
      EXPECT_TRUE(lExpected.Unreadable.contains(QStringLiteral("scan/locked.txt")));
      EXPECT_EQ(lExpected.Unreadable.contains(QStringLiteral("scan/dangling.txt")), lFollow);
      EXPECT_EQ(lCodes.value(QStringLiteral("scan/locked.txt")), 5);
      if (lFollow) {
        EXPECT_EQ(lCodes.value(QStringLiteral("scan/dangling.txt")), 2);
      }
    }
  TModelSettings::SetCurrent(lBefore);
}
