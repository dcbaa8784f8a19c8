/*
 * Turns paths into scan roots and keeps them in one concurrent list with observers. A request goes
 * from Scan to CreateRootIfNotExists, which answers a root FindRootByPath finds or has CreateRoot
 * resolve one from the container; AddRoot then lists it and, with grouping on, hangs it under the
 * virtual root. RemoveRoot takes a root out but leaves disposing it to the caller. The virtual
 * root sits in the list and in an atomic slot with a reference of its own, so the two must be kept
 * in step. GetRootsWithPath searches a path and the folders above it.
 */
#include "scanning/Qiv.Roots.List.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Net.URL.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Volumes.h"
#include "scanning/Qiv.Roots.Base.h"
#include "scanning/Qiv.XML.DiskSpaceParser.h"

#include <QSet>
#include <algorithm>

namespace {

// The key a path is looked up by: without one trailing delimiter.
QString PathLookupKey(const QString& pPath)
{
  // Both "/data/" and "/data" give "/data". The key of "/" is empty, so callers must tell an empty
  // path from the drive root before they compare keys.
  if (pPath.endsWith(QLatin1Char('/')) || pPath.endsWith(QLatin1Char('\\')))
    return pPath.left(pPath.size() - 1);
  return pPath;
}

ENotSupportedException PathNotSupported(const QString& pPath)
{
  // The path is redacted before it enters the text, because Scan shows this error to the user.
  return ENotSupportedException(ResStr("This path type is not supported: {0}")
                                    .replace(QStringLiteral("{0}"), TLogRedaction::RedactAddress(pPath)));
}

bool IsVirtual(const Ref<IHierarchicalRoot>& pRoot)
{
  return (pRoot->GetState() & rsVirtual) != 0;
}

// A folder of a root that stands for a root of its own: the root folder, or where a
// comparison starts.
bool IsRootFolder(const Ref<IHierarchicalElement>& pElement)
{
  // A lookup that found nothing passes nil here and counts as no root folder.
  return pElement && pElement->GetFolderState().Contains(fsIsRoot);
}

QString ParentOf(const QString& pPath)
{
  // A string that looks like a web address but does not parse falls through to the file-path rule.
  TURL lUrl;
  if (TURL::IsURL(pPath) && TURL::TryParse(pPath, lUrl))
    return lUrl.GetParentFolderURL().AsUrl();
  return TPath::GetParentFolder(pPath);
}

} // namespace

// ---- TRootArguments -------------------------------------------------------------------------

QVariantList TRootArguments::ToVariants() const
{
  // The order is a contract with From, which reads the entries back by position.
  return {QVariant::fromValue(Owner), QVariant::fromValue(Enumerator), QVariant(Path)};
}

TRootArguments TRootArguments::From(const QVariantList& pArguments)
{
  TRootArguments lResult;
  // The size is tested before the entry is touched, so a short list is accepted. Owner and
  // enumerator need a convertible type, while the path takes whatever text its variant gives.
  if (pArguments.size() > 0 && pArguments[0].canConvert<Ref<IScanRoots>>())
    lResult.Owner = pArguments[0].value<Ref<IScanRoots>>();
  if (pArguments.size() > 1 && pArguments[1].canConvert<Ref<IHierarchicalEnumerator>>())
    lResult.Enumerator = pArguments[1].value<Ref<IHierarchicalEnumerator>>();
  if (pArguments.size() > 2)
    lResult.Path = pArguments[2].toString();
  return lResult;
}

// ---- construction and disposal ---------------------------------------------------------------

TDSMCustomRoots::TDSMCustomRoots()
    : fList(TObservableConcurrentList<Ref<IHierarchicalRoot>>::CreateList())
    , fObservers(Supports<IObservable<Ref<IHierarchicalRoot>>>(fList))
    , fGroupScans(TModelSettings::Current()->GroupScans)
{
  // The history document follows the scans of the window when one is registered.
  Ref<IHistoryDocument> lHistory;
  if (TQivGlobalContainer::TryResolve(lHistory))
    if (const Ref<IRootObserver> lObserver = Supports<IRootObserver>(lHistory))
      fObservers->Subscribe(lObserver);
}

