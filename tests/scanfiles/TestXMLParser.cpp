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

namespace {

TEST(XMLParserBase, TextAndValuesAreDecodedAsXmlRequires)
{
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    QStringList Events; // after the start of the document
  } cCases[] = {
      {"line ends and references in text",
       "<a>l1\r\nl2\rl3 &#65;&#x42;&amp;&lt;&gt;&quot;&apos; \xC3\xA4</a>",
       {QStringLiteral("<|a|a "), QStringLiteral("text l1\nl2\nl3 AB&<>\"' \u00E4"), QStringLiteral("</a")}},
      {"white space in attribute values",
       "<a x='1\r\n2\t3&#10;4'/>",
       {QStringLiteral("<|a|a x=1 2 3\n4"), QStringLiteral("</a")}},
      {"CDATA",
       "<a><![CDATA[x<y&z]]></a>",
       {QStringLiteral("<|a|a "), QStringLiteral("text x<y&z"), QStringLiteral("</a")}},
      {"default namespace and byte-order mark",
       "\xEF\xBB\xBF<!DOCTYPE a [<!ELEMENT a ANY>]><a xmlns=\"urn:d\"><b/></a>",
       {QStringLiteral("<urn:d|a|a "), QStringLiteral("<urn:d|b|b "), QStringLiteral("</b"), QStringLiteral("</a")}},
      {"attributes in their order",
       "<a xmlns:p='urn:p' z='1' p:y='2' x='3'/>",
       {QStringLiteral("<|a|a z=1,p:y=2,x=3"), QStringLiteral("</a")}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
    ParseBytes(*lParser, lCase.Bytes);
    EXPECT_EQ(lParser->Events, QStringList{QStringLiteral("start document")} + lCase.Events +
                                   QStringList{QStringLiteral("end document")});
  }
}

QByteArray ManyAttributes(int pCount)
{
  QByteArray lText;
  for (int i = 0; i < pCount; ++i)
    lText += " x" + QByteArray::number(i) + "=\"\"";
  return lText;
}

QByteArray ManyElements(int pCount)
{
  QByteArray lText;
  for (int i = 0; i < pCount; ++i)
    lText += "<e" + QByteArray::number(i) + "/>";
  return lText;
}

TEST(XMLParserBase, WhatXmlForbidsIsAnErrorAtItsLine)
{
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    int Line;
  } cCases[] = {
      {"bytes that are no UTF-8", "<a>\r\n<b>\xC3\x28</b></a>", 2},
      {"an overlong UTF-8 form", "<a>\r\n\r\n<b>\xC0\xAF</b></a>", 3},
      {"a control character", "<a>\r\n<b>\x01</b></a>", 2},
      {"a character reference to one", "<a>\r\n<b>&#1;</b></a>", 2},
      {"an undeclared entity", "<a>\r\n<b>&nbsp;</b></a>", 2},
      {"an attribute given twice", "<a>\r\n<b x='1' x='2'/></a>", 2},
      {"\"<\" in an attribute value", "<a>\r\n<b x='<'/></a>", 2},
      {"an undeclared prefix", "<a>\r\n<p:b/></a>", 2},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", 1},
      {"a declaration after the start", "\r\n<?xml version=\"1.0\"?><a/>", 2},
      {"text outside the top element", "<a/>\r\nx", 2},
      {"a character reference beyond Unicode that wraps around", "<a>\r\n<b>&#x100000041;</b></a>", 2},
      {"more attributes than a tag may have", "<a>\r\n<b" + ManyAttributes(10001) + "/></a>", 2},
      {"more different names than a document may use", "<a>\r\n" + ManyElements(100001) + "</a>", 2},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
    EXPECT_THROW(ParseBytes(*lParser, lCase.Bytes), EXMLParseError);
    EXPECT_EQ(lParser->Errors, 1);
    EXPECT_EQ(lParser->LastError().Line, lCase.Line);
    EXPECT_FALSE(lParser->LastError().ErrorMessage.isEmpty());
    EXPECT_FALSE(lParser->Events.contains(QStringLiteral("end document")));
  }
}

} // namespace
