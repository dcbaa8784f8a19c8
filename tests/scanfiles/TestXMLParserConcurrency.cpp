// The streaming XML parser with read-ahead: the document is tokenized on a thread of its own,
// and the events, errors and positions are those of a parse without it.
#include "core/xml/Qiv.XML.Parser.h"

#include <QBuffer>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Writes every event as a line with its position; start tags as plain or raw events. A stop
// or an exception can be asked for at an event.
class TRecorder : public TxmlParserMS
{
public:
  // Sets just one of the two start handlers, so a recorder tests either the raw or the plain path.
  explicit TRecorder(bool pRaw)
  {
    // Asks for the position while the event is being handled, so with read-ahead it must be that
    // of the event and not of the thread that is already further on. The handlers hold a copy of
    // this function, as the local one is gone when the constructor returns.
    auto lPosition = [this] { return QStringLiteral(" @%1:%2").arg(CurrentLine()).arg(CurrentColumn()); };
    OnStartDocument = [this, lPosition] { Add(QStringLiteral("start document") + lPosition()); };
    OnEndDocument = [this, lPosition] { Add(QStringLiteral("end document") + lPosition()); };
    if (pRaw)
      OnStartElementRaw = [this, lPosition](const QString& pUri, const QString& pLocal, const QString& pQName,
                                            const TXMLRawAttributes& pAttributes) {
        // A raw line lists each attribute twice, first from the items and then from Qt(): q:x="1"
        // gives "q:x=1,urn:q|q:x". Raw and plain lines therefore differ and are compared only with
        // lines of their own kind.
        QStringList lAttributes;
        for (const TXMLRawAttributes::TItem& lItem : pAttributes)
          lAttributes.append(*lItem.QName + QLatin1Char('=') +
                             QString::fromUtf8(lItem.Value.data(), qsizetype(lItem.Value.size())));
        for (const QXmlStreamAttribute& lAttribute : pAttributes.Qt())
          lAttributes.append(lAttribute.namespaceUri().toString() + QLatin1Char('|') +
                             lAttribute.qualifiedName().toString());
        Add(QStringLiteral("<%1|%2|%3 %4").arg(pUri, pLocal, pQName, lAttributes.join(QLatin1Char(','))) + lPosition());
      };
    else
      OnStartElement = [this, lPosition](const QString& pUri, const QString& pLocal, const QString& pQName,
                                         const QXmlStreamAttributes& pAttributes) {
        QStringList lAttributes;
        for (const QXmlStreamAttribute& lAttribute : pAttributes)
          lAttributes.append(lAttribute.namespaceUri().toString() + QLatin1Char('|') +
                             lAttribute.qualifiedName().toString() + QLatin1Char('=') + lAttribute.value().toString());
        Add(QStringLiteral("<%1|%2|%3 %4").arg(pUri, pLocal, pQName, lAttributes.join(QLatin1Char(','))) + lPosition());
      };
    OnEndElement = [this, lPosition](const QString& pUri, const QString& pLocal, const QString&) {
      Add(QStringLiteral("</") + pUri + QLatin1Char('|') + pLocal + lPosition());
    };
    OnCharacters = [this, lPosition](const QString& pText) { Add(QStringLiteral("text ") + pText + lPosition()); };
  }
  void HandleParseError() override { ++Errors; }

  QStringList Events;
  int Errors = 0;
  qsizetype StopAt = -1;  // StopParsing at this event
  qsizetype ThrowAt = -1; // a handler's exception at this event

private:
  // Both limits are compared with the size after appending, so they count from 1 and the event
  // concerned is itself recorded. The default -1 is never reached.
  void Add(const QString& pEvent)
  {
    Events.append(pEvent);
    if (Events.size() == StopAt)
      StopParsing();
    // Thrown out of a handler, so it has to pass through Parse to the caller, with read-ahead too.
    if (Events.size() == ThrowAt)
      throw std::runtime_error("handler");
  }
};

