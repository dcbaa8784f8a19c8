// TCustomRoot: the root's values and titles, renaming, and the properties a scan-file
// reader restores.
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/logging/Qiv.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.Roots.Values.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

// Answers, formats and restores a root's values by column. Reads handle the columns the root keeps
// itself and leave the others to TBaseRoot; the title is built from other columns through the same
// functions. Writes by column pass through SetValue, and SetRootProperty maps the names of a
// stored scan onto the same fields and states. The order of those names matters: a true
// "IsPreviousState" resets the tree and sets rsScanning, and "Root" ends that state and does
// nothing without it. The flags are atomics because scan threads and views read them while they
// change.
int64_t TCustomRoot::GetPlainValue(const TShellColumnId& pColumn)
{
  if (pColumn.Column.fmtid == RootColumnsFormatId) {
    // Until the first file is counted or the scan ends, every column of this format reads 0,
    // RootStateColumn included.
    if (HasState(rsInitializing))
      return 0;
    if (pColumn == RootProgressColumn)
      return GetProgress();
    if (pColumn == RootFilesSeenColumn) {
      // A partial rescan has no count. A new scan clears the last scanned folder, then
      // replaces the root folder, then makes the new one the last scanned: the root folder
      // is read before and after the last scanned one, so that a scan starting meanwhile
      // never looks like a partial rescan.
      for (;;) {
        const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
        const Ref<IHierarchicalElement> lLast = GetLastScannedFolder();
        // Example: the root folder is read as A, a scan then replaces it with B and makes B the
        // last scanned. A against B would pass for a partial rescan; the second read gives B, so
        // the loop starts over.
        if (GetRootFolder() != lRootFolder)
          continue;
        // No last scanned folder at all is not a partial rescan: the total is answered then.
        if (lLast && lLast != lRootFolder)
          return NoPlainValue;
        break;
      }
      if (HasState(rsComparing)) {
        const TCompareData lData = GetCompareData();
        if (lData.CompareRoot && (lData.CompareRoot->GetState() & rsComparisonSource) != 0)
          return lData.CompareRoot->GetPlainValue(RootFilesSeenColumn);
      }
      return TotalFilesFound();
    }
    if (pColumn == RootErrorCountColumn)
      return ErrorCount();
    if (pColumn == RootExcludedObjectsColumn)
      return ExcludedObjects();
    // GetFileAges() is null while the date type is dtNone.
    if (pColumn == RootFileAgesDateTypeColumn)
      return GetFileAges() ? GetFileAgesDateType() : dtNone;
    if (pColumn == RootStateColumn)
      return GetState() & ~rsFinishing; // a moment of the run's end, never stored
  }
  return TBaseRoot::GetPlainValue(pColumn);
}

QString TCustomRoot::GetFormattedString(const TShellColumnId& pColumn)
{
  // Set only when the root was made for a path with wildcards; GetPath() then holds just the
  // folder in front of them.
  if (pColumn == Own(vt_DisplayPath) && !fPathWithWildcards.isEmpty())
    return fPathWithWildcards;
  if (pColumn == RootExpressionTextColumn || pColumn == RootExpressionXmlColumn) {
    const Ref<IExpression> lExpression = GetExpression();
    if (!lExpression)
      return QString();
    return pColumn == RootExpressionTextColumn ? lExpression->ToString() : lExpression->ToXMLString();
  }
  if (pColumn == RootDisplayTitleColumn) {
    const Ref<IExpression> lExpression = GetExpression();
    // A filter that excludes nothing stays out of the title.
    const QString lFilter =
        lExpression && TExpressionHelper::IsEffective(lExpression) ? lExpression->ToString() : QString();
    return TRootValues::DisplayTitle(TRootValues::FilterPiece(TModelSettings::Current()->FilteredViewType,
                                                              GetDoUsersStatistics(), GetDoExtensionsStatistics()),
                                     lFilter, GetFormattedString(RootScanTimeColumn));
  }
  if (pColumn == Own(vt_Error)) {
    const Ref<IHierarchicalElement> lRoot = GetRootFolder();
    // The root folder's own error goes first; only without one does the first entry of the error
    // list stand in, with its path in front.
    QString lError = lRoot ? lRoot->GetFormattedString(pColumn) : QString();
    if (lError.isEmpty()) {
      // GetErrors() answers a copy, so scan threads may report errors during this read.
      const Ref<IEnumerator<Ref<IHierarchicalObject>>> lErrors = GetErrors()->GetEnumerator();
      if (lErrors->MoveNext()) {
        const Ref<IHierarchicalObject> lFirst = lErrors->GetCurrent();
        lError = lFirst->GetFormattedString(Own(vt_DisplayPath)) + QStringLiteral(": ") +
                 lFirst->GetFormattedString(Own(vt_Error));
      }
    }
    return lError;
  }
  if (pColumn == Own(vt_ProtocolPrefix) || pColumn == Own(vt_PathDelimiter))
    if (IHierarchicalEnumerator* const lEnumerator = RootEnumeratorPointer())
      return lEnumerator->GetFormattedString(pColumn);
  return TBaseRoot::GetFormattedString(pColumn);
}

QString TCustomRoot::ToString()
{
  return fPathWithWildcards.isEmpty() ? TBaseRoot::ToString() : fPathWithWildcards;
}

QString TCustomRoot::GetPathWithWildcards() const
{
  return fPathWithWildcards;
}

