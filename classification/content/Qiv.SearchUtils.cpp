/*
 * Decides whether files, streams and strings contain search texts or match a regular expression,
 * and cuts a one-line snippet around the first match. The yes/no searches choose between a raw
 * text search and the extractor by file name or extension, and run the raw search when the
 * extractor cannot be used. Regular expressions and snippets need the whole text in memory
 * instead, so both take it from TextOfFile. The list overloads run the single-text search once per
 * text and stop at the first one that is missing. The shared state that changes is the text mask
 * string with its change counter; each thread keeps a split copy that it renews when the counter
 * has moved.
 */
#include "classification/content/Qiv.SearchUtils.h"

#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "classification/content/Qiv.IFilter.h"
#include "classification/content/Qiv.PlainTextSearch.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Debug.h"

#include <QBuffer>
#include <QIODevice>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

// Built on the first call, so static initializers of other units can already use the setting. The
// same holds for the value below.
std::mutex& TextFileExtensionsLock()
{
  static std::mutex sLock;
  return sLock;
}

// Guarded by TextFileExtensionsLock().
QString& TextFileExtensionsValue()
{
  static QString sValue = DefaultTextFileExtensions();
  return sValue;
}

// Counts the changes of the value, so that a thread searching many files copies it only
// after a change.
std::atomic<uint64_t> gTextFileExtensionsChanges{0};

} // namespace

QString DefaultTextFileExtensions()
{
  return QStringLiteral("*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st;*.csv;*.xml;");
}

QString TextFileExtensions()
{
  std::lock_guard lGuard(TextFileExtensionsLock());
  QString lCopy = TextFileExtensionsValue();
  lCopy.detach(); // the reader's copy shares no buffer with the guarded value
  return lCopy;
}

void SetTextFileExtensions(const QString& pValue)
{
  // The private copy is made before the lock is taken, so readers wait only for the move.
  QString lCopy = pValue;
  lCopy.detach();
  std::lock_guard lGuard(TextFileExtensionsLock());
  TextFileExtensionsValue() = std::move(lCopy);
  // Raised after the value is stored and still under the lock: a thread that sees the new count
  // with its acquire load then copies the new value or a later one.
  gTextFileExtensionsChanges.fetch_add(1, std::memory_order_release);
}

