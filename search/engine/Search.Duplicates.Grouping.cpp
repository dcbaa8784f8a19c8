/*
 * Collects items under their keys until two share one, and reduces file names to a form that
 * copies have in common. The generator's map entry changes its kind, first a lone item and then
 * the group that took it in, all under one lock. SimilarFileName shares no state with it and only
 * supplies text for a key.
 */
#include "search/engine/Search.Duplicates.Grouping.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.Debug.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "search/engine/Search.Results.h"

#include <QRegularExpression>

TDuplicatesGroupGenerator::~TDuplicatesGroupGenerator()
{
  const std::lock_guard lGuard(fLock);
  fFileGroups.clear();
}

void TDuplicatesGroupGenerator::SetOnNewDuplicateAdded(const THierarchicalObjectEvent& pValue)
{
  const std::lock_guard lGuard(fLock);
  fOnNewDuplicateAdded = pValue;
}

THierarchicalObjectEvent TDuplicatesGroupGenerator::GetOnNewDuplicateAdded()
{
  const std::lock_guard lGuard(fLock);
  return fOnNewDuplicateAdded;
}

void TDuplicatesGroupGenerator::Add(const Ref<IHierarchicalObject>& pFileData, const TMD5Hash& pHash)
{
  const std::lock_guard lGuard(fLock);
  auto lEntry = fFileGroups.find(pHash);
  if (lEntry == fFileGroups.end()) {
    fFileGroups.emplace(pHash, pFileData);
    return;
  }
  const auto JoinGroup = [](const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalObject>& pGroup) {
    const Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(pItem);
    if (!lChild)
      throw EInvalidArgumentValue(QStringLiteral("Only result rows can join a group of duplicates"));
    lChild->SetParent(pGroup);
  };
  // The entry's type tells the two states apart, so a lone item must not itself be an IFileGroup.
  if (Supports<IFileGroup>(lEntry->second)) {
    JoinGroup(pFileData, lEntry->second);
    if (fOnNewDuplicateAdded)
      fOnNewDuplicateAdded(pFileData);
    return;
  }
  const Ref<IHierarchicalObject> lGroup = Make<TDuplicatesGroup>(pFileData->GetObjectName());
  JoinGroup(lEntry->second, lGroup);
  JoinGroup(pFileData, lGroup);
  // Replaced only after both have joined: if one cannot, the exception leaves the first item
  // waiting in the map.
  lEntry->second = lGroup;
  if (fOnNewDuplicateAdded)
    fOnNewDuplicateAdded(lGroup);
}

// ---- similar names --------------------------------------------------------------------------

namespace {

// Trims what the run-time library's Trim takes off: every character up to the blank.
QString TrimUpToBlank(const QString& pText)
{
  // QString::trimmed is not the same: it would also take off a no-break space (U+00A0), but leave
  // control characters such as U+0001.
  qsizetype lStart = 0, lEnd = pText.size();
  while (lStart < lEnd && pText.at(lStart).unicode() <= 32)
    ++lStart;
  while (lEnd > lStart && pText.at(lEnd - 1).unicode() <= 32)
    --lEnd;
  return pText.mid(lStart, lEnd - lStart);
}

// The copy suffixes, taken off in this order.
const QList<QRegularExpression>& SimilarNameSuffixes()
{
  // Each pattern is applied once, so the order decides: "Report_3 (2)" loses "(2)", then "_3", and
  // becomes "Report", while "Report (2)_3" loses only "_3", because the bracket pattern has
  // already had its turn.
  static const QList<QRegularExpression> lSuffixes{
      QRegularExpression(QStringLiteral("\\s+-\\s+\\w+(\\s*\\([^)]*\\))?$")),
      QRegularExpression(QStringLiteral("\\s+V\\d+$")),
      QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")),
      QRegularExpression(QStringLiteral("[\\s_-]+\\d+$")),
  };
  return lSuffixes;
}

} // namespace

QString SimilarFileName(const QString& pNameWithoutExtension, const QString& pExtension)
{
  const QString& lName = pNameWithoutExtension;
  QString lResult = lName;
  for (const QRegularExpression& lSuffix : SimilarNameSuffixes()) {
    if (!lSuffix.isValid()) {
      TDebug::Log(QStringLiteral("Cannot apply RegEx. Error: ") + lSuffix.errorString());
      break;
    }
    lResult = TrimUpToBlank(QString(lResult).remove(lSuffix));
  }
  // A name that begins with a date and time ("20240101_120000...") keeps them when the
  // suffixes took off much more.
  static const QRegularExpression lDateTime(QStringLiteral("^(\\d+_\\d+)"));
  // The length difference counts both ways. "20240101_120000" is cut to "20240101", 7 characters
  // shorter, so the whole stamp comes back; "20240101_120000_holiday" is 8 longer than its stamp
  // and is reduced to it; "12_3", cut to "12", differs by 2 and stays cut.
  if (const QRegularExpressionMatch lMatch = lDateTime.match(lName);
      lMatch.hasMatch() && lMatch.lastCapturedIndex() >= 1) {
    const QString lGroup = lMatch.captured(1);
    if (!lGroup.isEmpty() && std::abs(lGroup.size() - lResult.size()) > 3)
      lResult = lGroup;
  }
  // An empty extension still leaves the dot: "README" gives "README.".
  const QString lExtension = pExtension.startsWith(QLatin1Char('.')) ? pExtension.mid(1) : pExtension;
  return lResult + QLatin1Char('.') + lExtension;
}

QString SimilarFileName(const Ref<IHierarchicalBase>& pItem)
{
  return SimilarFileName(pItem->GetFormattedString(Own(vt_NameWithoutExtension)),
                         pItem->GetFormattedString(Own(vt_Extension)));
}