QString TCustomRoot::GetDefaultTitle()
{
  const QString lTitle = TBaseRoot::GetDefaultTitle();
  if (HasState(rsDisposed))
    return lTitle;
  const QString lScanTime = GetFormattedString(RootScanTimeColumn);
  // Both texts go into one arg() call: a "%2" inside the title is then left as it is, which two
  // chained calls would replace.
  return lScanTime.isEmpty() ? lTitle : QStringLiteral("%1 %2").arg(lTitle, lScanTime);
}

void TCustomRoot::SetValue(const TShellColumnId& pColumn, const QVariant& pValue)
{
  if (pColumn == RootFileAgesDateTypeColumn) {
    // Only a real change of the type resets the tree, since ResetTree disposes the old root folder
    // and everything must be filled anew.
    const auto lType = static_cast<TDateType>(VarToInt64Def(pValue, dtNone));
    if (fFileAgesDateType.exchange(lType, std::memory_order_acq_rel) != lType)
      ResetTree();
  } else if (pColumn == RootExcludedObjectsColumn) {
    fExcludedObjects.store(VarToInt64Def(pValue, 0), std::memory_order_release);
  } else if (pColumn == RootScanTimeColumn) {
    SetScanTimeStamp(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0))));
  } else if (pColumn == Own(vt_Title)) {
    // Unlike Rename, this leaves fRenamed alone, so the next change notification of the root
    // folder clears the title again.
    SetTitle(pValue.toString());
  } else if (const Ref<IMetaDataCache> lCache = GetMetaDataCache()) {
    // Columns without a field here, such as RootFileSystemColumn, end in the cache; without a
    // cache the value is dropped.
    lCache->SetValue(pColumn, pValue, UINT64_MAX);
  }
}

void TCustomRoot::Rename(const QString& pNewName)
{
  const QString lNew = TRootValues::RenamedTitle(pNewName, GetPath());
  // Logged before SetTitle, while GetTitle() still gives the old title.
  TDebug::Log(QStringLiteral("Renamed root from \"%1\" to \"%2\"").arg(GetTitle(), lNew));
  SetTitle(lNew);
  // Keeps the new title: Notify and Scan reset the title only while this flag is false.
  fRenamed.store(true, std::memory_order_release);
}

void TCustomRoot::SetRootProperty(const QString& pName, const QVariant& pValue)
{
  auto Is = [&pName](const char* pKnown) { return pName.compare(QLatin1String(pKnown), Qt::CaseInsensitive) == 0; };
  if (Is("DoExtensionsStatistics")) {
    fDoExtensionsStatistics.store(TRootValues::ReadBoolean(pValue, GetDoExtensionsStatistics()),
                                  std::memory_order_release);
  } else if (Is("DoUsersStatistics")) {
    // Passes the bare flag, not GetDoUsersStatistics(), which also answers false under
    // rsNoSecurityInfo.
    fDoUsersStatistics.store(TRootValues::ReadBoolean(pValue, fDoUsersStatistics.load(std::memory_order_acquire)),
                             std::memory_order_release);
  } else if (Is("IsPreviousState")) {
    if (!TRootValues::ReadBoolean(pValue, HasState(rsPreviousState)))
      return;
    fDoExtensionsStatistics.store(true, std::memory_order_release);
    fDoUsersStatistics.store(true, std::memory_order_release);
    const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
    SetTopSizeList(Make<TTopSizeFileList>(Ref<IHierarchicalRoot>(this), lSettings->NumberOfTopFiles,
                                          lSettings->UseSizeOnStorageforCompare));
    // In this state HandleError records no errors; the next Scan takes it off again.
    IncludeStates(rsPreviousState);
    ExcludeStates(rsModifiable);
    ResetTree();
    // Set after the reset, and held until "Root" arrives. Meanwhile Notify drops the change
    // messages of all nodes but the root folder.
    IncludeStates(rsScanning);
  } else if (Is("Title")) {
    SetValue(Own(vt_Title), pValue);
  } else if (Is("Filesystem")) {
    SetValue(RootFileSystemColumn, pValue);
  } else if (Is("Root")) {
    if (!HasState(rsScanning))
      return;
    // Taken off before the notifications, so that observers no longer see a running scan.
    ExcludeStates(rsScanning);
    NotifyOwner(tvoFinished);
    const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
    if (const Ref<THierarchicalObjectObservable> lTop =
            Supports<THierarchicalObjectObservable>(GetTopSizeListInternal()))
      lTop->Notify(nullptr, tvoFinished);
    // Only the parent's ScanFinished is called, not this root's own.
    if (const Ref<TCustomRoot> lParent = Ref<TCustomRoot>(dynamic_cast<TCustomRoot*>(GetParent().get())))
      lParent->ScanFinished();
    if (lRootFolder)
      Notify(Ref<IHierarchicalObject>(lRootFolder), tvoFinished);
  } else if (Is("Terminated")) {
    // Must come before Dispose, which clears the last scanned folder and would leave nothing to
    // finish.
    FinishLastFolder();
    Dispose();
  } else if (Is("Date")) {
    const TQivFileTime lDate = TQivFileTime::FromVariant(pValue);
    TWriteLockGuard lLock(Synchronizer());
    fCompareData.Date = lDate;
  }
  // "Compressed", "FileBasedCompression", "UserDefinedClusterSize" mean nothing here;
  // "IsCompared" belongs to the comparison.
}