// What a parse left behind, copied out of the recorder so that two runs can be compared after
// their parsers are gone. Raised is empty if Parse returned normally, which includes a stop.
struct TOutcome
{
  QStringList Events;
  int Errors = 0;
  QString Message;
  int32_t Code = 0;
  int32_t Line = 0;
  int32_t Column = 0;
  QString Raised;
};

TOutcome ParseWith(const QByteArray& pBytes, bool pReadAhead, bool pRaw, qsizetype pStopAt, qsizetype pThrowAt)
{
  const Ref<TRecorder> lParser = Make<TRecorder>(pRaw);
  // All settings are made before Parse, as events may start with its first token.
  lParser->SetReadAhead(pReadAhead);
  lParser->StopAt = pStopAt;
  lParser->ThrowAt = pThrowAt;
  QByteArray lBytes = pBytes;
  QBuffer lBuffer(&lBytes);
  lBuffer.open(QIODevice::ReadOnly);
  TOutcome lOutcome;
  try {
    lParser->Parse(lBuffer);
  } catch (const EXMLParseError&) {
    // Only the kind is noted; the details are compared through the error record read below.
    lOutcome.Raised = QStringLiteral("parse error");
  } catch (const std::runtime_error& lError) {
    lOutcome.Raised = QString::fromUtf8(lError.what());
  }
  // Read after the catch, so the events before a failure count as well.
  lOutcome.Events = lParser->Events;
  lOutcome.Errors = lParser->Errors;
  lOutcome.Message = lParser->LastError().ErrorMessage;
  lOutcome.Code = lParser->LastError().ErrorCode;
  lOutcome.Line = lParser->LastError().Line;
  lOutcome.Column = lParser->LastError().Column;
  return lOutcome;
}

// A document of many elements (many batches of events), each folder with attributes, text
// and white space between; pTail follows the last folder inside the top element.
QByteArray ManyElements(int pCount, const QByteArray& pTail)
{
  QByteArray lBytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root Type=\"T\">\n";
  // Each folder has four line ends, which give white-space text events, and a size that differs:
  // folder 2 has Size="14". Two folders never give the same lines, so a lost or swapped batch
  // shows.
  for (int i = 0; i < pCount; ++i)
    lBytes += "<Folder fullpath=\"/a/d" + QByteArray::number(i) + "/\" IsFilesNode=\"0\">\n<Name>d" +
              QByteArray::number(i) + " &amp; \xC3\xA4</Name>\n<SizeData Size=\"" + QByteArray::number(i * 7) +
              "\" Files=\"1\"/>\n</Folder>\n";
  return lBytes + pTail + "</Root>\n";
}

