/*
 * Sorts an exception that reached a user action into one of three outcomes: swallowed as a
 * cancellation, reported by dialog or log, or handed back to the caller. HandleDefaultExceptions
 * runs the work and catches; DefaultExceptionHandler decides by class, error code and text, and
 * its result tells the former whether to raise again. The tests run in a fixed order, cancellation
 * first, and the exit code is touched only after the report.
 */
#include "core/logging/Qiv.ExceptionHandler.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

namespace {

constexpr uint32_t cErrorCancelled = 1223;
constexpr uint32_t cCopyEngineCancelled = 0x80270000u;
constexpr uint32_t cCopyEngineSkipped = 0x80270001u;

bool IsCancellation(const Exception& pException)
{
  auto* lOSError = dynamic_cast<const EOSError*>(&pException);
  return lOSError && (lOSError->ErrorCode == cErrorCancelled || lOSError->ErrorCode == cCopyEngineCancelled ||
                      lOSError->ErrorCode == cCopyEngineSkipped);
}

bool IsShownToTheUser(const Exception& pException)
{
  return dynamic_cast<const EStreamError*>(&pException) || dynamic_cast<const EZipException*>(&pException) ||
         dynamic_cast<const EOSError*>(&pException) || dynamic_cast<const EOleError*>(&pException) ||
         dynamic_cast<const EPrinter*>(&pException) || dynamic_cast<const EFileNotFoundException*>(&pException);
}

// The exit code of an unattended run that met pException: the OS error's code, 1 for
// everything else. An OS error without a code (0) also gives 1, so that the run never
// reports success after an error.
int UnattendedExitCode(const Exception& pException)
{
  auto* lOSError = dynamic_cast<const EOSError*>(&pException);
  if (lOSError && lOSError->ErrorCode != 0)
    return static_cast<int>(lOSError->ErrorCode);
  return 1;
}

} // namespace

bool TExceptionHandler::DefaultExceptionHandler(Exception& pException, const QString& pAdditionalText,
                                                TMessageLevel pMessageLevel)
{
  // Must come before the class test: a cancelled EOSError also passes IsShownToTheUser, so code
  // 1223 would open an error dialog and become the exit code of an unattended run.
  if (IsCancellation(pException))
    return true;
  if (!IsShownToTheUser(pException))
    return false;
  if (pException.Message().isEmpty() && pAdditionalText.isEmpty())
    return false;
  // The prefix goes into the exception object itself, and only after the emptiness test, which
  // therefore judges the original message.
  if (dynamic_cast<const EPrinter*>(&pException))
    pException.SetMessage(ResStr("Printer Error") + QStringLiteral(": ") + pException.Message());
  if (pMessageLevel != mlSilent) {
    TDialog::ShowError(pException, pAdditionalText, false);
  } else {
    TCommonMessageManager::WriteError(pAdditionalText, QString());
    TCommonMessageManager::WriteError(&pException, QString());
  }
  if (TRunMode::Unattended())
    TRunMode::SetExitCode(UnattendedExitCode(pException));
  return true;
}

bool TExceptionHandler::HandleDefaultExceptions(const std::function<void()>& pProc, const QString& pAdditionalText,
                                                TMessageLevel pMessageLevel)
{
  try {
    pProc();
  } catch (Exception& e) {
    if (DefaultExceptionHandler(e, pAdditionalText, pMessageLevel))
      return true;
    // A bare throw raises the caught object with its own class; throwing e would slice it to
    // Exception.
    throw;
  }
  return false;
}
