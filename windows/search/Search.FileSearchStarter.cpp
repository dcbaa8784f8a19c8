/*
 * Starts a separate process of the program to carry out a file search. StartFileSearch turns the
 * chosen element into scan paths and those into an argument list, then stores the search in the
 * settings file when it has a search type and options may be saved, and last launches the process
 * without waiting for it. The new process thus learns what to scan from its arguments and what to
 * look for from the file, so the file has to be written before the launch.
 */
#include "windows/search/Search.FileSearchStarter.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Debug.h"
#include "core/system/Qiv.System.Process.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <QCoreApplication>
#include <mutex>

namespace {

// FileName is read and written under Lock; an empty name stands for the running executable.
struct TStarterExecutable
{
  std::mutex Lock;
  QString FileName;
};

TStarterExecutable& StarterExecutable()
{
  static TStarterExecutable lExecutable;
  return lExecutable;
}

// Returns a copy made under the lock, so a later SetExecutable cannot change the name while a
// process is being started with it.
QString ExecutableToStart()
{
  TStarterExecutable& lExecutable = StarterExecutable();
  std::lock_guard lGuard(lExecutable.Lock);
  return lExecutable.FileName.isEmpty() ? QCoreApplication::applicationFilePath() : lExecutable.FileName;
}

} // namespace

void TFileSearchStarter::SetExecutable(const QString& pFileName)
{
  TStarterExecutable& lExecutable = StarterExecutable();
  std::lock_guard lGuard(lExecutable.Lock);
  lExecutable.FileName = pFileName;
}

// For the paths /a and /b with pRunSearch and no special mode the list is /SEARCH:Start,
// /NOSPLASH, /SCAN, /a, /SCAN, /b.
QStringList TFileSearchStarter::CommandLineArguments(const QStringList& pScanPaths, bool pRunSearch)
{
  QStringList lArguments{pRunSearch ? QStringLiteral("/SEARCH:Start") : QStringLiteral("/SEARCH")};
  // Without main settings neither mode argument is passed on.
  if (const TGlobalOptions* lSettings = MainSettings()) {
    if (lSettings->RestrictedMode())
      lArguments.append(QStringLiteral("/RESTRICTEDMODE"));
    if (lSettings->ReadOnlyMode())
      lArguments.append(QStringLiteral("/READONLYMODE"));
  }
  if (pRunSearch)
    lArguments.append(QStringLiteral("/NOSPLASH"));
  for (const QString& lPath : pScanPaths)
    lArguments += {QStringLiteral("/SCAN"), lPath};
  return lArguments;
}

QStringList TFileSearchStarter::ScanPathsOf(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return {};
  // A root that is not a grouped one fails the inner test and falls through to its own full path
  // below.
  if (pElement->GetFolderState().Contains(fsIsRoot))
    if (const Ref<IRootEnumerable> lGroup = Supports<IRootEnumerable>(pElement->GetRoot())) {
      QStringList lPaths;
      const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lMembers = lGroup->GetEnumerator();
      while (lMembers->MoveNext())
        if (const Ref<IHierarchicalRoot>& lMember = lMembers->GetCurrent())
          lPaths.append(lMember->GetPath());
      return lPaths;
    }
  return {pElement->GetFullPath()};
}

void TFileSearchStarter::PrepareSettingsFile(const QString& pFileName, const Ref<IHierarchicalElement>& pElement,
                                             const Ref<IInterface>& pSearchOptions, const TPresenterID& pSearchType)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  // The file is read before anything is set, because WriteOptions writes the whole object back and
  // would otherwise replace the other stored values with defaults.
  lOptions->ReadOptions(pFileName);
  lOptions->ActiveSearchIDs = {pSearchType};
  if (TKRVFileMatchOptions* const lSearch = DynamicCast<TKRVFileMatchOptions>(pSearchOptions.get())) {
    // The columns of the prepared search's list belong to the search window's own settings,
    // which are kept apart from these.
    if (pElement && pElement->GetHierarchicalObjectType() == htFileCollection) {
      // The level condition is joined with AND to an existing expression, or stands alone when
      // there is none. It is set in the caller's own options object, not in a copy.
      const Ref<IExpression> lHere =
          Make<TRecursionLevelExpression>(Own(vt_DirLevel), TOperator::Equal, int64_t(1), false);
      lSearch->ExpressionTree =
          lSearch->ExpressionTree ? Ref<IExpression>(lSearch->ExpressionTree->AndWith(lHere)) : lHere;
    }
    lOptions->AddCustomSearch(pSearchType, Ref<TKRVFileMatchOptions>(lSearch));
  }
  lOptions->WriteOptions(pFileName);
}

bool TFileSearchStarter::StartFileSearch(const Ref<IHierarchicalElement>& pHierarchicalElement,
                                         const Ref<IInterface>& pSearchOptions, const TPresenterID& pSearchType,
                                         bool pRunSearch)
{
  // An exception from PrepareSettingsFile leaves this method before the process is started.
  const QStringList lArguments = CommandLineArguments(ScanPathsOf(pHierarchicalElement), pRunSearch);
  if (!pSearchType.isNull() && TQivGlobalOptions::CheckIfOptionsShouldBySaved())
    if (const QString lFile = TSearchFormCore::SearchOptionsFile(); !lFile.isEmpty())
      PrepareSettingsFile(lFile, pHierarchicalElement, pSearchOptions, pSearchType);
  TProcess lProcess(ExecutableToStart(), QString());
  lProcess.SetArgumentList(lArguments);
  lProcess.SetWait(false);
  // The result tells whether the process could be started, not whether its search succeeded.
  const bool lStarted = lProcess.Start();
  TDebug::Log(QStringLiteral("File search started: ") + QString::number(lStarted));
  return lStarted;
}

void RegisterFileSearchStarter()
{
  TQivGlobalContainer::RegisterType<IFileSearchStarter, TFileSearchStarter>();
}
