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
  // The handlers are members of the object whose this they capture, so they cannot outlive it. A
  // test may replace one after construction, before it starts the parse.
  TRecordingParser()
  {
    OnStartDocument = [this] { Events.append(QStringLiteral("start document")); };
    OnEndDocument = [this] { Events.append(QStringLiteral("end document")); };
    // A start tag becomes "<uri|local|qname attributes", so <q:b q:x="1"> under xmlns:q="urn:q"
    // reads "<urn:q|b|q:b q:x=1". Without attributes the line still ends in a blank, as in "<|c|c
    // ", and expected lists have to include it.
    OnStartElement = [this](const QString& pUri, const QString& pLocal, const QString& pQName,
                            const QXmlStreamAttributes& pAttributes) {
      QStringList lAttributes;
      for (const QXmlStreamAttribute& lAttribute : pAttributes)
        lAttributes.append(lAttribute.qualifiedName().toString() + QLatin1Char('=') + lAttribute.value().toString());
      // The arg() with several strings fills all places in one pass, so a "%1" inside a name or
      // value stays as it is.
      Events.append(QStringLiteral("<%1|%2|%3 %4").arg(pUri, pLocal, pQName, lAttributes.join(QLatin1Char(','))));
    };
    // Only the local name is kept: </q:b> reads "</b".
    OnEndElement = [this](const QString&, const QString& pLocal, const QString&) {
      Events.append(QStringLiteral("</") + pLocal);
    };
    // One line for each event, so a text delivered in two pieces would show as two lines and fail
    // the exact comparisons below.
    OnCharacters = [this](const QString& pText) { Events.append(QStringLiteral("text ") + pText); };
  }
  // Counts the calls, so that a test can tell an error reported once from one reported twice or
  // not at all.
  void HandleParseError() override { ++Errors; }

  QStringList Events;
  int Errors = 0;
};

// Runs one whole parse on the calling thread's stack: the buffer lives until Parse returns or
// throws, and an exception goes on to the test.
void ParseBytes(TxmlParserMS& pParser, const QByteArray& pBytes)
{
  // QBuffer wants a pointer to a QByteArray it could write to, so it gets a local copy. The copy
  // is declared before the buffer and is therefore destroyed after it.
  QByteArray lBytes = pBytes;
  QBuffer lBuffer(&lBytes);
  lBuffer.open(QIODevice::ReadOnly);
  pParser.Parse(lBuffer);
}

TEST(XMLParserBase, EventsArriveInDocumentOrderWithoutInstructionsOrNamespaceDeclarations)
{
  const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
  // The instruction, the comment and the line end after </a> must leave no line, and the xmlns:q
  // declaration must not appear among the attributes of a.
  ParseBytes(*lParser, "<?xml version=\"1.0\"?>\r\n<?pi data?><!-- note -->"
                       "<a xmlns:q=\"urn:q\" k=\"v &amp; w\"><q:b q:x=\"1\">t&lt;x</q:b><c/></a>\r\n");
  // The list is compared as a whole, so an additional, missing or misplaced event fails. The empty
  // element <c/> gives both a start and an end.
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
    // A failure shows in three ways that must agree: the exception, one call of HandleParseError,
    // and the record in LastError, which can still be read after the throw.
    EXPECT_THROW(ParseBytes(*lParser, lCase.Bytes), EXMLParseError);
    EXPECT_EQ(lParser->Errors, 1);
    EXPECT_TRUE(lParser->LastError().FatalError);
    EXPECT_FALSE(lParser->LastError().ErrorMessage.isEmpty());
    EXPECT_NE(lParser->LastError().ErrorCode, 0);
    EXPECT_EQ(lParser->LastError().Line, lCase.Line);
    // The end event stands for a complete document, so a handler may rely on it not coming after
    // an error.
    EXPECT_FALSE(lParser->Events.contains(QStringLiteral("end document")));
  }
}

