/*
 * Checks the XML helpers in two layers: DOM reads and writes through X, and text or file
 * operations through TXMLUtils. The DOM tests look up child elements by name, write typed values
 * as text and read them back, and confirm what the output variable holds when nothing is found.
 * The text tests feed short strings through filtering, character references and attribute lookup.
 * The file tests write documents to a test folder, then read, validate or edit them there.
 * Failures surface in three ways: a false or null result, an empty optional, or EConvertError for
 * text that exists but cannot be converted.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDomElement>
#include <QLocale>
#include <QXmlStreamReader>

namespace {

using X = TQIVXMLDomElement;

// Each test gets a fresh copy of the small document, so tests may add and remove nodes freely.
class XmlDom : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // ABC and abc differ only in case, which lets tests tell the first match from the last. Num
    // holds text that is not a number, and String0 and Item feed the string list test.
    fDocument = X::GetXMLDocumentByXMLString(
        QStringLiteral("<Root><ABC>first</ABC><abc>second</abc><Num>12a</Num><String0>one</String0>"
                       "<Item>two</Item><Other>x</Other></Root>"));
    fRoot = fDocument.documentElement();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a null
    // root.
    ASSERT_FALSE(fRoot.isNull());
  }
  QDomDocument fDocument;
  // QDom nodes are handles to shared data: a child added through fRoot also appears in fDocument.
  QDomNode fRoot;
};

TEST_F(XmlDom, SubNodesAreFoundIgnoringCaseFirstFirst)
{
  QString lText;
  EXPECT_TRUE(X::ReadString(QStringLiteral("abc"), fRoot, fDocument, lText));
  EXPECT_EQ(lText, QStringLiteral("first"));
  // An empty name selects the given node itself, not a child.
  EXPECT_EQ(X::GetSubNode(QString(), fRoot, fDocument, false), fRoot);
  // Even with creation requested, a null parent yields a null node because there is nothing to
  // attach to.
  EXPECT_TRUE(X::GetSubNode(QStringLiteral("x"), QDomNode(), fDocument, true).isNull());
  EXPECT_FALSE(X::SubNodeExists(QStringLiteral("New"), fRoot, fDocument));
  const QDomNode lNew = X::GetSubNode(QStringLiteral("New"), fRoot, fDocument, true);
  EXPECT_EQ(fRoot.lastChild(), lNew);
  EXPECT_TRUE(X::SubNodeExists(QStringLiteral("NEW"), fRoot, fDocument));
  // lText still holds "first" here, so the empty result below shows that a failed read clears it.
  EXPECT_FALSE(X::ReadString(QStringLiteral("Missing"), fRoot, fDocument, lText));
  EXPECT_TRUE(lText.isEmpty());
}

TEST_F(XmlDom, TypedValuesRoundTripAndMissingOnesGiveTheDefault)
{
  X::WriteBool(QStringLiteral("B"), fRoot, fDocument, true);
  // The smallest int32 is spelled as a subtraction because 2147483648 does not fit in an int
  // before the minus sign is applied.
  X::WriteInteger(QStringLiteral("I"), fRoot, fDocument, -2147483647 - 1);
  X::WriteInt64(QStringLiteral("L"), fRoot, fDocument, -9000000000000000000LL);
  // 1.5 is exact in binary, which is why plain equality is enough after the round trip.
  X::WriteFloat(QStringLiteral("F"), fRoot, fDocument, 1.5);
  X::WriteString(QStringLiteral("S"), fRoot, fDocument, QStringLiteral("a<b"));
  X::WriteString(QStringLiteral("S"), fRoot, fDocument, QStringLiteral("c")); // replaces
  // Through the text form and back.
  QDomDocument lDocument = X::GetXMLDocumentByXMLString(fDocument.toString());
  QDomNode lRoot = lDocument.documentElement();
  bool lBool = false;
  int32_t lInt = 0;
  int64_t lInt64 = 0;
  double lFloat = 0;
  QString lString;
  // The default is false, so a true result can come only from the stored text. The lowercase name
  // also has to find the element written as B.
  EXPECT_TRUE(X::ReadBool(QStringLiteral("b"), lRoot, lDocument, lBool, false));
  EXPECT_TRUE(lBool);
  EXPECT_TRUE(X::ReadInteger(QStringLiteral("I"), lRoot, lDocument, lInt, 0));
  EXPECT_EQ(lInt, -2147483647 - 1);
  EXPECT_TRUE(X::ReadInt64(QStringLiteral("L"), lRoot, lDocument, lInt64, 0));
  EXPECT_EQ(lInt64, -9000000000000000000LL);
  EXPECT_TRUE(X::ReadFloat(QStringLiteral("F"), lRoot, lDocument, lFloat, 0));
  EXPECT_EQ(lFloat, 1.5);
  EXPECT_TRUE(X::ReadString(QStringLiteral("S"), lRoot, lDocument, lString));
  EXPECT_EQ(lString, QStringLiteral("c"));
  QString lText;
  X::ReadString(QStringLiteral("B"), lRoot, lDocument, lText);
  EXPECT_EQ(lText, QStringLiteral("True"));

  // lInt holds the smallest int32 from the read above, so 7 must come from the default argument.
  EXPECT_FALSE(X::ReadInteger(QStringLiteral("Missing"), lRoot, lDocument, lInt, 7));
  EXPECT_EQ(lInt, 7);
  EXPECT_FALSE(X::ReadBool(QStringLiteral("Missing"), lRoot, lDocument, lBool, false));
  EXPECT_FALSE(lBool);
  EXPECT_FALSE(X::ReadFloat(QStringLiteral("Missing"), lRoot, lDocument, lFloat, 2.25));
  EXPECT_EQ(lFloat, 2.25);
  // The default covers a missing element, not a malformed one: "12a" throws instead of giving 0 or
  // the leading 12.
  EXPECT_THROW(X::ReadInteger(QStringLiteral("Num"), fRoot, fDocument, lInt, 0), EConvertError);
}

TEST(XmlDomConversions, TextForms)
{
  // Words match in any case and numbers count as true when nonzero, so "-3" is true.
  const struct
  {
    const char* Text;
    bool Expected;
  } lBools[] = {{"true", true}, {"FALSE", false}, {"1", true}, {"0", false}, {"-3", true}};
  for (const auto& lCase : lBools)
    EXPECT_EQ(X::StrToBoolXML(QString::fromUtf8(lCase.Text)), lCase.Expected) << lCase.Text;
  EXPECT_THROW(X::StrToBoolXML(QStringLiteral("yes")), EConvertError);
  // A dollar sign marks hexadecimal: $FF is 15 * 16 + 15 = 255.
  EXPECT_EQ(X::StrToInt64XML(QStringLiteral("$FF")), 255);
  // Twenty digits exceed the int64 maximum of about 9.2e18, and the conversion throws instead of
  // wrapping.
  EXPECT_THROW(X::StrToInt64XML(QStringLiteral("99999999999999999999")), EConvertError);
  QDomDocument lDocument;
  QDomNode lRoot = lDocument.appendChild(lDocument.createElement(QStringLiteral("r")));
  int32_t lInt = 0;
  // 2147483648 is one above the int32 maximum. The read must reject it, not wrap it to
  // -2147483648.
  X::WriteString(QStringLiteral("Big"), lRoot, lDocument, QStringLiteral("2147483648"));
  EXPECT_THROW(X::ReadInteger(QStringLiteral("Big"), lRoot, lDocument, lInt, 0), EConvertError);
}

TEST(XmlDomConversions, FloatsUseAPointUnderADecimalCommaLocale)
{
  // Captures the current default locale, which is process-wide and must be put back for later
  // tests. The checks up to that point use EXPECT because a failed ASSERT would return before the
  // restore.
  const QLocale lPrevious;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(X::FloatToXMLStr(1.5), QStringLiteral("1.5"));
  EXPECT_EQ(X::XMLStrToFloat(QStringLiteral("1.5")), 1.5);
  // Reading accepts a comma as well as a point, while writing produces a point even under the
  // German locale.
  EXPECT_EQ(X::XMLStrToFloat(QStringLiteral("1,5")), 1.5);
  QDomDocument lDocument;
  QDomNode lRoot = lDocument.appendChild(lDocument.createElement(QStringLiteral("r")));
  X::WriteFloatAttribute(QStringLiteral("f"), lRoot, 0.25);
  double lValue = 0;
  EXPECT_TRUE(X::ReadFloatAttribute(QStringLiteral("f"), lRoot, lValue));
  EXPECT_EQ(lValue, 0.25);
  EXPECT_EQ(lRoot.toElement().attribute(QStringLiteral("f")), QStringLiteral("0.25"));
  QLocale::setDefault(lPrevious);
  // This read takes no default: a missing attribute sets the output to 0, replacing the 0.25 left
  // from above.
  EXPECT_FALSE(X::ReadFloatAttribute(QStringLiteral("missing"), lRoot, lValue));
  EXPECT_EQ(lValue, 0);
}

TEST_F(XmlDom, CDataTwiceKeepsTwoSectionsReadJoined)
{
  // The last argument requests a CDATA section. Unlike a plain write, a second such write to the
  // same element adds a section beside the first.
  X::WriteString(QStringLiteral("C"), fRoot, fDocument, QStringLiteral("one]"), true);
  X::WriteString(QStringLiteral("C"), fRoot, fDocument, QStringLiteral("two"), true);
  const QDomNode lNode = X::GetSubNode(QStringLiteral("C"), fRoot, fDocument, false);
  ASSERT_EQ(lNode.childNodes().count(), 2);
  EXPECT_TRUE(lNode.firstChild().isCDATASection());
  QString lText;
  EXPECT_TRUE(X::ReadString(QStringLiteral("C"), fRoot, fDocument, lText));
  EXPECT_EQ(lText, QStringLiteral("one]two"));
  // The first section's own bracket sits directly before the "]]>" terminator, giving three
  // brackets in a row, and must survive as content.
  EXPECT_EQ(X::GetNodeXML(lNode), QStringLiteral("<C><![CDATA[one]]]><![CDATA[two]]></C>"));
}

TEST_F(XmlDom, StringListsFromItemsOrDelimitedText)
{
  QStringList lLines;
  // Collects the text of String0 and Item in document order and passes over ABC, Num and Other.
  EXPECT_TRUE(X::ReadStrings(lLines, fRoot, fDocument));
  EXPECT_EQ(lLines, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
  // DelimitedText takes precedence, so "gone" never appears. Semicolons separate entries, quotes
  // protect a semicolon inside an entry, and a doubled quote inside quotes stands for one: "d
  // ""e""" becomes d "e".
  QDomDocument lDocument = X::GetXMLDocumentByXMLString(
      QStringLiteral("<r><String0>gone</String0><DelimitedText>a;\"b;c\";\"d \"\"e\"\"\"</DelimitedText></r>"));
  EXPECT_TRUE(X::ReadStrings(lLines, lDocument.documentElement(), lDocument));
  EXPECT_EQ(lLines, QStringList({QStringLiteral("a"), QStringLiteral("b;c"), QStringLiteral("d \"e\"")}));
  lDocument = X::GetXMLDocumentByXMLString(QStringLiteral("<r><Other/></r>"));
  // With neither form present the read fails and empties the list, which still held three entries.
  EXPECT_FALSE(X::ReadStrings(lLines, lDocument.documentElement(), lDocument));
  EXPECT_TRUE(lLines.isEmpty());
}

TEST_F(XmlDom, AttributesAndRemoval)
{
  QString lValue;
  EXPECT_FALSE(X::ReadAttribute(QStringLiteral("a"), fRoot, lValue));
  X::WriteAttribute(QStringLiteral("a"), fRoot, QStringLiteral("v"));
  EXPECT_TRUE(X::ReadAttribute(QStringLiteral("a"), fRoot, lValue));
  EXPECT_EQ(lValue, QStringLiteral("v"));
  X::WriteAttribute(QStringLiteral("a"), QDomNode(), QStringLiteral("v")); // no node: nothing

  // Matching ignores case here too, so asking for ABC removes the later abc element. The read
  // below then still finds "first"; a case-sensitive match would have left "second".
  EXPECT_TRUE(X::RemoveSubNode(fRoot, QStringLiteral("ABC"))); // the last of that name
  QString lText;
  X::ReadString(QStringLiteral("abc"), fRoot, fDocument, lText);
  EXPECT_EQ(lText, QStringLiteral("first"));
  EXPECT_FALSE(X::RemoveSubNode(fRoot, QStringLiteral("None")));
  EXPECT_FALSE(X::RemoveSubNode(QDomNode(), QStringLiteral("ABC")));
  X::RemoveSubNodes(fRoot);
  EXPECT_FALSE(fRoot.hasChildNodes());
}

TEST(XmlText, FilterInvalidCharsOutsideCData)
{
  // Mixes a raw form feed with references to code points XML 1.0 does not allow, including a lone
  // surrogate.
  const QString lBad = QStringLiteral("\f&#x1;&#Xb;&#xD800;");
  const QString lIn = QStringLiteral("a") + lBad + QStringLiteral("<![CDATA[") + lBad + QStringLiteral("]]>b") + lBad +
                      QStringLiteral("&#x9;&#xE9;");
  // The bad sequence disappears before and after the CDATA section but stays untouched inside it,
  // where references are plain text. References to allowed characters, tab and U+00E9, are kept as
  // written.
  EXPECT_EQ(TXMLUtils::FilterInvalidChars(lIn),
            QStringLiteral("a<![CDATA[") + lBad + QStringLiteral("]]>b&#x9;&#xE9;"));
  EXPECT_EQ(TXMLUtils::FilterInvalidChars(QStringLiteral("x") + QChar(0xFFFE) + QChar(0x1F) + QStringLiteral("\t\r\n")),
            QStringLiteral("x\t\r\n"));
}

TEST(XmlText, NumericCharacterReferences)
{
  // References are made per UTF-16 unit, so U+1F600 becomes its surrogate pair: 0xD83D is 55357
  // and 0xDE00 is 56832.
  EXPECT_EQ(TXMLUtils::ConvertToNumericCharacterReference(QString::fromUtf8("a\u00e9\U0001F600")),
            QStringLiteral("a&#233;&#55357;&#56832;"));
}

TEST(XmlText, AttributeByQualifiedNameWithDefault)
{
  // The value of y is U+E000 followed by 0001, which the getter turns into the single character
  // U+0001. XML 1.0 cannot carry that character directly.
  QXmlStreamReader lReader(QString(QStringLiteral("<a x=\"1\" y=\"") + QChar(0xE000) + QStringLiteral("0001\"/>")));
  // The reader has to stand on the start element before its attributes are available.
  ASSERT_TRUE(lReader.readNextStartElement());
  const QXmlStreamAttributes lAttributes = lReader.attributes();
  const QString lDefault = QStringLiteral("d");
  EXPECT_EQ(TXMLUtils::GetValueFromAttributeByQName(&lAttributes, QStringLiteral("x"), lDefault), QStringLiteral("1"));
  EXPECT_EQ(TXMLUtils::GetValueFromAttributeByQName(&lAttributes, QStringLiteral("y"), lDefault), QString(QChar(1)));
  EXPECT_EQ(TXMLUtils::GetValueFromAttributeByQName(&lAttributes, QStringLiteral("z"), lDefault), lDefault);
  EXPECT_EQ(TXMLUtils::GetValueFromAttributeByQName(nullptr, QStringLiteral("x"), lDefault), lDefault);
}

// Adds nothing to its base; it gives the file tests a suite name of their own.
class XmlFiles : public TFileTestFolder
{
};

TEST_F(XmlFiles, ReadAndSaveWholeDocuments)
{
  const QString lMissing = PathOf(QStringLiteral("missing.xml"));
  // The flag decides what a missing file means: true gives no document, false gives a new one with
  // an XML declaration and no root element.
  EXPECT_FALSE(TXMLUtils::ReadXMLDocumentFromFile(lMissing, true).has_value());
  std::optional<QDomDocument> lEmpty = TXMLUtils::ReadXMLDocumentFromFile(lMissing, false);
  ASSERT_TRUE(lEmpty.has_value());
  EXPECT_TRUE(lEmpty->documentElement().isNull());
  EXPECT_TRUE(
      lEmpty->toString().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>")));

  const QString lBroken = PathOf(QStringLiteral("broken.xml"));
  WriteFile(lBroken, "<a><b></a>");
  EXPECT_FALSE(TXMLUtils::ReadXMLDocumentFromFile(lBroken, true).has_value());
  EXPECT_FALSE(TXMLUtils::IsValidXMLFile(lBroken));
  EXPECT_FALSE(TXMLUtils::IsValidXMLFile(lMissing));

  QDomDocument lDocument = X::GetXMLDocumentByXMLString(QStringLiteral("<Settings><Name>x\u00e9</Name></Settings>"));
  // Neither new nor folder exists yet, so a successful save also shows that parent folders are
  // created.
  const QString lSaved = PathOf(QStringLiteral("new/folder/s.xml"));
  EXPECT_TRUE(TXMLUtils::WriteXMLDocumentToFile(&lDocument, lSaved));
  // A null document is refused, and the file saved just before must still validate afterwards.
  EXPECT_FALSE(TXMLUtils::WriteXMLDocumentToFile(nullptr, lSaved));
  EXPECT_TRUE(TXMLUtils::IsValidXMLFile(lSaved));
  std::optional<QDomDocument> lRead = TXMLUtils::ReadXMLDocumentFromFile(lSaved, true);
  ASSERT_TRUE(lRead.has_value());
  QString lText;
  X::ReadString(QStringLiteral("Name"), lRead->documentElement(), *lRead, lText);
  EXPECT_EQ(lText, QStringLiteral("x\u00e9"));

  // A regular file named "file" blocks the path, so no folder can be made beneath it and the write
  // reports false.
  WriteFile(PathOf(QStringLiteral("file")), "x");
  EXPECT_FALSE(TXMLUtils::WriteXMLDocumentToFile(&lDocument, PathOf(QStringLiteral("file/under/s.xml"))));
}

TEST_F(XmlFiles, FilesTooLargeTooDeepOrNotRegularAreNotDocuments)
{
  // Builds balanced tags, for example <a><a></a></a> for a depth of 2.
  auto Nested = [](int pDepth) {
    QByteArray lText;
    for (int i = 0; i < pDepth; ++i)
      lText += "<a>";
    for (int i = 0; i < pDepth; ++i)
      lText += "</a>";
    return lText;
  };
  // The padding goes into a comment, so file size grows without adding depth. Head and tail take
  // 14 bytes each, which the filler length subtracts to hit the limit exactly or pass it by one
  // byte.
  const QByteArray lHead = "<Settings><!--";
  const QByteArray lTail = "--></Settings>";
  struct TCase
  {
    const char* Name;
    QByteArray Content;
    bool Valid;
  };
  const TCase cCases[] = {
      {"nested to the limit", Nested(TXMLUtils::cMaxElementDepth), true},
      {"nested one level deeper", Nested(TXMLUtils::cMaxElementDepth + 1), false},
      {"nested 20000 levels", Nested(20000), false},
      {"at the size limit",
       lHead + QByteArray(qsizetype(TXMLUtils::cMaxSettingsFileSize) - lHead.size() - lTail.size(), 'x') + lTail, true},
      {"one byte above the size limit",
       lHead + QByteArray(qsizetype(TXMLUtils::cMaxSettingsFileSize) + 1 - lHead.size() - lTail.size(), 'x') + lTail,
       false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = PathOf(QStringLiteral("case.xml"));
    WriteFile(lPath, lCase.Content);
    EXPECT_EQ(TXMLUtils::ReadXMLDocumentFromFile(lPath, true).has_value(), lCase.Valid);
    EXPECT_EQ(TXMLUtils::IsValidXMLFile(lPath), lCase.Valid);
    // Parsing from a string enforces the depth limit but not the file size limit. Invalid cases
    // starting with <a> are the too-deep ones and give a null root; the oversized comment still
    // parses here.
    EXPECT_EQ(X::GetXMLDocumentByXMLString(QString::fromUtf8(lCase.Content)).documentElement().isNull(),
              !lCase.Valid && lCase.Content.startsWith("<a>"));
  }
  QDomDocument lDocument;
  QString lMessage;
  int lLine = 0;
  int lColumn = 0;
  EXPECT_FALSE(
      TXMLUtils::SetContent(lDocument, "<r>\n" + Nested(TXMLUtils::cMaxElementDepth), &lMessage, &lLine, &lColumn));
  EXPECT_EQ(lMessage, QStringLiteral("elements nested deeper than %1 levels").arg(TXMLUtils::cMaxElementDepth));
  EXPECT_EQ(lLine, 2);
  EXPECT_EQ(lColumn, 3 * TXMLUtils::cMaxElementDepth);
  EXPECT_TRUE(lDocument.documentElement().isNull());

  // Opening a FIFO for reading normally waits for a writer, and none exists here. The calls run
  // through RunGuarded and must both answer false, giving 0, instead of waiting.
  const QString lFifo = PathOf(QStringLiteral("fifo.xml"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  EXPECT_EQ(RunGuarded([&] {
              return TXMLUtils::ReadXMLDocumentFromFile(lFifo, true).has_value() || TXMLUtils::IsValidXMLFile(lFifo);
            }),
            0);
}

TEST_F(XmlFiles, ReplaceTagContentFollowsTheDottedPath)
{
  const QString lPath = PathOf(QStringLiteral("v.xml"));
  // Version occurs at several places so that a match on the name alone would change the wrong
  // element.
  const QByteArray lOriginal =
      "<?xml version=\"1.0\"?><Root><Other><Version>0</Version></Other><Version>1</Version><Version>2</Version>"
      "<a.b><Version>3</Version></a.b></Root>";
  WriteFile(lPath, lOriginal);
  EXPECT_FALSE(TXMLUtils::ReplaceTagContent(lPath, QStringLiteral("Root.Missing"), QStringLiteral("9")));
  // Path names are case-sensitive here, unlike the child lookups of X. A failed replacement also
  // leaves the file byte for byte as it was.
  EXPECT_FALSE(TXMLUtils::ReplaceTagContent(lPath, QStringLiteral("root.Version"), QStringLiteral("9")));
  EXPECT_EQ(ReadFile(lPath), lOriginal);
  EXPECT_TRUE(TXMLUtils::ReplaceTagContent(lPath, QStringLiteral("Root.Version"), QStringLiteral("9")));
  // Quotes keep the dot as part of the element name a.b instead of splitting the path there.
  EXPECT_TRUE(TXMLUtils::ReplaceTagContent(lPath, QStringLiteral("Root.\"a.b\".Version"), QStringLiteral("8")));
  std::optional<QDomDocument> lRead = TXMLUtils::ReadXMLDocumentFromFile(lPath, true);
  ASSERT_TRUE(lRead.has_value());
  QStringList lVersions;
  const QDomNodeList lNodes = lRead->elementsByTagName(QStringLiteral("Version"));
  for (int i = 0; i < lNodes.count(); ++i)
    lVersions.append(lNodes.at(i).toElement().text());
  // In document order: 0 under Other is off the path, 1 became 9 as the first match, its sibling 2
  // stays, and 3 under a.b became 8.
  EXPECT_EQ(lVersions,
            QStringList({QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("8")}));
  const QString lBroken = PathOf(QStringLiteral("broken.xml"));
  WriteFile(lBroken, "<Root>");
  // An unclosed root makes the file unparsable, so nothing is replaced even though the path names
  // that root.
  EXPECT_FALSE(TXMLUtils::ReplaceTagContent(lBroken, QStringLiteral("Root"), QStringLiteral("9")));
}

} // namespace
