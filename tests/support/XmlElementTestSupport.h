// Scan-file elements in tests: what an object writes as one element, read back as the
// reader sees it, and attribute lists made from a table (also as the parser's bytes).
#pragma once

#include "core/xml/Qiv.XML.Parser.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

// Writes pObject as the element pTag inside a "Root" element of a temporary file: the
// element's attributes (none when it wrote no element), and the file's text in pText.
inline QXmlStreamAttributes WrittenElement(IXMLSerializable& pObject, const QString& pTag, QString* pText = nullptr)
{
  QTemporaryDir lFolder;
  const QString lFileName = lFolder.filePath(QStringLiteral("element.xml"));
  {
    TXMLFileStream lStream(lFileName, false, QStringLiteral("UTF-8"));
    lStream.StartDocument();
    lStream.StartElement(QStringLiteral("Root"));
    pObject.WriteToXML(lStream, pTag);
    lStream.EndElement(QStringLiteral("Root"));
    lStream.EndDocument();
  }
  QFile lFile(lFileName);
  EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lBytes = lFile.readAll();
  if (pText)
    *pText = QString::fromUtf8(lBytes);
  QXmlStreamReader lReader(lBytes);
  while (!lReader.atEnd())
    if (lReader.readNext() == QXmlStreamReader::StartElement && lReader.name() == pTag)
      return lReader.attributes();
  return {};
}

// Attributes in the given order.
inline QXmlStreamAttributes XmlAttributes(std::initializer_list<std::pair<const char*, const char*>> pValues)
{
  QXmlStreamAttributes lResult;
  for (const auto& [lName, lValue] : pValues)
    lResult.append(QString::fromUtf8(lName), QString::fromUtf8(lValue));
  return lResult;
}

// Runs pUse with pAttributes as the parser hands them over as bytes: they stand in one
// element of a small document that is parsed.
template <class TUse>
void WithRawAttributes(const QXmlStreamAttributes& pAttributes, const TUse& pUse)
{
  QByteArray lDocument = "<e";
  for (const QXmlStreamAttribute& lAttribute : pAttributes)
    lDocument += ' ' + lAttribute.qualifiedName().toUtf8() + "=\"" +
                 lAttribute.value().toString().toHtmlEscaped().toUtf8() + '"';
  lDocument += "/>";
  QBuffer lBuffer(&lDocument);
  lBuffer.open(QIODevice::ReadOnly);
  const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
  bool lSeen = false;
  lParser->OnStartElementRaw = [&](const QString&, const QString&, const QString&, const TXMLRawAttributes& pRaw) {
    lSeen = true;
    pUse(pRaw);
  };
  lParser->Parse(lBuffer);
  EXPECT_TRUE(lSeen);
}