TEST(XMLParserBase, ADocumentTypeIsRefusedWhereAsked)
{
  // Passed over by default, with its entity declarations unused; an error before any
  // element where the owner refuses it.
  const QByteArray lBytes = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>t</a>";
  // The entity e is declared but not referenced; an ordinary text after the declaration shows that
  // the parse went on past it.
  const Ref<TRecordingParser> lPassing = Make<TRecordingParser>();
  ParseBytes(*lPassing, lBytes);
  EXPECT_TRUE(lPassing->Events.contains(QStringLiteral("text t")));

  const Ref<TRecordingParser> lRefusing = Make<TRecordingParser>();
  // Has to be set before Parse, because the declaration comes ahead of the first element.
  lRefusing->SetRefuseDocumentType(true);
  EXPECT_THROW(ParseBytes(*lRefusing, lBytes), EXMLParseError);
  EXPECT_EQ(lRefusing->Errors, 1);
  EXPECT_EQ(lRefusing->LastError().Line, 2);
  EXPECT_FALSE(lRefusing->Events.contains(QStringLiteral("</a")));
}

TEST(XMLParserBase, AStopEndsTheParseWithoutError)
{
  const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
  // Replaces the recording handler with one that also stops the parse from inside an event. The
  // parser is captured by reference, so the function stored in it holds no Ref to its own owner.
  lParser->OnEndElement = [&](const QString&, const QString& pLocal, const QString&) {
    lParser->Events.append(QStringLiteral("</") + pLocal);
    lParser->StopParsing();
  };
  // A stop is no failure: the call returns normally here, and an exception would fail the test.
  ParseBytes(*lParser, "<a><b/><c/></a>");
  // The end of b is the event that asked for the stop, and nothing may follow it: no event for c,
  // no end of a and no "end document".
  EXPECT_EQ(lParser->Events.last(), QStringLiteral("</b"));
  EXPECT_EQ(lParser->Errors, 0);
}

TEST(XMLParserBase, AMissingFileRaisesTheFileError)
{
  const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
  // This overload takes a path. A file that cannot be opened is not a parse error, so the
  // exception has another type, and not even "start document" is given.
  EXPECT_THROW(lParser->Parse(QStringLiteral("/nonexistent-folder-of-the-tests/scan.xml")), EOSError);
  EXPECT_TRUE(lParser->Events.isEmpty());
}

} // namespace

namespace {

TEST(XMLParserBase, ATokenLongerThanTheBoundEndsTheParse)
{
  // Both tokens exceed the bound by 1 MiB (1 << 20 bytes). In the first case the long value makes
  // the whole start tag of b too long, in the second it is the text between the tags.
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
    // The message is checked because any other fault in the document would raise the same
    // exception type.
    EXPECT_TRUE(lParser->LastError().ErrorMessage.contains(QStringLiteral("longer than")))
        << qPrintable(lParser->LastError().ErrorMessage);
    // filter() keeps the lines that contain the given string, so the start of an event's line is
    // enough and the huge token need not be repeated here.
    EXPECT_EQ(lParser->Events.filter(QString::fromLatin1(lCase.NeverSeen)).size(), 0);
  }
}

} // namespace

namespace {

TEST(XMLParserBase, TextAndValuesAreDecodedAsXmlRequires)
{
  // In text both "\r\n" and a lone "\r" become "\n". In an attribute value a line end or tab
  // becomes one blank, while the reference &#10; keeps its line feed: '1\r\n2\t3&#10;4' gives "1 2
  // 3\n4". CDATA arrives as ordinary text, and neither the byte-order mark nor the type
  // declaration gives an event.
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
    // The table leaves out the start and end events common to all cases; they are added here so
    // that the complete list is compared.
    EXPECT_EQ(lParser->Events, QStringList{QStringLiteral("start document")} + lCase.Events +
                                   QStringList{QStringLiteral("end document")});
  }
}