TDSMCustomRoots::TDSMCustomRoots(int pMaxCount)
    : TDSMCustomRoots()
{
  // With a maximum of 0 the loop in CreateRootIfNotExists would never end: a count of 0 still
  // reaches the maximum, and RemoveRoot does nothing for the nil that GetOldestRoot answers for an
  // empty list.
  fMaxCount = pMaxCount < 1 ? 1 : pMaxCount;
}

TDSMCustomRoots::TDSMCustomRoots(const Ref<IEnumerable<Ref<IHierarchicalRoot>>>& pRoots)
    : TDSMCustomRoots()
{
  if (!pRoots)
    return;
  // Going through AddRoot applies grouping to these roots as well; the maximum count is not
  // checked here.
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = pRoots->GetEnumerator();
  while (lRoots->MoveNext())
    AddRoot(lRoots->GetCurrent());
}

void TDSMCustomRoots::Dispose()
{
  if (!fList)
    return;
  // Every terminatable root is told to stop before the first one is disposed. The snapshot keeps
  // the walk independent of roots that leave the list meanwhile.
  const QList<Ref<IHierarchicalRoot>> lRoots = fList->ToArray();
  for (const Ref<IHierarchicalRoot>& lRoot : lRoots)
    if (const Ref<ITerminatable> lTerminatable = Supports<ITerminatable>(lRoot))
      lTerminatable->Terminate();
  // The exchange empties the slot in one step, so only one caller can take over its reference.
  if (IHierarchicalRoot* lVirtual = fVirtualRoot.exchange(nullptr, std::memory_order_acq_rel)) {
    // This reference must be taken before the slot's one is released, or the root could be
    // destroyed before its disposal below.
    Ref<IHierarchicalRoot> lHeld(lVirtual);
    lVirtual->Release(); // the slot's reference
    lHeld->Dispose();
    fList->Remove(lHeld);
  }
  // Each root is disposed as well, which breaks the references between a root, its scan
  // engine, its tree and its file operations.
  while (fList->GetCount() > 0) {
    // The local reference keeps the root alive once it has left the list. RemoveRoot comes first,
    // so the count falls with each pass and the loop ends.
    const Ref<IHierarchicalRoot> lRoot = fList->First();
    RemoveRoot(lRoot);
    if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lRoot))
      lDisposable->Dispose();
  }
}

// ---- the list -------------------------------------------------------------------------------

int TDSMCustomRoots::GetCount()
{
  // The virtual root is counted too, as it stands in the same list.
  return fList->GetCount();
}

Ref<IHierarchicalRoot> TDSMCustomRoots::GetOldestRoot()
{
  // AddRoot appends, so the first entry is the one that was added earliest.
  const QList<Ref<IHierarchicalRoot>> lRoots = fList->ToArray();
  return lRoots.isEmpty() ? nullptr : lRoots.first();
}

Ref<IEnumerator<Ref<IHierarchicalRoot>>> TDSMCustomRoots::GetEnumerator()
{
  return fList->GetEnumerator();
}

void TDSMCustomRoots::Subscribe(const Ref<IObserver<Ref<IHierarchicalRoot>>>& pObserver)
{
  fObservers->Subscribe(pObserver);
}

void TDSMCustomRoots::Unsubscribe(const Ref<IObserver<Ref<IHierarchicalRoot>>>& pObserver)
{
  fObservers->Unsubscribe(pObserver);
}

void TDSMCustomRoots::Notify(const Ref<IHierarchicalRoot>& pValue, TElementOperation pOperation)
{
  // Passes an event on by hand; the list itself does not change.
  fObservers->Notify(pValue, pOperation);
}

void TDSMCustomRoots::AddRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    throw EArgumentNilException(QStringLiteral("pRoot"));
  fList->Add(pRoot);
  // The virtual root itself is listed through AddRoot from within VirtualRoot, so the IsVirtual
  // test also keeps the two methods from calling each other in circles.
  if (GroupScans() && !IsVirtual(pRoot))
    VirtualRoot()->AddChildRoot(pRoot);
}

