/*
 * Turns typed values into the text of XML elements and attributes and back, and loads, saves and
 * edits whole XML files. A typed read goes from GetSubNode through ReadNodeText to a converter,
 * which raises EConvertError on bad text; a typed write formats its value and passes through
 * WriteString, GetSubNode with creation on, and WriteNodeText. Files come in through LoadDocument,
 * which caps the size, and SetContent, which checks the nesting before the tree is built; they go
 * out through SaveDocument. QDomNode objects are handles to a shared tree, so a copy of a const
 * node parameter is enough to change the document itself.
 */
#include "core/xml/Qiv.XMLUtils.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Debug.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/time/Qiv.FormatSettings.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QDomCDATASection>
#include <QDomElement>
#include <QDomNodeList>
#include <QDomText>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// nodeValue() is empty for elements and documents, so those two take their text from text(), which
// joins the text of nested elements too.
QString NodeText(const QDomNode& pNode)
{
  if (pNode.isElement())
    return pNode.toElement().text();
  if (pNode.isDocument())
    return pNode.toDocument().documentElement().text();
  return pNode.nodeValue();
}

// Being noreturn, this lets converters go on after the failure test without a return there.
// Callers pass the text as they received it, before trimming or sign removal, so the message shows
// what stood in the XML.
[[noreturn]] void RaiseConvertError(const char* pFormat, const QString& pText)
{
  throw EConvertError(ResStr(pFormat).arg(pText));
}

// Takes off sign and base prefix, parses the rest as an unsigned magnitude and checks that against
// the range. A prefix may follow a sign, so "-$10" gives -16. The limit calculation needs pMin not
// above zero and pMax not below it.
int64_t ParseInteger(const QString& pText, int64_t pMin, int64_t pMax)
{
  QString lText = pText.trimmed();
  bool lNegative = false;
  if (lText.startsWith(QLatin1Char('-')) || lText.startsWith(QLatin1Char('+'))) {
    lNegative = lText.at(0) == QLatin1Char('-');
    lText.remove(0, 1);
  }
  int lBase = 10;
  if (lText.startsWith(QLatin1Char('$'))) {
    lBase = 16;
    lText.remove(0, 1);
  } else if (lText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    lBase = 16;
    lText.remove(0, 2);
  }
  // toULongLong itself skips leading blanks and takes a plus sign, so the first character left
  // must be a letter or digit; this turns away "+ 5" and "-+5". Letters pass because a hexadecimal
  // number may start with one.
  bool lOk = !lText.isEmpty() && lText.at(0).isLetterOrNumber();
  const qulonglong lMagnitude = lOk ? lText.toULongLong(&lOk, lBase) : 0;
  // Adding 1 before negating avoids overflow, since the lowest int64_t has no positive
  // counterpart. For int32_t, pMin is -2147483648: plus 1 and negated it is 2147483647, and the
  // final 1 gives the limit 2147483648.
  const qulonglong lLimit = lNegative ? qulonglong(-(pMin + 1)) + 1 : qulonglong(pMax);
  if (!lOk || lMagnitude > lLimit)
    RaiseConvertError("'%1' is not a valid integer value", pText);
  // The subtraction is unsigned and wraps, so a magnitude of 2^63 becomes the lowest int64_t
  // without signed overflow.
  return lNegative ? int64_t(0 - lMagnitude) : int64_t(lMagnitude);
}

// Creates pFolder and its missing parents; raises EOSError.
QString FolderOf(const QString& pFileName)
{
  const qsizetype lSlash = pFileName.lastIndexOf(QLatin1Char('/'));
  // A bare name and a file directly under the root, such as "/a.xml" with its slash at index 0,
  // both give an empty folder; "/x/a.xml" gives "/x".
  return lSlash > 0 ? pFileName.left(lSlash) : QString();
}

// A short write or a failed flush raises EOSError. WriteXMLDocumentToFile catches it, while
// ReplaceTagContent lets it through to its caller.
void SaveDocument(const QDomDocument& pDocument, const QString& pFileName)
{
  const QByteArray lBytes = pDocument.toByteArray(2);
  auto lFile = CreateFileForWriting(pFileName);
  if (lFile->write(lBytes) != lBytes.size() || !lFile->flush())
    throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(EIO), pFileName);
}