TEST(XMLParserBase, SkippedBlankTextGivesNoEventAndLeavesOtherTextAndPositions)
{
  // Runs of blanks, tabs and line ends between elements go; text with anything else in it
  // (a no-break space too) stays as it stands; an error after them is at the same place.
  const QByteArray lDocument = "<a>\r\n\t <b> x </b>  <c>\xC2\xA0</c>\n<!-- n -->\n<d>\n</d></a>\n";
  // Blank text is dropped even where it is an element's whole content, as in d. Text that is kept
  // is not trimmed: " x " keeps both blanks, hence the two blanks after the word "text".
  const QStringList lKept{QStringLiteral("<|a|a "), QStringLiteral("<|b|b "), QStringLiteral("text  x "),
                          QStringLiteral("</b"),    QStringLiteral("<|c|c "), QStringLiteral("text \u00A0"),
                          QStringLiteral("</c"),    QStringLiteral("<|d|d "), QStringLiteral("</d"),
                          QStringLiteral("</a")};
  // Skipping has to give the same result with the read-ahead thread and without it, so both ways
  // run through the same checks.
  for (const bool lReadAhead : {false, true}) {
    SCOPED_TRACE(lReadAhead ? "read ahead" : "on the parser's thread");
    const Ref<TRecordingParser> lParser = Make<TRecordingParser>();
    lParser->SetReadAhead(lReadAhead);
    lParser->SetSkipBlankText(true);
    ParseBytes(*lParser, lDocument);
    EXPECT_EQ(lParser->Events,
              QStringList{QStringLiteral("start document")} + lKept + QStringList{QStringLiteral("end document")});

    // The parser that does not skip supplies the expected error, so the message and column need
    // not be written down here.
    const Ref<TRecordingParser> lPlain = Make<TRecordingParser>();
    lPlain->SetReadAhead(lReadAhead);
    const Ref<TRecordingParser> lSkipping = Make<TRecordingParser>();
    lSkipping->SetReadAhead(lReadAhead);
    lSkipping->SetSkipBlankText(true);
    const QByteArray lBroken = "<a>\n  <b>\n\t</b>\n  </c></a>";
    EXPECT_THROW(ParseBytes(*lPlain, lBroken), EXMLParseError);
    EXPECT_THROW(ParseBytes(*lSkipping, lBroken), EXMLParseError);
    EXPECT_EQ(lSkipping->LastError().Line, 4);
    EXPECT_EQ(lSkipping->LastError().Line, lPlain->LastError().Line);
    EXPECT_EQ(lSkipping->LastError().Column, lPlain->LastError().Column);
    EXPECT_EQ(lSkipping->LastError().ErrorMessage, lPlain->LastError().ErrorMessage);
    // Shows that the blank text inside b is an event of its own without skipping; otherwise its
    // absence from the other parser would prove nothing.
    EXPECT_TRUE(lPlain->Events.contains(QStringLiteral("text \n\t")));
    EXPECT_FALSE(lSkipping->Events.contains(QStringLiteral("text \n\t")));
  }
}

// Gives x0="" x1="" and so on, each with a blank before it, so the result can directly follow a
// tag's name. The names all differ, so a refusal cannot come from a repeated attribute.
QByteArray ManyAttributes(int pCount)
{
  QByteArray lText;
  for (int i = 0; i < pCount; ++i)
    lText += " x" + QByteArray::number(i) + "=\"\"";
  return lText;
}

// Gives <e0/><e1/> and so on as siblings: each adds a new name but no depth, so the depth bound
// plays no part.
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
      {"an attribute given twice after a tag with the same ones", "<a><b x='1' y='2'/>\r\n<b x='1' y='2' x='3'/></a>",
       2},
      {"an attribute given twice after a tag that had it once", "<a><b y='2' x='1'/>\r\n<b x='1' x='3'/></a>", 2},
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
    // One fault is reported once, whichever rule was broken.
    EXPECT_EQ(lParser->Errors, 1);
    EXPECT_EQ(lParser->LastError().Line, lCase.Line);
    EXPECT_FALSE(lParser->LastError().ErrorMessage.isEmpty());
    EXPECT_FALSE(lParser->Events.contains(QStringLiteral("end document")));
  }
}

} // namespace

