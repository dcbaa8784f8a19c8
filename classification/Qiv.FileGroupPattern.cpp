/*
 * Turns the caption of a file type group into that group's mask list and matches with it. Each
 * rebuild runs the wildcard logic first and then the group lookup, which replaces the converted
 * text and the matcher. The lookup result is kept for the validity check.
 */
#include "classification/Qiv.FileGroupPattern.h"

#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/composition/Qiv.ServiceLocator.h"

QIV_REGISTER_CLASS(TFileGroupPattern, "Qiv.FileGroupPattern");

TFileGroupPattern::TFileGroupPattern()
{
  InitDefaults();
}

TFileGroupPattern::TFileGroupPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

void TFileGroupPattern::InitDefaults()
{
  TWildcardPattern::InitDefaults();
  fPatternTarget = TPatternTargetHelper::ToMetaData(ptaFileType);
  fLastValidationErrorMessage.clear();
  fValid = false;
}

void TFileGroupPattern::UpdateMembers()
{
  // The base rebuild must come first: it sets up the caption as an ordinary mask, which stays in
  // force when the lookup fails.
  TWildcardPattern::UpdateMembers();
  fValid = ResolveGroup();
}

bool TFileGroupPattern::ResolveGroup()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  Ref<IFileTypeGroup> lGroup;
  // Without a provider or a group list, lGroup stays null and ends in the same error as an unknown
  // caption.
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    if (const Ref<IFileTypeGroups> lGroups = lProvider->GetFileTypeGroups())
      lGroup = lGroups->GetGroupByCaption(fPattern);
  if (!lGroup) {
    fLastValidationErrorMessage = ResStr("No file group found matching \"%1\"").arg(fPattern);
    return false;
  }
  fConvertedPattern = lGroup->GetPatterns()->Items().join(QLatin1Char(';'));
  // The group's masks are matched as masks, whatever shortcut the wildcard rebuild chose.
  fEndsWithNoExtensionPattern = false;
  fMatchesString = [this](QStringView s) { return WildcardMatchesAny(s, fConvertedPattern, cShellMaskRules, false); };
  fLastValidationErrorMessage.clear();
  return true;
}
