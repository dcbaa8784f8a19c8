/*
 * Runs regular expressions through pcre2 on UTF-16 text to decide whether names or paths match a
 * pattern. TRegExPattern keeps the expression and its case setting and builds a TCompiledRegEx
 * through Compiled when one is first needed; a change of either drops that form through Forget.
 * TCompiledRegEx owns the pcre2 code, while match data, limits and JIT stack belong to the calling
 * thread, so several threads can match with one compiled form. Forget deletes the form at once, so
 * no thread may still be matching with it when the pattern is changed or destroyed.
 */
#include "classification/Qiv.PatternMatchingEx.Detail.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/logging/Qiv.Debug.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "model/Qiv.Enumerators.Interfaces.h"

// Must come before pcre2.h, which declares its functions for this width; 16 bits is the size of a
// QString unit, so text is passed without conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <memory>
#include <new>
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

// The delegated constructor runs first, so the case setting is applied last and overrides whatever
// construction left.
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
  Forget();
}

namespace {

QString PcreErrorText(int pErrorCode)
{
  PCRE2_UCHAR16 lBuffer[256];
  const int lLength = pcre2_get_error_message_16(pErrorCode, lBuffer, 256);
  // A negative length means pcre2 gave no complete message; the text then carries the bare code.
  return lLength < 0 ? QStringLiteral("Regular expression error %1").arg(pErrorCode)
                     : QString::fromUtf16(reinterpret_cast<const char16_t*>(lBuffer), lLength);
}

// The match data of the calling thread. A match only asks whether there is one, so one
// pair of offsets serves every expression (pcre2 answers 0 when the captures do not fit).
pcre2_match_data_16* ThreadMatchData()
{
  // Created on a thread's first match and freed when the thread ends. Each match on the thread
  // overwrites the offsets, so they must be read before the next one.
  struct THolder
  {
    pcre2_match_data_16* Data = pcre2_match_data_create_16(1, nullptr);
    ~THolder() { pcre2_match_data_free_16(Data); }
  };
  thread_local THolder sHolder;
  if (!sHolder.Data)
    throw std::bad_alloc();
  return sHolder.Data;
}

// A "/" names a path; an escaped "\" only in a Windows form (after an optional "^": a
// drive letter and ":", or two escaped backslashes).
bool LooksLikePathExpression(const QString& pPattern)
{
  if (pPattern.contains(QLatin1Char('/')))
    return true;
  if (!pPattern.contains(QLatin1String("\\\\")))
    return false;
  // Example: ^C:\\Temp has no "/" but holds an escaped backslash; without the "^" it starts with
  // "C:", so it is a path. An expression such as ab\\cd passes the earlier test, fails both forms
  // here and counts as a name.
  const QStringView lText = QStringView(pPattern).mid(pPattern.startsWith(QLatin1Char('^')) ? 1 : 0);
  return lText.startsWith(QLatin1String("\\\\\\\\")) ||
         (lText.size() >= 2 && lText[0].isLetter() && lText[0].unicode() < 128 && lText[1] == u':');
}

// The match limits of the calling thread: one match context with its JIT stack, made on
// the thread's first match.
pcre2_match_context_16* ThreadMatchContext()
{
  struct THolder
  {
    pcre2_match_context_16* Context = pcre2_match_context_create_16(nullptr);
    pcre2_jit_stack_16* JitStack = pcre2_jit_stack_create_16(32 * 1024, TCompiledRegEx::cJitStackMaxBytes, nullptr);
    THolder()
    {
      if (!Context)
        return;
      // These limits bound the work of an expression that backtracks heavily, so one item cannot
      // hold up the thread indefinitely. The heap limit is counted in KiB.
      pcre2_set_match_limit_16(Context, TCompiledRegEx::cMatchLimit);
      pcre2_set_depth_limit_16(Context, TCompiledRegEx::cDepthLimit);
      pcre2_set_heap_limit_16(Context, TCompiledRegEx::cHeapLimitKiB);
      // Without a stack of its own JIT code uses 32 KiB on the machine stack.
      if (JitStack)
        pcre2_jit_stack_assign_16(Context, nullptr, JitStack);
    }
    ~THolder()
    {
      pcre2_match_context_free_16(Context);
      pcre2_jit_stack_free_16(JitStack);
    }
  };
  thread_local THolder sHolder;
  if (!sHolder.Context)
    throw std::bad_alloc();
  return sHolder.Context;
}

// The interpreter and JIT code run out in different ways, hence four codes. Other errors are not
// limits and are not reported through ReportLimit.
bool IsRegExLimitError(int pErrorCode) noexcept
{
  return pErrorCode == PCRE2_ERROR_MATCHLIMIT || pErrorCode == PCRE2_ERROR_DEPTHLIMIT ||
         pErrorCode == PCRE2_ERROR_HEAPLIMIT || pErrorCode == PCRE2_ERROR_JIT_STACKLIMIT;
}

std::atomic<TRegExLimitHandler> gRegExLimitHandler{nullptr};

} // namespace

