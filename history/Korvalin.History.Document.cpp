/*
 * Connects scanned roots with the history database: a finished scan reported to Update is queued
 * for the worker pool, whose work item calls AddToHistory, which writes the scan and invalidates
 * the root's cached list. The history lock serialises recording, deleting, importing and backing
 * up, and a thread that holds it may take it again. fLocationLock is separate and guards the
 * dictionary, the observable and the database override for short moments. Engine errors end as a
 * notice, a dialog or an EHistoryException, and dialogs wait until the thread has let go of the
 * history lock. Before writing, the database's location is settled, which may create the file or
 * migrate the legacy one.
 */
#include "history/Korvalin.History.Document.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.Progress.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"
#include "history/Korvalin.History.Settings.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "platform/Platform.FileSystem.h"
#include "reports/text/Qiv.DoNotAskAgain.Interfaces.h"

#include <QDomElement>
#include <functional>
#include <vector>

namespace {

// A missing root counts as stopped, so callers need no null test of their own. A terminated scan
// is not stopped in this sense: its history can still be read, while QueueForRecording refuses to
// record it.
bool IsStopped(const Ref<IHierarchicalRoot>& pRoot)
{
  return !pRoot || (pRoot->GetState() & rsDisposed) != 0;
}

// The text of a root's scan filter; empty without one.
QString FilterTextOf(const Ref<IHierarchicalRoot>& pRoot)
{
  const Ref<IExpression> lExpression = Supports<IExpression>(pRoot);
  return lExpression ? lExpression->GetStringRepresentation() : QString();
}

// "/data/" and "/data" become equal, and a single "/" stays. Unlike the function for history keys,
// this one also removes backslashes and does not resolve links.
QString WithoutTrailingDelimiters(QString pPath)
{
  while (pPath.size() > 1 && (pPath.endsWith(QLatin1Char('/')) || pPath.endsWith(QLatin1Char('\\'))))
    pPath.chop(1);
  return pPath;
}

// The folders the root's scan could not read, when pSizeData is the tree that scan made
// (its root folder): a state the scan was compared with has errors of its own, unknown here.
THistoryUnreadFolders UnreadFoldersOf(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData)
{
  THistoryUnreadFolders lFolders;
  const Ref<IScanErrorProvider> lErrors = Supports<IScanErrorProvider>(pRoot);
  const Ref<IHierarchicalElement> lTree = pRoot->GetRootFolder();
  // Both sides are asked for the same interface before the pointers are compared, because two
  // interfaces of one object can have different addresses.
  if (!lErrors || !lTree || !pSizeData || Supports<IMetaDataFormatter>(lTree).get() != pSizeData.get())
    return lFolders;
  for (const Ref<IHierarchicalObject>& lItem : ItemsLeftUnread(lErrors->GetErrors())) {
    // Values of zero or below become 0, which the database layer stores as NULL.
    const int64_t lCode = lItem->GetPlainValue(Own(vt_ErrorCode));
    lFolders.append({lItem->GetFullPath(), lCode > 0 ? lCode : 0, lItem->GetFormattedString(Own(vt_Error))});
  }
  return lFolders;
}

// Roots of the same path (exact for local paths; shares ignore letter case) and the same
// filter, unless the setting reads every scan whatever its filter.
class TRootHistoryComparer : public TInterfacedObject, public virtual IEqualityComparer<Ref<IHierarchicalRoot>>
{
public:
  bool Equals(const Ref<IHierarchicalRoot>& pLeft, const Ref<IHierarchicalRoot>& pRight) override
  {
    if (pLeft.get() == pRight.get())
      return true;
    if (!pLeft || !pRight)
      return false;
    // Compared without a trailing delimiter, so that a root opened as "/data/" shares its list
    // with "/data".
    const QString lLeft = WithoutTrailingDelimiters(pLeft->GetPath());
    const QString lRight = WithoutTrailingDelimiters(pRight->GetPath());
    // Asking the left path is enough: a text equal to it except for letter case starts with the
    // same two characters and is a share as well.
    const Qt::CaseSensitivity lCase =
        THistoryDatabaseReaderWriter::IsCaseInsensitiveKey(lLeft) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (lLeft.compare(lRight, lCase) != 0)
      return false;
    // The setting is read at each comparison. While it is on, roots of one path share a list even
    // if their filters differ.
    return TModelSettings::Current()->ChartHistoryIgnoreExcludePattern || FilterTextOf(pLeft) == FilterTextOf(pRight);
  }
  // One bucket: the comparer alone decides (the dictionary holds few roots).
  size_t GetHashCode(const Ref<IHierarchicalRoot>&) override { return 1; }
};

// The root's scan counts as cancelled while it is terminated or closed.
class TRootScanCancellation : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  explicit TRootScanCancellation(Ref<IHierarchicalRoot> pRoot)
      : fRoot(std::move(pRoot))
  {
  }
  bool IsCancellationRequested() override { return !fRoot || (fRoot->GetState() & (rsTerminated | rsDisposed)) != 0; }

private:
  // The indicator holds a reference of its own, so the root stays valid for it after the work item
  // has released fRoot.
  const Ref<IHierarchicalRoot> fRoot;
};

