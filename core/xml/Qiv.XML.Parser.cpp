#include "core/xml/Qiv.XML.Parser.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.ZipUtils.h"
#include "platform/Platform.Files.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

bool HasZipExtension(const QString& pFileName)
{
  return pFileName.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// Hands the reader the bytes of a source and ends the input (as a read error) once one
// token took more than the limit: the reader buffers a token whole, so this bounds it.
class TBoundedDevice : public QIODevice
{
public:
  TBoundedDevice(QIODevice& pSource, int64_t pLimit)
      : fSource(pSource)
      , fLimit(pLimit)
  {
  }
  bool isSequential() const override { return true; }
  bool atEnd() const override { return fExceeded || fSource.atEnd(); }
  bool Exceeded() const { return fExceeded; }
  void TokenDone() { fSinceToken = 0; }

protected:
  qint64 readData(char* pData, qint64 pMax) override
  {
    if (fSinceToken >= fLimit) {
      fExceeded = true;
      return -1;
    }
    const qint64 lRead = fSource.read(pData, std::min<qint64>(pMax, fLimit - fSinceToken));
    if (lRead > 0)
      fSinceToken += lRead;
    return lRead;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QIODevice& fSource;
  int64_t fLimit;
  int64_t fSinceToken = 0;
  bool fExceeded = false;
};

} // namespace

void TxmlParserMS::RaiseError(const QString& pMessage, int32_t pCode)
{
  fLastError.ErrorMessage = pMessage;
  fLastError.ErrorCode = pCode;
  fLastError.Line = fLine;
  fLastError.Column = fColumn;
  fLastError.FatalError = true;
  HandleParseError();
  throw EXMLParseError(pMessage);
}

void TxmlParserMS::Parse(const QString& pXMLFileName)
{
  fLastError.Reset();
  fLine = 0;
  fColumn = 0;
  if (HasZipExtension(pXMLFileName)) {
    const std::unique_ptr<QIODevice> lEntry = OpenFirstZipEntryStream(pXMLFileName);
    if (!lEntry)
      throw EFileNotFoundException(ResStr("The ZIP file \"%1\" holds no file.").arg(pXMLFileName));
    Parse(*lEntry);
    return;
  }
  int lHandle = -1;
  if (const uint32_t lCode = TFile::TryOpenRegularFile(pXMLFileName, lHandle))
    throw EOSError::CreateFromCodeWithInfo(lCode, pXMLFileName);
  TDescriptorFile lFile;
  if (!lFile.OpenDescriptor(lHandle, QIODevice::ReadOnly))
    throw EOSError::CreateFromCodeWithInfo(5, pXMLFileName);
  Parse(lFile);
}

void TxmlParserMS::Parse(QIODevice& pStream)
{
  fLastError.Reset();
  fStopRequested = false;
  fLine = 1;
  fColumn = 0;
  TBoundedDevice lInput(pStream, cMaxTokenBytes);
  lInput.open(QIODevice::ReadOnly);
  QXmlStreamReader lReader(&lInput);
  // Namespace declarations are no attributes and produce no events.
  lReader.setNamespaceProcessing(true);
  int lDepth = 0;
  while (!fStopRequested) {
    const QXmlStreamReader::TokenType lToken = lReader.readNext();
    fLine = int32_t(lReader.lineNumber());
    fColumn = int32_t(lReader.columnNumber());
    if (lToken == QXmlStreamReader::Invalid) {
      if (lInput.Exceeded())
        RaiseError(ResStr("An element or text is longer than %1 bytes.").arg(cMaxTokenBytes),
                   int32_t(QXmlStreamReader::CustomError));
      if (lReader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        RaiseError(ResStr("The document ends before it is complete."), int32_t(lReader.error()));
      RaiseError(lReader.errorString(), int32_t(lReader.error()));
    }
    lInput.TokenDone();
    switch (lToken) {
    case QXmlStreamReader::StartDocument:
      if (OnStartDocument)
        OnStartDocument();
      break;
    case QXmlStreamReader::EndDocument:
      if (OnEndDocument)
        OnEndDocument();
      return;
    case QXmlStreamReader::StartElement:
      if (++lDepth > cMaxDepth)
        RaiseError(ResStr("Elements are nested deeper than %1 levels.").arg(cMaxDepth),
                   int32_t(QXmlStreamReader::CustomError));
      if (OnStartElement)
        OnStartElement(lReader.namespaceUri().toString(), lReader.name().toString(), lReader.qualifiedName().toString(),
                       lReader.attributes());
      break;
    case QXmlStreamReader::EndElement:
      --lDepth;
      if (OnEndElement)
        OnEndElement(lReader.namespaceUri().toString(), lReader.name().toString(), lReader.qualifiedName().toString());
      break;
    case QXmlStreamReader::Characters:
      if (OnCharacters)
        OnCharacters(lReader.text().toString());
      break;
    default: break; // comments, instructions, the document type, entity references
    }
  }
}