void TDSMCustomRoots::RemoveRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    return;
  // The state changes before the root leaves the list, so observers told of the removal already
  // see it marked as disposed. The other state bits are kept.
  pRoot->SetState((pRoot->GetState() & ~rsAutoUpdate) | rsDisposed);
  // The exchange succeeds only when pRoot is the virtual root; for any other root the slot stays
  // as it is and only the local lExpected is overwritten.
  IHierarchicalRoot* lExpected = pRoot.get();
  if (fVirtualRoot.compare_exchange_strong(lExpected, nullptr, std::memory_order_acq_rel))
    pRoot->Release(); // the slot's reference; the caller still holds pRoot
  fList->Remove(pRoot);
}

Ref<IVirtualRoot> TDSMCustomRoots::VirtualRoot()
{
  if (IHierarchicalRoot* lKnown = fVirtualRoot.load(std::memory_order_acquire)) {
    const Ref<IHierarchicalRoot> lVirtual(lKnown);
    if ((lVirtual->GetState() & rsDisposed) == 0)
      return Supports<IVirtualRoot>(lVirtual);
    // It closed itself when its last member left: a new one takes its place.
    RemoveRoot(lVirtual);
  }
  // The empty name picks the unnamed registration, and this list is handed over as the owner.
  const Ref<IVirtualRoot> lNew = TQivGlobalContainer::Resolve<IVirtualRoot>(
      QString(), {QVariant::fromValue(Ref<IScanRoots>(static_cast<IScanRoots*>(this)))});
  Ref<IHierarchicalRoot> lNewRoot = Supports<IHierarchicalRoot>(lNew);
  if (!lNewRoot)
    throw EInvalidOperation(QStringLiteral("The virtual root is no scan root"));
  IHierarchicalRoot* lExpected = nullptr;
  IHierarchicalRoot* lRaw = lNewRoot.get();
  // The slot's reference is added before the root is published, because from then on another
  // thread may take it out of the slot and release it.
  lRaw->AddRef();
  // The slot is filled before AddRoot runs, so an observer that asks for the virtual root during
  // the notification gets this one instead of making a second.
  if (fVirtualRoot.compare_exchange_strong(lExpected, lRaw, std::memory_order_acq_rel)) {
    AddRoot(lNewRoot);
    return lNew;
  }
  // Another thread was first: the failed exchange has put its root into lExpected, which is
  // answered, while the one made here is given up without ever being listed.
  lRaw->Release();
  lNewRoot->Dispose();
  return Supports<IVirtualRoot>(Ref<IHierarchicalRoot>(lExpected));
}

void TDSMCustomRoots::SetGroupScans(bool pGroupScans)
{
  // The new value must be stored first, since UpdateGrouping reads it back through GroupScans.
  fGroupScans.store(pGroupScans, std::memory_order_release);
  UpdateGrouping();
}

void TDSMCustomRoots::UpdateGrouping()
{
  const bool lGroup = GroupScans();
  // A filled slot stands for grouping in force. Nothing is done when it is filled with grouping
  // on, or empty with grouping off.
  if (lGroup == (fVirtualRoot.load(std::memory_order_acquire) != nullptr))
    return;
  // The snapshot matters here, since VirtualRoot may add to the list during the loop.
  const QList<Ref<IHierarchicalRoot>> lRoots = fList->ToArray();
  for (const Ref<IHierarchicalRoot>& lRoot : lRoots) {
    const Ref<IHasParent<Ref<IHierarchicalRoot>>> lChild = Supports<IHasParent<Ref<IHierarchicalRoot>>>(lRoot);
    if (!lChild)
      continue;
    if (lGroup) {
      // Calling VirtualRoot only for a root that qualifies means that a list without such roots
      // gets no virtual root.
      if ((lRoot->GetState() & (rsVirtual | rsDisposed)) == 0 && !lChild->GetParent())
        VirtualRoot()->AddChildRoot(lRoot);
    } else if (const Ref<IVirtualRoot> lParent = Supports<IVirtualRoot>(lChild->GetParent())) {
      // Only a root whose parent is a virtual root is taken out; one with another kind of parent
      // stays where it is.
      lParent->RemoveChildRoot(lRoot);
    }
  }
  // Without members the virtual root has closed itself; a closed root leaves the list.
  if (IHierarchicalRoot* lKnown = fVirtualRoot.load(std::memory_order_acquire))
    if (const Ref<IHierarchicalRoot> lVirtual(lKnown); (lVirtual->GetState() & rsDisposed) != 0)
      RemoveRoot(lVirtual);
}