// Dialogs asked for while this thread holds the history lock are shown once it lets the
// lock go: a dialog may wait for the main thread, which may be waiting for the lock.
thread_local int tLockDepth = 0;
// One queue per thread, like the depth counter, so a thread shows only the dialogs it asked for
// itself.
thread_local std::vector<std::function<void()>> tPendingDialogs;

// The function may run much later than this call, so it must own all it uses; the callers here
// capture by value.
void ShowDialog(std::function<void()> pDialog)
{
  if (tLockDepth > 0)
    tPendingDialogs.push_back(std::move(pDialog));
  else
    pDialog();
}

void ShowError(const Exception& pError)
{
  // The text is built at once because the exception no longer exists when a postponed dialog is
  // shown.
  const QString lText = TDialog::ErrorText(pError, QString(), false);
  ShowDialog([lText] { TDialog::ShowError(QString(), lText); });
}

void ShowNotice(const THistoryNotice& pNotice)
{
  // Without a registered list of answers the notice is shown each time.
  Ref<IDoNotAskAgainList> lAnswers;
  int32_t lAnswer = 0;
  if (TQivGlobalContainer::TryResolve(lAnswers) && lAnswers && lAnswers->TryGetAnswer(pNotice.Key, lAnswer))
    return; // the user asked not to see it again
  TTaskDialogProperties lProperties;
  lProperties.Title = pNotice.Text;
  lProperties.IconType = diInformation;
  ShowDialog([lProperties] { TDialog::ShowTaskDialog(lProperties); });
}

// True when pError was a noticed engine error (its notice is shown).
bool HandledAsNotice(const std::exception& pError)
{
  // Callers use the result to choose: true means that the user has been told and no second message
  // is due, false that the error still needs handling.
  THistoryNotice lNotice;
  if (!GetHistoryNotice(pError, lNotice))
    return false;
  ShowNotice(lNotice);
  return true;
}

// Call it only from inside a catch block: std::current_exception() is empty elsewhere and the
// inner exception would be lost.
[[noreturn]] void RaiseHistoryError(const Exception& pError, const QString& pDatabase)
{
  EHistoryException lError(pError.Message(), pDatabase);
  lError.SetInnerException(std::current_exception());
  throw lError;
}

// A 64-bit integer text; pDefault when it is none.
int64_t Int64Of(const QString& pText, int64_t pDefault)
{
  // " 42 " gives 42; "12.5", an empty text or a number beyond 64 bits gives pDefault.
  bool lOk = false;
  const qlonglong lValue = pText.trimmed().toLongLong(&lOk);
  return lOk ? lValue : pDefault;
}

// One scan element of the legacy file.
Ref<IHistoryData> ReadScanElement(const QDomElement& pScan)
{
  // These values stand when the element lacks a child or holds an unreadable number. Tag names are
  // compared without letter case and unknown children are skipped; attribute names have to match
  // exactly.
  TDateTime lDate = 0;
  int64_t lFreeSpace = 0;
  auto lSize = Make<TSizeData>();
  QStringList lExcludes;
  QStringList lIncludes;
  for (QDomElement lChild = pScan.firstChildElement(); !lChild.isNull(); lChild = lChild.nextSiblingElement()) {
    const QString lName = lChild.tagName();
    if (lName.compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0) {
      bool lOk = false;
      const double lValue = lChild.text().trimmed().toDouble(&lOk); // "." is the decimal separator
      if (lOk)
        lDate = lValue;
    } else if (lName.compare(QStringLiteral("Freespace"), Qt::CaseInsensitive) == 0) {
      lFreeSpace = Int64Of(lChild.text(), lFreeSpace);
    } else if (lName.compare(QStringLiteral("SizeData"), Qt::CaseInsensitive) == 0) {
      lSize->SetSize(Int64Of(lChild.attribute(QStringLiteral("Size")), 0));
      lSize->SetAllocated(Int64Of(lChild.attribute(QStringLiteral("Allocated")), 0));
      lSize->SetFiles(Int64Of(lChild.attribute(QStringLiteral("Files")), 0));
    } else if (lName.compare(QStringLiteral("ExcludePatterns"), Qt::CaseInsensitive) == 0 ||
               lName.compare(QStringLiteral("IncludePatterns"), Qt::CaseInsensitive) == 0) {
      // Both kinds of list are read by the same loop, and the tag decides which one is filled.
      QStringList& lList =
          lName.compare(QStringLiteral("ExcludePatterns"), Qt::CaseInsensitive) == 0 ? lExcludes : lIncludes;
      // A pattern may be an element of its own or plain text inside the list. Whitespace between
      // elements is text too and is dropped by the trim test, though a pattern that is kept keeps
      // its spaces.
      for (QDomNode lPattern = lChild.firstChild(); !lPattern.isNull(); lPattern = lPattern.nextSibling())
        if (lPattern.isElement() || lPattern.isText() || lPattern.isCDATASection())
          if (const QString lText = lPattern.isElement() ? lPattern.toElement().text() : lPattern.nodeValue();
              !lText.trimmed().isEmpty())
            lList << lText;
    }
  }
  QString lPatternText;
  if (!lExcludes.isEmpty() || !lIncludes.isEmpty()) {
    const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
    for (const QString& lPattern : std::as_const(lExcludes))
      lPatterns->Add(lPattern, ptyExclude);
    for (const QString& lPattern : std::as_const(lIncludes))
      lPatterns->Add(lPattern, ptyInclude);
    // The patterns are turned into the text of an expression, the form FilterTextOf gives for a
    // live root, so that text comparison can match old scans with current ones.
    if (lPatterns->Count(true) > 0)
      if (const Ref<IExpression> lExpression = PatternsToExpression(lPatterns.get()))
        lPatternText = lExpression->GetStringRepresentation();
  }
  // The ID is -1 because the entry has no SCANS row yet.
  return Make<THistoryData>(-1, lDate, lFreeSpace, lPatternText, lSize);
}

