#include "core/shell/Navlora.h"

#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"

#include <QLocale>

TShellColumnId GetDisplayColumnId(const TShellColumnId& pColumnId)
{
  if (pColumnId == TShellColumns::StorageProviderUIStatus())
    return TShellColumns::StorageProviderState();
  return pColumnId;
}

namespace {

constexpr std::uint8_t cNotDescribed = 255;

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
  return TShellPropertyValue(pValue).ToString();
}
