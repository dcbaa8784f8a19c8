// Support of the tests of "ALL SCANS" over real scans: two small trees written into a
// temporary folder, scanned by file-system roots, and the sums the aggregate must show.
#pragma once

#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "scanning/Qiv.Roots.Virtual.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace VirtualRootTest {

// The columns of a folder's totals that "ALL SCANS" sums.
inline const TViewType cTotalColumns[] = {vt_Size, vt_Allocated, vt_Files, vt_Folders};

// Writes pFiles (path below pTop -> size in bytes) with their folders; false on failure.
inline bool WriteFiles(const QString& pTop, const QList<QPair<QString, int>>& pFiles)
{
  for (const auto& [lPath, lSize] : pFiles) {
    const QString lFull = pTop + QLatin1Char('/') + lPath;
    if (!QDir().mkpath(QFileInfo(lFull).path()))
      return false;
    QFile lFile(lFull);
    if (!lFile.open(QIODevice::WriteOnly) || lFile.write(QByteArray(lSize, 'x')) != lSize)
      return false;
  }
  return true;
}

// The full paths of the items of a root's or an aggregate's list of largest files, in list
// order.
inline QStringList TopPaths(const Ref<IInterface>& pRoot)
{
  QStringList lPaths;
  const Ref<IEnumerable<Ref<IHierarchicalObject>>> lList =
      Supports<IEnumerable<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(pRoot));
  if (!lList)
    return lPaths;
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lItems = lList->GetEnumerator();
  while (lItems->MoveNext())
    lPaths.append(lItems->GetCurrent()->GetFullPath());
  return lPaths;
}

// The children of a folder node (a snapshot).
inline QList<Ref<IHierarchicalElement>> ChildrenOf(const Ref<IHierarchicalElement>& pFolder)
{
  QList<Ref<IHierarchicalElement>> lChildren;
  if (auto* lFolder = dynamic_cast<TCustomFolderData*>(pFolder.get())) {
    const Ref<IHierarchicalElementEnumerator> lItems = lFolder->GetEnumerator();
    while (lItems->MoveNext())
      lChildren.append(lItems->GetCurrent());
  }
  return lChildren;
}

// The value of a total column of "ALL SCANS" that pMembers give: the sum of their root
// folders' values, each root folder counting as one more folder.
inline int64_t ExpectedTotal(const QList<Ref<ScanTest::TScanRoot>>& pMembers, TViewType pColumn)
{
  int64_t lSum = 0;
  for (const Ref<ScanTest::TScanRoot>& lMember : pMembers)
    lSum += lMember->GetRootFolder()->GetPlainValue(Own(pColumn)) + (pColumn == vt_Folders ? 1 : 0);
  return lSum;
}

} // namespace VirtualRootTest