bool HasExtension(const QString& pFileName, const QString& pExtension)
{
  return TPath::ExtractFileExtension(pFileName, 32).compare(pExtension, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- THistoryListOwnerProxy --------------------------------------------------------------------

void THistoryListOwnerProxy::BeginWrite()
{
  // The pointer is loaded once into a local, so the test and the call see the same value even if
  // the document detaches in between. Without a document the call does nothing.
  if (THistoryDocument* lDocument = fDocument.load(std::memory_order_acquire))
    lDocument->BeginWrite();
}

void THistoryListOwnerProxy::EndWrite()
{
  if (THistoryDocument* lDocument = fDocument.load(std::memory_order_acquire))
    lDocument->EndWrite();
}

Ref<IHistoryDataList> THistoryListOwnerProxy::GetRootHistoryList(const Ref<IHierarchicalRoot>& pRoot, bool& pCreated)
{
  pCreated = false;
  THistoryDocument* lDocument = fDocument.load(std::memory_order_acquire);
  // After the document has gone, callers get no list and pCreated stays false.
  return lDocument ? lDocument->GetRootHistoryList(pRoot, pCreated) : nullptr;
}

QString THistoryListOwnerProxy::HistoryDatabase()
{
  THistoryDocument* lDocument = fDocument.load(std::memory_order_acquire);
  return lDocument ? lDocument->HistoryDatabase() : QString();
}

// ---- TRootHistoryDictionary -------------------------------------------------------------------

TRootHistoryDictionary::TRootHistoryDictionary(Ref<IHistoryListOwner> pOwner)
    : TConcurrentDictionary<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>(0, Make<TRootHistoryComparer>())
    , fOwner(std::move(pOwner))
{
}

// Does more than look up: a missing list is created and added, so pValue is filled in both cases.
// The result says whether the first lookup found it; false also covers a list another thread added
// in the meantime.
bool TRootHistoryDictionary::TryGetValue(const Ref<IHierarchicalRoot>& pKey, Ref<IHistoryDataList>& pValue)
{
  if (TConcurrentDictionary::TryGetValue(pKey, pValue))
    return true;
  const Ref<IHistoryDataList> lNew = THistoryDataList::Create(pKey, fOwner);
  try {
    // The lookup and this call are separate steps, so Add can meet a root that was added between
    // them. The losing list is dropped and both threads use the same one.
    Add(pKey, lNew);
    pValue = lNew;
  } catch (const EListError&) {
    // Another thread added the same root first: its list is the one.
    if (!TConcurrentDictionary::TryGetValue(pKey, pValue))
      throw;
  }
  return false;
}

void TRootHistoryDictionary::DisposeLists()
{
  // The enumerator is taken before Clear so that the lists can still be reached, while the
  // dictionary no longer hands them out during disposal.
  const Ref<IEnumerator<TPairType>> lPairs = GetEnumerator();
  Clear();
  while (lPairs->MoveNext())
    if (const Ref<IDisposable> lList = Supports<IDisposable>(lPairs->GetCurrent().Value))
      lList->Dispose();
}

// ---- THistoryDocument -------------------------------------------------------------------------

void THistoryDocument::Lock()
{
  // The counter is raised only once the lock is held. It counts nested locking, for example
  // AddToHistory at 1 and EnsureDatabase inside it at 2.
  fSaveToHistorySynchronizer.lock();
  ++tLockDepth;
}

void THistoryDocument::Unlock()
{
  --tLockDepth;
  fSaveToHistorySynchronizer.unlock();
  // An inner unlock shows nothing: the thread still holds the lock through an outer scope.
  if (tLockDepth > 0)
    return;
  std::vector<std::function<void()>> lDialogs;
  // The queue is emptied before the dialogs run, since code run by a dialog may take the lock and
  // queue new ones, which would disturb a loop over the shared vector.
  lDialogs.swap(tPendingDialogs);
  for (const std::function<void()>& lDialog : lDialogs)
    lDialog();
}

THistoryDocument::THistoryDocument()
    : fObservable(Make<TObservable<int>>())
    , fListOwner(Make<THistoryListOwnerProxy>(this))
{
  // The lists get the proxy as owner, not the document. With the document itself, it would own the
  // dictionary while the dictionary held a reference back to it, and neither would be released.
  fRootHistoryDictionary = Make<TRootHistoryDictionary>(Ref<IHistoryListOwner>(fListOwner));
}

QString THistoryDocument::HistoryDatabase()
{
  return ConfiguredDatabase();
}

void THistoryDocument::Dispose()
{
  // Detached first, so that lists still held elsewhere stop calling into a document that is being
  // taken apart.
  if (fListOwner)
    fListOwner->Detach();
  Ref<TRootHistoryDictionary> lDictionary;
  Ref<TObservable<int>> lObservable;
  {
    // The members are moved out under the lock and disposed of after it. From then on the other
    // methods find null and answer with no list, and disposal code may call back without meeting a
    // held lock.
    std::lock_guard lGuard(fLocationLock);
    lDictionary = std::move(fRootHistoryDictionary);
    lObservable = std::move(fObservable);
  }
  if (lObservable)
    lObservable->Dispose();
  if (lDictionary)
    lDictionary->DisposeLists();
}

// Roots that the comparer treats as equal get the same list. pCreated reports that the list was
// not there at the first lookup, and Update uses it to skip a needless invalidation.
Ref<IHistoryDataList> THistoryDocument::GetRootHistoryList(const Ref<IHierarchicalRoot>& pRoot, bool& pCreated)
{
  pCreated = false;
  Ref<TRootHistoryDictionary> lDictionary;
  {
    std::lock_guard lGuard(fLocationLock);
    // Only the reference is copied under the lock. The copy keeps the dictionary alive for the
    // lookup even if Dispose runs at the same time.
    lDictionary = fRootHistoryDictionary;
  }
  if (!lDictionary || !pRoot)
    return nullptr;
  Ref<IHistoryDataList> lList;
  pCreated = !lDictionary->TryGetValue(pRoot, lList);
  return lList;
}

Ref<IHistoryDataList> THistoryDocument::ListOf(const Ref<IHierarchicalRoot>& pRoot)
{
  bool lCreated = false;
  return GetRootHistoryList(pRoot, lCreated);
}

// Returns a copy of the pairs, so callers can loop over it without a lock while roots come and go.
QList<QPair<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>> THistoryDocument::GetRootHistoryDictionary()
{
  QList<QPair<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>> lResult;
  Ref<TRootHistoryDictionary> lDictionary;
  {
    std::lock_guard lGuard(fLocationLock);
    lDictionary = fRootHistoryDictionary;
  }
  if (!lDictionary)
    return lResult;
  const Ref<IEnumerator<TPair<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>>> lPairs = lDictionary->GetEnumerator();
  while (lPairs->MoveNext())
    lResult.append({lPairs->GetCurrent().Key, lPairs->GetCurrent().Value});
  return lResult;
}

// ---- observers -------------------------------------------------------------------------------

void THistoryDocument::Subscribe(const Ref<IObserver<int>>& pObserver)
{
  std::lock_guard lGuard(fLocationLock);
  if (fObservable)
    fObservable->Subscribe(pObserver);
}

void THistoryDocument::Unsubscribe(const Ref<IObserver<int>>& pObserver)
{
  std::lock_guard lGuard(fLocationLock);
  if (fObservable)
    fObservable->Unsubscribe(pObserver);
}

void THistoryDocument::Notify(const int& pValue, TElementOperation pOperation)
{
  Ref<TObservable<int>> lObservable;
  {
    // Observers are called after the lock is released, because they may ask the document questions
    // that need it, such as the number of roots.
    std::lock_guard lGuard(fLocationLock);
    lObservable = fObservable;
  }
  if (lObservable)
    lObservable->Notify(pValue, pOperation);
}

void THistoryDocument::Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation)
{
  if (!pRoot)
    return;
  // The cached list goes with the root; the recorded scans stay in the database.
  if (pOperation == tvoRemove) {
    std::lock_guard lGuard(fLocationLock);
    if (fRootHistoryDictionary)
      fRootHistoryDictionary->Remove(pRoot);
    return;
  }
  // Only a finished scan of a live, real root is recorded; other operations pass without effect.
  if (pOperation != tvoFinished || IsStopped(pRoot) || (pRoot->GetState() & rsVirtual) != 0)
    return;
  // A root read from a scan file or snapshot shows the sizes of the file's date, not of
  // now: only a comparison it ends in has a dated state to record.
  if ((pRoot->GetState() & (rsPreviousState | rsCompared)) == rsPreviousState)
    return;
  // The list reloads before the recording asks it (a compared scan asks whether its date
  // is already there).
  bool lCreated = false;
  if (const Ref<IHistoryDataList> lList = GetRootHistoryList(pRoot, lCreated); lList && !lCreated)
    lList->Invalidate();
  // A compared scan is queued as sctPath, which makes the work item record the older state with
  // its own date. Other scans are queued as sctUnknown and recorded with the current time.
  QueueForRecording(pRoot, (pRoot->GetState() & rsCompared) != 0 ? sctPath : sctUnknown);
}

void THistoryDocument::QueueForRecording(const Ref<IHierarchicalRoot>& pRoot, TScanCompareType pCompareType)
{
  // A root can be scanned again or terminated between the notification and this call; its sizes
  // would then be incomplete.
  if ((pRoot->GetState() & (rsScanning | rsTerminated)) != 0)
    return;
  QString lReason;
  if (!CanAddToHistory(pRoot, lReason))
    return;
  // The write runs in the pool, so the thread that reports the end of the scan does not wait for
  // the database.
  TWorkerPool::GlobalInstance()->AddWorkItem(
      Make<TWriteToHistoryWorkItem>(pRoot, Ref<IHistoryDocument>(this), pCompareType), TPriority::Normal);
}

// False does not always come with a reason: for a missing root pReason stays empty.
bool THistoryDocument::CanAddToHistory(const Ref<IHierarchicalRoot>& pRoot, QString& pReason)
{
  pReason.clear();
  if (!pRoot)
    return false;
  const Ref<IHierarchicalElement> lFolder = pRoot->GetRootFolder();
  if (lFolder && lFolder->GetFolderState().Contains(fsRemoving)) {
    pReason = ResStr("Scan was removed by user");
    return false;
  }
  return true;
}

// ---- the lists ---------------------------------------------------------------------------------

Ref<IHistoryData> THistoryDocument::GetHistoryData(int pIndex, const Ref<IHierarchicalRoot>& pRoot)
{
  if (IsStopped(pRoot))
    return nullptr;
  const Ref<IHistoryDataList> lList = ListOf(pRoot);
  if (!lList)
    return nullptr;
  // Refresh comes first so that the index refers to the current entries, not to those from before
  // an invalidation.
  lList->Refresh();
  return lList->GetItem(pIndex);
}

// Two questions in one: without a root it gives the number of cached roots, with one the number of
// its scans. -1 means that no list can be had, as opposed to 0 for a root never recorded.
int THistoryDocument::GetHistoryCount(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot) {
    std::lock_guard lGuard(fLocationLock);
    return fRootHistoryDictionary ? fRootHistoryDictionary->GetCount() : 0;
  }
  if (IsStopped(pRoot))
    return -1;
  const Ref<IHistoryDataList> lList = ListOf(pRoot);
  if (!lList)
    return -1;
  lList->Refresh();
  return lList->GetCount();
}