namespace {

// Whether the file name (the part after the last "/") matches one of the ";"-separated
// masks, by the file-mask rules (case ignored, "*." takes names without a dot).
bool MatchesMasks(const QString& pFileName, const QString& pMasks)
{
  // Without a "/" the index is -1, so mid(0) keeps the whole name.
  const qsizetype lSlash = pFileName.lastIndexOf(u'/');
  return WildcardMatchesAny(QStringView(pFileName).mid(lSlash + 1), pMasks, cFileMaskRules, true);
}

// The thread's copy of TextFileExtensions(), split, taken again after each change.
const TWildcardMaskList& ThreadTextFileExtensions()
{
  thread_local uint64_t tChanges = 0;
  thread_local TWildcardMaskList tMasks;
  // Needed besides the counter: both counts start at 0, so without this flag a thread would work
  // with an empty list until the first change.
  thread_local bool tTaken = false;
  // The count is read before the value is copied. If a setter raises it from 3 to 4 in between,
  // the new masks are stored under 3 and the next call merely copies them once more. Read
  // afterwards, the count could be 4 for masks copied at 3, and the change would be missed.
  const uint64_t lChanges = gTextFileExtensionsChanges.load(std::memory_order_acquire);
  if (!tTaken || tChanges != lChanges) {
    tMasks = TWildcardMaskList(TextFileExtensions(), true);
    tChanges = lChanges;
    tTaken = true;
  }
  // The list belongs to the calling thread; a later call on that thread may replace its content,
  // so the reference should not be kept across calls.
  return tMasks;
}

// As MatchesMasks on a split list.
bool MatchesMaskList(const QString& pFileName, const TWildcardMaskList& pMasks)
{
  const qsizetype lSlash = pFileName.lastIndexOf(u'/');
  return pMasks.Matches(QStringView(pFileName).mid(lSlash + 1), cFileMaskRules);
}

bool IsRawSearched(const QString& pFileName)
{
  // Split once per process, since the archive masks do not change after their first use.
  static const TWildcardMaskList sArchiveMasks(TFileContentSearch::ArchiveMasks(), true);
  return MatchesMaskList(pFileName, ThreadTextFileExtensions()) || MatchesMaskList(pFileName, sArchiveMasks);
}

[[noreturn]] void RaiseLoadWarning()
{
  throw EOSError(ResStr("WARNING: An error occurred while trying to load the content. Results may be incomplete."));
}

// A seekable device is read from pStart again; a sequential one goes on where it is.
void Rewind(QIODevice* pStream, qint64 pStart)
{
  if (pStream && !pStream->isSequential())
    pStream->seek(pStart);
}

bool IsWhitespace(QChar pChar)
{
  const char16_t c = pChar.unicode();
  // The null character counts as a blank too, so SnippetLayout replaces it; other Unicode spaces
  // such as U+00A0 are left as they are.
  return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

// The whole text of a file for regular expressions and snippets: the extractor's text for
// documents, the file read at once (at most TFile::cReadAllBytesLimit bytes, encoding from
// its byte-order mark) for text, sources, web files and archives. Empty when it cannot be
// read.
QString TextOfFile(const QString& pFileName, const Ref<ICancellationIndicator>& pCancellationToken)
{
  // Source and web files are read directly here, while FileContains tries the extractor first
  // unless they also match the text or archive masks.
  if (!IsRawSearched(pFileName) && !MatchesMasks(pFileName, TFileContentSearch::SourceMasks()) &&
      !MatchesMasks(pFileName, TFileContentSearch::WebMasks())) {
    TIFilterSearch lSearch(pCancellationToken);
    try {
      lSearch.InitializeForFile(pFileName);
    } catch (const EOSError&) {
      TDebug::Log(QStringLiteral("GetMatchingTextSnippet: IFilter Initialization failed."));
      return QString();
    }
    // There is no raw fallback as in FileContains: a document without a ready extractor yields an
    // empty text, which callers treat as no match.
    return lSearch.IsReady() ? lSearch.GetFileContent() : QString();
  }
  try {
    return TFile::ReadText(pFileName);
  } catch (const EOSError& e) { // cannot be opened, not a regular file, or too large
    TDebug::Log(QStringLiteral("GetMatchingTextSnippet: ") + e.Message());
    return QString();
  }
}

// Finds the search text in a text, 1-based; the answer is below 1 when there is none.
class TSnippetFinder
{
public:
  TSnippetFinder(const QString& pText, const QString& pPattern, bool pIgnoreCase, bool pWholeWordOnly, bool pRegEx)
      : fText(pText)
      , fPattern(pPattern)
      , fIgnoreCase(pIgnoreCase)
      , fWholeWordOnly(pWholeWordOnly)
  {
    if (pRegEx)
      fRegEx = std::make_unique<TCompiledRegEx>(pPattern, TCompiledRegEx::TOptions{true, true, true});
    else if (pIgnoreCase) {
      // Positions found in the upper-case text are applied to fText, so the conversion has to keep
      // the length.
      fUpperText = AsciiUpper(pText);
      fUpperPattern = AsciiUpper(pPattern);
    }
  }

  // Takes and returns 1-based positions. For whole words it goes on until a hit is bounded on both
  // sides: "cat" in "concat cat", with the blank as a separator, is found at 4 and rejected
  // because neither 4 nor 3 holds a separator. The search resumes at 7 and finds 8, where position
  // 7 is the blank and e = 10 is the end of the text.
  qsizetype Find(qsizetype pOffset) const
  {
    const qsizetype L = fPattern.size();
    for (;;) {
      const qsizetype p = Position(pOffset);
      if (p <= 0 || !fWholeWordOnly)
        return p;
      const qsizetype e = p + L - 1;
      // A hit is also bounded when its own first character is a separator; the end is tested
      // likewise.
      const bool lStart = p == 1 || IsSeparatorAt(p) || IsSeparatorAt(p - 1);
      const bool lEnd = e >= fText.size() || IsSeparatorAt(e) || IsSeparatorAt(e + 1);
      if (lStart && lEnd)
        return p;
      pOffset = p + std::max<qsizetype>(L, 1); // an empty text would find itself again
    }
  }

private:
  qsizetype Position(qsizetype pOffset) const
  {
    // An offset of size + 1 is still allowed, because an empty match can lie at the very end;
    // beyond that there is nothing to search.
    if (pOffset > fText.size() + 1)
      return fRegEx ? -1 : 0;
    if (fRegEx) {
      const qsizetype lIndex = fRegEx->IndexIn(fText, pOffset - 1);
      return lIndex < 0 ? -1 : lIndex + 1;
    }
    // indexOf gives -1 for no hit, which becomes 0 here, while the expression branch gives -1;
    // callers therefore test for below 1.
    if (fIgnoreCase)
      return fUpperText.indexOf(fUpperPattern, pOffset - 1) + 1;
    return fText.indexOf(fPattern, pOffset - 1) + 1;
  }

  bool IsSeparatorAt(qsizetype pPosition) const
  {
    // Positions outside the text answer false, so Find can ask for the neighbours of a hit at
    // either edge.
    return pPosition >= 1 && pPosition <= fText.size() && TIFilterSearch::IsWordSeparator(fText.at(pPosition - 1));
  }

  // Held by reference: the text and the pattern must outlive the finder.
  const QString& fText;
  const QString& fPattern;
  bool fIgnoreCase;
  bool fWholeWordOnly;
  // Null for plain searches; Position picks its mode by it.
  std::unique_ptr<TCompiledRegEx> fRegEx;
  QString fUpperText;
  QString fUpperPattern;
};

// The text around a match at the 1-based position p of a search text of length L.
QString SnippetLayout(const QString& t, qsizetype p, qsizetype L)
{
  constexpr qsizetype cWidth = 150;
  constexpr qsizetype cHalfWidth = cWidth / 2;
  // A text under 150 characters is returned whole, with its line breaks kept.
  if (t.size() < cWidth)
    return t;
  QString lResult;
  // With p = 76 the 75 characters before the match fit exactly and no dots are needed; from 77 on
  // something is cut off.
  if (p > cHalfWidth + 1)
    lResult = QStringLiteral("...") + t.mid(p - 1 - cHalfWidth, cHalfWidth);
  else
    lResult = t.left(p - 1);
  // The match and the 76 characters after it. For p = 100, L = 5 in a text of 1000, the result is
  // 3 dots, 75 characters, 81 characters and 3 dots, 162 in all.
  const qsizetype lCount = L + cHalfWidth + 1;
  lResult += t.mid(p - 1, lCount);
  if (p - 1 + lCount < t.size())
    lResult += QStringLiteral("...");
  for (QChar& c : lResult)
    if (IsWhitespace(c))
      c = QLatin1Char(' ');
  return lResult;
}

} // namespace

bool TFileContentSearch::FileContains(const QString& pFileName, const QStringList& pPatterns, bool pIgnoreCase,
                                      bool pWholeWordOnly, const Ref<ICancellationIndicator>& pCancellationToken)
{
  // Each text starts a search of its own, so the file is opened or extracted again for each one.
  for (const QString& lPattern : pPatterns)
    if (!FileContains(pFileName, lPattern, pIgnoreCase, pWholeWordOnly, pCancellationToken))
      return false;
  return true;
}

bool TFileContentSearch::FileContains(const QString& pFileName, const QString& pPattern, bool pIgnoreCase,
                                      bool pWholeWordOnly, const Ref<ICancellationIndicator>& pCancellationToken)
{
  const auto lPlainTextSearch = [&] {
    return TTextFileContentSearch::Search(pPattern, pFileName, TOpenMode::omMMFile, pIgnoreCase, pWholeWordOnly,
                                          pCancellationToken) != -1;
  };
  if (IsRawSearched(pFileName))
    return lPlainTextSearch();
  bool lInitializationFailed = false;
  {
    TIFilterSearch lSearch(pCancellationToken);
    try {
      lSearch.InitializeForFile(pFileName);
    } catch (const EOSError&) {
      TDebug::Log(QStringLiteral("IFilter Initialization failed. Running plain text search as fallback"));
      lInitializationFailed = true;
    }
    // Once the extractor is ready its answer is final, even when it is "not found".
    if (!lInitializationFailed && lSearch.IsReady()) {
      const bool lResult = lSearch.Matches(pPattern, pIgnoreCase, pWholeWordOnly);
      TDebug::Log(QStringLiteral("IFilter search for file \"") + pFileName + QStringLiteral("\" complete."));
      return lResult;
    }
  }
  const bool lFound = lPlainTextSearch();
  // A raw hit counts even after a failed extraction, but a miss proves nothing about a document
  // whose text could not be extracted, so it raises the warning instead of answering false. An
  // extractor that is merely not ready leads to a plain false.
  if (lInitializationFailed && !lFound)
    RaiseLoadWarning();
  return lFound;
}

bool TFileContentSearch::FileContains(QIODevice* pStream, const QString& pFileExtension, const QStringList& pPatterns,
                                      bool pIgnoreCase, bool pWholeWordOnly,
                                      const Ref<ICancellationIndicator>& pCancellationToken)
{
  const qint64 lStart = pStream && !pStream->isSequential() ? pStream->pos() : 0;
  for (const QString& lPattern : pPatterns) {
    Rewind(pStream, lStart);
    if (!FileContains(pStream, pFileExtension, lPattern, pIgnoreCase, pWholeWordOnly, pCancellationToken))
      return false;
  }
  return true;
}

bool TFileContentSearch::FileContains(QIODevice* pStream, const QString& pFileExtension, const QString& pPattern,
                                      bool pIgnoreCase, bool pWholeWordOnly,
                                      const Ref<ICancellationIndicator>& pCancellationToken)
{
  const auto lPlainTextSearch = [&] {
    return TTextFileContentSearch::Search(pPattern, pStream, pIgnoreCase, pWholeWordOnly) != -1;
  };
  // The extension is matched like a file name, so ".txt" fits the mask "*.txt".
  if (pFileExtension.isEmpty() || IsRawSearched(pFileExtension))
    return lPlainTextSearch();
  bool lInitializationFailed = false;
  // A sequential stream goes straight to the raw search, because what an extractor had read from
  // it could not be read again.
  if (pStream && !pStream->isSequential()) {
    const qint64 lStart = pStream->pos();
    const QString lExtension =
        pFileExtension.startsWith(QLatin1Char('.')) ? pFileExtension : QLatin1Char('.') + pFileExtension;
    {
      TIFilterSearch lSearch(pCancellationToken);
      try {
        lSearch.InitializeForStream(pStream, lExtension);
      } catch (const EOSError&) {
        TDebug::Log(QStringLiteral("IFilter Initialization failed. Running plain text search as fallback"));
        lInitializationFailed = true;
      }
      if (!lInitializationFailed && lSearch.IsReady()) {
        const bool lResult = lSearch.Matches(pPattern, pIgnoreCase, pWholeWordOnly);
        TDebug::Log(QStringLiteral("IFilter stream search for extension \"") + pFileExtension +
                    QStringLiteral("\" complete."));
        return lResult;
      }
    }
    Rewind(pStream, lStart); // the extractor may have read from it
  }
  const bool lFound = lPlainTextSearch();
  if (lInitializationFailed && !lFound)
    RaiseLoadWarning();
  return lFound;
}

bool TFileContentSearch::ContentMatchesRegEx(const QString& pFileName, bool pIgnoreCase, const QString& pRegEx,
                                             const Ref<ICancellationIndicator>& pCancellationToken)
{
  return TextMatchesRegEx(TextOfFile(pFileName, pCancellationToken), pIgnoreCase, pRegEx);
}

bool TFileContentSearch::TextContains(const QString& pText, const QStringList& pPatterns, bool pIgnoreCase,
                                      bool pWholeWordOnly, const Ref<ICancellationIndicator>& pCancellationToken)
{
  // UTF-8 with its mark, so that the plain-text search reads it as such.
  QByteArray lBytes = QByteArrayLiteral("\xEF\xBB\xBF") + pText.toUtf8();
  // QBuffer works on lBytes itself, which therefore has to outlive it. It is seekable, so each
  // text is searched from the start, mark included.
  QBuffer lBuffer(&lBytes);
  lBuffer.open(QIODevice::ReadOnly);
  // The empty extension selects the raw search whatever the masks are.
  return FileContains(&lBuffer, QString(), pPatterns, pIgnoreCase, pWholeWordOnly, pCancellationToken);
}

bool TFileContentSearch::TextMatchesRegEx(const QString& pText, bool pIgnoreCase, const QString& pRegEx)
{
  // This also covers files that TextOfFile could not read, even for an expression that would match
  // an empty text.
  if (pText.isEmpty())
    return false;
  const TCompiledRegEx lRegEx(pRegEx, TCompiledRegEx::TOptions{pIgnoreCase, true, true});
  return lRegEx.Matches(pText); // an invalid expression or a failed match answers false
}

QString TFileContentSearch::GetMatchingTextSnippet(const QString& pFileName, const QString& pPattern, bool pIgnoreCase,
                                                   bool pWholeWordOnly, bool pRegEx,
                                                   const Ref<ICancellationIndicator>& pCancellationToken)
{
  QString lText;
  try {
    lText = TextOfFile(pFileName, pCancellationToken);
  } catch (const EOSError& e) {
    TDebug::Log(QStringLiteral("EOSError in GetMatchingTextSnippet: ") + e.Message());
    // A snippet is only a preview, so read errors are logged and give an empty one;
    // ContentMatchesRegEx has no such handler and passes on what escapes TextOfFile.
    return QString();
  } catch (const EInOutError& e) {
    TDebug::Log(QStringLiteral("EInOutError in GetMatchingTextSnippet: ") + e.Message());
    return QString();
  }
  if (lText.isEmpty())
    return QString();
  const TSnippetFinder lFinder(lText, pPattern, pIgnoreCase, pWholeWordOnly, pRegEx);
  const qsizetype p = lFinder.Find(1);
  if (p < 1)
    return QString();
  return SnippetLayout(lText, p, pPattern.size());
}

QString TFileContentSearch::ArchiveMasks()
{
  static const QString sMasks = TStandardFileTypes::StandardPatterns(QStringLiteral("Container"));
  return sMasks;
}

QString TFileContentSearch::SourceMasks()
{
  static const QString sMasks = TStandardFileTypes::StandardPatterns(QStringLiteral("Software Development"));
  return sMasks;
}

QString TFileContentSearch::WebMasks()
{
  static const QString sMasks = TStandardFileTypes::StandardPatterns(QStringLiteral("Internet"));
  return sMasks;
}
