// The shared model of volume snapshots: the snapshot value, the provider base with the
// mapping of a path into each snapshot, the factory that picks a provider for a path, and
// the work items that query and create on the global pool.
//
// Threads: the factory's registrations are made while the libraries load (static
// initialisation, one thread) and only read afterwards; providers are made per request and
// not shared; the work items run on the pool and report on the main thread.
#pragma once

#include "core/system/Qiv.ShadowCopy.Interfaces.h"
#include "core/threading/Qiv.Threading.h"

#include <atomic>
#include <functional>
#include <mutex>

class TShadowCopy : public TInterfacedObject, public virtual IShadowCopy
{
public:
  TShadowCopy(QString pDriveLetter, TDateTime pDateTime, QString pPath);
  QString GetDriveLetter() override { return fDriveLetter; }
  TDateTime GetDateTime() override { return fDate; }
  QString GetPath() override { return fPath; }

private:
  const QString fDriveLetter;
  const TDateTime fDate;
  const QString fPath;
};

// The interfaces a provider class may implement, as the factory is asked for them.
enum class TShadowCopyInterface { Provider, Creator, Remote };

class TCustomShadowCopyProvider : public TInterfacedObject, public virtual IShadowCopyProvider
{
public:
  // Every snapshot the provider can see, each with the volume it was taken of and its own
  // root folder.
  virtual QList<Ref<IShadowCopy>> GetAllShadowCopies() = 0;
  // The snapshots of the volume of pPath, each with its path pointing at pPath inside it, in
  // the order of GetAllShadowCopies.
  QList<Ref<IShadowCopy>> GetShadowCopies(const QString& pPath) override;
  // Whether pShadowCopyPath is pPath inside one of the snapshots of pPath's volume (the
  // factory's provider for pPath; its EOSError passes).
  static bool ContainsShadowCopy(const QString& pShadowCopyPath, const QString& pPath);

protected:
  // The root folder of the volume that holds pPath, as the snapshots' GetDriveLetter names
  // it; empty when pPath is on none of this provider's volumes.
  virtual QString VolumeRootOf(const QString& pPath) = 0;
};

// A provider class: its name (for the log), the interfaces it implements and its way of
// trying itself for a path (true and the instance, or false and the reason).
struct TShadowCopyProviderClass
{
  QString Name;
  QList<TShadowCopyInterface> Interfaces;
  std::function<bool(const QString& pPath, Ref<IShadowCopyProvider>& pInstance, QString& pFailureReason)>
      TryCreateInstance;
};

class TShadowCopyProviderFactory
{
public:
  // Before the first registered class with a lower priority (equal ones keep their order).
  static void RegisterClass(const TShadowCopyProviderClass& pClass, int32_t pPriority);
  // The first class in priority order that implements pInterface and accepts pPath; raises
  // EOSError with the last reason when none does.
  static Ref<IShadowCopyProvider>
  CreateShadowCopyProvider(const QString& pPath, TShadowCopyInterface pInterface = TShadowCopyInterface::Provider);
  // The same; an EOSError gives false with its message as the reason.
  static bool TryGetShadowCopyProvider(const QString& pPath, TShadowCopyInterface pInterface,
                                       Ref<IShadowCopyProvider>& pProvider, QString& pFailureReason);
  // The registered classes' names in the order they are tried.
  static QStringList RegisteredClassNames();
};

// A query or creation on the pool. Without a provider given, the factory's for the path is
// taken (and its failure is the item's). pWorkDone runs on the main thread once the item is
// finished, unless it was terminated first.
class TShadowCopyWorkItem : public TInterfacedObject, public virtual IQueryShadowCopyWorkItem
{
public:
  bool Success() override;
  QString ErrorMessage() override;
  // The Windows error code of a failure that carried one (ERROR_ACCESS_DENIED: this user may
  // not); 0 otherwise.
  uint32_t ErrorCode();
  QList<Ref<IShadowCopy>> ResultList() override;
  void Terminate() override { fTerminated.store(true); }
  bool Terminated() const { return fTerminated.load(); }
  // Whether Run has ended (successfully or not).
  bool IsFinished() const { return fFinished.load(); }
  // The work itself, on the calling thread (the pool's worker, or a test's).
  void Run();

protected:
  TShadowCopyWorkItem(QString pPath, Ref<IShadowCopyProvider> pProvider, TShadowCopyInterface pInterface);
  virtual QList<Ref<IShadowCopy>> DoRun(const Ref<IShadowCopyProvider>& pProvider, const QString& pPath) = 0;
  static void Queue(const Ref<TShadowCopyWorkItem>& pItem, std::function<void()> pWorkDone);

private:
  void RunOnce();

  const QString fPath;
  const Ref<IShadowCopyProvider> fProvider;
  const TShadowCopyInterface fInterface;
  std::mutex fLock;
  bool fSuccess = false;
  QString fErrorMessage;
  uint32_t fErrorCode = 0;
  QList<Ref<IShadowCopy>> fResultList;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fFinished{false};
};

// The snapshots of the volume of a path.
class TQueryShadowCopyWorkItem : public TShadowCopyWorkItem
{
public:
  TQueryShadowCopyWorkItem(QString pPath, Ref<IShadowCopyProvider> pProvider);
  static Ref<TQueryShadowCopyWorkItem>
  CreateAndQueue(const QString& pPath, const Ref<IShadowCopyProvider>& pProvider,
                 std::function<void(const Ref<TQueryShadowCopyWorkItem>&)> pWorkDone);

protected:
  QList<Ref<IShadowCopy>> DoRun(const Ref<IShadowCopyProvider>& pProvider, const QString& pPath) override;
};

// A new snapshot of the volume of a path; the result list holds it.
class TCreateShadowCopyWorkItem : public TShadowCopyWorkItem
{
public:
  TCreateShadowCopyWorkItem(QString pPath, Ref<IShadowCopyProvider> pProvider);
  static Ref<TCreateShadowCopyWorkItem>
  CreateAndQueue(const QString& pPath, const Ref<IShadowCopyProvider>& pProvider,
                 std::function<void(const Ref<TCreateShadowCopyWorkItem>&)> pWorkDone);

protected:
  QList<Ref<IShadowCopy>> DoRun(const Ref<IShadowCopyProvider>& pProvider, const QString& pPath) override;
};