Ref<IHistoryData> THistoryDocument::GetLatestHistoryData(const Ref<IHierarchicalRoot>& pRoot)
{
  if (IsStopped(pRoot))
    return nullptr;
  const Ref<IHistoryDataList> lList = ListOf(pRoot);
  if (!lList)
    return nullptr;
  lList->Refresh();
  return lList->GetLast();
}

bool THistoryDocument::ContainsDate(const Ref<IHierarchicalRoot>& pRoot, TDateTime pDate)
{
  if (IsStopped(pRoot))
    return false;
  const Ref<IHistoryDataList> lList = ListOf(pRoot);
  return lList && lList->ContainsDate(pDate);
}

void THistoryDocument::InvalidateHistory(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot) {
    // Works on the copied pairs, so fLocationLock is not held while the lists are invalidated.
    for (const auto& [lRoot, lList] : GetRootHistoryDictionary())
      if (!IsStopped(lRoot))
        lList->Invalidate();
    return;
  }
  if (IsStopped(pRoot))
    return;
  if (const Ref<IHistoryDataList> lList = ListOf(pRoot))
    lList->Invalidate();
}

// ---- recording ---------------------------------------------------------------------------------

void THistoryDocument::AddToHistory(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData)
{
  AddToHistory(pRoot, pSizeData, Now());
}

