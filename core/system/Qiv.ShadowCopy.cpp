/*
 * Maps paths into snapshots, picks a provider for a path and runs queries and creations as work
 * items. Provider classes register once into a list ordered by priority, and the factory walks it
 * until one accepts the path. A work item uses the provider it was given or asks the factory, then
 * calls its DoRun, which leads to GetShadowCopies or CreateShadowCopy. The outcome is stored under
 * the item's lock, so other threads may read it, while two atomic flags tell whether the item was
 * terminated or has ended.
 */
#include "core/system/Qiv.ShadowCopy.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Debug.h"

#include <QStringList>
#include <utility>

namespace {

struct TRegisteredClass
{
  TShadowCopyProviderClass Class;
  int32_t Priority;
};

// Filled while the libraries load, read only afterwards.
QList<TRegisteredClass>& RegisteredClasses()
{
  static QList<TRegisteredClass> sClasses;
  return sClasses;
}

// pPath below pRoot: "" for the root itself, "/rest" otherwise; a null string when pPath
// does not lie below pRoot.
QString Below(const QString& pRoot, const QString& pPath)
{
  // Handling equality first also keeps the at() further down in range: a path that starts with the
  // root and differs from it is longer than it.
  if (pPath == pRoot)
    return QString(QLatin1String(""));
  // "/" already ends in the delimiter, so the general test would look for a second one: in "/home"
  // it would find "h" at index 1 and reject the path.
  if (pRoot == QStringLiteral("/"))
    return pPath.startsWith(QLatin1Char('/')) ? pPath : QString();
  // The character after the root must be a delimiter, or a sibling would count as lying below:
  // with root "/data", "/data/a" gives "/a", while "/database" has "b" at index 5 and gives null.
  if (pPath.startsWith(pRoot) && pPath.at(pRoot.size()) == QLatin1Char('/'))
    return pPath.mid(pRoot.size());
  return QString();
}

QString WithTrailingDelimiter(const QString& pPath)
{
  return pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
}

} // namespace

TShadowCopy::TShadowCopy(QString pDriveLetter, TDateTime pDateTime, QString pPath)
    : fDriveLetter(std::move(pDriveLetter))
    , fDate(pDateTime)
    , fPath(std::move(pPath))
{
}

// ---- provider base -----------------------------------------------------------------------------

QList<Ref<IShadowCopy>> TCustomShadowCopyProvider::GetShadowCopies(const QString& pPath)
{
  const QString lDrive = VolumeRootOf(pPath);
  // Null means that the path has no place on the volume and skips the listing. An empty but
  // non-null rest means the volume's root itself, so the check below has to be isNull, not
  // isEmpty.
  const QString lRest = lDrive.isEmpty() ? QString() : Below(lDrive, pPath);
  QList<Ref<IShadowCopy>> lResult;
  if (!lRest.isNull()) {
    for (const Ref<IShadowCopy>& lCopy : GetAllShadowCopies()) {
      TDebug::Log(QStringLiteral("GetShadowCopies(pPath): Checking shadow copy: %1 (Drive: %2)")
                      .arg(lCopy->GetPath(), lCopy->GetDriveLetter()));
      // Paths are compared as they are written: two folders whose names differ in case only
      // are two folders here.
      if (lCopy->GetDriveLetter() != lDrive)
        continue;
      // The rest of the path is hung on the snapshot's own root: for volume "/data", path
      // "/data/a/b" and a snapshot at "/data/snap1" the result is "/data/snap1/a/b". Nothing here
      // checks that this folder exists in the snapshot.
      lResult.append(
          Ref<IShadowCopy>(Make<TShadowCopy>(lCopy->GetDriveLetter(), lCopy->GetDateTime(), lCopy->GetPath() + lRest)));
    }
  }
  TDebug::Log(QStringLiteral("GetShadowCopies(\"%1\") finished, %2 items are contained in the result set.")
                  .arg(pPath)
                  .arg(lResult.size()));
  return lResult;
}

bool TCustomShadowCopyProvider::ContainsShadowCopy(const QString& pShadowCopyPath, const QString& pPath)
{
  const Ref<IShadowCopyProvider> lProvider = TShadowCopyProviderFactory::CreateShadowCopyProvider(pPath);
  // Both sides get a trailing delimiter before they are compared, so "/data/snap1/a" and
  // "/data/snap1/a/" count as the same folder.
  const QString lWanted = WithTrailingDelimiter(pShadowCopyPath);
  for (const Ref<IShadowCopy>& lCopy : lProvider->GetShadowCopies(pPath))
    if (WithTrailingDelimiter(lCopy->GetPath()) == lWanted)
      return true;
  return false;
}

// ---- factory -----------------------------------------------------------------------------------

