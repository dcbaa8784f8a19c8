#include "core/system/Qiv.ApplicationHelper.h"

#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMutex>
#include <atomic>

namespace {

std::atomic<bool> gTerminated{false};
std::atomic<bool> gShowMainForm{true};

struct THooks
{
  QMutex Lock;
  std::function<bool()> MainFormVisible;
  std::function<void()> ModalStart;
  std::function<void()> WriteSettings;
};

THooks& Hooks()
{
  static THooks lHooks;
  return lHooks;
}

template <typename T>
T HookCopy(T THooks::*pMember)
{
  QMutexLocker lLock(&Hooks().Lock);
  return Hooks().*pMember;
}

template <typename T>
void SetHook(T THooks::*pMember, T pValue)
{
  QMutexLocker lLock(&Hooks().Lock);
  Hooks().*pMember = std::move(pValue);
}

} // namespace

QCoreApplication* GetApplication()
{
  return QCoreApplication::instance();
}

QString TApplicationHelper::GetCommandLineArguments()
{
  return GetCommandLineArguments(ProgramArguments());
}

QString TApplicationHelper::GetCommandLineArguments(const QStringList& pArguments)
{
  QStringList lParts;
  for (qsizetype i = 1; i < pArguments.size(); ++i) {
    const QString& lArgument = pArguments[i];
    const bool lQuote = lArgument.isEmpty() || lArgument.contains(QLatin1Char(' '));
    lParts.append(lQuote ? QLatin1Char('"') + lArgument + QLatin1Char('"') : lArgument);
  }
  return lParts.join(QLatin1Char(' ')).trimmed();
}

QString TApplicationHelper::GetExecutableFolder()
{
  return TPath::GetExecutingModuleDir();
}

void TApplicationHelper::ProcessMessagesKeepQuit()
{
  if (!QCoreApplication::instance())
    return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A quit asked for meanwhile is kept: Terminated stays set and the loop entered later
  // returns at once (see Terminate).
}

void TApplicationHelper::ProcessPaintMessages()
{
  if (!QCoreApplication::instance())
    return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::Paint);
}

void TApplicationHelper::Terminate()
{
  gTerminated.store(true, std::memory_order_release);
  if (QCoreApplication::instance())
    QCoreApplication::exit(0);
}

bool TApplicationHelper::Terminated() noexcept
{
  return gTerminated.load(std::memory_order_acquire);
}

void TApplicationHelper::TerminateSecure()
{
  TDebug::Log(QStringLiteral("Application.TerminateSecure - schedule termination"));
  TDelayedProcedure::CreateAndQueue(
      [] {
        TDebug::Log(QStringLiteral("Application.TerminateSecure - terminate"));
        Terminate();
      },
      cTerminateSecureDelay, false);
}

void TApplicationHelper::Restart(bool pAsAdmin, const QString& pParameters)
{
  if (const auto lWrite = HookCopy(&THooks::WriteSettings))
    lWrite();
  const QString lExecutable = QCoreApplication::applicationFilePath();
  const bool lStarted = TProcess::Start(lExecutable, pParameters, false, QString(), false,
                                        pAsAdmin ? QStringLiteral("runas") : QString());
  if (!lStarted && pAsAdmin)
    return;
  TerminateSecure();
}

bool TApplicationHelper::IsMainFormVisible()
{
  if (!ShowMainForm())
    return false;
  const auto lTest = HookCopy(&THooks::MainFormVisible);
  return !lTest || lTest();
}

void TApplicationHelper::SetShowMainForm(bool pValue) noexcept
{
  gShowMainForm.store(pValue, std::memory_order_release);
}

bool TApplicationHelper::ShowMainForm() noexcept
{
  return gShowMainForm.load(std::memory_order_acquire);
}

void TApplicationHelper::SetMainFormVisibleTest(std::function<bool()> pTest)
{
  SetHook(&THooks::MainFormVisible, std::move(pTest));
}

void TApplicationHelper::NotifyModalStarted()
{
  if (const auto lHook = HookCopy(&THooks::ModalStart))
    lHook();
}

void TApplicationHelper::SetModalStartHook(std::function<void()> pHook)
{
  SetHook(&THooks::ModalStart, std::move(pHook));
}

void TApplicationHelper::SetWriteSettingsProcedure(std::function<void()> pProcedure)
{
  SetHook(&THooks::WriteSettings, std::move(pProcedure));
}

bool TApplicationHelper::Is64BitApplication() noexcept
{
  return sizeof(void*) == 8;
}

bool TApplicationHelper::IsServiceApplication() noexcept
{
  return false;
}

bool TApplicationHelper::IsTestRun()
{
  return IsTestRun(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
}

bool TApplicationHelper::IsTestRun(const QString& pExecutablePath)
{
  QString lName = QFileInfo(pExecutablePath).fileName();
  if (lName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    lName.chop(4);
  return lName.compare(QLatin1String("Tests"), Qt::CaseInsensitive) == 0 ||
         lName.endsWith(QLatin1String(".Tests"), Qt::CaseInsensitive);
}

QString TApplicationHelper::GetRegistryKey()
{
  return TSimpleRegistryOptionsReader::DefaultRegPath();
}
