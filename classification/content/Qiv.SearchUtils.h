// The content search: whether a file or stream contains search texts, whether a file's
// text matches a regular expression, and the piece of text around the first match.
//
// Routing: files that match the plain-text masks (TextFileExtensions) or the archive masks
// are searched as raw bytes (TTextFileContentSearch); other files go through the text
// extractor registered for their extension (TIFilterSearch), with the raw search as the
// fallback. Only regular files are opened: anything else answers "not found".
//
// The process-wide settings: the masks of the files that are always searched as plain
// text (TextFileExtensions). The settings overwrite them from their TextExtensions
// setting; scan and search threads read them.
//
// Threads: every operation is re-entrant; the text masks are held behind a mutex and
// handed out as a copy. The cancellation indicator is read between blocks.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"

#include <QString>
#include <QStringList>

class QIODevice;

// The masks as ";"-separated text; initially the masks of the standard group "Text".
QString TextFileExtensions();
void SetTextFileExtensions(const QString& pValue);
// The initial value.
QString DefaultTextFileExtensions();

// One content condition of a filter, as the preview needs it.
struct TContentSearch
{
  QString SearchPhrase;
  bool WholeWord = false;
  bool CaseSensitive = false;
  bool RegEx = false;

  friend bool operator==(const TContentSearch&, const TContentSearch&) = default;
};

class TFileContentSearch
{
public:
  TFileContentSearch() = delete;

  // The file contains every text of pPatterns (an empty list: true, the file is not opened).
  static bool FileContains(const QString& pFileName, const QStringList& pPatterns, bool pIgnoreCase,
                           bool pWholeWordOnly, const Ref<ICancellationIndicator>& pCancellationToken = {});
  // The file contains pPattern.
  static bool FileContains(const QString& pFileName, const QString& pPattern, bool pIgnoreCase, bool pWholeWordOnly,
                           const Ref<ICancellationIndicator>& pCancellationToken = {});
  // The stream contains every text; pFileExtension chooses the extractor. A seekable stream
  // is searched from the position it had on entry for every text.
  static bool FileContains(QIODevice* pStream, const QString& pFileExtension, const QStringList& pPatterns,
                           bool pIgnoreCase, bool pWholeWordOnly,
                           const Ref<ICancellationIndicator>& pCancellationToken = {});
  // The stream contains pPattern.
  static bool FileContains(QIODevice* pStream, const QString& pFileExtension, const QString& pPattern, bool pIgnoreCase,
                           bool pWholeWordOnly, const Ref<ICancellationIndicator>& pCancellationToken = {});
  // The file's text matches the regular expression (multi-line, no empty match); a bad
  // expression answers false.
  static bool ContentMatchesRegEx(const QString& pFileName, bool pIgnoreCase, const QString& pRegEx,
                                  const Ref<ICancellationIndicator>& pCancellationToken = {});
  // The text contains every text of pPatterns (searched as plain text).
  static bool TextContains(const QString& pText, const QStringList& pPatterns, bool pIgnoreCase, bool pWholeWordOnly,
                           const Ref<ICancellationIndicator>& pCancellationToken = {});
  // ContentMatchesRegEx for a text at hand.
  static bool TextMatchesRegEx(const QString& pText, bool pIgnoreCase, const QString& pRegEx);
  // The text around the first match (at most 157 characters plus the length of the search
  // text); empty when there is none or the file cannot be read.
  static QString GetMatchingTextSnippet(const QString& pFileName, const QString& pPattern, bool pIgnoreCase,
                                        bool pWholeWordOnly, bool pRegEx,
                                        const Ref<ICancellationIndicator>& pCancellationToken = {});

  // The masks of the files always searched as raw bytes besides the text masks, and those
  // read as plain text for snippets and regular expressions: the standard groups
  // "Container", "Software Development" and "Internet".
  static QString ArchiveMasks();
  static QString SourceMasks();
  static QString WebMasks();
};