void THistoryDocument::AddToHistory(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData,
                                    TDateTime pDate)
{
  if (IsStopped(pRoot))
    return;
  const QString lPattern = FilterTextOf(pRoot);
  const QString lConfigured = ConfiguredDatabase();
  // A usable location contains at least one "/". The test comes before the lock is taken, so the
  // message can appear at once.
  if (!lConfigured.contains(QLatin1Char('/'))) {
    TDialog::ShowError(QString(), QString(ResStr("The scan result could not be added to the history: %1"))
                                      .arg(ResStr("The path seems to be empty") + lConfigured));
    return;
  }
  // Held for the whole recording. Dialogs requested in the catch blocks below are queued and
  // appear when this scope ends.
  const TLockScope lGuard(*this);
  // Starts as the configured path so that the error handlers can name a file even if settling the
  // location fails.
  QString lDatabase = lConfigured;
  try {
    // May create or migrate the database and thereby change its location, so the result is used
    // from here on.
    lDatabase = SQLiteHistoryDatabase();
    // NoPlainValue marks an unknown value and must not reach the database as a number; 0 is stored
    // instead.
    int64_t lFreeSpace = pRoot->GetPlainValue(TShellColumns::Volume_FreeSpace());
    if (lFreeSpace == NoPlainValue)
      lFreeSpace = 0;
    int64_t lExcluded = pRoot->GetPlainValue(RootExcludedObjectsColumn);
    if (lExcluded == NoPlainValue)
      lExcluded = 0;
    const Ref<IHistoryData> lEntry =
        Make<THistoryData>(-1, pDate, lFreeSpace, lPattern, pSizeData, UnreadFoldersOf(pRoot, pSizeData));
    THistoryDatabaseReaderWriter::WriteRootHistoryData(lDatabase, pRoot->GetPath(), lEntry,
                                                       TVersion::ProductVersion().ToString(), int32_t(lExcluded));
    // The root's list holds the new point when it is next read.
    InvalidateHistory(pRoot);
  } catch (const ESQLiteError& lError) {
    // Recording runs in the background, so errors are shown here rather than thrown to a caller
    // who could not act on them.
    if (!HandledAsNotice(lError))
      ShowError(EHistoryException(lError.Message(), lDatabase));
  } catch (const EHistoryException& lError) {
    ShowError(lError);
  }
}

