// Searching the text of documents that are not plain text (PDF, Office and OpenDocument
// files) through the text extractors of the platform layer: whether the text contains a
// search text, the whole text, or one document property.
//
// One object reads one file or stream and is used by one thread; several threads may each
// use their own. After a content error the object is released and not reused.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ITextExtractor;

class TIFilterSearch
{
public:
  explicit TIFilterSearch(Ref<ICancellationIndicator> pCancellationToken = {});
  ~TIFilterSearch();
  TIFilterSearch(const TIFilterSearch&) = delete;
  TIFilterSearch& operator=(const TIFilterSearch&) = delete;

  // Whether an extractor is registered for the extension (a leading "." is added when
  // missing).
  static bool IsIFilterRegistered(const QString& pExt);

  // Finds the extractor for the file's extension and loads the file (regular files only):
  // IsReady tells whether that worked. A file without an extractor, or one that cannot be
  // opened, leaves IsReady false without an error; a damaged document raises the content
  // error (EOSError "The content of file "PATH" could not be read.").
  void InitializeForFile(const QString& pFilePath);
  // As InitializeForFile, with the extension (with its dot) choosing the extractor and the
  // document read from pStream (bounded).
  void InitializeForStream(QIODevice* pStream, const QString& pFileExtension);
  bool IsReady() const;

  // Whether the text contains pPattern; pIgnoreCase folds ASCII letters only. A whole-word
  // occurrence needs a word separator, or the start or end of the text, on both sides.
  bool Matches(const QString& pPattern, bool pIgnoreCase, bool pWholeWordOnly);
  // All text pieces in order; a piece that starts a paragraph or chapter after the first
  // is preceded by one blank.
  QString GetFileContent();
  // The value of the first property named pPropertyName (ignoring case), e.g.
  // "System.Title"; empty when not initialised or not found.
  QString GetMetaData(const QString& pPropertyName);

  // The word separators of the whole-word test.
  static bool IsWordSeparator(QChar pChar);

private:
  using TTextProcedure = std::function<void(const QString& pText, bool& pAbort)>;
  using TValueProcedure = std::function<void(const QString& pName, const QString& pValue, bool& pAbort)>;

  // pCreatingLine: the log line, made only when an extractor is created.
  void Initialize(const QString& pExtension, const std::function<bool(QByteArray&, QString&)>& pRead,
                  const std::function<QString()>& pCreatingLine);
  void Enumerate(const TTextProcedure& pText, const TValueProcedure& pValue);
  [[noreturn]] void RaiseContentError();
  void Release();

  QString fFilePath;
  // The document and its extension: every enumeration after the first reads it anew.
  QByteArray fDocument;
  QString fExtension;
  bool fFresh = false;
  std::unique_ptr<ITextExtractor> fExtractor;
  Ref<ICancellationIndicator> fCancellationToken;
  std::optional<uint32_t> fLastChunkID;
  bool fErrorOccured = false;
  bool fInitialized = false;
};
