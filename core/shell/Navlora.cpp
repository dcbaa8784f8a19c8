#include "core/shell/Navlora.h"

#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "core/time/Qiv.DateUtils.h"

#include <QLocale>

TShellColumnId GetDisplayColumnId(const TShellColumnId& pColumnId)
{
  if (pColumnId == TShellColumns::StorageProviderUIStatus())
    return TShellColumns::StorageProviderState();
  return pColumnId;
}

namespace {

constexpr std::uint8_t cNotDescribed = 255;
constexpr std::uint8_t cDateTimeDisplay = 3;

// Whole kilobytes, rounded up: 0 stays "0 KB", 1 byte is "1 KB".
QString KilobyteText(const QVariant& pValue)
{
  bool lOk = false;
  const qlonglong lBytes = pValue.toLongLong(&lOk);
  if (!lOk || lBytes < 0)
    return QString();
  const qlonglong lKilobytes = lBytes / 1024 + (lBytes % 1024 != 0 ? 1 : 0);
  return QLocale().toString(lKilobytes) + QStringLiteral(" KB");
}

// A time stamp as the user reads dates elsewhere: the locale's short date and short time,
// in local time; empty when the value holds no time stamp.
QString DateTimeText(const QVariant& pValue)
{
  TDateTime lLocal = 0;
  if (pValue.metaType() == QMetaType::fromType<QDateTime>())
    lLocal = TShellPropertyValue(QVariant(pValue.toDateTime().toLocalTime())).ToLocalDateTime();
  else {
    const TShellPropertyValue lValue(pValue);
    if (lValue.IsFileTime() || lValue.IsLocalDateTime())
      lLocal = lValue.ToLocalDateTime();
  }
  return lLocal == 0 ? QString() : TDateUtils::DateTimeToString(lLocal, true, true);
}

} // namespace

QString FormatPropertyForDisplay(const QVariant& pValue, const TShellColumnId& pColumnId)
{
  const TShellColumnId lColumn = GetDisplayColumnId(pColumnId);
  if (lColumn.GetDisplayType() == cNotDescribed)
    return QString();
  if (lColumn == TShellColumns::Size()) {
    const QString lText = KilobyteText(pValue);
    if (!lText.isEmpty())
      return lText;
  }
  if (lColumn.GetDisplayType() == cDateTimeDisplay) {
    const QString lText = DateTimeText(pValue);
    if (!lText.isEmpty())
      return lText;
  }
  return TShellPropertyValue(pValue).ToString();
}