// ---- deleting ---------------------------------------------------------------------------------

void THistoryDocument::DeleteScan(int64_t pID, const QString& pDatabase)
{
  // Failures become a notice or an EHistoryException, so callers need not know the engine's error
  // type.
  try {
    THistoryDatabaseReaderWriter::DeleteHistoryData(pDatabase, pID);
  } catch (const ESQLiteError& lError) {
    if (!HandledAsNotice(lError))
      RaiseHistoryError(lError, pDatabase);
  }
}

void THistoryDocument::DeleteHistoryPoint(int pIndex, const Ref<IHierarchicalRoot>& pRoot)
{
  if (IsStopped(pRoot))
    return;
  const Ref<IHistoryDataList> lList = ListOf(pRoot);
  if (!lList)
    return;
  // The tag is the scan's ID in the database. It is read from the list first because the position
  // says nothing to the database.
  const int lTag = lList->GetItem(pIndex)->GetTagIndex();
  {
    const TLockScope lGuard(*this);
    DeleteScan(lTag, SQLiteHistoryDatabase());
  }
  // Only now, after the row is gone; invalidated earlier, the list could reload the deleted scan.
  lList->Invalidate();
}

void THistoryDocument::DeleteHistoryBefore(TDateTime pDate, const Ref<IHierarchicalRoot>& pRoot)
{
  if (IsStopped(pRoot))
    return;
  const Ref<IHistoryDataList> lList = ListOf(pRoot);
  if (!lList || lList->GetCount() == 0)
    return;
  // The tags are collected from a copy before the first deletion, so changes to the list cannot
  // shift the entries under the loop.
  const QList<Ref<IHistoryData>> lEntries = lList->ToArray();
  QList<int> lTags;
  // Strictly older entries only: with dates 10, 20 and 30 and pDate 20, just the scan of 10 is
  // deleted.
  for (qsizetype i = lEntries.size() - 1; i >= 0; --i)
    if (lEntries[i]->GetDate() < pDate)
      lTags << lEntries[i]->GetTagIndex();
  {
    const TLockScope lGuard(*this);
    // Settled once for the whole batch. Each scan is still deleted in its own transaction, so an
    // error in the third leaves the first two deleted.
    const QString lDatabase = SQLiteHistoryDatabase();
    for (const int lTag : std::as_const(lTags))
      DeleteScan(lTag, lDatabase);
  }
  lList->Invalidate();
}

// ---- the database's location -----------------------------------------------------------------

QString THistoryDocument::ConfiguredDatabase()
{
  // Read before fLocationLock is taken, so the settings are not asked while it is held.
  const QString lConfigured = TModelSettings::Current()->ScanHistoryDatabase;
  std::lock_guard lGuard(fLocationLock);
  if (fDatabaseOverride.isEmpty())
    return lConfigured;
  // The override bridges the time until the settings report the new location. Once both agree it
  // is dropped, and later changes to the settings take effect again.
  if (fDatabaseOverride == lConfigured) {
    fDatabaseOverride.clear(); // the settings have caught up
    return lConfigured;
  }
  return fDatabaseOverride;
}

void THistoryDocument::SetDatabaseLocation(const QString& pFileName, std::optional<bool> pShared)
{
  {
    std::lock_guard lGuard(fLocationLock);
    // Set before the settings are written, so the new location counts at once in this document.
    // Without registered settings the override alone carries it.
    fDatabaseOverride = pFileName;
  }
  Ref<IHistorySettings> lSettings;
  if (TQivGlobalContainer::TryResolve(lSettings) && lSettings) {
    // Without a value the sharing option stays as it is; the export uses that.
    if (pShared)
      lSettings->SetShareHistoryDatabase(*pShared);
    lSettings->SetScanHistoryDatabase(pFileName);
  }
}

QString THistoryDocument::SQLiteHistoryDatabase()
{
  // The location is asked for a second time because a migration inside EnsureDatabase moves it.
  EnsureDatabase(ConfiguredDatabase());
  return ConfiguredDatabase();
}

// Handles three cases: an existing file gets its missing tables, a missing file with a legacy file
// present leads to migration, and otherwise an empty database is created. An empty name does
// nothing.
void THistoryDocument::EnsureDatabase(const QString& pFileName)
{
  if (pFileName.isEmpty())
    return;
  const TLockScope lGuard(*this);
  if (TFile::Exists(pFileName)) {
    try {
      if (!THistoryDatabaseReaderWriter::CheckTableStructure(pFileName))
        THistoryDatabaseReaderWriter::CreateHistoryDatabase(pFileName);
    } catch (const ESQLiteError& lError) {
      if (!HandledAsNotice(lError))
        RaiseHistoryError(lError, pFileName);
    }
    return;
  }
  const QString lLegacy = TModelSettings::Current()->ScanHistoryFile;
  if (!lLegacy.isEmpty() && TFile::Exists(lLegacy)) {
    // The new database lies beside the legacy file, not at pFileName. The next call finds it
    // existing and does not migrate again.
    MigrateLegacyFile(lLegacy);
    return;
  }
  try {
    THistoryDatabaseReaderWriter::CreateHistoryDatabase(pFileName);
  } catch (const ESQLiteError& lError) {
    if (!HandledAsNotice(lError))
      RaiseHistoryError(lError, pFileName);
  } catch (const EOSError& lError) {
    ShowError(EHistoryException(lError.Message(), pFileName));
  }
}