// Folds a failed read and content that SetContent refuses into one empty result. The cause is not
// kept, so callers can only tell success from failure.
std::optional<QDomDocument> LoadDocument(const QString& pFileName)
{
  QDomDocument lDocument;
  try {
    if (!TXMLUtils::SetContent(lDocument, TFile::ReadAllBytes(pFileName, TXMLUtils::cMaxSettingsFileSize)))
      return std::nullopt;
  } catch (const Exception&) {
    return std::nullopt;
  }
  return lDocument;
}

// False when an element of pReader's document lies deeper than TXMLUtils::cMaxElementDepth;
// then pMessage, pLine and pColumn (each when given) say so and where. A document that is
// not well-formed passes: the document model's parser reports its error.
bool NestingWithinLimit(QXmlStreamReader& pReader, QString* pMessage, int* pLine, int* pColumn)
{
  // Number of elements open at the current token. For an element a holding an empty b it runs 1,
  // 2, 1, 0, as an empty element also reports an end. With the limit at 256, level 257 is the
  // first refused.
  int lDepth = 0;
  while (!pReader.atEnd()) {
    const QXmlStreamReader::TokenType lToken = pReader.readNext();
    if (lToken == QXmlStreamReader::EndElement)
      --lDepth;
    else if (lToken == QXmlStreamReader::StartElement && ++lDepth > TXMLUtils::cMaxElementDepth) {
      if (pMessage)
        *pMessage = QStringLiteral("elements nested deeper than %1 levels").arg(TXMLUtils::cMaxElementDepth);
      if (pLine)
        *pLine = int(pReader.lineNumber());
      if (pColumn)
        *pColumn = int(pReader.columnNumber());
      return false;
    }
  }
  return true;
}

// Element names separated by "."; a name in quotation marks may hold dots.
QStringList SplitTagPath(const QString& pPath)
{
  QStringList lNames;
  QString lName;
  bool lQuoted = false;
  // Quotation marks only switch the quoted state and are dropped themselves: a."b.c".d gives a,
  // b.c and d.
  for (const QChar c : pPath) {
    if (c == QLatin1Char('"'))
      lQuoted = !lQuoted;
    else if (c == QLatin1Char('.') && !lQuoted) {
      lNames.append(lName);
      lName.clear();
    } else
      lName.append(c);
  }
  // No dot follows the last name, so it is added here; the list therefore holds at least one name.
  lNames.append(lName);
  return lNames;
}