// Returns the previous handler so that a caller can put it back; null restores logging. The
// handler runs on whichever thread hit the limit, so it may be entered from several threads at
// once.
TRegExLimitHandler SetRegExLimitHandler(TRegExLimitHandler pHandler) noexcept
{
  return gRegExLimitHandler.exchange(pHandler);
}

void TRegExPattern::Forget()
{
  // The exchange hands the old form to exactly one caller, so two calls cannot delete it twice.
  delete fCompiled.exchange(nullptr, std::memory_order_acq_rel);
}

// ---- TCompiledRegEx ------------------------------------------------------------------------

TCompiledRegEx::TCompiledRegEx(const QString& pPattern, TOptions pOptions)
    : fOptions(pOptions)
    , fPattern(pPattern)
{
  int lErrorCode = 0;
  PCRE2_SIZE lErrorOffset = 0;
  // Names can contain unpaired surrogates. With PCRE2_MATCH_INVALID_UTF such text can still be
  // searched instead of failing the match with a UTF error.
  const uint32_t lOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (pOptions.IgnoreCase ? PCRE2_CASELESS : 0u) |
                            (pOptions.MultiLine ? PCRE2_MULTILINE : 0u);
  // constData, not utf16: utf16 rewrites a literal's text to add a terminator, and other
  // threads may be reading the text meanwhile; pcre2 is given the length.
  fCode = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pPattern.constData()), pPattern.size(), lOptions, &lErrorCode,
                           &lErrorOffset, nullptr);
  if (!fCode) {
    fErrorMessage = PcreErrorText(lErrorCode) + QStringLiteral(" at offset %1").arg(lErrorOffset);
    return;
  }
  pcre2_jit_compile_16(fCode, PCRE2_JIT_COMPLETE); // the interpreter serves when JIT is unavailable
  // One probe: an expression that fails at run time is as unusable as one that does not compile.
  const int lProbe = Match(u"test", 0);
  // PCRE2_ERROR_NOMATCH is -1 and the real errors lie below it, so both a match and a plain "no
  // match" on the probe keep the expression.
  if (lProbe < PCRE2_ERROR_NOMATCH) {
    fErrorMessage = PcreErrorText(lProbe);
    pcre2_code_free_16(fCode);
    // A null fCode marks the expression as unusable for IndexIn and ReplaceAll, and keeps the
    // destructor from freeing the code again.
    fCode = nullptr;
  }
}

TCompiledRegEx::~TCompiledRegEx()
{
  pcre2_code_free_16(fCode);
}

