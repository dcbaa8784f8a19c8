#include "classification/content/Qiv.IFilter.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "platform/Platform.TextExtraction.h"

TIFilterSearch::TIFilterSearch(Ref<ICancellationIndicator> pCancellationToken)
    : fCancellationToken(std::move(pCancellationToken))
{
}

TIFilterSearch::~TIFilterSearch()
{
  Release();
}

bool TIFilterSearch::IsIFilterRegistered(const QString& pExt)
{
  return IsTextExtractorRegistered(pExt);
}

bool TIFilterSearch::IsWordSeparator(QChar pChar)
{
  const char16_t c = pChar.unicode();
  if (c == 0 || c == 9 || c == 10 || c == 13 || c == 32)
    return true;
  return (c >= 33 && c <= 42) || (c >= 44 && c <= 47) || (c >= 58 && c <= 60) || (c >= 62 && c <= 64) ||
         (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

void TIFilterSearch::Initialize(const QString& pExtension, const std::function<bool(QByteArray&, QString&)>& pRead,
                                const std::function<QString()>& pCreatingLine)
{
  Release();
  fInitialized = false;
  fLastChunkID.reset();
  fExtractor = CreateTextExtractor(pExtension);
  if (!fExtractor)
    return;
  TDebug::Log(pCreatingLine());
  QByteArray lDocument;
  QString lError;
  if (!pRead(lDocument, lError)) {
    TDebug::Log(QStringLiteral("Error loading content: ") + lError);
    Release();
    return;
  }
  if (!fExtractor->Load(lDocument, lError)) {
    TDebug::Log(QStringLiteral("IFilter.Init() failed with error: ") + lError);
    RaiseContentError();
  }
  fDocument = lDocument;
  fExtension = pExtension;
  fFresh = true;
  fInitialized = true;
}

void TIFilterSearch::InitializeForFile(const QString& pFilePath)
{
  fFilePath = pFilePath;
  const qsizetype lSlash = pFilePath.lastIndexOf(u'/');
  const qsizetype lDot = pFilePath.lastIndexOf(u'.');
  const QString lExt = lDot > lSlash ? pFilePath.mid(lDot) : QString();
  Initialize(
      lExt, [&](QByteArray& pDocument, QString& pError) { return ReadDocumentFile(pFilePath, pDocument, pError); },
      [&] { return QStringLiteral("Creating IFilter \"%1\" for file \"%2\".").arg(lExt, pFilePath); });
}

void TIFilterSearch::InitializeForStream(QIODevice* pStream, const QString& pFileExtension)
{
  fFilePath.clear();
  Initialize(
      pFileExtension,
      [&](QByteArray& pDocument, QString& pError) {
        if (!pStream || !pStream->isReadable()) {
          pError = QStringLiteral("The stream cannot be read.");
          return false;
        }
        if (!pStream->isSequential())
          pStream->seek(0);
        // In pieces, so that a small stream never costs the whole limit in memory.
        constexpr qint64 cPiece = qint64(1) << 20;
        while (pDocument.size() <= cTextExtractionMaxFileBytes) {
          const QByteArray lPiece = pStream->read(cPiece);
          if (lPiece.isEmpty())
            break;
          pDocument += lPiece;
        }
        if (pDocument.size() > cTextExtractionMaxFileBytes) {
          pDocument.clear();
          pError = QStringLiteral("The document is too large.");
          return false;
        }
        return true;
      },
      [&] { return QStringLiteral("Creating IFilter \"%1\" using provided stream.").arg(pFileExtension); });
}

bool TIFilterSearch::IsReady() const
{
  return fInitialized && fExtractor != nullptr;
}

void TIFilterSearch::RaiseContentError()
{
  TDebug::Log(QStringLiteral("Raising error for file: ") + fFilePath);
  fErrorOccured = true;
  Release();
  throw EOSError(
      QStringLiteral("The content of file \"{0}\" could not be read.").replace(QStringLiteral("{0}"), fFilePath));
}

void TIFilterSearch::Release()
{
  fExtractor.reset();
  fDocument.clear();
  fFresh = false;
  fInitialized = false;
}

void TIFilterSearch::Enumerate(const TTextProcedure& pText, const TValueProcedure& pValue)
{
  fErrorOccured = false;
  if (!IsReady())
    return;
  if (!fFresh) {
    QString lError;
    fExtractor = CreateTextExtractor(fExtension);
    if (!fExtractor || !fExtractor->Load(fDocument, lError)) {
      TDebug::Log(QStringLiteral("IFilter.Init() failed with error: ") + lError);
      RaiseContentError();
    }
  }
  fFresh = false;
  fLastChunkID.reset();
  bool lAbort = false;
  while (!lAbort) {
    if (fCancellationToken && fCancellationToken->IsCancellationRequested())
      break;
    TExtractedChunk lChunk;
    QString lError;
    if (!fExtractor->NextChunk(lChunk, lError)) {
      if (lError.isEmpty())
        break;
      TDebug::Log(QStringLiteral("Error reading content: ") + lError);
      RaiseContentError();
    }
    // An extractor that repeats a chunk would never end.
    if (fLastChunkID && *fLastChunkID == lChunk.Id)
      RaiseContentError();
    fLastChunkID = lChunk.Id;
    if (lChunk.Kind == TExtractedChunk::TKind::Value) {
      if (pValue && !lChunk.Text.isEmpty())
        pValue(lChunk.PropertyName, lChunk.Text, lAbort);
    } else if (pText) {
      if (lChunk.BreakType == TChunkBreakType::EndOfParagraph || lChunk.BreakType == TChunkBreakType::EndOfChapter)
        lChunk.Text.prepend(u' ');
      pText(lChunk.Text, lAbort);
    }
  }
}

bool TIFilterSearch::Matches(const QString& pPattern, bool pIgnoreCase, bool pWholeWordOnly)
{
  const QString lPattern = pIgnoreCase ? AsciiUpper(pPattern) : pPattern;
  const qsizetype lRequired = lPattern.size() + (pWholeWordOnly ? 2 : 0);
  // The start and the end of the whole text count as word boundaries, as in the plain-text
  // search: lAtTextStart tells whether the text in hand begins with the document's text.
  const auto lIsWholeWord = [&](const QString& pText, qsizetype p, bool pAtTextStart, bool pAtTextEnd) {
    const qsizetype lEnd = p + lPattern.size();
    const bool lStartOk = p > 0 ? IsWordSeparator(pText.at(p - 1)) : pAtTextStart;
    const bool lEndOk = lEnd < pText.size() ? IsWordSeparator(pText.at(lEnd)) : pAtTextEnd;
    return lStartOk && lEndOk;
  };
  QString lOverlap;
  bool lAtTextStart = true;
  bool lFound = false;
  Enumerate(
      [&](const QString& pText, bool& pAbort) {
        QString lText = lOverlap + pText;
        if (pIgnoreCase)
          lText = AsciiUpper(lText);
        if (lText.size() >= lRequired) {
          for (qsizetype p = lText.indexOf(lPattern); p >= 0; p = lText.indexOf(lPattern, p + 1)) {
            if (!pWholeWordOnly || lIsWholeWord(lText, p, lAtTextStart, false)) {
              lFound = true;
              pAbort = true;
              return;
            }
          }
        }
        lAtTextStart = lAtTextStart && lText.size() <= lRequired;
        lOverlap = lText.right(lRequired);
      },
      {});
  // What is left in the overlap was waiting for following characters (an occurrence at the
  // very end, or a text shorter than the pattern and its two neighbours); the text ended
  // instead, unless the enumeration was cancelled.
  if (!lFound && pWholeWordOnly && !(fCancellationToken && fCancellationToken->IsCancellationRequested()))
    for (qsizetype p = lOverlap.indexOf(lPattern); p >= 0 && !lFound; p = lOverlap.indexOf(lPattern, p + 1))
      lFound = lIsWholeWord(lOverlap, p, lAtTextStart, true);
  return lFound;
}

QString TIFilterSearch::GetFileContent()
{
  QString lContent;
  Enumerate([&](const QString& pText, bool&) { lContent += pText; }, {});
  return lContent;
}

QString TIFilterSearch::GetMetaData(const QString& pPropertyName)
{
  if (!fInitialized)
    return {};
  QString lValue;
  Enumerate({}, [&](const QString& pName, const QString& pFound, bool& pAbort) {
    if (fCancellationToken && fCancellationToken->IsCancellationRequested())
      pAbort = true;
    else if (pName.compare(pPropertyName, Qt::CaseInsensitive) == 0) {
      lValue = pFound;
      pAbort = true;
    }
  });
  return lValue;
}
