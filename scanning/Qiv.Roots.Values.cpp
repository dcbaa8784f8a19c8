/*
 * Builds title texts and reads Booleans from the arguments alone, apart from resource strings,
 * column captions and environment variables. FilterPiece yields the text that DisplayTitle puts
 * first; RenamedTitle and ReadBoolean work independently of them.
 */
#include "scanning/Qiv.Roots.Values.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/threading/Qiv.SysUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"

QString TRootValues::FilterPiece(const TShellColumnId& pFilteredViewType, bool pDoUsersStatistics,
                                 bool pDoExtensionsStatistics)
{
  return FilterPiece(pFilteredViewType, TMetaDataHelper::GetCaption(pFilteredViewType), pDoUsersStatistics,
                     pDoExtensionsStatistics);
}

QString TRootValues::FilterPiece(const TShellColumnId& pFilteredViewType, const QString& pCaption,
                                 bool pDoUsersStatistics, bool pDoExtensionsStatistics)
{
  const TFormatId lFormat = pFilteredViewType.Column.fmtid;
  const QString& lCaption = pCaption;
  // Only the format id is compared, so all columns sharing it match and the caption tells them
  // apart.
  if (lFormat == THierarchicalComparer::UsersFilterFormatId && pDoUsersStatistics)
    return QStringLiteral("%1: \"%2\"").arg(ResStr("User"), lCaption);
  if (lFormat == THierarchicalComparer::ExtensionsFilterFormatId && pDoExtensionsStatistics) {
    if (lCaption == QStringLiteral("."))
      return QStringLiteral("%1: %2").arg(ResStr("File Extension"), ResStr("(none)"));
    return QStringLiteral("%1: \"%2\"").arg(ResStr("File Extension"), lCaption);
  }
  return QString();
}

QString TRootValues::DisplayTitle(const QString& pFilterPiece, const QString& pEffectiveExpression,
                                  const QString& pScanTimeText)
{
  QString lTitle = pFilterPiece;
  if (!pEffectiveExpression.isEmpty())
    lTitle += QStringLiteral("  ") + ResStr("Filter") + QStringLiteral(": ") + pEffectiveExpression;
  // The scan time is appended unchanged, so it must bring its own separator.
  return lTitle + pScanTimeText;
}

QString TRootValues::RenamedTitle(const QString& pNewName, const QString& pRootPath)
{
  static const QString cToken = QStringLiteral("%ROOTPATH%");
  QString lName = pNewName;
  qsizetype lAt = 0;
  while ((lAt = lName.indexOf(cToken, lAt, Qt::CaseInsensitive)) >= 0) {
    lName.replace(lAt, cToken.size(), pRootPath);
    // Skips the inserted path: one containing the token would otherwise be replaced forever. With
    // "Scan %ROOTPATH%" and "C:\Data", the match at 5 resumes at 12.
    lAt += pRootPath.size();
  }
  return TSystem::ExpandEnvironmentStrings(lName);
}

bool TRootValues::ReadBoolean(const QVariant& pValue, bool pCurrent)
{
  // A QVariant holding a bool also arrives here as "true" or "false".
  const QString lText = pValue.toString().trimmed();
  if (lText.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (lText.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
    return false;
  bool lNumber = false;
  const qlonglong lValue = lText.toLongLong(&lNumber);
  // "0" gives false and "-3" true; "1.5" or empty text fails to parse and keeps pCurrent.
  return lNumber ? lValue != 0 : pCurrent;
}
