/*
 * Writes small XML documents with TXMLFileStream and compares the resulting files byte for byte
 * with literals, a golden file or the output of a second UTF-8 encoder. A stream takes its
 * settings first, then StartDocument opens the file, the elements follow, and EndDocument brings
 * the remaining bytes to disk, after which the file can be read. Many of the writing rules run as
 * rows of one table through BodyOf, which strips the fixed head of the file. The reader tests go
 * the other way: they parse the written file with QXmlStreamReader and undo the writer's escapes
 * with DecodeText. Golden and round-trip output also goes to xmllint as an independent judge.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "tests/core/FileTestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <functional>

namespace {

// The writer puts these three bytes first whatever encoding name it was given, and also when the
// prolog is switched off; PrologAndByteOrderMark relies on both.
const QByteArray cBOM("\xEF\xBB\xBF");
// The prolog under default settings. It ends without a line break, because the break after it
// appears only with indentation.
const QByteArray cProlog("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");

QString XmlFixturePath(const char* pName)
{
  return FixturePath(QStringLiteral("xml/") + QString::fromUtf8(pName));
}

// xmllint --noout: 0 for a well-formed file.
int XmlLint(const QString& pPath)
{
  const QString lProgram = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  // A machine without xmllint gives -1, so the tests that expect 0 fail there; they are not
  // skipped.
  if (lProgram.isEmpty())
    return -1;
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(30);
  const TProgramRun lRun = RunProgram(lProgram, {QStringLiteral("--noout"), pPath}, lOptions);
  // A run that did not start or ended with a negative code becomes -2, which keeps it apart from
  // the -1 of a missing program and from xmllint's own positive codes.
  return lRun.Started && lRun.ExitCode >= 0 ? lRun.ExitCode : -2;
}

class XmlWriter : public TFileTestFolder
{
protected:
  // The bytes that pBody writes after StartDocument, without the BOM and the prolog.
  QByteArray BodyOf(const std::function<void(TXMLFileStream&)>& pBody, bool pIndent, bool pShortForm)
  {
    const QString lPath = PathOf(QStringLiteral("body.xml"));
    {
      // Append is off, so each call starts body.xml again and one case cannot see the bytes of the
      // case before it.
      TXMLFileStream lStream(lPath, false, QStringLiteral("UTF-8"));
      lStream.SetIndent(pIndent);
      lStream.SetEmptyShortForm(pShortForm);
      lStream.StartDocument();
      pBody(lStream);
      lStream.EndDocument();
    }
    // With indentation the line break after the prolog counts as part of the head, so the expected
    // strings begin at the first byte of the body in both modes.
    const QByteArray lHead = cBOM + cProlog + (pIndent ? QByteArray("\r\n") : QByteArray());
    const QByteArray lAll = ReadFile(lPath);
    // A wrong head is reported with the whole file, and the function still returns a value, so the
    // comparison in the caller runs as well.
    EXPECT_TRUE(lAll.startsWith(lHead)) << lAll.constData();
    return lAll.mid(lHead.size());
  }
};

TEST_F(XmlWriter, SmallTreeEqualsTheGoldenFileAndIsWellFormed)
{
  const QString lPath = PathOf(QStringLiteral("scan.xml"));
  TXMLFileStream lStream(lPath, false, QStringLiteral("UTF-8"));
  lStream.SetIndent(true);
  lStream.SetEmptyShortForm(true);
  lStream.StartDocument();
  TXMLAttributes lAttributes;
  lAttributes.AddAttribute(QStringLiteral("Version"), QStringLiteral("9.2"));
  lAttributes.AddAttribute(QStringLiteral("Path"), QStringLiteral("/home/a & b"));
  lStream.StartElement(QStringLiteral("Scan"), &lAttributes);
  // The same attribute set is emptied and refilled while the element is still open. This works
  // only if StartElement has finished with the pointer when it returns, even though the end of the
  // tag may still be pending for the short form.
  lAttributes.Clear();
  lAttributes.AddAttribute(QStringLiteral("Name"), QStringLiteral("<x>\"q\"'"));
  lStream.StartElement(QStringLiteral("Folder"), &lAttributes);
  lAttributes.Clear();
  lAttributes.AddAttribute(QStringLiteral("Name"), QString::fromUtf8("\u00e9\u20ac\U0001F600.txt"));
  lAttributes.AddAttribute(QStringLiteral("Size"), QStringLiteral("42"));
  lStream.AddElement(QStringLiteral("File"), &lAttributes);
  lStream.EndElement(QStringLiteral("Folder"));
  lStream.AddElement(QStringLiteral("Note"), QStringLiteral("x & y \"q'"));
  // High half 1 and low half all ones make 8589934591. Swapped halves, or a low half taken as a
  // signed number, would give a different value in the golden file.
  lStream.WriteFileTimeToXMLFile(QStringLiteral("Time"), TQivFileTime((uint64_t(1) << 32) | 0xFFFFFFFFu));
  lStream.EndElement(QStringLiteral("Scan"));
  lStream.EndDocument();

  const QString lGolden = XmlFixturePath("writer-golden.xml");
  // A missing fixture stops the test here with its path, instead of showing up as a difference
  // against empty bytes.
  ASSERT_TRUE(QFileInfo::exists(lGolden)) << lGolden.toStdString();
  EXPECT_EQ(ReadFile(lPath), ReadFile(lGolden));
  EXPECT_EQ(XmlLint(lPath), 0);
}

TEST_F(XmlWriter, WritingRules)
{
  // The table's functions capture this set and the names a and b by reference, so all of them have
  // to live until the loop at the end has run.
  TXMLAttributes lSpecial;
  lSpecial.AddAttribute(QStringLiteral("v"), QStringLiteral("<&\""));
  struct TCase
  {
    const char* Name;
    bool Indent;
    bool ShortForm;
    std::function<void(TXMLFileStream&)> Body;
    QByteArray Expected;
  };
  const QString a = QStringLiteral("a"), b = QStringLiteral("b");
  const TCase lCases[] = {
      {"short form", false, true,
       [&](TXMLFileStream& s) {
         s.StartElement(a);
         s.EndElement(a);
       },
       "<a/>"},
      {"long form", false, false,
       [&](TXMLFileStream& s) {
         s.StartElement(a);
         s.EndElement(a);
       },
       "<a></a>"},
      {"short form only for the last tag", false, true,
       [&](TXMLFileStream& s) {
         // The name given to EndElement is written as it comes and is not checked against the open
         // element. The short form needs both an empty element and the same name, so closing a
         // with b gives "<a></b>".
         s.StartElement(a);
         s.EndElement(b);
       },
       "<a></b>"},
      {"empty content keeps both tags", true, true, [&](TXMLFileStream& s) { s.AddElement(a, QString()); },
       "<a></a>\r\n"},
      {"attribute and content escaping", false, true,
       [&](TXMLFileStream& s) { s.AddElement(a, QStringLiteral("<&\""), &lSpecial); },
       "<a v=\"&lt;&amp;&quot;\">&lt;&amp;\"</a>"},
      {"U+FFFF removed from content and attributed tags", false, true,
       [&](TXMLFileStream& s) {
         // U+FFFF is dropped without a trace, unlike U+FFFE, which the last case expects as an
         // escape. A text with U+FFFF therefore does not come back unchanged from a round trip.
         TXMLAttributes lAttributes;
         lAttributes.AddAttribute(QStringLiteral("v"), QStringLiteral("x") + QChar(0xFFFF) + QStringLiteral("y"));
         s.AddElement(a, QChar(0xFFFF) + QStringLiteral("z") + QChar(0xFFFF), &lAttributes);
       },
       "<a v=\"xy\">z</a>"},
      {"line breaks only after end tags and parents", true, true,
       [&](TXMLFileStream& s) {
         // The text closes the tag of a, so no break stands before b; the breaks come after "<b/>"
         // and "</a>". Where a child element follows the start tag directly, a break does come
         // between them, as after "<r>" in the long document test.
         s.StartElement(a);
         s.Characters(QStringLiteral("t"));
         s.StartElement(b);
         s.EndElement(b);
         s.EndElement(a);
       },
       "<a>t<b/>\r\n</a>\r\n"},
      {"processing instruction closes the tag without a break", true, true,
       [&](TXMLFileStream& s) {
         // The instruction counts as content, so a can no longer take the short form. Its data
         // "<d>" goes out unescaped, and the break comes after "?>".
         s.StartElement(a);
         s.ProcessingInstruction(QStringLiteral("pi"), QStringLiteral("<d>"));
         s.EndElement(a);
       },
       "<a><?pi <d>?>\r\n</a>\r\n"},
      {"no line breaks without indent", false, true,
       [&](TXMLFileStream& s) {
         s.StartElement(a);
         // AddElement without a content argument may use the short form, while the earlier case
         // with an empty QString as content keeps both tags.
         s.AddElement(b);
         s.EndElement(a);
       },
       "<a><b/></a>"},
      {"tab, CR and LF in attribute values and CR in content as references", false, true,
       [&](TXMLFileStream& s) {
         // An XML reader turns raw tabs and line breaks in attribute values into spaces, and a raw
         // CR in content into LF. References protect exactly those characters; tab and LF in
         // content survive as they are.
         TXMLAttributes lAttributes;
         lAttributes.AddAttribute(QStringLiteral("v"), QStringLiteral("1\t2\r3\n4"));
         s.AddElement(a, QStringLiteral("1\t2\r3\n4"), &lAttributes);
       },
       "<a v=\"1&#9;2&#13;3&#10;4\">1\t2&#13;3\n4</a>"},
      {"numbers as decimals, the smallest and largest 64-bit values included", false, true,
       [&](TXMLFileStream& s) {
         TXMLAttributes lAttributes;
         lAttributes.AddAttribute(QStringLiteral("z"), int64_t(0));
         lAttributes.AddAttribute(QStringLiteral("n"), int64_t(-1));
         // The smallest value has no positive counterpart in 64 bits, so formatting it by negating
         // first would overflow. Likewise 4294967295 would turn into -1 if it passed through a
         // signed 32-bit number.
         lAttributes.AddAttribute(QStringLiteral("min"), std::numeric_limits<int64_t>::min());
         lAttributes.AddAttribute(QStringLiteral("max"), std::numeric_limits<int64_t>::max());
         lAttributes.AddAttribute(QStringLiteral("u"), uint32_t(4294967295u));
         s.AddElement(a, &lAttributes);
       },
       "<a z=\"0\" n=\"-1\" min=\"-9223372036854775808\" max=\"9223372036854775807\" u=\"4294967295\"/>"},
      {"forbidden characters as escapes", false, true,
       [&](TXMLFileStream& s) { s.Characters(QChar(0x01) + QString(QChar(0xE000)) + QChar(0xD800) + QChar(0xFFFE)); },
       QString(QChar(0xE000) + QStringLiteral("0001") + QChar(0xE000) + QStringLiteral("E000") + QChar(0xE000) +
               QStringLiteral("D800") + QChar(0xE000) + QStringLiteral("FFFE"))
           .toUtf8()},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(BodyOf(lCase.Body, lCase.Indent, lCase.ShortForm), lCase.Expected) << lCase.Name;
}

TEST_F(XmlWriter, PrologAndByteOrderMark)
{
  const QString lPath = PathOf(QStringLiteral("p.xml"));
  {
    TXMLFileStream lStream(lPath, false, QStringLiteral("ISO-8859-1"));
    // Leaving out the prolog does not leave out the byte order mark.
    lStream.SetIncludeProlog(false);
    lStream.StartDocument();
    lStream.AddElement(QStringLiteral("a"));
    lStream.EndDocument();
  }
  // Neither indentation nor short form was set, so this also fixes the defaults: no line break and
  // both tags.
  EXPECT_EQ(ReadFile(lPath), cBOM + "<a></a>");
  {
    TXMLFileStream lStream(lPath, false, QStringLiteral("ISO-8859-1"));
    // These settings go into the prolog, so they have to be made before StartDocument writes it.
    lStream.SetStandAlone(true);
    lStream.SetVersion(QStringLiteral("1.1"));
    lStream.StartDocument();
    lStream.EndDocument();
  }
  EXPECT_EQ(ReadFile(lPath), cBOM + "<?xml version=\"1.1\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>");
}

TEST_F(XmlWriter, AppendWritesNeitherMarkNorPrologToAnExistingFile)
{
  const QString lPath = PathOf(QStringLiteral("deep/er/append.xml"));
  // The first pass finds no file and writes mark and prolog even in append mode; the second finds
  // one and adds only its element. The result has two root elements, so it is compared as bytes
  // and not parsed.
  for (int i = 0; i < 2; ++i) {
    TXMLFileStream lStream(lPath, true, QStringLiteral("UTF-8"));
    lStream.StartDocument();
    lStream.AddElement(QStringLiteral("e"), QString::number(i));
    lStream.EndDocument();
  }
  EXPECT_EQ(ReadFile(lPath), cBOM + cProlog + "<e>0</e><e>1</e>");
}

TEST_F(XmlWriter, SecondStartDocumentStartsTheFileAgain)
{
  const QString lPath = PathOf(QStringLiteral("again.xml"));
  TXMLFileStream lStream(lPath, false, QStringLiteral("UTF-8"));
  lStream.SetIncludeProlog(false);
  lStream.StartDocument();
  lStream.AddElement(QStringLiteral("first"));
  // There is no EndDocument before this call. The element "first" must vanish, whether it was
  // still buffered or already in the file, and the mark must appear once.
  lStream.StartDocument();
  lStream.AddElement(QStringLiteral("second"));
  lStream.EndDocument();
  EXPECT_EQ(ReadFile(lPath), cBOM + "<second></second>");
}

TEST_F(XmlWriter, LongDocumentCrossesTheBufferIntact)
{
  // Multi-byte characters at every offset across many buffer boundaries.
  const QString lPath = PathOf(QStringLiteral("long.xml"));
  // The characters take 2, 3, 4 and 1 bytes in UTF-8, and the third is two UTF-16 units. Prefixes
  // of 0, 1, 2 and 4 units are thus 0, 2, 5 and 9 bytes long; for i = 7 the value is the 9-byte
  // prefix plus "7". The changing lengths shift where a character meets the end of the buffer.
  const QString lText = QString::fromUtf8("\u00e9\u20ac\U0001F600x");
  const int cLengths[] = {0, 1, 2, 4}; // never half a surrogate pair
  QByteArray lExpected = cBOM + cProlog + "\r\n<r>\r\n";
  {
    TXMLFileStream lStream(lPath, false, QStringLiteral("UTF-8"));
    lStream.SetIndent(true);
    lStream.SetEmptyShortForm(true);
    lStream.StartDocument();
    lStream.StartElement(QStringLiteral("r"));
    TXMLAttributes lAttributes;
    // Enough elements to cross the (large) buffer many times.
    for (int i = 0; i < 50000; ++i) {
      const QString lValue = lText.left(cLengths[i % 4]) + QString::number(i);
      // The set is reused, so without this the attributes of earlier elements would pile up in it.
      lAttributes.Clear();
      lAttributes.AddAttribute(QStringLiteral("n"), lValue);
      lStream.AddElement(QStringLiteral("i"), lValue, &lAttributes);
      // The expectation uses Qt's own encoder, independent of the writer. The values hold nothing
      // that needs escaping, so they can be joined in directly.
      lExpected += "<i n=\"" + lValue.toUtf8() + "\">" + lValue.toUtf8() + "</i>\r\n";
    }
    lStream.EndElement(QStringLiteral("r"));
    lStream.EndDocument();
  }
  lExpected += "</r>\r\n";
  EXPECT_EQ(ReadFile(lPath), lExpected);
}

TEST_F(XmlWriter, NamesAndControlCharactersRoundTripThroughAReader)
{
  // Undecodable file-name bytes come as private-use characters; XML does not allow them in
  // names, so file names stand in attribute values and text.
  const QString lName = QStringLiteral("Name");
  QString lFileName = QStringLiteral("f");
  // The step gives U+EF80, U+EF9F, U+EFBE, U+EFDD and U+EFFC, a sample across the range.
  for (char16_t c = 0xEF80; c <= 0xEFFF; c += 0x1F)
    lFileName += QChar(c);
  QString lValue;
  for (char16_t c = 0; c < 0x20; ++c)
    lValue += QChar(c);
  // The "x" keeps the two surrogates apart; side by side they would form a valid pair and need no
  // escape. The escape mark U+E000 stands in the text itself and must come back as itself. The
  // final CR LF would be read as a single LF if the CR were written raw.
  lValue += QChar(0xE000) + QStringLiteral("E0") + QChar(0xD800) + QStringLiteral("x") + QChar(0xDFFF) + QChar(0xFFFE) +
            QString::fromUtf8("\U0001F600 <&>\"' ") + QChar(0xEF80) + QChar(0xEFFF) + QStringLiteral("\r\n");
  const QString lPath = PathOf(QStringLiteral("names.xml"));
  {
    TXMLFileStream lStream(lPath, false, QStringLiteral("UTF-8"));
    lStream.SetIndent(true);
    lStream.SetEmptyShortForm(true);
    lStream.StartDocument();
    TXMLAttributes lAttributes;
    lAttributes.AddAttribute(lName, lValue);
    lAttributes.AddAttribute(QStringLiteral("File"), lFileName);
    lStream.StartElement(lName, &lAttributes);
    lStream.Characters(lValue);
    lStream.EndElement(lName);
    lStream.EndDocument();
  }
  QByteArray lBytes = ReadFile(lPath);
  QXmlStreamReader lReader(lBytes);
  ASSERT_TRUE(lReader.readNextStartElement()) << lReader.errorString().toStdString();
  EXPECT_EQ(lReader.name().toString(), lName);
  // Attributes are available only while the reader stands on the start tag, so they are checked
  // before readElementText moves on to the end tag.
  EXPECT_EQ(TXMLFileStream::DecodeText(lReader.attributes().value(lName).toString()), lValue);
  // Compared without DecodeText: these private-use characters are legal in XML and must be written
  // as they are.
  EXPECT_EQ(lReader.attributes().value(QStringLiteral("File")).toString(), lFileName);
  EXPECT_EQ(TXMLFileStream::DecodeText(lReader.readElementText()), lValue);
  EXPECT_FALSE(lReader.hasError()) << lReader.errorString().toStdString();
  EXPECT_EQ(XmlLint(lPath), 0);
}

TEST_F(XmlWriter, DecodeTextLeavesIncompleteEscapes)
{
  // An escape is U+E000 followed by four hexadecimal digits. Two digits, or a "G" among them,
  // leave the text as it was; in "0041B" exactly four digits are used, giving "A", and the "B"
  // stays.
  const QString lEscape(QChar(0xE000));
  EXPECT_EQ(TXMLFileStream::DecodeText(lEscape + QStringLiteral("00")), lEscape + QStringLiteral("00"));
  EXPECT_EQ(TXMLFileStream::DecodeText(lEscape + QStringLiteral("00G1")), lEscape + QStringLiteral("00G1"));
  EXPECT_EQ(TXMLFileStream::DecodeText(lEscape + QStringLiteral("0041B")), QStringLiteral("AB"));
  const QString lPlain = QStringLiteral("plain");
  // This compares the addresses of the character data, not the characters: text with nothing to
  // escape has to come back sharing the same buffer.
  EXPECT_EQ(TXMLFileStream::EscapeText(lPlain).constData(), lPlain.constData()); // no copy
}

TEST_F(XmlWriter, Errors)
{
  TXMLFileStream lClosed(PathOf(QStringLiteral("x.xml")), false, QStringLiteral("UTF-8"));
  // The constructor does not open the file, so an element written before StartDocument is refused.
  EXPECT_THROW(lClosed.StartElement(QStringLiteral("a")), EInvalidOperation);

  WriteFile(PathOf(QStringLiteral("file")), "x");
  // The parent in this path is a regular file, so nothing can be created below it. The error comes
  // from StartDocument, not from the constructor.
  TXMLFileStream lUnder(PathOf(QStringLiteral("file/x.xml")), false, QStringLiteral("UTF-8"));
  EXPECT_THROW(lUnder.StartDocument(), EFCreateError);

  // On Linux this device accepts an open but fails each write as a full disk would. Where it is
  // missing, the test ends with the checks above.
  if (!QFileInfo::exists(QStringLiteral("/dev/full")))
    return;
  TXMLFileStream lFull(QStringLiteral("/dev/full"), false, QStringLiteral("UTF-8"));
  // Outside the expectation, since the prolog only reaches the buffer. The elements make about
  // 26000 bytes, so the error may come from an AddElement that empties the buffer or at the latest
  // from EndDocument; both lie inside the block.
  lFull.StartDocument();
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i)
          lFull.AddElement(QStringLiteral("element"), QStringLiteral("content"));
        lFull.EndDocument();
      },
      EWriteError);
}

} // namespace
