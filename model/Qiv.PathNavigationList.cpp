/*
 * Keeps the visited paths in one list with an index on the current entry: lower entries are the
 * way back, higher ones the way forward. Add cuts off the forward part before it appends, Navigate
 * moves the index without touching the list, and Remove shifts the index along with its deletions.
 * An index of -1 means there is no current entry.
 */
#include "model/Qiv.PathNavigationList.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.PathUtils.h"

#include <algorithm>

namespace {

// Paths shorter than this are shown whole in the hint.
constexpr int cShortPathLength = 32;

} // namespace

TPathNavigationList::TPathNavigationList()
    : fList(TConcurrentList<QString>::CreateList())
{
}

void TPathNavigationList::Add(const QString& pPath)
{
  if (fSkipLoggingNextNodeChange) {
    fSkipLoggingNextNodeChange = false;
    return;
  }
  if (pPath.isEmpty())
    return;
  // Selecting the current path again leaves the forward history intact; only a different path cuts
  // it.
  if (fNavigationIndex >= 0 && fNavigationIndex < fList->GetCount() &&
      TPath::Equals(fList->GetItem(fNavigationIndex), pPath))
    return;
  const int lCount = fList->GetCount();
  // With A, B, C and the index on A, adding D deletes two entries from position 1 and leaves A, D
  // with the index on 1.
  if (fNavigationIndex + 1 < lCount)
    fList->DeleteRange(fNavigationIndex + 1, lCount - fNavigationIndex - 1);
  fNavigationIndex = fList->Add(pPath);
}

bool TPathNavigationList::CanNavigate(bool pForward) const
{
  return pForward ? fNavigationIndex + 1 < fList->GetCount() : fNavigationIndex > 0;
}

QString TPathNavigationList::Navigate(bool pForward)
{
  if (!CanNavigate(pForward))
    return QString();
  fNavigationIndex += pForward ? 1 : -1;
  fSkipLoggingNextNodeChange = true;
  fNavigationIndex = std::min(fNavigationIndex, fList->GetCount() - 1);
  return fList->GetItem(fNavigationIndex);
}

void TPathNavigationList::Navigate(const Ref<IPathNavigator>& pNavigator, bool pForward)
{
  QString lPath = Navigate(pForward);
  while (!lPath.isEmpty() && !pNavigator->NavigateToPath(lPath))
    lPath = Navigate(pForward);
}

void TPathNavigationList::Remove(const QString& pPrefix)
{
  // Walks from the end so that a deletion does not move entries still to be looked at. With /a,
  // /b, /ab and index 2, removing "/a" lowers the index twice, to 0, which is /b.
  for (int i = fList->GetCount() - 1; i >= 0; --i) {
    if (!TPath::StartsWithPathText(fList->GetItem(i), pPrefix))
      continue;
    fList->Delete(i);
    if (i <= fNavigationIndex)
      --fNavigationIndex;
  }
  fNavigationIndex = std::min(fNavigationIndex, fList->GetCount() - 1);
}

QString TPathNavigationList::GetNavigationHint(bool pForward) const
{
  if (!CanNavigate(pForward))
    return ResStr("Navigation in this direction is not possible");
  const QString lTarget = fList->GetItem(fNavigationIndex + (pForward ? 1 : -1));
  const QString lPattern = pForward ? ResStr("Forward to \"%s\"") : ResStr("Back to \"%s\"");
  QString lName = TPath::ExtractFileName(TPath::ExcludeTrailingPathDelimiter(lTarget));
  // Tested before the length, so a short path ending in *.* also reads [Files]. A path of exactly
  // 32 characters already shows its last component only.
  if (lName.compare(QStringLiteral("*.*"), Qt::CaseInsensitive) == 0)
    lName = ResStr("[Files]");
  else if (lName.isEmpty() || lTarget.size() < cShortPathLength)
    lName = lTarget;
  return Format(lPattern, {lName});
}
