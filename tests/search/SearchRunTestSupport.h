// Shared support of the search-run tests: the local enumerators and file-system roots
// registered once, a tree made from a list of entries in the test's own temporary folder,
// the settings of a run set on the process-wide object and restored afterwards, a wait for
// a state of a search that runs the main thread's queue meanwhile, and the paths of a list.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Threads.h"
#include "search/settings/Search.Options.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace SearchRunTest {

// The enumerators, the root classes and the search registered once per process.
inline void RegisterSearchServices()
{
  static const bool lRegistered = [] {
    ScanTest::RegisterLocalEnumerators();
    RegisterRootClasses();
    RegisterFileSearch();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
}

// A tree below a temporary folder: "a/" is a folder, "a/b.txt=12" a file of 12 bytes,
// "l->target" a symbolic link (target relative to the link's folder).
class TSearchTree
{
public:
  explicit TSearchTree(const QStringList& pEntries)
  {
    for (const QString& lEntry : pEntries) {
      if (lEntry.contains(QStringLiteral("->"))) {
        const QStringList lParts = lEntry.split(QStringLiteral("->"));
        const QByteArray lLink = Path(lParts[0]).toUtf8();
        ::symlink(lParts[1].toUtf8().constData(), lLink.constData());
      } else if (lEntry.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(Path(lEntry));
      } else {
        const QStringList lParts = lEntry.split(QLatin1Char('='));
        QFile lFile(Path(lParts[0]));
        lFile.open(QIODevice::WriteOnly);
        lFile.write(QByteArray(lParts.size() > 1 ? lParts[1].toInt() : 0, 'x'));
      }
    }
  }
  QString Path(const QString& pRelative = {}) const
  {
    return pRelative.isEmpty() ? fFolder.path() : fFolder.path() + QLatin1Char('/') + pRelative;
  }
  bool IsValid() const { return fFolder.isValid(); }

private:
  QTemporaryDir fFolder;
};

// Runs the main thread's queue until pDone holds, woken by each item queued (a guard, not a
// timing).
inline bool WaitOnMainThreadUntil(const std::function<bool()>& pDone,
                                  std::chrono::seconds pGuard = std::chrono::seconds(60))
{
  const auto lDeadline = std::chrono::steady_clock::now() + pGuard;
  for (;;) {
    TMainThreadWait lWait;
    ProcessMainThreadQueue();
    if (pDone())
      return true;
    if (!lWait.Wait(lDeadline) && std::chrono::steady_clock::now() >= lDeadline) {
      ProcessMainThreadQueue();
      return pDone();
    }
  }
}

// Sets the process-wide settings for a test and restores the defaults at its end.
struct TSearchSettingsScope
{
  TSearchSettingsScope() { TFileSearchOptions::Instance()->Assign(*Make<TFileSearchOptions>()); }
  ~TSearchSettingsScope()
  {
    TFileSearchOptions::Instance()->Assign(*Make<TFileSearchOptions>());
    TSearchContainer::DisposeInstance();
  }
  Ref<TFileSearchOptions> operator->() const { return TFileSearchOptions::Instance(); }
};

// Runs the main thread's queue until pSearch reaches pState (a guard, not a timing).
inline bool WaitForSearchState(const Ref<ISearch>& pSearch, TSearchState pState,
                               std::chrono::seconds pGuard = std::chrono::seconds(60))
{
  const auto lDeadline = std::chrono::steady_clock::now() + pGuard;
  for (;;) {
    TMainThreadWait lWait;
    ProcessMainThreadQueue();
    if (pSearch->GetState() == pState)
      return true;
    if (!lWait.Wait(lDeadline) && std::chrono::steady_clock::now() >= lDeadline) {
      ProcessMainThreadQueue();
      return pSearch->GetState() == pState;
    }
  }
}

// The full paths of the rows of a list, relative to pTree's folder, sorted; folders end
// with "/".
inline QStringList RelativePaths(const Ref<TSearchResults>& pList, const TSearchTree& pTree)
{
  QStringList lResult;
  if (!pList)
    return lResult;
  const QString lPrefix = pTree.Path() + QLatin1Char('/');
  for (const Ref<IHierarchicalObject>& lItem : pList->ToArray()) {
    QString lPath = lItem->GetFullPath();
    if (lItem->IsFolder() && !lPath.endsWith(QLatin1Char('/')))
      lPath += QLatin1Char('/');
    lResult.append(lPath.startsWith(lPrefix) ? lPath.mid(lPrefix.size()) : lPath);
  }
  lResult.sort();
  return lResult;
}

// Texts of the tests' own literals.
inline QStringList Rel(std::initializer_list<const char*> pTexts)
{
  QStringList lResult;
  for (const char* lText : pTexts)
    lResult.append(QString::fromUtf8(lText));
  return lResult;
}

// What find -iname PATTERN lists below pFolder, relative, sorted; folders end with "/".
inline QStringList FindInames(const QString& pFolder, const QString& pPattern)
{
  const TProgramRun lFind = RunProgram(QStringLiteral("find"), {pFolder, QStringLiteral("-mindepth"),
                                                                QStringLiteral("1"), QStringLiteral("-iname"), pPattern,
                                                                QStringLiteral("-printf"), QStringLiteral("%P%y\\n")});
  EXPECT_EQ(lFind.ExitCode, 0) << lFind.Errors.toStdString();
  QStringList lResult;
  for (const QByteArray& lLine : lFind.Output.split('\n')) {
    if (lLine.isEmpty())
      continue;
    const QString lText = QString::fromUtf8(lLine);
    const QString lPath = lText.chopped(1);
    lResult.append(lText.endsWith(QLatin1Char('d')) ? lPath + QLatin1Char('/') : lPath);
  }
  lResult.sort();
  return lResult;
}

inline Ref<TSearchResults> ResultsOf(const TPresenterID& pID)
{
  return TSearchContainer::Instance()->SearchCollection()->GetItem(pID);
}

// An advanced search of pTree.
inline Ref<TKRVFileMatchOptions> AdvancedSearch(const Ref<IExpression>& pTree, TFilesFolders pKind, bool pTopmost)
{
  Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->ExpressionTree = pTree;
  lSearch->FilesAndFolders = pKind;
  lSearch->TopmostMatchesOnly = pTopmost;
  return lSearch;
}

} // namespace SearchRunTest
