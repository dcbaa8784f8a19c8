/*
 * Keeps an ordered list of column arrays and maps between list positions, captions and the
 * duplicate-search settings. Build fills the list and AddCustom extends it, both keeping the
 * custom-combination entry last. Lookups go through SameColumns, so the order of columns within a
 * method does not matter, while the custom entry is recognised by exact equality. MethodInForce
 * turns a selection into the columns to compare, and Apply writes a method to the settings.
 */
#include "windows/search/Search.UI.Main.ComparisonMethods.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "search/settings/Search.Options.h"

#include <algorithm>

namespace {

// Both directions are needed when a column repeats: {A, A} and {A, B} have equal sizes and A is in
// both, but B is missing from the first.
bool SameColumns(const TMetaDataArray& pLeft, const TMetaDataArray& pRight)
{
  if (pLeft.size() != pRight.size())
    return false;
  return std::all_of(pLeft.cbegin(), pLeft.cend(),
                     [&pRight](const TShellColumnId& pColumn) { return pRight.contains(pColumn); }) &&
         std::all_of(pRight.cbegin(), pRight.cend(),
                     [&pLeft](const TShellColumnId& pColumn) { return pLeft.contains(pColumn); });
}

const TMetaDataArray& SimilarNames()
{
  // A function-local static, so the returned reference stays valid after the call.
  static const TMetaDataArray lMethod{Own(vt_SimilarFilename)};
  return lMethod;
}

const TMetaDataArray& SizeAndDate()
{
  static const TMetaDataArray lMethod{Own(vt_Size), Own(vt_LastChange)};
  return lMethod;
}

const TMetaDataArray& NameSizeAndDate()
{
  static const TMetaDataArray lMethod{Own(vt_Name), Own(vt_Size), Own(vt_LastChange)};
  return lMethod;
}

} // namespace

TMetaDataArray TDuplicateComparisonMethods::FileContent()
{
  return {TPatternTargetHelper::ToMetaData(ptaFileContent)};
}

TMetaDataArray TDuplicateComparisonMethods::CustomCombination()
{
  return {TShellColumnId()};
}

void TDuplicateComparisonMethods::Build(const TMetaDataArray& pStored, const TMetaDataArray& pExtra)
{
  fMethods = {FileContent(), SimilarNames(), SizeAndDate(), NameSizeAndDate()};
  // The second pass already sees pStored in the list, so an equal pExtra is not added twice.
  for (const TMetaDataArray& lMethod : {pStored, pExtra})
    if (!lMethod.isEmpty() && IndexOf(lMethod) < 0)
      fMethods.append(lMethod);
  fMethods.append(CustomCombination());
}

QString TDuplicateComparisonMethods::CaptionOf(const TMetaDataArray& pMethod)
{
  // Tested first because this marker holds an empty column, which the joining loop below would
  // otherwise try to caption.
  if (pMethod == CustomCombination())
    return ResStr("Select a custom combination...");
  if (SameColumns(pMethod, SimilarNames()))
    return ResStr("Similar Filename");
  if (SameColumns(pMethod, SizeAndDate()))
    return ResStr("Size and Date");
  if (SameColumns(pMethod, NameSizeAndDate()))
    return ResStr("Name, Size and Date");
  if (SameColumns(pMethod, {Own(vt_Name), Own(vt_Size)}))
    return ResStr("Name and Size");
  QStringList lCaptions;
  for (const TShellColumnId& lColumn : pMethod)
    lCaptions.append(TMetaDataHelper::GetCaption(lColumn));
  return lCaptions.join(QStringLiteral(", "));
}

QStringList TDuplicateComparisonMethods::Captions() const
{
  QStringList lCaptions;
  for (const TMetaDataArray& lMethod : fMethods)
    lCaptions.append(CaptionOf(lMethod));
  return lCaptions;
}

bool TDuplicateComparisonMethods::IsCustomCombination(qsizetype pIndex) const
{
  // The range test must come before at(), which requires a valid index.
  return pIndex >= 0 && pIndex < fMethods.size() && fMethods.at(pIndex) == CustomCombination();
}

qsizetype TDuplicateComparisonMethods::IndexOf(const TMetaDataArray& pMethod) const
{
  for (qsizetype i = 0; i < fMethods.size(); ++i)
    if (SameColumns(fMethods.at(i), pMethod))
      return i;
  return -1;
}

qsizetype TDuplicateComparisonMethods::AddCustom(const TMetaDataArray& pMethod)
{
  if (pMethod.isEmpty())
    return -1;
  if (const qsizetype lListed = IndexOf(pMethod); lListed >= 0)
    return lListed;
  // With five entries the new one goes to index 4 and the custom entry moves to 5.
  const qsizetype lAt = fMethods.isEmpty() ? 0 : fMethods.size() - 1;
  fMethods.insert(lAt, pMethod);
  return lAt;
}

TMetaDataArray TDuplicateComparisonMethods::MethodInForce(qsizetype pSelected, bool pUpdatePending,
                                                          const TFileSearchOptions& pOptions) const
{
  // Also protects the clamp below, whose upper bound would be -1 for an empty list.
  if (fMethods.isEmpty())
    return pOptions.GetDuplicatesCompareMetaDataArray();
  qsizetype lIndex = pSelected;
  if (lIndex < 0 && pUpdatePending)
    lIndex = IndexOf(pOptions.GetDuplicatesCompareMetaDataArray());
  // A settings method that is not listed leaves -1 here, which becomes 0, the file content; with
  // five entries, 9 becomes 4.
  lIndex = std::clamp<qsizetype>(lIndex, 0, fMethods.size() - 1);
  const TMetaDataArray& lMethod = fMethods.at(lIndex);
  if (SameColumns(lMethod, FileContent()))
    return {pOptions.DuplicatesSearchChecksumMethod};
  return lMethod;
}

qsizetype TDuplicateComparisonMethods::Apply(const TMetaDataArray& pMethod, TFileSearchOptions& pOptions) const
{
  pOptions.SetDuplicatesCompareMetaDataArray(pMethod);
  // Looks up what the settings now hold; an unlisted method is not added here.
  return IndexOf(pOptions.GetDuplicatesCompareMetaDataArray());
}
