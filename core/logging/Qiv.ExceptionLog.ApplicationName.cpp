// The application name of TExceptionLogUtils (declared in Qiv.ExceptionLog.h).
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"

#include <mutex>

namespace {

struct TApplicationNameState
{
  std::mutex Lock;
  QString Cached; // set once the main window exists; guarded by Lock
  std::function<bool()> HasMainWindow;
  std::function<QString()> ShortProductName;
};

TApplicationNameState& ApplicationNameState()
{
  static TApplicationNameState sState;
  return sState;
}

} // namespace

QString TExceptionLogUtils::GetApplicationName()
{
  // Once the product information has named the edition, that name is the one.
  const QString lProductName = TProductInfo::CrashReportApplicationName();
  if (!lProductName.isEmpty())
    return lProductName;
  std::function<bool()> lHasMainWindow;
  std::function<QString()> lShortProductName;
  {
    std::lock_guard lGuard(ApplicationNameState().Lock);
    if (!ApplicationNameState().Cached.isEmpty())
      return ApplicationNameState().Cached;
    lHasMainWindow = ApplicationNameState().HasMainWindow;
    lShortProductName = ApplicationNameState().ShortProductName;
  }
  if (lHasMainWindow && lShortProductName && lHasMainWindow()) {
    const QString lName = lShortProductName();
    std::lock_guard lGuard(ApplicationNameState().Lock);
    if (ApplicationNameState().Cached.isEmpty())
      ApplicationNameState().Cached = lName;
    return lName;
  }
  // The one application name the settings and the other logs use as well (by default the
  // product name of the running executable's version information).
  return TPath::ApplicationTitle();
}

QString TExceptionLogUtils::ApplicationNameOf(const QString& pExecutableFile)
{
  const QString lProductName = TVersion::GetFileInfo(fiProductName, pExecutableFile);
  const QString lName = lProductName.section(QLatin1Char('/'), 0, 0).trimmed();
  if (!lName.isEmpty())
    return lName;
  QString lFileName = TPath::ExtractFileName(pExecutableFile);
  if (lFileName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
    lFileName.chop(4);
  return lFileName;
}

void TExceptionLogUtils::SetProductNameSource(std::function<bool()> pHasMainWindow,
                                              std::function<QString()> pShortProductName)
{
  std::lock_guard lGuard(ApplicationNameState().Lock);
  ApplicationNameState().HasMainWindow = std::move(pHasMainWindow);
  ApplicationNameState().ShortProductName = std::move(pShortProductName);
  ApplicationNameState().Cached.clear();
}

void TExceptionLogUtils::ReleaseApplicationName()
{
  std::lock_guard lGuard(ApplicationNameState().Lock);
  ApplicationNameState().Cached.clear();
}