void TShadowCopyProviderFactory::RegisterClass(const TShadowCopyProviderClass& pClass, int32_t pPriority)
{
  QList<TRegisteredClass>& lClasses = RegisteredClasses();
  qsizetype lIndex = 0;
  // Passing over equal priorities too puts a new class behind those registered before it. With
  // priorities 5, 3, 3, 1 in the list, a new 3 goes to index 3, just before the 1.
  while (lIndex < lClasses.size() && lClasses.at(lIndex).Priority >= pPriority)
    ++lIndex;
  lClasses.insert(lIndex, TRegisteredClass{pClass, pPriority});
}

Ref<IShadowCopyProvider> TShadowCopyProviderFactory::CreateShadowCopyProvider(const QString& pPath,
                                                                              TShadowCopyInterface pInterface)
{
  QString lReason;
  for (const TRegisteredClass& lEntry : RegisteredClasses()) {
    const TShadowCopyProviderClass& lClass = lEntry.Class;
    TDebug::Log(QStringLiteral("Trying shadow copy provider: ") + lClass.Name);
    // A class skipped here leaves no reason. If no class offers the interface, the general message
    // after the loop is what the caller gets.
    if (!lClass.Interfaces.contains(pInterface)) {
      TDebug::Log(QStringLiteral("Passed interface does not match for: ") + lClass.Name);
      continue;
    }
    Ref<IShadowCopyProvider> lInstance;
    QString lFailure;
    // Success needs both true and an instance; true with a null instance is treated as a failure
    // and the next class is tried.
    if (lClass.TryCreateInstance(pPath, lInstance, lFailure) && lInstance) {
      TDebug::Log(QStringLiteral("Successfully created instance of shadow copy provider: ") + lClass.Name);
      TDebug::Log(QStringLiteral("Returning shadow copy provider: ") + lClass.Name);
      return lInstance;
    }
    TDebug::Log(QStringLiteral("Shadow copy provider creation failed: ") + lFailure);
    if (!lFailure.isEmpty())
      lReason = lFailure;
  }
  if (lReason.isEmpty())
    lReason = ResStr("Unknown error while creating provider.");
  TDebug::Log(QStringLiteral("No shadow copy provider could be found: ") + lReason);
  throw EOSError(lReason);
}

bool TShadowCopyProviderFactory::TryGetShadowCopyProvider(const QString& pPath, TShadowCopyInterface pInterface,
                                                          Ref<IShadowCopyProvider>& pProvider, QString& pFailureReason)
{
  // Only EOSError becomes a false result; other exceptions pass through to the caller. On success
  // the failure reason is left as it was.
  try {
    pProvider = CreateShadowCopyProvider(pPath, pInterface);
    return true;
  } catch (const EOSError& lError) {
    pProvider = nullptr;
    pFailureReason = lError.Message();
    return false;
  }
}

QStringList TShadowCopyProviderFactory::RegisteredClassNames()
{
  QStringList lNames;
  for (const TRegisteredClass& lEntry : RegisteredClasses())
    lNames.append(lEntry.Class.Name);
  return lNames;
}

// ---- work items --------------------------------------------------------------------------------

TShadowCopyWorkItem::TShadowCopyWorkItem(QString pPath, Ref<IShadowCopyProvider> pProvider,
                                         TShadowCopyInterface pInterface)
    : fPath(std::move(pPath))
    , fProvider(std::move(pProvider))
    , fInterface(pInterface)
{
}

void TShadowCopyWorkItem::Run()
{
  // The flag is set last, so a thread that sees IsFinished return true also finds the outcome
  // already stored. It is set for an item terminated before it began as well.
  RunOnce();
  fFinished.store(true);
}

void TShadowCopyWorkItem::RunOnce()
{
  // Termination is checked just this once. A query already under way runs to its end, and Success
  // then hides its result.
  if (fTerminated.load())
    return;
  QString lError;
  uint32_t lCode = 0;
  try {
    // A provider passed to the constructor is used without asking the factory, so nothing has
    // checked that it implements fInterface. A factory failure stores its message and leaves the
    // error code at 0.
    Ref<IShadowCopyProvider> lProvider = fProvider;
    if (!lProvider && !TShadowCopyProviderFactory::TryGetShadowCopyProvider(fPath, fInterface, lProvider, lError)) {
      std::lock_guard lGuard(fLock);
      fErrorMessage = lError;
      return;
    }
    // Runs without the lock, since a provider may block for long and the getters would have to
    // wait. The lock is taken just to store the result.
    QList<Ref<IShadowCopy>> lResult = DoRun(lProvider, fPath);
    std::lock_guard lGuard(fLock);
    fResultList = std::move(lResult);
    fSuccess = true;
    return;
  } catch (const EOSError& lException) {
    // Keeps the code as well as the message, also for derived classes such as
    // ECreateShadowCopyException. The handlers that follow leave the code at 0.
    lError = lException.Message();
    lCode = lException.ErrorCode;
  } catch (const Exception& lException) {
    lError = lException.Message();
  } catch (const std::exception& lException) {
    lError = QString::fromLocal8Bit(lException.what());
  }
  std::lock_guard lGuard(fLock);
  fErrorMessage = lError;
  fErrorCode = lCode;
}

