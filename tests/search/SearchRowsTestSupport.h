// Shared support of the tests of result rows: a row of a path as the walk of a search makes
// it, and a list of rows written by the path-list exporter.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/threading/Qiv.Progress.h"
#include "expressions/Qiv.Expressions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Results.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

namespace SearchRowsTest {

// A row for pPath: an item of the search container's root "/", with the reason "found".
inline Ref<IHierarchicalObject> RowOf(const QString& pPath)
{
  const Ref<IHierarchicalRoot> lRoot =
      TSearchContainer::Instance()->GetSearchRoots()->CreateRootIfNotExists(QStringLiteral("/"), true);
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(lRoot);
  lItem->SetFullPath(pPath);
  return Make<TSearchResultData>(lItem, nullptr, Ref<IMatchReason>(Make<TMatchResult>(QStringLiteral("found"))));
}

// pList written by the path-list exporter, groups with their members, to pFile; answers the
// rows it left out.
inline int64_t ExportPathList(const Ref<TSearchResults>& pList, const QString& pFile)
{
  const Ref<TPathListExport> lExporter = Make<TPathListExport>(pFile, true);
  TExportSettings lSettings;
  lSettings.RecursionLevel = TRecursionLevel::Create(
      Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder, htFile, htFileCollection}, nullptr);
  // The rows as a view model hands them to an export.
  QList<Ref<IMetaDataFormatter>> lRows;
  for (const Ref<IHierarchicalObject>& lRow : pList->ToArray())
    lRows.append(Ref<IMetaDataFormatter>(lRow));
  lSettings.RootFolder = Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
  lSettings.Progress = Make<TDummyProgressControl>();
  lExporter->PerformExport(lSettings);
  lExporter->Dispose();
  return lExporter->LeftOutItems();
}

} // namespace SearchRowsTest