// Delimited text of a string list: ";" separates, quotation marks quote (doubled inside),
// and blanks and control characters outside quotes separate as well.
QStringList SplitDelimitedText(const QString& pText)
{
  QStringList lResult;
  const qsizetype n = pText.size();
  // Code 0 is not blank and counts as ordinary text. The bounds test sits inside, so the loops may
  // call this with the index at the end.
  auto IsBlank = [&](qsizetype i) { return i < n && pText.at(i).unicode() >= 1 && pText.at(i).unicode() <= 32; };
  qsizetype p = 0;
  while (IsBlank(p))
    ++p;
  while (p < n) {
    QString lItem;
    if (pText.at(p) == QLatin1Char('"')) {
      ++p;
      while (p < n) {
        // A doubled mark adds one mark to the item; a single one ends it. If the text stops before
        // the closing mark, the item keeps what was read so far.
        if (pText.at(p) == QLatin1Char('"')) {
          if (p + 1 < n && pText.at(p + 1) == QLatin1Char('"')) {
            lItem.append(QLatin1Char('"'));
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        lItem.append(pText.at(p++));
      }
    } else {
      while (p < n && !IsBlank(p) && pText.at(p) != QLatin1Char(';'))
        lItem.append(pText.at(p++));
    }
    lResult.append(lItem);
    // Blanks around a semicolon belong to that one separator: "a ; b" gives two items, while
    // "a;;b" gives three, the middle one empty.
    while (IsBlank(p))
      ++p;
    if (p < n && pText.at(p) == QLatin1Char(';')) {
      ++p;
      // The outer loop stops at p == n, so the empty item after a final semicolon must be added
      // here: "a;" gives a and an empty string.
      if (p == n)
        lResult.append(QString());
      while (IsBlank(p))
        ++p;
    }
  }
  return lResult;
}

} // namespace

// --- Parsing -------------------------------------------------------------------------------------

bool TXMLUtils::SetContent(QDomDocument& pDocument, const QByteArray& pXML, QString* pMessage, int* pLine, int* pColumn)
{
  // The depth check uses up this reader, and setContent then parses the same bytes afresh.
  QXmlStreamReader lReader(pXML);
  return NestingWithinLimit(lReader, pMessage, pLine, pColumn) && pDocument.setContent(pXML, pMessage, pLine, pColumn);
}

bool TXMLUtils::SetContent(QDomDocument& pDocument, const QString& pXML, QString* pMessage, int* pLine, int* pColumn)
{
  QXmlStreamReader lReader(pXML);
  return NestingWithinLimit(lReader, pMessage, pLine, pColumn) && pDocument.setContent(pXML, pMessage, pLine, pColumn);
}

// --- Conversions ---------------------------------------------------------------------------------

QString TQIVXMLDomElement::FloatToXMLStr(double pValue)
{
  // The separator is passed explicitly, so the output does not depend on the TFormatSettings that
  // XMLStrToFloat consults.
  return FloatToStrGeneral(pValue, QLatin1Char('.'));
}

// With a comma as the current separator, "1,5" becomes "1.5", and "1.5" passes unchanged, so text
// from FloatToXMLStr reads back under either setting. "1.234,5" would end up with two points and
// raises EConvertError.
double TQIVXMLDomElement::XMLStrToFloat(const QString& pText)
{
  const QChar lSeparator = TFormatSettings::Current()->DecimalSeparator;
  QString lText = pText.trimmed();
  if (lSeparator != QLatin1Char('.'))
    lText.replace(lSeparator, QLatin1Char('.'));
  bool lOk = false;
  const double lValue = QLocale::c().toDouble(lText, &lOk);
  if (!lOk)
    RaiseConvertError("'%1' is not a valid floating point value", pText);
  return lValue;
}

bool TQIVXMLDomElement::StrToBoolXML(const QString& pText)
{
  // The two words are tried first; anything else must be a number, so "1", "-1" and "0.5" are true
  // and "0" is false. Empty text is neither and raises EConvertError.
  if (pText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return true;
  if (pText.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  bool lOk = false;
  const double lNumber = QLocale::c().toDouble(pText.trimmed(), &lOk);
  if (!lOk)
    RaiseConvertError("'%1' is not a valid boolean value", pText);
  return lNumber != 0;
}

int64_t TQIVXMLDomElement::StrToInt64XML(const QString& pText)
{
  return ParseInteger(pText, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

// --- Documents and sub-nodes ---------------------------------------------------------------------

QDomDocument TQIVXMLDomElement::CreateDOMDocument()
{
  return QDomDocument();
}

QDomDocument TQIVXMLDomElement::GetXMLDocumentByXMLString(const QString& pXMLRaw)
{
  QDomDocument lDocument;
  // A failed parse may leave part of a tree behind, so the document is replaced by a new one.
  if (!TXMLUtils::SetContent(lDocument, pXMLRaw))
    lDocument = QDomDocument();
  return lDocument;
}

// Null in gives null out, and callers rely on that instead of testing the parent themselves.
// pXMLDocument is used only to create a missing child. What callers append to the result lands in
// the tree of pXMLNode.
QDomNode TQIVXMLDomElement::GetSubNode(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                       bool pCreateSubNodeIfNotExists)
{
  if (pXMLNode.isNull())
    return QDomNode();
  if (pNodeName.isEmpty())
    return pXMLNode;
  for (QDomElement lChild = pXMLNode.firstChildElement(); !lChild.isNull(); lChild = lChild.nextSiblingElement())
    if (CompareText(lChild.nodeName(), pNodeName) == 0)
      return lChild;
  if (pCreateSubNodeIfNotExists)
    return CreateSubNode(pNodeName, pXMLNode, pXMLDocument);
  return QDomNode();
}

bool TQIVXMLDomElement::SubNodeExists(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument)
{
  return !GetSubNode(pNodeName, pXMLNode, pXMLDocument, false).isNull();
}

// --- Typed reads and writes ----------------------------------------------------------------------

bool TQIVXMLDomElement::ReadString(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                   QString& pValue)
{
  // A missing sub-node reaches ReadNodeText as a null node, which clears pValue and gives false.
  // An element that is there but empty gives true with empty text.
  return ReadNodeText(GetSubNode(pVarName, pXMLNode, pXMLDocument, false), pValue);
}

namespace {

// A typed read: the converted text of the sub-node, or pDefaultValue (and false) when the
// sub-node is missing.
template <typename T, typename TConvert>
bool ReadConverted(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, T& pValue,
                   T pDefaultValue, TConvert pConvert)
{
  QString lText;
  if (!TQIVXMLDomElement::ReadString(pVarName, pXMLNode, pXMLDocument, lText)) {
    pValue = pDefaultValue;
    return false;
  }
  // If pConvert raises, pValue keeps its old content and the default is not used. A sub-node that
  // is present but empty gets here too, so for numbers and Booleans it raises instead of giving
  // the default.
  pValue = pConvert(lText);
  return true;
}

} // namespace

bool TQIVXMLDomElement::ReadBool(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                 bool& pValue, bool pDefaultValue)
{
  return ReadConverted(pVarName, pXMLNode, pXMLDocument, pValue, pDefaultValue,
                       [](const QString& pText) { return StrToBoolXML(pText); });
}

bool TQIVXMLDomElement::ReadInteger(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                    int32_t& pValue, int32_t pDefaultValue)
{
  return ReadConverted(pVarName, pXMLNode, pXMLDocument, pValue, pDefaultValue, [](const QString& pText) {
    // The range is checked before the cast, so 2147483648 raises instead of wrapping to a negative
    // number.
    return int32_t(ParseInteger(pText, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  });
}

bool TQIVXMLDomElement::ReadInt64(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                  int64_t& pValue, int64_t pDefaultValue)
{
  return ReadConverted(pVarName, pXMLNode, pXMLDocument, pValue, pDefaultValue,
                       [](const QString& pText) { return StrToInt64XML(pText); });
}

bool TQIVXMLDomElement::ReadFloat(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                  double& pValue, double pDefaultValue)
{
  return ReadConverted(pVarName, pXMLNode, pXMLDocument, pValue, pDefaultValue,
                       [](const QString& pText) { return XMLStrToFloat(pText); });
}

void TQIVXMLDomElement::WriteString(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                    const QString& pValue, bool pUseCDATA)
{
  // An empty pVarName means pXMLNode itself, so a write without CDATA then replaces that node's
  // children. With a null pXMLNode nothing is written.
  WriteNodeText(pValue, GetSubNode(pVarName, pXMLNode, pXMLDocument, true), pXMLDocument, pUseCDATA);
}

void TQIVXMLDomElement::WriteBool(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                  bool pValue)
{
  WriteString(pVarName, pXMLNode, pXMLDocument, pValue ? QStringLiteral("True") : QStringLiteral("False"));
}

void TQIVXMLDomElement::WriteInteger(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                     int32_t pValue)
{
  WriteString(pVarName, pXMLNode, pXMLDocument, QString::number(pValue));
}

void TQIVXMLDomElement::WriteInt64(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                   int64_t pValue)
{
  WriteString(pVarName, pXMLNode, pXMLDocument, QString::number(pValue));
}

void TQIVXMLDomElement::WriteFloat(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                   double pValue)
{
  WriteString(pVarName, pXMLNode, pXMLDocument, FloatToXMLStr(pValue));
}

bool TQIVXMLDomElement::ReadStrings(QStringList& pStrings, const QDomNode& pXMLNode, QDomDocument& pXMLDocument)
{
  // Cleared before the null test, so a failed read leaves no old lines behind.
  pStrings.clear();
  if (pXMLNode.isNull())
    return false;
  const QDomNode lDelimited = GetSubNode(QStringLiteral("DelimitedText"), pXMLNode, pXMLDocument, false);
  // The presence of this child decides, not its content: an empty one gives an empty list and
  // true, and Item or String children beside it are ignored.
  if (!lDelimited.isNull()) {
    pStrings = SplitDelimitedText(NodeText(lDelimited));
    return true;
  }
  bool lRead = false;
  for (QDomElement lChild = pXMLNode.firstChildElement(); !lChild.isNull(); lChild = lChild.nextSiblingElement()) {
    const QString lName = lChild.nodeName();
    // Letter case counts here, unlike in the GetSubNode lookup above: "String0" is taken,
    // "string0" is not.
    if (lName == QLatin1String("Item") || lName.startsWith(QLatin1String("String"))) {
      pStrings.append(lChild.text());
      lRead = true;
    }
  }
  return lRead;
}

// --- Node functions ------------------------------------------------------------------------------

QDomNode TQIVXMLDomElement::CreateSubNode(const QString& pNodeName, const QDomNode& pXMLNode,
                                          QDomDocument& pXMLDocument)
{
  // appendChild is not const, so a second handle to the same node does the work. An existing child
  // of that name is not looked for; that is left to GetSubNode.
  QDomNode lParent = pXMLNode;
  return lParent.appendChild(pXMLDocument.createElement(pNodeName));
}

QDomNode TQIVXMLDomElement::CreateCDATASubNode(const QString& pText, const QDomNode& pXMLNode,
                                               QDomDocument& pXMLDocument)
{
  QDomNode lParent = pXMLNode;
  return lParent.appendChild(pXMLDocument.createCDATASection(pText));
}

bool TQIVXMLDomElement::ReadAttribute(const QString& pName, const QDomNode& pXMLNode, QString& pValue)
{
  // toElement() is null for other kinds of node, and its attribute is then empty. An attribute
  // that is present but empty also gives false, so callers cannot tell it from a missing one.
  pValue = pXMLNode.toElement().attribute(pName);
  return !pValue.isEmpty();
}

void TQIVXMLDomElement::WriteAttribute(const QString& pName, const QDomNode& pXMLNode, const QString& pValue)
{
  QDomElement lElement = pXMLNode.toElement();
  // A node that is not an element cannot hold attributes, so the write is dropped without notice.
  if (!lElement.isNull())
    lElement.setAttribute(pName, pValue);
}

bool TQIVXMLDomElement::ReadFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double& pValue)
{
  QString lText;
  // A missing or empty attribute gives 0 and false, but text that is no number raises
  // EConvertError from XMLStrToFloat.
  if (!ReadAttribute(pName, pXMLNode, lText)) {
    pValue = 0;
    return false;
  }
  pValue = XMLStrToFloat(lText);
  return true;
}

void TQIVXMLDomElement::WriteFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double pValue)
{
  WriteAttribute(pName, pXMLNode, FloatToXMLStr(pValue));
}

void TQIVXMLDomElement::WriteNodeText(const QString& pText, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                      bool pUseCDATA)
{
  if (pXMLNode.isNull())
    return;
  if (pUseCDATA) {
    // Repeated CDATA writes to one node add up: "a" and then "b" read back as "ab". To replace the
    // content, call RemoveSubNodes first.
    CreateCDATASubNode(pText, pXMLNode, pXMLDocument);
    return;
  }
  // This removes child elements as well as text, so writing plain text to a node with sub-nodes
  // loses them.
  RemoveSubNodes(pXMLNode);
  QDomNode lNode = pXMLNode;
  lNode.appendChild(pXMLDocument.createTextNode(pText));
}

bool TQIVXMLDomElement::ReadNodeText(const QDomNode& pXMLNode, QString& pText)
{
  if (pXMLNode.isNull()) {
    pText.clear();
    return false;
  }
  pText = NodeText(pXMLNode);
  return true;
}

QString TQIVXMLDomElement::GetNodeXML(const QDomNode& pXMLNode)
{
  QString lText;
  QTextStream lStream(&lText);
  // An indent of -1 writes the node without added line breaks or blanks.
  pXMLNode.save(lStream, -1);
  return lText;
}

void TQIVXMLDomElement::RemoveSubNodes(const QDomNode& pXMLNode)
{
  QDomNode lNode = pXMLNode;
  // lastChild() is asked again after a removal, since a removed node no longer leads to its
  // siblings. For a null node the loop does not run.
  while (!lNode.lastChild().isNull())
    lNode.removeChild(lNode.lastChild());
}

bool TQIVXMLDomElement::RemoveSubNode(const QDomNode& pXMLNode, const QString& pNodeName)
{
  if (pXMLNode.isNull())
    return false;
  // Searches from the end, whereas GetSubNode takes the first match: with two children of one
  // name, a read sees the first and this removes the second.
  for (QDomElement lChild = pXMLNode.lastChildElement(); !lChild.isNull(); lChild = lChild.previousSiblingElement())
    if (CompareText(lChild.nodeName(), pNodeName) == 0) {
      QDomNode lParent = pXMLNode;
      lParent.removeChild(lChild);
      return true;
    }
  return false;
}

// --- TXMLUtils -----------------------------------------------------------------------------------

std::optional<QDomDocument> TXMLUtils::ReadXMLDocumentFromFile(const QString& pFileName, bool pCheckExist)
{
  const bool lExists = TFile::Exists(pFileName);
  // With pCheckExist off, a missing file is no error and falls through to the new document below.
  if (pCheckExist && !lExists)
    return std::nullopt;
  if (lExists) {
    // A FIFO or device has no size to go by: it is no file that can be read.
    int lHandle = -1;
    // Zero means the file was opened. The handle only serves to test the kind of file and is
    // closed at once, as LoadDocument goes by the name again.
    if (TFile::TryOpenRegularFile(pFileName, lHandle) != 0)
      return std::nullopt;
    ::close(lHandle);
  }
  if (!lExists || TFile::IsEmptyFile(pFileName, true)) {
    QDomDocument lDocument;
    // Only the XML declaration is added, so documentElement() stays null until the caller appends
    // an element.
    lDocument.appendChild(lDocument.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"")));
    return lDocument;
  }
  return LoadDocument(pFileName);
}

bool TXMLUtils::WriteXMLDocumentToFile(const QDomDocument* pXMLDocument, const QString& pFileName)
{
  if (!pXMLDocument || pFileName.isEmpty())
    return false;
  const QString lFolder = FolderOf(pFileName);
  try {
    // The folder has to be there before SaveDocument creates the file in it.
    TFile::ForceDirectories(lFolder);
  } catch (const EOSError& e) {
    TMessageManager::Write(
        QStringLiteral("EOSError when trying to force directory \"%1\" to save XML document to. Error: %2")
            .arg(lFolder, e.Message()),
        mlDebug);
    // Callers must be ready for both outcomes of a failure: plain false, or with TDebug::Active()
    // an EOSError that keeps the error code and adds the folder to the text.
    if (TDebug::Active())
      throw EOSError(e.Message() + QStringLiteral(" (Directory: \"%1\")").arg(lFolder), e.ErrorCode);
    return false;
  }
  try {
    SaveDocument(*pXMLDocument, pFileName);
  } catch (const EOSError& e) {
    TMessageManager::Write(
        QStringLiteral("EOleException when saving XML document \"%1\". Error: %2").arg(pFileName, e.Message()),
        mlDebug);
    if (TDebug::Active()) {
      EOSError lError(e.Message() + QStringLiteral(" (File: \"%1\")").arg(pFileName), e.ErrorCode);
      // current_exception() refers to the caught error only inside this handler, so it is attached
      // before the new error is thrown.
      lError.SetInnerException(std::current_exception());
      throw lError;
    }
    return false;
  }
  return true;
}

bool TXMLUtils::ReplaceTagContent(const QString& pXMLFile, const QString& pTagName, const QString& pNewTagContent)
{
  std::optional<QDomDocument> lDocument = LoadDocument(pXMLFile);
  if (!lDocument)
    return false;
  QDomNode lNode = *lDocument;
  // The walk starts at the document node, so the first name must be that of the document element:
  // "a.b" goes from the document to a and then to b. Names must match in letter case, unlike in
  // GetSubNode.
  for (const QString& lName : SplitTagPath(pTagName)) {
    lNode = lNode.firstChildElement(lName);
    if (lNode.isNull())
      return false;
  }
  // lNode is a handle into *lDocument, so saving that document writes the change made here.
  TQIVXMLDomElement::WriteNodeText(pNewTagContent, lNode, *lDocument, false);
  SaveDocument(*lDocument, pXMLFile);
  return true;
}

bool TXMLUtils::IsValidXMLFile(const QString& pXmlFile)
{
  // Valid means that LoadDocument accepts the file, size and depth limits included; no schema is
  // involved.
  return TFile::Exists(pXmlFile) && LoadDocument(pXmlFile).has_value();
}

QString TXMLUtils::FilterInvalidChars(const QString& pXMLString)
{
  // Static, so the pattern is built once and reused by later calls.
  static const QRegularExpression cInvalid(
      QStringLiteral("[\\x{0000}-\\x{0008}\\x{000B}\\x{000C}\\x{000E}\\x{000F}\\x{0010}-\\x{001F}\\x{FFFE}\\x{FFFF}]|"
                     "\\&#x([0-8BCEF]|1[1-9]|D[89A-F][0-9A-F]{2}|FFF[EF]|[1-9A-F]{2}[0-9A-F]{4});"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption |
          QRegularExpression::DotMatchesEverythingOption);
  static const QString cOpen = QStringLiteral("<![CDATA[");
  static const QString cClose = QStringLiteral("]]>");
  // Split at every opening and closing mark; even pieces lie outside CDATA sections.
  QStringList lPieces;
  qsizetype lStart = 0;
  for (;;) {
    const qsizetype lOpen = pXMLString.indexOf(cOpen, lStart);
    const qsizetype lClose = pXMLString.indexOf(cClose, lStart);
    if (lOpen < 0 && lClose < 0)
      break;
    // The nearer mark ends the current piece. A position of -1 means not found and must not win
    // the comparison.
    const bool lOpenFirst = lOpen >= 0 && (lClose < 0 || lOpen < lClose);
    const qsizetype lAt = lOpenFirst ? lOpen : lClose;
    lPieces.append(pXMLString.mid(lStart, lAt - lStart));
    // Skips the mark itself, which is put back when the pieces are joined. For x, an opening mark,
    // y, a closing mark and z, the marks stand at 1 and 11, lStart goes 0, 10, 14, and the pieces
    // are x, y and z.
    lStart = lAt + (lOpenFirst ? cOpen.size() : cClose.size());
  }
  lPieces.append(pXMLString.mid(lStart));
  QString lResult = QString(lPieces.at(0)).remove(cInvalid);
  for (qsizetype i = 1; i < lPieces.size(); ++i) {
    // Odd pieces are CDATA content and go back unfiltered. For the others, remove() changes its
    // string in place, so it works on a copy of the list item.
    if (i % 2 == 1)
      lResult += cOpen + lPieces.at(i);
    else
      lResult += cClose + QString(lPieces.at(i)).remove(cInvalid);
  }
  return lResult;
}

QString TXMLUtils::ConvertToNumericCharacterReference(const QString& pString)
{
  QString lResult;
  lResult.reserve(pString.size());
  for (const QChar c : pString) {
    // Characters below 128 are copied as they are, ampersands and angle brackets included, so this
    // does not escape markup. The letter é, code 233, becomes a reference with the number 233.
    if (c.unicode() < 128)
      lResult.append(c);
    else
      lResult += QStringLiteral("&#") + QString::number(c.unicode()) + QLatin1Char(';');
  }
  return lResult;
}

QString TXMLUtils::GetValueFromAttributeByQName(const QXmlStreamAttributes* pAttributes, const QString& pAttributeName,
                                                const QString& pDefaultValue)
{
  // An attribute that is present but empty does not fall back to the default, and the default is
  // returned as given, without decoding.
  if (!pAttributes || !pAttributes->hasAttribute(pAttributeName))
    return pDefaultValue;
  return TXMLFileStream::DecodeText(pAttributes->value(pAttributeName).toString());
}

// ---- Objects as settings-format XML text ------------------------------------------------------

void TQIVXMLDomElement::GetObjectByXMLString(QObject* pObject, const QString& pXMLString)
{
  const auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 1, true);
  // The store must hold the text before ReadObjectOptions can take values from it.
  lStore->Assign(pXMLString);
  ReadObjectOptions(pObject, lStore.get(), QString());
}

QString TQIVXMLDomElement::GetXMLStringByObject(QObject* pObject, const QString& pObjectName, bool pLineBreak,
                                                bool pUseCDDATA)
{
  const auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 1, true);
  // Line breaks win over CDATA when both are asked for. The choice is made before
  // WriteObjectOptions, as it governs how string values are written.
  if (pUseCDDATA && !pLineBreak)
    lStore->SetUseCDATA(true);
  WriteObjectOptions(pObject, lStore.get(), pObjectName);
  lStore->EnsureWriteSettings(false);
  return lStore->GetXMLString(pLineBreak, QString());
}