uint32_t TShadowCopyWorkItem::ErrorCode()
{
  std::lock_guard lGuard(fLock);
  return fErrorCode;
}

bool TShadowCopyWorkItem::Success()
{
  std::lock_guard lGuard(fLock);
  // Terminating an item turns this false even after a successful run, although ResultList still
  // returns what was stored.
  return fSuccess && !fTerminated.load();
}

QString TShadowCopyWorkItem::ErrorMessage()
{
  std::lock_guard lGuard(fLock);
  return fErrorMessage;
}

QList<Ref<IShadowCopy>> TShadowCopyWorkItem::ResultList()
{
  std::lock_guard lGuard(fLock);
  return fResultList;
}

void TShadowCopyWorkItem::Queue(const Ref<TShadowCopyWorkItem>& pItem, std::function<void()> pWorkDone)
{
  // Both lambdas hold a reference, so the item lives through its run and its completion even if
  // the caller drops its own. Termination is looked at when the completion runs, so Terminate
  // still suppresses the callback after the work has ended.
  TAsyncProcedure::CreateAndQueue([pItem] { pItem->Run(); }, nullptr,
                                  [pItem, lDone = std::move(pWorkDone)] {
                                    // A terminated item's completion is not delivered.
                                    if (!pItem->Terminated() && lDone)
                                      lDone();
                                  });
}

TQueryShadowCopyWorkItem::TQueryShadowCopyWorkItem(QString pPath, Ref<IShadowCopyProvider> pProvider)
    : TShadowCopyWorkItem(std::move(pPath), std::move(pProvider), TShadowCopyInterface::Provider)
{
}

Ref<TQueryShadowCopyWorkItem>
TQueryShadowCopyWorkItem::CreateAndQueue(const QString& pPath, const Ref<IShadowCopyProvider>& pProvider,
                                         std::function<void(const Ref<TQueryShadowCopyWorkItem>&)> pWorkDone)
{
  // The callback receives the same item that is returned here, so the caller can terminate it in
  // the meantime or read its outcome once it is done.
  const auto lItem = Make<TQueryShadowCopyWorkItem>(pPath, pProvider);
  Queue(lItem, [lItem, lDone = std::move(pWorkDone)] {
    if (lDone)
      lDone(lItem);
  });
  return lItem;
}

QList<Ref<IShadowCopy>> TQueryShadowCopyWorkItem::DoRun(const Ref<IShadowCopyProvider>& pProvider, const QString& pPath)
{
  return pProvider->GetShadowCopies(pPath);
}

TCreateShadowCopyWorkItem::TCreateShadowCopyWorkItem(QString pPath, Ref<IShadowCopyProvider> pProvider)
    : TShadowCopyWorkItem(std::move(pPath), std::move(pProvider), TShadowCopyInterface::Creator)
{
}

Ref<TCreateShadowCopyWorkItem>
TCreateShadowCopyWorkItem::CreateAndQueue(const QString& pPath, const Ref<IShadowCopyProvider>& pProvider,
                                          std::function<void(const Ref<TCreateShadowCopyWorkItem>&)> pWorkDone)
{
  const auto lItem = Make<TCreateShadowCopyWorkItem>(pPath, pProvider);
  Queue(lItem, [lItem, lDone = std::move(pWorkDone)] {
    if (lDone)
      lDone(lItem);
  });
  return lItem;
}

QList<Ref<IShadowCopy>> TCreateShadowCopyWorkItem::DoRun(const Ref<IShadowCopyProvider>& pProvider,
                                                         const QString& pPath)
{
  // A factory provider was chosen for Creator, but one handed in may support queries alone, so the
  // interface is asked for here. The exception ends up as the item's error message.
  const Ref<IShadowCopyCreator> lCreator = Supports<IShadowCopyCreator>(pProvider);
  if (!lCreator)
    throw ECreateShadowCopyException(ResStr("This snapshot provider cannot create snapshots."));
  // The new snapshot is passed on as the provider returns it. Unlike the results of
  // GetShadowCopies, its path is not extended to pPath inside the snapshot.
  return {lCreator->CreateShadowCopy(pPath)};
}