// Returns the raw pcre2 result: zero or more is a match, negative is no match or an error. The
// offset counts UTF-16 units.
int TCompiledRegEx::Match(QStringView pText, qsizetype pOffset) const
{
  const int lResult =
      pcre2_match_16(fCode, reinterpret_cast<PCRE2_SPTR16>(pText.utf16()), pText.size(), PCRE2_SIZE(pOffset),
                     fOptions.NotEmpty ? PCRE2_NOTEMPTY : 0u, ThreadMatchData(), ThreadMatchContext());
  if (IsRegExLimitError(lResult))
    ReportLimit(lResult);
  return lResult;
}

bool TCompiledRegEx::ReplaceAll(QStringView pText, const QString& pReplacement, QString& pResult, QString& pError) const
{
  if (!fCode) {
    pError = fErrorMessage;
    return false;
  }
  const uint32_t lOptions =
      PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | (fOptions.NotEmpty ? PCRE2_NOTEMPTY : 0u);
  // The subject's length plus a quarter serves most replacements at the first call; an
  // overflow tells the length needed.
  QString lOutput(pText.size() + pText.size() / 4 + pReplacement.size() + 16, Qt::Uninitialized);
  for (int lAttempt = 0; lAttempt < 2; ++lAttempt) {
    PCRE2_SIZE lLength = PCRE2_SIZE(lOutput.size());
    // The match data is null so that pcre2 makes its own block with room for the groups; the
    // thread's single pair could not serve a replacement such as $1. A "$" in the replacement is
    // therefore special, not literal.
    const int lResult =
        pcre2_substitute_16(fCode, reinterpret_cast<PCRE2_SPTR16>(pText.utf16()), pText.size(), 0, lOptions, nullptr,
                            ThreadMatchContext(), reinterpret_cast<PCRE2_SPTR16>(pReplacement.constData()),
                            pReplacement.size(), reinterpret_cast<PCRE2_UCHAR16*>(lOutput.data()), &lLength);
    if (lResult >= 0) {
      // On success the length leaves out the terminating zero, while the length reported on
      // overflow includes it, so the resized buffer has room for both.
      lOutput.truncate(qsizetype(lLength));
      pResult = std::move(lOutput);
      return true;
    }
    if (lResult != PCRE2_ERROR_NOMEMORY || lAttempt > 0) {
      if (IsRegExLimitError(lResult))
        ReportLimit(lResult);
      pError = PcreErrorText(lResult);
      return false;
    }
    lOutput.resize(qsizetype(lLength));
  }
  return false;
}

void TCompiledRegEx::ReportLimit(int pErrorCode) const
{
  int lNone = 0;
  // pcre2 errors are negative, so 0 can stand for "nothing recorded". Only the thread that
  // replaces it goes on to report.
  if (!fLimitErrorCode.compare_exchange_strong(lNone, pErrorCode, std::memory_order_relaxed))
    return; // reported once
  // Set after the code is stored, with release order, so a thread that sees the flag in
  // LimitMessage also sees the code. It must precede the LimitMessage call below, which returns an
  // empty text without it.
  fLimitReached.store(true, std::memory_order_release);
  const QString lMessage = LimitMessage();
  if (TRegExLimitHandler lHandler = gRegExLimitHandler.load())
    lHandler(lMessage);
  else
    TDebug::Log(lMessage);
}

QString TCompiledRegEx::LimitMessage() const
{
  if (!fLimitReached.load(std::memory_order_acquire))
    return {};
  return Format(ResStr("The regular expression \"%s\" was stopped by a limit (%s); the items it could not decide "
                       "count as not matching."),
                {fPattern, PcreErrorText(fLimitErrorCode.load(std::memory_order_relaxed))});
}

// Checks the syntax without keeping a form or running the constructor's probe; an empty result
// means that the expression compiles.
QString TCompiledRegEx::CompileError(const QString& pPattern, bool pIgnoreCase)
{
  int lErrorCode = 0;
  PCRE2_SIZE lErrorOffset = 0;
  const uint32_t lOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (pIgnoreCase ? PCRE2_CASELESS : 0u);
  pcre2_code_16* lCode = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pPattern.constData()), pPattern.size(),
                                          lOptions, &lErrorCode, &lErrorOffset, nullptr);
  if (lCode) {
    pcre2_code_free_16(lCode);
    return {};
  }
  return PcreErrorText(lErrorCode) + QStringLiteral(" at offset %1").arg(lErrorOffset);
}

