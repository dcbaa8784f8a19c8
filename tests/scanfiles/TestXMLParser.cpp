// The streaming XML parser base: the five events in document order, what produces none,
// the error record and the bounds.
#include "core/xml/Qiv.XML.Parser.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A parser that writes every event as a line.
class TRecordingParser : public TxmlParserMS
{
public:
  TRecordingParser()
  {
    OnStartDocument = [this] { Events.append(QStringLiteral("start document")); };
    OnEndDocument = [this] { Events.append(QStringLiteral("end document")); };
    OnStartElement = [this](const QString& pUri, const QString& pLocal, const QString& pQName,
                            const QXmlStreamAttributes& pAttributes) {
      QStringList lAttributes;
      for (const QXmlStreamAttribute& lAttribute : pAttributes)
        lAttributes.append(lAttribute.qualifiedName().toString() + QLatin1Char('=') + lAttribute.value().toString());
      Events.append(QStringLiteral("<%1|%2|%3 %4").arg(pUri, pLocal, pQName, lAttributes.join(QLatin1Char(','))));
    };
    OnEndElement = [this](const QString&, const QString& pLocal, const QString&) {
      Events.append(QStringLiteral("</") + pLocal);
    };
    OnCharacters = [this](const QString& pText) { Events.append(QStringLiteral("text ") + pText); };
  }
  void HandleParseError() override { ++Errors; }

  QStringList Events;
  int Errors = 0;
};

void ParseBytes(TxmlParserMS& pParser, const QByteArray& pBytes)
{
  QByteArray lBytes = pBytes;
  QBuffer lBuffer(&lBytes);
  lBuffer.open(QIODevice::ReadOnly);
  pParser.Parse(lBuffer);
}

TEST(XMLParserBase, EventsArriveInDocumentOrderWithoutInstructionsOrNamespaceDeclarations)
{
  const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
  ParseBytes(*lParser, "<?xml version=\"1.0\"?>\r\n<?pi data?><!-- note -->"
                       "<a xmlns:q=\"urn:q\" k=\"v &amp; w\"><q:b q:x=\"1\">t&lt;x</q:b><c/></a>\r\n");
  EXPECT_EQ(lParser->Events, (QStringList{
                                 QStringLiteral("start document"),
                                 QStringLiteral("<|a|a k=v & w"),
                                 QStringLiteral("<urn:q|b|q:b q:x=1"),
                                 QStringLiteral("text t<x"),
                                 QStringLiteral("</b"),
                                 QStringLiteral("<|c|c "),
                                 QStringLiteral("</c"),
                                 QStringLiteral("</a"),
                                 QStringLiteral("end document"),
                             }));
  EXPECT_EQ(lParser->Errors, 0);
  EXPECT_TRUE(lParser->LastError().ErrorMessage.isEmpty());
}

TEST(XMLParserBase, AnErrorIsRecordedWithItsPositionAndEndsTheParse)
{
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    int Line;
  } cCases[] = {
      {"mismatched end tag", "<a>\r\n<b>\r\n</c>\r\n</a>", 3},
      {"truncated", "<a>\r\n<b x=\"1\">\r\n", 3},
      {"two top elements", "<a/>\r\n<b/>", 2},
      {"too deep", QByteArray("<a>").repeated(TxmlParserMS::cMaxDepth + 1), 1},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
    EXPECT_THROW(ParseBytes(*lParser, lCase.Bytes), EXMLParseError);
    EXPECT_EQ(lParser->Errors, 1);
    EXPECT_TRUE(lParser->LastError().FatalError);
    EXPECT_FALSE(lParser->LastError().ErrorMessage.isEmpty());
    EXPECT_NE(lParser->LastError().ErrorCode, 0);
    EXPECT_EQ(lParser->LastError().Line, lCase.Line);
    EXPECT_FALSE(lParser->Events.contains(QStringLiteral("end document")));
  }
}

TEST(XMLParserBase, AStopEndsTheParseWithoutError)
{
  const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
  lParser->OnEndElement = [&](const QString&, const QString& pLocal, const QString&) {
    lParser->Events.append(QStringLiteral("</") + pLocal);
    lParser->StopParsing();
  };
  ParseBytes(*lParser, "<a><b/><c/></a>");
  EXPECT_EQ(lParser->Events.last(), QStringLiteral("</b"));
  EXPECT_EQ(lParser->Errors, 0);
}

TEST(XMLParserBase, AMissingFileRaisesTheFileError)
{
  const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
  EXPECT_THROW(lParser->Parse(QStringLiteral("/nonexistent-folder-of-the-tests/scan.xml")), EOSError);
  EXPECT_TRUE(lParser->Events.isEmpty());
}

} // namespace

namespace {

TEST(XMLParserBase, ATokenLongerThanTheBoundEndsTheParse)
{
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    const char* NeverSeen; // the event of the long token
  } cCases[] = {
      {"attribute", "<a><b x=\"" + QByteArray(TxmlParserMS::cMaxTokenBytes + (1 << 20), 'x') + "\"/></a>", "<|b"},
      {"text", "<a><b>" + QByteArray(TxmlParserMS::cMaxTokenBytes + (1 << 20), 'y') + "</b></a>", "text "},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
    EXPECT_THROW(ParseBytes(*lParser, lCase.Bytes), EXMLParseError);
    EXPECT_TRUE(lParser->LastError().ErrorMessage.contains(QStringLiteral("longer than")))
        << qPrintable(lParser->LastError().ErrorMessage);
    EXPECT_EQ(lParser->Events.filter(QString::fromLatin1(lCase.NeverSeen)).size(), 0);
  }
}

} // namespace
