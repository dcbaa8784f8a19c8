// Shared support of the path-list import tests: a presenter provider that records what it
// was asked for, files written as given bytes, and the import of one file run to its end.
#pragma once

#include "search/engine/Search.Importing.h"
#include "tests/search/RootOperationsTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QFile>
#include <QList>
#include <utility>

namespace PathListImportTest {

// Records the presenters the import asks for.
class TRecordingPresenterProvider : public TInterfacedObject, public virtual IPresenterProvider
{
public:
  Ref<IInterface> GetPresenter(const TPresenterID& pID, const QString& pTitle) override
  {
    Asked.append({pID, pTitle});
    return nullptr;
  }
  QList<std::pair<TPresenterID, QString>> Asked;
};

inline bool WriteFileBytes(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

// One import of pFile run to its end (the existence checks waited for).
struct TImportRun
{
  TImportRun(const QString& pFile, bool pExcludeNonExistingPaths)
      : Provider(Make<TRecordingPresenterProvider>())
  {
    Item = Make<TFileSearchImportWorkItem>(pFile, Provider, pExcludeNonExistingPaths,
                                           [this](const Ref<IWorkItem>&) { ++WorkDoneCalls; });
    Item->DoWork();
    if (Item->GetSearch())
      Finished = SearchRunTest::WaitForSearchState(Item->GetSearch(), ssFinished);
  }
  Ref<TSearchResults> Results() const { return SearchRunTest::ResultsOf(Item->GetPresenterID()); }

  Ref<TRecordingPresenterProvider> Provider;
  Ref<TFileSearchImportWorkItem> Item;
  int WorkDoneCalls = 0;
  bool Finished = false;
};

// The full paths of pList's rows in list order; a group row as "[name]" followed by its
// members' paths indented by three blanks.
inline QStringList RowsAndGroups(const Ref<TSearchResults>& pList)
{
  QStringList lRows;
  if (!pList)
    return lRows;
  for (const Ref<IHierarchicalObject>& lRow : pList->ToArray()) {
    if (Supports<IFileGroup>(lRow)) {
      lRows.append(QStringLiteral("[") + lRow->GetFormattedString(Own(vt_Name)) + QStringLiteral("]"));
      for (const Ref<IHierarchicalObject>& lMember : Supports<IHierarchicalParent>(lRow)->GetChildList()->ToArray())
        lRows.append(QStringLiteral("   ") + lMember->GetFullPath());
    } else
      lRows.append(lRow->GetFullPath());
  }
  return lRows;
}

} // namespace PathListImportTest