void THistoryDocument::MigrateLegacyFile(const QString& pLegacyFile)
{
  // "/home/u/scans.xml" becomes "/home/u/scans.sqlite".
  const QString lDatabase = TPath::ReplaceFileExtension(pLegacyFile, QStringLiteral(".sqlite"));
  // The location is switched before the data is written, so SQLiteHistoryDatabase returns the new
  // file afterwards. The sharing option of the legacy file is carried over.
  SetDatabaseLocation(lDatabase, TModelSettings::Current()->ShareHistoryFile);
  const TLockScope lGuard(*this);
  try {
    THistoryDatabaseReaderWriter::CreateHistoryDatabase(lDatabase);
  } catch (const ESQLiteError& lError) {
    if (HandledAsNotice(lError))
      return;
    RaiseHistoryError(lError, lDatabase);
  } catch (const EOSError& lError) {
    ShowError(EHistoryException(lError.Message(), lDatabase));
  }
  THistoryPairs lPairs;
  // A legacy file that cannot be read as history leaves the new database empty.
  if (!TryReadAllHistoryData(pLegacyFile, lPairs))
    return;
  try {
    THistoryDatabaseReaderWriter::WriteHistoryDataList(lDatabase, lPairs, nullptr);
  } catch (const ESQLiteError& lError) {
    if (!HandledAsNotice(lError))
      RaiseHistoryError(lError, lDatabase);
  }
}

// ---- import and export ---------------------------------------------------------------------------

bool THistoryDocument::TryReadAllHistoryData(const QString& pXMLFileName, THistoryPairs& pAllHistoryData)
{
  pAllHistoryData.clear();
  if (!TFile::Exists(pXMLFileName))
    return false;
  const std::optional<QDomDocument> lDocument = TXMLUtils::ReadXMLDocumentFromFile(pXMLFileName, true);
  if (!lDocument)
    return false;
  const QDomElement lScans = lDocument->documentElement();
  // The root element decides whether the document is a history file; a file with that element but
  // no scans is valid and gives an empty list.
  if (lScans.isNull() || lScans.tagName().compare(QStringLiteral("SCANS"), Qt::CaseInsensitive) != 0)
    return false;
  for (QDomElement lScan = lScans.firstChildElement(); !lScan.isNull(); lScan = lScan.nextSiblingElement()) {
    if (!lScan.hasAttribute(QStringLiteral("path")))
      continue; // names no root
    pAllHistoryData.append({lScan.attribute(QStringLiteral("path")), ReadScanElement(lScan)});
  }
  return true;
}

bool THistoryDocument::ImportFromFile(const QString& pFileName, QString& pErrorMessage)
{
  pErrorMessage.clear();
  const bool lXML = HasExtension(pFileName, QStringLiteral(".xml"));
  const bool lSQLite = HasExtension(pFileName, QStringLiteral(".sqlite"));
  if (!lXML && !lSQLite) {
    pErrorMessage = ResStr("Only XML history files (.xml) and history databases (.sqlite) can be imported.");
    return false;
  }
  // Created before the lock is taken. It is only shown by the database layer, which also closes
  // it.
  const Ref<IQivProgressControl> lProgress = CreateProgressControl();
  THistoryPairs lPairs;
  if (lXML) {
    // The file is read and tested before the lock, so a wrong file is refused without holding up a
    // recording.
    if (!TryReadAllHistoryData(pFileName, lPairs)) {
      pErrorMessage = ResStr("The XML document does not contain history data.");
      return false;
    }
  } else if (!THistoryDatabaseReaderWriter::IsHistoryDatabase(pFileName)) {
    pErrorMessage = ResStr("The file is no history database: it does not contain history data.");
    return false;
  }
  const TLockScope lGuard(*this);
  QString lDatabase = ConfiguredDatabase();
  try {
    lDatabase = SQLiteHistoryDatabase();
    lProgress->SetCaption(ResStr("History Data Import"));
    if (lXML) {
      if (!lPairs.isEmpty())
        lProgress->SetMax(int32_t(std::min<qsizetype>(lPairs.size(), INT32_MAX)));
      THistoryDatabaseReaderWriter::WriteHistoryDataList(lDatabase, lPairs, lProgress);
    } else {
      // Resolved paths are compared so that a link to the database is recognised too; importing
      // the file into itself would store its scans twice. An empty path means unresolved and is
      // not compared.
      const QString lSource = ResolvedPath(pFileName);
      if (!lSource.isEmpty() && lSource == ResolvedPath(lDatabase)) {
        pErrorMessage = ResStr("The file is the history database itself.");
        return false;
      }
      // A provisional maximum; the import replaces it with the number of scans.
      lProgress->SetMax(1);
      THistoryDatabaseReaderWriter::ImportDataFromTo(pFileName, lDatabase, lProgress);
    }
  } catch (const ESQLiteError& lError) {
    // The notice has already told the user, so true keeps ImportHistoryFile from adding a second
    // message.
    if (HandledAsNotice(lError))
      return true;
    RaiseHistoryError(lError, lDatabase);
  }
  // Lists are invalidated before observers are told, so an observer that reads at once gets the
  // imported scans.
  InvalidateHistory(nullptr);
  Notify(-1, tvoChanged);
  return true;
}