void TDSMCustomRoots::Refresh(bool pFull)
{
  const QList<Ref<IHierarchicalRoot>> lRoots = fList->ToArray();
  // Roots that do not support IRefreshable are passed over silently.
  for (const Ref<IHierarchicalRoot>& lRoot : lRoots)
    if (!IsVirtual(lRoot))
      if (const Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(lRoot))
        lRefreshable->Refresh(pFull);
}

// ---- creating and finding roots -------------------------------------------------------------

Ref<IHierarchicalRoot> TDSMCustomRoots::CreateRoot(const QString& pPath, const Ref<IScanRoots>& pOwner)
{
  const THierarchicalEnumeratorOptions lOptions =
      THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions);
  const Ref<IHierarchicalEnumerator> lEnumerator =
      THierarchicalEnumeratorFactory::CreateForPath(pPath, lOptions, false);
  if (!lEnumerator)
    throw PathNotSupported(pPath);
  // The enumerator's protocol prefix is the name under which the container looks up the root
  // class, so a new kind of path needs both an enumerator and a root registered for its prefix.
  const QString lProtocol = lEnumerator->GetFormattedString(Own(vt_ProtocolPrefix));
  try {
    return TQivGlobalContainer::Resolve<IHierarchicalRoot>(lProtocol,
                                                           TRootArguments{pOwner, lEnumerator, pPath}.ToVariants());
  } catch (const EResolveException& lError) {
    // A prefix without a root class is reported like a path without an enumerator, so Scan has one
    // exception type to handle. The container's own error is kept as the inner exception.
    ENotSupportedException lNotSupported = PathNotSupported(pPath);
    lNotSupported.SetInnerException(std::make_exception_ptr(lError));
    throw lNotSupported;
  }
}

Ref<IHierarchicalRoot> TDSMCustomRoots::CreateRootIfNotExists(const QString& pPath, bool pAddToList)
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("The path given to ") + ClassName() +
                                QStringLiteral(".CreateRootIfNotExists() must not be empty"));
  while (GetCount() >= fMaxCount)
    RemoveRoot(GetOldestRoot());

  QString lKey;
  // Paths read from scan files carry the reader's prefix; such a path always gets a root of
  // its own.
  if (TXMLParseHelper::HasXMLProtocol(pPath)) {
    lKey = TXMLParseHelper::ParseXMLProtocol(pPath);
  } else {
    // The lookup and the creation below both use this key instead of the path as typed, so
    // different spellings with the same key share one root.
    lKey = THierarchicalEnumeratorFactory::ParseAddress(pPath).RootKey();
    if (Ref<IHierarchicalRoot> lExisting = FindRootByPath(lKey))
      return lExisting;
  }
  const Ref<IHierarchicalRoot> lRoot =
      CreateRoot(lKey, pAddToList ? Ref<IScanRoots>(static_cast<IScanRoots*>(this)) : nullptr);
  if (pAddToList)
    AddRoot(lRoot);
  return lRoot;
}