TEST(XMLParserReadAhead, EventsErrorsAndPositionsAreThoseOfTheParseWithoutIt)
{
  // A folder gives about eleven events, so 6000 of them give some 66000, and the limits 9001,
  // 12000 and 15000 fall well inside. Where a fault stands at the end as well, it lies far behind
  // the stop or the exception and must not surface, even if the other thread has met it.
  // chopped(8) takes off exactly "</Root>\n", so both Root and x stay open.
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    qsizetype StopAt = -1;
    qsizetype ThrowAt = -1;
  } cCases[] = {
      {"small document", "<?xml version=\"1.0\"?>\r\n<a xmlns:q=\"urn:q\" k=\"v &amp; w\"><q:b q:x=\"1\">t&lt;x</q:b>"
                         "<c/><![CDATA[<d>]]></a>\r\n"},
      {"no declaration", "<a><b/></a>"},
      {"many elements", ManyElements(6000, "")},
      {"error after many elements", ManyElements(6000, "<x></y>")},
      {"bytes that are not UTF-8 after many elements", ManyElements(5000, "<x>\xFF</x>")},
      {"truncated after many elements", ManyElements(5000, "<x a=\"1\">").chopped(8)},
      {"token beyond the bound", "<a><b>" + QByteArray(TxmlParserMS::cMaxTokenBytes + 1024, 'y') + "</b></a>"},
      {"stop in the middle", ManyElements(6000, "<x></y>"), 9001},
      {"stop at an empty element", "<a><b/><c/></a>", 2},
      {"handler's exception in the middle", ManyElements(6000, ""), -1, 12000},
      {"handler's exception", ManyElements(6000, "<x></y>"), -1, 15000},
  };
  for (const auto& lCase : cCases)
    for (const bool lRaw : {false, true}) {
      SCOPED_TRACE(std::string(lCase.Name) + (lRaw ? " (raw)" : " (plain)"));
      // The parse without read-ahead is the measure; the table states no expected result of its
      // own.
      const TOutcome lDirect = ParseWith(lCase.Bytes, false, lRaw, lCase.StopAt, lCase.ThrowAt);
      const TOutcome lAhead = ParseWith(lCase.Bytes, true, lRaw, lCase.StopAt, lCase.ThrowAt);
      // Keeps two empty lists from passing as equal.
      EXPECT_FALSE(lDirect.Events.isEmpty());
      EXPECT_EQ(lAhead.Events.size(), lDirect.Events.size());
      // Compared as a bool, so a failure does not print tens of thousands of lines.
      EXPECT_TRUE(lAhead.Events == lDirect.Events);
      EXPECT_EQ(lAhead.Errors, lDirect.Errors);
      EXPECT_EQ(lAhead.Message, lDirect.Message);
      EXPECT_EQ(lAhead.Code, lDirect.Code);
      EXPECT_EQ(lAhead.Line, lDirect.Line);
      EXPECT_EQ(lAhead.Column, lDirect.Column);
      EXPECT_EQ(lAhead.Raised, lDirect.Raised);
    }
}

TEST(XMLParserReadAhead, ADeviceErrorOrEndMidwayIsThatOfTheParseWithoutIt)
{
  // A device that fails after a part of the document reads as a document that ends there.
  class TFailingDevice : public QIODevice
  {
  public:
    explicit TFailingDevice(QByteArray pBytes)
        : fBytes(std::move(pBytes))
    {
      open(QIODevice::ReadOnly);
    }

  protected:
    qint64 readData(char* pData, qint64 pMaxSize) override
    {
      // Half the document is served and every later read fails: of 100 bytes the first 50 arrive,
      // then -1.
      if (fPos >= fBytes.size() / 2)
        return -1;
      // Never gives more than asked for, nor anything beyond the half.
      const qint64 lCount = std::min<qint64>(pMaxSize, fBytes.size() / 2 - fPos);
      std::memcpy(pData, fBytes.constData() + fPos, size_t(lCount));
      fPos += lCount;
      return lCount;
    }
    // QIODevice requires it; the device is only read.
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray fBytes;
    // Counts the bytes handed out, which may be ahead of QIODevice's own position because it
    // buffers.
    qint64 fPos = 0;
  };
  const QByteArray lBytes = ManyElements(30000, "");
  // Indexed by the bool of the loop: 0 without read-ahead, 1 with it.
  QStringList lEvents[2];
  QString lMessages[2];
  for (const bool lReadAhead : {false, true}) {
    const Ref<TRecorder> lParser = Make<TRecorder>(true);
    lParser->SetReadAhead(lReadAhead);
    TFailingDevice lDevice(lBytes);
    EXPECT_THROW(lParser->Parse(lDevice), EXMLParseError);
    lEvents[lReadAhead] = lParser->Events;
    lMessages[lReadAhead] = lParser->LastError().ErrorMessage;
  }
  // Makes sure that the failure came midway, after many events, and not at the first read.
  EXPECT_GT(lEvents[0].size(), 1000);
  EXPECT_TRUE(lEvents[1] == lEvents[0]);
  EXPECT_EQ(lMessages[1], lMessages[0]);
  EXPECT_FALSE(lMessages[0].isEmpty());
}

} // namespace
