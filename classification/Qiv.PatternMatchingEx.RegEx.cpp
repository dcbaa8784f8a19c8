#include "classification/Qiv.PatternMatchingEx.Detail.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

QIV_REGISTER_CLASS(TRegExPattern, "Qiv.PatternMatchingEx");

using namespace QivDetail::PatternMatchingEx;

// ---- TRegExPattern ------------------------------------------------------------------------

TRegExPattern::TRegExPattern()
{
  InitDefaults();
}

TRegExPattern::TRegExPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

TRegExPattern::TRegExPattern(const QString& pPattern, TPatternType pPatternType, bool pIgnoreCase)
    : TRegExPattern(pPattern, pPatternType)
{
  SetCaseSensitive(!pIgnoreCase);
}

TRegExPattern::TRegExPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType)
{
  Construct(pPattern, pPatternTarget, pPatternType);
}

TRegExPattern::~TRegExPattern()
{
  FreeCompiled();
}

void TRegExPattern::FreeCompiled()
{
  pcre2_match_data_free_16(static_cast<pcre2_match_data_16*>(fMatchData));
  pcre2_code_free_16(static_cast<pcre2_code_16*>(fRegEx));
  fMatchData = nullptr;
  fRegEx = nullptr;
}

TShellColumnId TRegExPattern::GuessTarget(const QString& pPattern)
{
  // An escaped backslash or a slash (which needs no escape) names a path.
  const bool lIsPath = pPattern.contains(QLatin1String("\\\\")) || pPattern.contains(QLatin1Char('/'));
  return Target(lIsPath ? ptaFullPath : ptaObjectName);
}

void TRegExPattern::InitDefaults()
{
  TCustomPattern::InitDefaults();
  std::lock_guard lGuard(fLock);
  fLastValidationErrorMessage.clear();
  fIgnoreCase = true;
}

void TRegExPattern::UpdateMembers()
{
  std::lock_guard lGuard(fLock);
  fIsValid = TValidity::Undetermined;
}

void TRegExPattern::SetCaseSensitive(bool pValue)
{
  std::lock_guard lGuard(fLock);
  if (fIgnoreCase == !pValue)
    return;
  fIgnoreCase = !pValue;
  fIsValid = TValidity::Undetermined; // the options changed: compile again
}

bool TRegExPattern::IsValid()
{
  std::lock_guard lGuard(fLock);
  return IsValidLocked();
}

QString TRegExPattern::ErrorMessage()
{
  std::lock_guard lGuard(fLock);
  return fLastValidationErrorMessage;
}

namespace {
QString PcreErrorText(int pErrorCode)
{
  PCRE2_UCHAR16 lBuffer[256];
  const int lLength = pcre2_get_error_message_16(pErrorCode, lBuffer, 256);
  return lLength < 0 ? QStringLiteral("Regular expression error %1").arg(pErrorCode)
                     : QString::fromUtf16(reinterpret_cast<const char16_t*>(lBuffer), lLength);
}
} // namespace

// Called with fLock held.
bool TRegExPattern::IsValidLocked()
{
  if (fIsValid != TValidity::Undetermined)
    return fIsValid == TValidity::Valid;
  fLastValidationErrorMessage.clear();
  FreeCompiled();
  int lErrorCode = 0;
  PCRE2_SIZE lErrorOffset = 0;
  const uint32_t lOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (fIgnoreCase ? PCRE2_CASELESS : 0u);
  pcre2_code_16* lCode = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(fPattern.utf16()), fPattern.size(), lOptions,
                                          &lErrorCode, &lErrorOffset, nullptr);
  if (!lCode) {
    fLastValidationErrorMessage = PcreErrorText(lErrorCode) + QStringLiteral(" at offset %1").arg(lErrorOffset);
    fIsValid = TValidity::Invalid;
    return false;
  }
  pcre2_jit_compile_16(lCode, PCRE2_JIT_COMPLETE); // the plain interpreter serves when JIT is unavailable
  fRegEx = lCode;
  fMatchData = pcre2_match_data_create_from_pattern_16(lCode, nullptr);
  static const QString cProbe = QStringLiteral("test");
  const int lProbe = pcre2_match_16(lCode, reinterpret_cast<PCRE2_SPTR16>(cProbe.utf16()), cProbe.size(), 0, 0,
                                    static_cast<pcre2_match_data_16*>(fMatchData), nullptr);
  if (lProbe < PCRE2_ERROR_NOMATCH) {
    fLastValidationErrorMessage = PcreErrorText(lProbe);
    fIsValid = TValidity::Invalid;
    return false;
  }
  fIsValid = TValidity::Valid;
  return true;
}

bool TRegExPattern::MatchesString(const QString& pString)
{
  std::lock_guard lGuard(fLock);
  if (!IsValidLocked())
    return false;
  const int lResult =
      pcre2_match_16(static_cast<pcre2_code_16*>(fRegEx), reinterpret_cast<PCRE2_SPTR16>(pString.utf16()),
                     pString.size(), 0, 0, static_cast<pcre2_match_data_16*>(fMatchData), nullptr);
  return lResult >= 0; // an error during the match counts as no match
}

bool TRegExPattern::MatchesAll()
{
  return TCustomPattern::MatchesAll() || fPattern == QLatin1String(".*") || fPattern == QLatin1String(".*?");
}

QString TRegExPattern::ToString()
{
  return QLatin1Char('/') + fPattern + QLatin1Char('/') + (GetCaseSensitive() ? QString() : QStringLiteral("i"));
}

void TRegExPattern::Assign(const Ref<IPattern>& pSource)
{
  TCustomPattern::Assign(pSource);
  if (auto lSource = dynamic_cast<TRegExPattern*>(pSource.get()); lSource && lSource != this)
    SetCaseSensitive(lSource->GetCaseSensitive());
  std::lock_guard lGuard(fLock);
  fIsValid = TValidity::Undetermined;
}