bool THistoryDocument::ExportToFile(const QString& pFileName, bool pApplyToGlobalOptions, QString& pErrorMessage)
{
  pErrorMessage.clear();
  try {
    BackupDatabase(pFileName);
  } catch (const Exception& lError) {
    // Failures of the copy are returned as text, and the configured location then stays unchanged.
    pErrorMessage = lError.Message();
    return false;
  }
  if (pApplyToGlobalOptions) {
    // The exported copy becomes the working database, so the cached lists have to be read again
    // from there.
    SetDatabaseLocation(pFileName, std::nullopt);
    InvalidateHistory(nullptr);
  }
  return true;
}

void THistoryDocument::BackupDatabase(const QString& pFileName)
{
  // The lock keeps this document's own writes out of the file while it is copied.
  const TLockScope lGuard(*this);
  const QString lDatabase = ConfiguredDatabase();
  if (lDatabase.isEmpty() || !TFile::Exists(lDatabase))
    return;
  TQIVSQLiteDatabase::BackupDatabase(lDatabase, pFileName);
}

void THistoryDocument::ImportHistoryFile(const Ref<IHistoryDocument>& pHistoryDocument, const QString& pFileName)
{
  if (!pHistoryDocument || pFileName.isEmpty())
    return;
  QString lError;
  if (!pHistoryDocument->ImportFromFile(pFileName, lError))
    TDialog::ShowError(QString(), ResStr("History file could not be imported.") + QStringLiteral("\r\n\r\n") + lError);
}

void THistoryDocument::ExportHistoryFile(const Ref<IHistoryDocument>& pHistoryDocument, const QString& pFileName,
                                         bool pApplyToGlobalOptions)
{
  if (!pHistoryDocument || pFileName.isEmpty())
    return;
  QString lError;
  if (!pHistoryDocument->ExportToFile(pFileName, pApplyToGlobalOptions, lError))
    TDialog::ShowError(QString(), lError);
}

// ---- TWriteToHistoryWorkItem -----------------------------------------------------------------------

TWriteToHistoryWorkItem::TWriteToHistoryWorkItem(const Ref<IHierarchicalRoot>& pRoot,
                                                 const Ref<IHistoryDocument>& pHistoryDocument,
                                                 TScanCompareType pCompareType)
    : TBasicWorkItem(Make<TRootScanCancellation>(pRoot))
    , fRoot(pRoot)
    , fHistoryDocument(pHistoryDocument)
    , fCompareType(pCompareType)
{
  // The change is announced from the pool thread: the main thread may be waiting.
  SetFireOnWorkDoneSynchronized(false);
}

void TWriteToHistoryWorkItem::DoWork()
{
  // Releases the root on each way out, also after an exception. DoWorkDone runs with fRoot already
  // null and must not use it.
  struct TRelease
  {
    Ref<IHierarchicalRoot>& Root;
    ~TRelease() { Root = nullptr; }
  } lRelease{fRoot};
  WaitWhilePaused();
  // Tested after the pause, because the root may have been closed while the item waited.
  if (GetStatus() == TTaskStatus::Canceled || !fRoot || !fHistoryDocument)
    return;
  if (fCompareType == sctUnknown) {
    // Recorded with the time of this call, not with the time the scan ended.
    fHistoryDocument->AddToHistory(fRoot, Ref<IMetaDataFormatter>(fRoot->GetRootFolder()));
    return;
  }
  const Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(fRoot);
  if (!lProvider)
    return;
  const TCompareData lData = lProvider->GetCompareData();
  const TDateTime lDate = lData.Date.ToLocalDateTime();
  // Repeating a comparison with the same older state must not record it twice. The local date
  // tested here is the same value that is stored below.
  if (fHistoryDocument->ContainsDate(fRoot, lDate))
    return;
  // The tree is the compared state, not the root's own folder, so no unread folders are stored
  // with it.
  fHistoryDocument->AddToHistory(fRoot, Ref<IMetaDataFormatter>(lData.CompareStartNode()), lDate);
}

void TWriteToHistoryWorkItem::DoWorkDone()
{
  if (GetStatus() == TTaskStatus::Canceled)
    return;
  // Announced for each item that was not cancelled, even if it recorded nothing, for example
  // because the date was already there.
  if (const Ref<IHistoryElementIndexObservable> lObservable =
          Supports<IHistoryElementIndexObservable>(fHistoryDocument))
    lObservable->Notify(-1, tvoChanged);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterHistoryDocument()
{
  // As a singleton, the document gives all users the same lock, dictionary and observers; a second
  // instance would not be held back by the first one's lock.
  TQivGlobalContainer::RegisterType<IHistoryDocument, THistoryDocument>().AsSingleton();
}