Ref<IHierarchicalRoot> TDSMCustomRoots::FindRootByPath(const QString& pPath)
{
  // Without this test an empty path would match a root at "/", because both have an empty lookup
  // key.
  if (pPath.isEmpty())
    return nullptr;
  const QString lKey = PathLookupKey(pPath);
  const QList<Ref<IHierarchicalRoot>> lRoots = fList->ToArray();
  for (const Ref<IHierarchicalRoot>& lRoot : lRoots) {
    if (IsVirtual(lRoot))
      continue;
    // The text comparisons come first; the lookup in the root's tree below is needed only when
    // neither the full path nor the root's text matches. The first match in list order wins, and
    // FindRootsAbove must keep to the same rules.
    if (lKey == PathLookupKey(lRoot->GetFormattedString(Own(vt_FullPath))) || lKey == PathLookupKey(lRoot->ToString()))
      return lRoot;
    // The root resolves the path itself, which also covers spellings that differ from its own
    // text. An ordinary folder inside the root does not count, only one that is marked as a root.
    if (IsRootFolder(lRoot->GetElementByPath(pPath, false, {htFolder}, nullptr)))
      return lRoot;
  }
  return nullptr;
}

// ---- class functions ------------------------------------------------------------------------

Ref<IHierarchicalRoot> TDSMCustomRoots::Scan(const QString& pPath, const Ref<IScanRoots>& pRoots,
                                             bool pRunInitializationAsync)
{
  // Credentials in a web address are removed before the path is logged.
  if (TDebug::Active())
    TDebug::Log(QStringLiteral("TDSMCustomRoots.Scan(): ") + TURL::StripCredentials(pPath));
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("The given path must not be empty"));
  if (!pRoots)
    throw EArgumentNilException(QStringLiteral("pRoots"));

  if (pPath == AllDrivesPath()) {
    ScanAllDrives(pRoots, pRunInitializationAsync);
    return nullptr;
  }
  Ref<IHierarchicalRoot> lRoot;
  try {
    // Only an unsupported path is turned into a message and nil; other exceptions reach the
    // caller.
    lRoot = pRoots->CreateRootIfNotExists(pPath, true);
  } catch (const ENotSupportedException& lError) {
    TDialog::ShowError(lError, QString(), true);
    return nullptr;
  }
  if (!lRoot)
    return nullptr;

  // A root whose folder could not be read: its scan never started. A scan that started
  // keeps the errors of the folders it read, the root folder's among them, in its tree.
  auto lFailed = [](const Ref<IHierarchicalRoot>& pRoot) {
    if ((pRoot->GetState() & (rsScanning | rsFinishing | rsScanFinished)) != 0)
      return false;
    const Ref<IHierarchicalElement> lRootFolder = pRoot->GetRootFolder();
    return lRootFolder && !lRootFolder->GetFormattedString(Own(vt_Error)).isEmpty();
  };
  if (pRunInitializationAsync) {
    // The lambda holds a reference, so the root outlives a caller that drops it. A failure shows
    // up only later, as a disposed root, because the caller already has its answer.
    TDelayedProcedure::CreateAndQueue(
        [lRoot, lFailed]() {
          lRoot->Scan();
          if (lFailed(lRoot))
            lRoot->Dispose();
        },
        Supports<ICancellationIndicator>(lRoot));
    return lRoot;
  }
  lRoot->Scan();
  if (lFailed(lRoot)) {
    lRoot->Dispose();
    return nullptr;
  }
  return lRoot;
}

QString TDSMCustomRoots::AllDrivesPath()
{
  return QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
}

void TDSMCustomRoots::ScanAllDrives(const Ref<IScanRoots>& pRoots, bool pRunInitializationAsync)
{
  // The answers are dropped because the roots stay in pRoots, and a drive that gives nil does not
  // stop the ones after it.
  for (const TMountEntry& lDrive : ListDrives())
    Scan(lDrive.MountPoint, pRoots, pRunInitializationAsync);
}

