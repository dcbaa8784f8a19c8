// TFileSearchStarter: the IFileSearchStarter of the program. It prepares the search in the
// search settings file "FileSearchOptions.xml" (read first, every other value written back
// as it was, and written only when the settings of this process may be saved), then starts
// the program's own executable with an argument list, never a command text: every path is
// one argument as it is, so no blank, quote or "$" in a name can change what the new
// process is asked to do. The starter does not wait for the process.
//
// Threads: main thread.
#pragma once

#include "model/Qiv.FileSearchStarter.Interfaces.h"

#include <QString>
#include <QStringList>

class TFileSearchStarter : public TInterfacedObject, public virtual IFileSearchStarter
{
public:
  bool StartFileSearch(const Ref<IHierarchicalElement>& pHierarchicalElement, const Ref<IInterface>& pSearchOptions,
                       const TPresenterID& pSearchType, bool pRunSearch) override;

  // The arguments of the new process (without the program): "/SEARCH:Start" with
  // pRunSearch, else "/SEARCH"; "/RESTRICTEDMODE" and "/READONLYMODE" while the main
  // settings are in those modes; "/NOSPLASH" with pRunSearch; then "/SCAN" and the path
  // for every path of pScanPaths.
  static QStringList CommandLineArguments(const QStringList& pScanPaths, bool pRunSearch);
  // The paths a search from pElement searches: none for nil, the scan path of every member
  // of a grouped root's top element, else the element's full path.
  static QStringList ScanPathsOf(const Ref<IHierarchicalElement>& pElement);
  // Makes pSearchType the one active search of the settings file pFileName and, when
  // pSearchOptions is a search of the search settings, stores it under that id (a search
  // from a folder's own files node finds only the files directly in that folder). Raises
  // the settings file's errors.
  static void PrepareSettingsFile(const QString& pFileName, const Ref<IHierarchicalElement>& pElement,
                                  const Ref<IInterface>& pSearchOptions, const TPresenterID& pSearchType);

  // The program that is started: the running executable unless tests name another
  // (empty restores it).
  static void SetExecutable(const QString& pFileName);
};

// Registers TFileSearchStarter as the IFileSearchStarter of the service container.
void RegisterFileSearchStarter();