qsizetype TCompiledRegEx::IndexIn(QStringView pText, qsizetype pOffset) const
{
  if (!fCode || pOffset < 0 || pOffset > pText.size())
    return -1;
  if (Match(pText, pOffset) < 0) // no match, or an error during the match
    return -1;
  // The start is counted from the beginning of pText, not from pOffset, because the whole text is
  // the subject. That also lets a lookbehind see what precedes pOffset.
  return qsizetype(pcre2_get_ovector_pointer_16(ThreadMatchData())[0]);
}

// ---- TRegExPattern --------------------------------------------------------------------------

const TCompiledRegEx& TRegExPattern::Compiled()
{
  if (const TCompiledRegEx* lCompiled = fCompiled.load(std::memory_order_acquire))
    return *lCompiled;
  // With both other options off, "^" holds only at the start of the text and an empty match
  // counts.
  auto lNew = std::make_unique<TCompiledRegEx>(fPattern, TCompiledRegEx::TOptions{fIgnoreCase, false, false});
  const TCompiledRegEx* lExpected = nullptr;
  // If another thread was faster, lExpected receives its form and lNew deletes the spare one.
  if (fCompiled.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *lNew.release();
  return *lExpected; // another thread published first: its form is the same
}

TShellColumnId TRegExPattern::GuessTarget(const QString& pPattern)
{
  return Target(LooksLikePathExpression(pPattern) ? ptaFullPath : ptaObjectName);
}

void TRegExPattern::InitDefaults()
{
  TCustomPattern::InitDefaults();
  fIgnoreCase = true;
  Forget();
}

void TRegExPattern::UpdateMembers()
{
  Forget();
}

void TRegExPattern::SetCaseSensitive(bool pValue)
{
  // An unchanged setting keeps the compiled form.
  if (fIgnoreCase == !pValue)
    return;
  fIgnoreCase = !pValue;
  Forget(); // the options changed: compile again
}

bool TRegExPattern::IsValid()
{
  return Compiled().IsValid();
}

QString TRegExPattern::ErrorMessage()
{
  return Compiled().ErrorMessage();
}

QString TRegExPattern::LimitMessage() const
{
  // Asks only an existing form and does not compile one. The message goes with the form, so it is
  // empty again after Forget.
  const TCompiledRegEx* lCompiled = fCompiled.load(std::memory_order_acquire);
  return lCompiled ? lCompiled->LimitMessage() : QString();
}

bool TRegExPattern::MatchesString(QStringView pString, const TPathDelimiters&)
{
  return Compiled().Matches(pString); // an error during the match counts as no match
}

bool TRegExPattern::MatchesAll()
{
  // Only these two spellings are recognised in addition to the base class's test; an equivalent
  // such as ^.*$ is matched item by item.
  return TCustomPattern::MatchesAll() || fPattern == QLatin1String(".*") || fPattern == QLatin1String(".*?");
}

QString TRegExPattern::ToString()
{
  // Example: \.txt$ with case ignored becomes /\.txt$/i. A "/" inside the expression is not
  // escaped.
  return QLatin1Char('/') + fPattern + QLatin1Char('/') + (GetCaseSensitive() ? QString() : QStringLiteral("i"));
}

void TRegExPattern::Assign(const Ref<IPattern>& pSource)
{
  TCustomPattern::Assign(pSource);
  if (auto lSource = dynamic_cast<TRegExPattern*>(pSource.get()); lSource && lSource != this)
    SetCaseSensitive(lSource->GetCaseSensitive());
  // Needed even after SetCaseSensitive, which drops the form only when the case setting changes,
  // while the base Assign may have changed the expression.
  Forget();
}