QList<Ref<IHierarchicalRoot>> TDSMCustomRoots::GetRootsWithPath(const Ref<IScanRoots>& pRoots, const QString& pPath)
{
  QList<Ref<IHierarchicalRoot>> lResult;
  if (!pRoots)
    return lResult;
  // The quick search applies only to this list class and to canonical local paths. When it answers
  // false it has added nothing, so the step-by-step walk below can start afresh.
  if (auto* lList = dynamic_cast<TDSMCustomRoots*>(pRoots.get()); lList && lList->FindRootsAbove(pPath, lResult))
    return lResult;
  QString lPath = pPath;
  // Goes up one folder at a time, for example "/data/x", "/data", "/". It ends at an empty path,
  // at a path whose parent cannot be worked out, or at one that is its own parent; without the
  // last test "/" could repeat forever.
  while (!lPath.isEmpty()) {
    if (Ref<IHierarchicalRoot> lRoot = pRoots->FindRootByPath(lPath))
      lResult.append(lRoot);
    QString lParent;
    try {
      lParent = ParentOf(lPath);
    } catch (const Exception&) {
      break;
    }
    if (lParent == lPath)
      break;
    lPath = lParent;
  }
  return lResult;
}

QList<qsizetype> TDSMCustomRoots::CanonicalFolderEnds(const QString& pPath)
{
  // Each folder above must be a plain leading part of the text, so web addresses, backslashes, a
  // leading "//", wildcards after a slash and non-canonical forms are left to the slower walk.
  if (!pPath.startsWith(QLatin1Char('/')) || pPath.startsWith(QStringLiteral("//")) ||
      pPath.contains(QLatin1Char('\\')) || pPath.contains(QStringLiteral("/*")) || TURL::IsURL(pPath) ||
      TPath::MakeCanonic(pPath) != pPath)
    return {};
  // For "/data/x" the result is 7, 5, 1, standing for "/data/x", "/data" and "/". For "/" alone it
  // is just 1.
  QList<qsizetype> lEnds{pPath.size()};
  qsizetype lEnd = pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')) ? pPath.size() - 1 : pPath.size();
  while (lEnd > 1) {
    lEnd = pPath.lastIndexOf(QLatin1Char('/'), lEnd - 1);
    // The last slash found is at index 0, but the folder it stands for is "/" with length 1. lEnd
    // itself stays 0, which ends the loop.
    lEnds.append(std::max<qsizetype>(lEnd, 1));
  }
  return lEnds;
}