namespace {

// The attributes of a start tag as the plain event gives them, as one line.
QStringList PlainAttributes(const QByteArray& pDocument)
{
  // Each attribute reads "uri|qname=value", so q:x="1" in the namespace urn:q gives "urn:q|q:x=1"
  // and an unprefixed y="2" gives "|y=2". A tag without attributes adds an empty string, which
  // keeps the list at one entry for each start tag.
  const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
  QStringList lTags;
  lParser->OnStartElement = [&lTags](const QString&, const QString&, const QString&,
                                     const QXmlStreamAttributes& pAttributes) {
    QStringList lAttributes;
    for (const QXmlStreamAttribute& lAttribute : pAttributes)
      lAttributes.append(lAttribute.namespaceUri().toString() + QLatin1Char('|') +
                         lAttribute.qualifiedName().toString() + QLatin1Char('=') + lAttribute.value().toString());
    lTags.append(lAttributes.join(QLatin1Char(',')));
  };
  // The handler refers to the local list, which is sound because it runs only inside this call. A
  // faulty document throws out of the function, so it is meant for well-formed ones.
  ParseBytes(*lParser, pDocument);
  return lTags;
}

TEST(XMLParserBase, RawAttributesAreThoseOfThePlainEvent)
{
  // The values must hold no comma, because the comparison below splits a tag's line at commas.
  const QByteArray cDocuments[] = {
      "<a k=\"v &amp; w\" n='12' e=\"\"/>",
      "<a t=\"x\ty\r\nz&#10;\" u=\"&#x20AC;&lt;&gt;&quot;&apos;\"><b s=\"\xC3\xA4\xE2\x82\xAC\"/></a>",
      "<a xmlns:q=\"urn:q\" q:x=\"1\" y=\"2\" xml:lang=\"de\"><q:b q:z=\"3\"/></a>",
      "<a xmlns=\"urn:d\" first=\"1\" second=\"two words\"/>",
      // Tags of one name with the same, fewer, more and reordered attributes.
      "<a><b x='1' y='2'/><b x='3' y='4'/><b y='5' x='6'/><b x='7'/><b x='8' y='9' z='0'/><b/><b x='1' y='2'/></a>",
  };
  for (const QByteArray& lDocument : cDocuments) {
    SCOPED_TRACE(lDocument.constData());
    const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
    QStringList lFromBytes;
    QStringList lAsQt;
    bool lPlainCalled = false;
    // Both handlers are set on purpose: the raw one takes the place of the plain one, and this one
    // must not be called as well.
    lParser->OnStartElement = [&lPlainCalled](const QString&, const QString&, const QString&,
                                              const QXmlStreamAttributes&) { lPlainCalled = true; };
    lParser->OnStartElementRaw = [&](const QString&, const QString&, const QString&,
                                     const TXMLRawAttributes& pAttributes) {
      QStringList lBytes;
      for (const TXMLRawAttributes::TItem& lItem : pAttributes) {
        // Names and values are UTF-8 bytes given by pointer and size, so the size is passed on and
        // no terminating zero is relied on.
        lBytes.append(QString::fromUtf8(lItem.Name.data(), qsizetype(lItem.Name.size())) + QLatin1Char('=') +
                      QString::fromUtf8(lItem.Value.data(), qsizetype(lItem.Value.size())));
        // The lookup by name must give the same decoded value as walking the items.
        EXPECT_EQ(pAttributes.Text(lItem.Name), QString::fromUtf8(lItem.Value.data(), qsizetype(lItem.Value.size())));
      }
      lFromBytes.append(lBytes.join(QLatin1Char(',')));
      QStringList lQt;
      // The same event can also hand out its attributes as Qt's type. They must match the plain
      // event in order, namespace and value.
      for (const QXmlStreamAttribute& lAttribute : pAttributes.Qt())
        lQt.append(lAttribute.namespaceUri().toString() + QLatin1Char('|') + lAttribute.qualifiedName().toString() +
                   QLatin1Char('=') + lAttribute.value().toString());
      lAsQt.append(lQt.join(QLatin1Char(',')));
    };
    ParseBytes(*lParser, lDocument);
    EXPECT_FALSE(lPlainCalled);
    const QStringList lPlain = PlainAttributes(lDocument);
    EXPECT_EQ(lAsQt, lPlain);
    // The bytes carry the same names and values as the plain event.
    QStringList lPlainWithoutUris;
    // The raw items carry the qualified name without its namespace. Everything up to the first "|"
    // is therefore cut from the plain lines, and "urn:q|q:x=1" becomes "q:x=1".
    for (const QString& lTag : lPlain) {
      QStringList lAttributes;
      for (const QString& lAttribute : lTag.split(QLatin1Char(','), Qt::SkipEmptyParts))
        lAttributes.append(lAttribute.section(QLatin1Char('|'), 1));
      lPlainWithoutUris.append(lAttributes.join(QLatin1Char(',')));
    }
    EXPECT_EQ(lFromBytes, lPlainWithoutUris);
  }
}

TEST(XMLParserBase, RawAttributesErrorsAreThoseOfThePlainEvent)
{
  // The faults are an undeclared entity, a repeated attribute and an undeclared prefix, each in
  // the second tag, so that a correct tag comes before it.
  const QByteArray cDocuments[] = {
      "<a>\n<b x=\"&bogus;\"/></a>",
      "<a>\n<b x=\"1\" x=\"2\"/></a>",
      "<a>\n<b q:x=\"1\"/></a>",
  };
  for (const QByteArray& lDocument : cDocuments) {
    SCOPED_TRACE(lDocument.constData());
    const Ref<TxmlParserMS> lPlain = Make<TxmlParserMS>();
    // Does nothing, but makes this parser deliver its start tags through the plain event, whose
    // errors are the measure for the raw one.
    lPlain->OnStartElement = [](const QString&, const QString&, const QString&, const QXmlStreamAttributes&) {};
    EXPECT_THROW(ParseBytes(*lPlain, lDocument), EXMLParseError);
    const Ref<TxmlParserMS> lRaw = Make<TxmlParserMS>();
    QStringList lTags;
    lRaw->OnStartElementRaw = [&lTags](const QString&, const QString& pLocal, const QString&,
                                       const TXMLRawAttributes&) { lTags.append(pLocal); };
    EXPECT_THROW(ParseBytes(*lRaw, lDocument), EXMLParseError);
    EXPECT_EQ(lTags, QStringList{QStringLiteral("a")}); // the faulty tag gave no event
    EXPECT_EQ(lRaw->LastError().ErrorMessage, lPlain->LastError().ErrorMessage);
    EXPECT_EQ(lRaw->LastError().Line, lPlain->LastError().Line);
    // The same column as well: the place of an error must not depend on the kind of handler.
    EXPECT_EQ(lRaw->LastError().Column, lPlain->LastError().Column);
  }
}

TEST(XMLParserBase, PlainNumbersAreReadFromTheBytesAndOthersAreLeft)
{
  // Plain tells whether the reader accepts the text, and Value counts only if it does. Eighteen
  // digits are accepted and nineteen are not, although 1000000000000000000 would fit an int64_t.
  // The unsigned reader goes up to 4294967295, and one more must be refused instead of wrapping to
  // 0.
  const struct
  {
    const char* Text;
    bool Signed;
    bool Plain;
    int64_t Value;
  } cCases[] = {
      {"0", true, true, 0},
      {"48338605969317", true, true, 48338605969317},
      {"-1", true, true, -1},
      {"007", true, true, 7},
      {"999999999999999999", true, true, 999999999999999999},
      {"1000000000000000000", true, false, 0}, // left to the caller's own reading
      {"", true, false, 0},
      {"-", true, false, 0},
      {" 5", true, false, 0},
      {"+5", true, false, 0},
      {"5x", true, false, 0},
      {"4294967295", false, true, 4294967295},
      {"4294967296", false, false, 0},
      {"-1", false, false, 0},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Text);
    if (lCase.Signed) {
      // Starts with a number that no row expects, so a reader that reports success without storing
      // a value is noticed.
      int64_t lValue = -42;
      EXPECT_EQ(TXMLRawAttributes::PlainInt64(lCase.Text, lValue), lCase.Plain);
      // After a refusal the variable is not looked at; nothing is required of its content then.
      if (lCase.Plain) {
        EXPECT_EQ(lValue, lCase.Value);
      }
    } else {
      uint32_t lValue = 42;
      // Other rules than for the signed reader: "-1" is refused here and accepted there.
      EXPECT_EQ(TXMLRawAttributes::PlainUInt32(lCase.Text, lValue), lCase.Plain);
      if (lCase.Plain) {
        EXPECT_EQ(lValue, uint32_t(lCase.Value));
      }
    }
  }
}

} // namespace
