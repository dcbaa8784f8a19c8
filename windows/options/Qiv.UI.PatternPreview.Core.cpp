/*
 * Backs a pattern preview window: a candidate pattern is vetted by static helpers, then held by an
 * object that colours paths with it. Both the vetting on entry and the one on closing go through
 * TPatternPreviewCore::ValidationError, so they refuse the same patterns. SetPattern has to come
 * before ColourOf, which fills a per-path cache and may record a limit message as a side effect.
 * The previews flag is shared by the whole program, and the last folder lives in the global
 * options.
 */
#include "windows/options/Qiv.UI.PatternPreview.Core.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "settings/Qiv.GlobalOptions.h"
#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

namespace {

// Cleared while a preview window is shown.
bool gPatternPreviewsAllowed = true;

} // namespace

QString TPatternPreviewFormCore::Caption()
{
  return ResStr("Pattern Preview");
}

QString TPatternPreviewFormCore::SettingsKey()
{
  return QStringLiteral("TPatternPreviewForm.QivShellTree.SelectedFolder");
}

bool TPatternPreviewFormCore::PreviewsAllowed()
{
  return gPatternPreviewsAllowed;
}

void TPatternPreviewFormCore::SetPreviewsAllowed(bool pValue)
{
  gPatternPreviewsAllowed = pValue;
}

TPatternPreviewFormCore::TAddPattern TPatternPreviewFormCore::AddPattern(const Ref<IPattern>& pPattern)
{
  TAddPattern lResult;
  if (!pPattern)
    return lResult;
  lResult.Error = TPatternPreviewCore::ValidationError(pPattern);
  if (!lResult.Error.isEmpty())
    return lResult;
  lResult.Accepted = true;
  const QString lText = pPattern->GetPattern();
  if (pPattern->GetTarget() == TPatternTargetHelper::ToMetaData(ptaFullPath) && TPath::IsRooted(lText)) {
    QString lWildcards;
    lResult.Folder = TPath::SplitPathWithWildcards(lText, lWildcards);
  }
  return lResult;
}

QString TPatternPreviewFormCore::CloseWithOkError(const Ref<IPattern>& pPattern)
{
  return TPatternPreviewCore::ValidationError(pPattern);
}

QString TPatternPreviewFormCore::PathToAdd(const QString& pText)
{
  QString lPath = pText;
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  // Quotes go first so that a slash inside them is seen: "/data/x/" in quotes becomes /data/x/ and
  // then /data/x.
  if (lPath.size() >= 2 && lPath.startsWith(QLatin1Char('"')) && lPath.endsWith(QLatin1Char('"')))
    lPath = lPath.mid(1, lPath.size() - 2);
  // The root keeps its only delimiter.
  if (lPath.size() > 1 && lPath.endsWith(QLatin1Char('/')))
    lPath.chop(1);
  return lPath;
}

QString TPatternPreviewFormCore::StoredFolder(const QString& pDefault)
{
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  return lSettings ? lSettings->ReadString(SettingsKey(), pDefault) : pDefault;
}

void TPatternPreviewFormCore::StoreFolder(const QString& pFolder)
{
  if (TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance())
    lSettings->WriteString(SettingsKey(), pFolder);
}

void TPatternPreviewFormCore::SetPattern(const Ref<IPattern>& pPattern)
{
  // The cache is keyed by path alone, so colours kept across a change would belong to the previous
  // pattern.
  fPattern = pPattern;
  fColours.clear();
  fLimitError.clear();
}

std::optional<TPatternPreviewFormCore::TColour> TPatternPreviewFormCore::ColourOf(const QString& pPath)
{
  if (!fPattern)
    return pcRed;
  if (const auto lKept = fColours.constFind(pPath); lKept != fColours.cend())
    return *lKept;
  TColour lColour;
  try {
    lColour = TPatternPreviewCore::ColourOf(fPattern, pPath) == TPatternPreviewCore::pcGreen ? pcGreen : pcRed;
  } catch (const EOSError&) {
    // Nothing is cached here, so the next call for this path tries the match again.
    return std::nullopt;
  }
  fColours.insert(pPath, lColour);
  // Asked only after a fresh match, and the first message stays until SetPattern clears it.
  if (fLimitError.isEmpty())
    if (const auto* lRegEx = dynamic_cast<const TRegExPattern*>(fPattern.get())) {
      const QString lMessage = lRegEx->LimitMessage();
      if (!lMessage.isEmpty())
        fLimitError = TPatternPreviewCore::InvalidPatternText(lMessage);
    }
  return lColour;
}
