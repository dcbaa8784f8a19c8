// XML through document trees (Qt's QDomDocument) and XML text helpers.
//
// TQIVXMLDomElement: typed reads and writes of child elements and attributes, the layer
// under the XML settings reader/writer. A "sub-node" is a direct child element of a given
// node, found by name with CompareText (letter case of ASCII letters ignored; the first in
// document order wins); the empty name denotes the node itself. Values are stored as text:
// Booleans "True"/"False", integers in decimal, floats with "." as decimal separator
// whatever the locale. A null QDomNode stands for "no node". Objects become XML text and
// back only through the settings store and its walkers (GetXMLStringByObject,
// GetObjectByXMLString), so they follow the one set of value rules of the settings files.
//
// TXMLUtils: whole-document files (read through the file-name codec), changing one element
// in a file, removing characters XML does not allow, numeric character references, and
// reading an attribute of a stream reader's start element with a default.
//
// All functions keep no state; a document belongs to one thread at a time.
#pragma once

#include "core/xml/Qiv.XMLUtils.FileStream.h"

#include <QDomDocument>
#include <QDomNode>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QObject;
class QXmlStreamAttributes;

class TQIVXMLDomElement
{
public:
  static QDomDocument CreateDOMDocument();
  // A document holding the parsed text; text that does not parse gives an empty document
  // (callers test for a document element).
  static QDomDocument GetXMLDocumentByXMLString(const QString& pXMLRaw);

  static QDomNode GetSubNode(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                             bool pCreateSubNodeIfNotExists);
  static bool SubNodeExists(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument);

  // False (and an empty text / the default) when the sub-node is missing. Text that does
  // not convert raises EConvertError.
  static bool ReadString(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                         QString& pValue);
  static bool ReadBool(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, bool& pValue,
                       bool pDefaultValue);
  static bool ReadInteger(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                          int32_t& pValue, int32_t pDefaultValue);
  static bool ReadInt64(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, int64_t& pValue,
                        int64_t pDefaultValue);
  static bool ReadFloat(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, double& pValue,
                        double pDefaultValue);

  // Finds or creates the sub-node and writes the text (WriteNodeText).
  static void WriteString(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                          const QString& pValue, bool pUseCDATA = false);
  static void WriteBool(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, bool pValue);
  static void WriteInteger(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                           int32_t pValue);
  static void WriteInt64(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, int64_t pValue);
  static void WriteFloat(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, double pValue);

  // A child "DelimitedText" is split at ";" (quotation marks quote); otherwise every child
  // named exactly "Item" or beginning with "String" is one line. False when nothing was
  // read or no node is given.
  static bool ReadStrings(QStringList& pStrings, const QDomNode& pXMLNode, QDomDocument& pXMLDocument);

  // Objects as XML text through an in-memory settings store (the settings file format,
  // every kind the walkers know: see core/system/Qiv.SettingsRtti.h):
  // GetObjectByXMLString reads pObject (ReadObjectOptions) from the text's document
  // element; GetXMLStringByObject writes pObject (WriteObjectOptions) under pObjectName and
  // answers the text of the document element's first child, indented when pLineBreak,
  // with string values as CDATA when pUseCDDATA and not pLineBreak.
  static void GetObjectByXMLString(QObject* pObject, const QString& pXMLString);
  static QString GetXMLStringByObject(QObject* pObject, const QString& pObjectName, bool pLineBreak, bool pUseCDDATA);

  static QDomNode CreateSubNode(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument);
  static QDomNode CreateCDATASubNode(const QString& pText, const QDomNode& pXMLNode, QDomDocument& pXMLDocument);
  static bool ReadAttribute(const QString& pName, const QDomNode& pXMLNode, QString& pValue);
  static void WriteAttribute(const QString& pName, const QDomNode& pXMLNode, const QString& pValue);
  static bool ReadFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double& pValue);
  static void WriteFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double pValue);
  // With CDATA, appends one CDATA section (earlier content stays); without, replaces all
  // children by one text node.
  static void WriteNodeText(const QString& pText, const QDomNode& pXMLNode, QDomDocument& pXMLDocument, bool pUseCDATA);
  // All descendant text joined.
  static bool ReadNodeText(const QDomNode& pXMLNode, QString& pText);
  static QString GetNodeXML(const QDomNode& pXMLNode);
  static void RemoveSubNodes(const QDomNode& pXMLNode);
  // Removes the last child element of that name.
  static bool RemoveSubNode(const QDomNode& pXMLNode, const QString& pNodeName);

  // Float text with "." whatever the locale, and back (the current locale's separator is
  // accepted as well). XMLStrToFloat raises EConvertError.
  static QString FloatToXMLStr(double pValue);
  static double XMLStrToFloat(const QString& pText);
  static bool StrToBoolXML(const QString& pText);
  static int64_t StrToInt64XML(const QString& pText);
};

class TXMLUtils
{
public:
  // Limits on the XML files the program reads. A settings file is read whole into memory
  // (TFile::ReadAllBytes); real ones stay far below the size. The document element is
  // nesting level 1; settings nest a few levels per object, so no real file comes near
  // the depth either. The depth is checked by a streaming pass before the document model
  // gets the text, since building and freeing a model costs stack per level.
  static constexpr int64_t cMaxSettingsFileSize = int64_t(8) << 20; // 8 MiB
  static constexpr int cMaxElementDepth = 256;
  // QDomDocument::setContent, but a document nested deeper than cMaxElementDepth is
  // refused as one that does not parse: false, pDocument left alone, the reason in
  // pMessage and the position of the first element too deep in pLine and pColumn.
  static bool SetContent(QDomDocument& pDocument, const QByteArray& pXML, QString* pMessage = nullptr,
                         int* pLine = nullptr, int* pColumn = nullptr);
  static bool SetContent(QDomDocument& pDocument, const QString& pXML, QString* pMessage = nullptr,
                         int* pLine = nullptr, int* pColumn = nullptr);
  // None for a missing file when pCheckExist, and for a file that cannot be read or
  // parsed (also one that is no regular file, is larger than cMaxSettingsFileSize or nests
  // deeper than cMaxElementDepth); a missing or empty file otherwise gives a document with
  // only the prolog.
  static std::optional<QDomDocument> ReadXMLDocumentFromFile(const QString& pFileName, bool pCheckExist);
  // Creates the folder chain and saves (indented by two blanks). False on failure; with
  // debug logging on, failures raise EOSError instead.
  static bool WriteXMLDocumentToFile(const QDomDocument* pXMLDocument, const QString& pFileName);
  // pTagName: element names separated by "." (a name in quotation marks may hold a dot),
  // from the top level down, the first of each name. False when the file does not parse or
  // the path does not exist; otherwise sets the element's text and saves the file.
  static bool ReplaceTagContent(const QString& pXMLFile, const QString& pTagName, const QString& pNewTagContent);
  static bool IsValidXMLFile(const QString& pXmlFile);
  // Removes characters XML 1.0 does not allow, and hexadecimal references to them, outside
  // CDATA sections.
  static QString FilterInvalidChars(const QString& pXMLString);
  // Every UTF-16 unit from 128 up becomes "&#" decimal ";".
  static QString ConvertToNumericCharacterReference(const QString& pString);
  // The attribute by qualified name, decoded with TXMLFileStream::DecodeText; pDefaultValue
  // when no attributes are given or the attribute is missing.
  static QString GetValueFromAttributeByQName(const QXmlStreamAttributes* pAttributes, const QString& pAttributeName,
                                              const QString& pDefaultValue);
};