bool TDSMCustomRoots::FindRootsAbove(const QString& pPath, QList<Ref<IHierarchicalRoot>>& pResult)
{
  // The path is read once rather than once for every folder above it.
  const QList<qsizetype> lEnds = CanonicalFolderEnds(pPath);
  if (lEnds.isEmpty())
    return false;
  // The length without a trailing delimiter, 7 for both "/data/x" and "/data/x/", or -1 for "/"
  // alone so that no folder of the walk equals it.
  const qsizetype lStripped = lEnds.size() > 1 ? pPath.size() - (pPath.endsWith(QLatin1Char('/')) ? 1 : 0) : -1;
  // Forms the same key as PathLookupKey without copying the text. Testing for "/" is enough, as
  // paths with backslashes were turned away above.
  const auto lKeyOf = [&pPath](qsizetype pEnd) {
    const QStringView lPath = QStringView(pPath).left(pEnd);
    return lPath.endsWith(QLatin1Char('/')) ? lPath.chopped(1) : lPath;
  };

  // For each root in list order, the ends at which FindRootByPath would answer it.
  QList<Ref<IHierarchicalRoot>> lRoots = fList->ToArray();
  // Virtual roots are left out as in FindRootByPath. lMatches runs parallel to lRoots, so lRoots
  // must not change after this point.
  lRoots.removeIf([](const Ref<IHierarchicalRoot>& pRoot) { return IsVirtual(pRoot); });
  QList<QSet<qsizetype>> lMatches(lRoots.size());
  for (qsizetype lIndex = 0; lIndex < lRoots.size(); ++lIndex) {
    const Ref<IHierarchicalRoot>& lRoot = lRoots[lIndex];
    QSet<qsizetype>& lAt = lMatches[lIndex];
    const QString lFullPath = PathLookupKey(lRoot->GetFormattedString(Own(vt_FullPath)));
    const QString lName = PathLookupKey(lRoot->ToString());
    for (qsizetype lAbove : lEnds) {
      const QStringView lKey = lKeyOf(lAbove);
      if (lKey == lFullPath || lKey == lName)
        lAt.insert(lAbove);
    }
    // Below the root folder, one walk of the whole path finds the folder of each end. A path
    // above the root folder, or beside it, finds none; the few about as long as the root
    // folder's own path are looked up one by one.
    const Ref<IHierarchicalElement> lRootFolder = lRoot->GetRootFolder();
    // With a root folder "/data/" this is 6. For "/data/x/y" with the ends 9, 7, 5 and 1, the walk
    // decides 9, the lengths 5 to 7 are looked up singly unless a name matched already, and 1 is
    // skipped.
    const qsizetype lNear = lRootFolder ? lRootFolder->GetFullPath().size() : 0;
    auto* lBase = dynamic_cast<TBaseRoot*>(lRoot.get());
    // If the root is no TBaseRoot, or the walk answers false, lWalked is false and the loop below
    // looks up every end that is still unmatched.
    const bool lWalked = lBase && lBase->VisitFoldersBelowRootFolder(
                                      pPath, [&](const Ref<IHierarchicalElement>& pElement, qsizetype pEnd) {
                                        // This limit must agree with the one in the loop below;
                                        // otherwise an end could be left to neither of them, or be
                                        // handled twice.
                                        if (pEnd <= lNear + 1 || !IsRootFolder(pElement))
                                          return;
                                        lAt.insert(pEnd);
                                        if (pEnd == lStripped)
                                          lAt.insert(pPath.size()); // the path itself, with its trailing delimiter
                                      });
    for (qsizetype lAbove : lEnds) {
      if (lWalked && (lAbove > lNear + 1 || lAbove < lNear - 1))
        continue;
      if (!lAt.contains(lAbove) &&
          IsRootFolder(lRoot->GetElementByPath(pPath.left(lAbove), false, {htFolder}, nullptr)))
        lAt.insert(lAbove);
    }
  }
  // Ends run from the nearest folder upwards and each takes the first matching root in list order,
  // just as repeated calls of FindRootByPath would. One root may therefore appear for several
  // ends.
  for (qsizetype lAbove : lEnds) {
    for (qsizetype lIndex = 0; lIndex < lRoots.size(); ++lIndex) {
      if (lMatches[lIndex].contains(lAbove)) {
        pResult.append(lRoots[lIndex]);
        break;
      }
    }
  }
  // True means that the path was of the right form, even if no root matched, so the caller does
  // not search again.
  return true;
}

QString TDSMCustomRoots::GetScannedPaths(const Ref<IEnumerable<Ref<IHierarchicalRoot>>>& pRoots,
                                         const QString& pSeperator)
{
  QString lResult;
  if (!pRoots)
    return lResult;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = pRoots->GetEnumerator();
  while (lRoots->MoveNext()) {
    const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent();
    if (!lRoot || IsVirtual(lRoot))
      continue;
    const QString lPath = lRoot->GetPath();
    // The length of at least 3 keeps a lone quote character, which both starts and ends with one,
    // and an empty pair of quotes from passing as a quoted path.
    const bool lQuoted = lPath.size() >= 3 && lPath.startsWith(QLatin1Char('"')) && lPath.endsWith(QLatin1Char('"'));
    // The separator also follows the last path: "/a" and "/b" with ";" give "/a";"/b"; with the
    // quotes included.
    lResult += (lQuoted ? lPath : QLatin1Char('"') + lPath + QLatin1Char('"')) + pSeperator;
  }
  return lResult;
}

int TDSMCustomRoots::ActiveScans(const Ref<IEnumerable<Ref<IHierarchicalRoot>>>& pRoots)
{
  if (!pRoots)
    return 0;
  int lCount = 0;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = pRoots->GetEnumerator();
  while (lRoots->MoveNext())
    if (const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent()) {
      // A root whose end is still being handled counts: its actions have not run yet.
      const TRootStates lState = lRoot->GetState();
      // The mask compares two bits at once: finishing must be set and disposed must be clear, so a
      // closed root that was still finishing is not counted by this half of the test.
      if (IsActiveRootState(lState) || (lState & (rsFinishing | rsDisposed)) == rsFinishing)
        ++lCount;
    }
  return lCount;
}
