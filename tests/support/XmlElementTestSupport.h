// Scan-file elements in tests: what an object writes as one element, read back as the
// reader sees it, and attribute lists made from a table.
#pragma once

#include "core/xml/Qiv.XMLUtils.FileStream.h"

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
