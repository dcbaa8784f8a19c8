// Shared by the tests of the serializable collections: an XML settings store in memory and
// a concurrent string->integer dictionary.
#pragma once

#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include <QString>
#include <string>

// A new settings store kept in memory: an XML document with the element "Root", written
// without indentation and without CDATA sections. Values that do not convert are not
// reported.
inline Ref<TXMLOptionsReaderWriter> NewStore()
{
  Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, false);
  lStore->SetUseCDATA(false);
  lStore->SetOnConvertException(nullptr);
  return lStore;
}

// The store's document as a save would write it, without the XML declaration.
inline QString Print(TXMLOptionsReaderWriter* pStore)
{
  return QString::fromUtf8(pStore->GetXMLBytes()).section(u'\n', 1).trimmed();
}
inline std::string PrintedXml(TXMLOptionsReaderWriter* pStore)
{
  return Print(pStore).toStdString();
}

// A concurrent string->integer dictionary whose value operations fail on demand: reading
// the value of the key "boom", writing the value -1.
class TConcurrentStringIntDictionary : public TConcurrentSerializableDictionary<QString, int32_t>
{
public:
  using TConcurrentSerializableDictionary::TConcurrentSerializableDictionary;

protected:
  bool ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader) override
  {
    return pReader->ReadString(pKeyID, pKey);
  }
  bool ReadValue(const QString& pValueID, const QString& pKey, int32_t& pValue, IOptionsReaderWriter* pReader) override
  {
    if (pKey == QStringLiteral("boom"))
      throw EConvertError(QStringLiteral("cannot read boom"));
    return pReader->ReadInteger(pValueID, pValue);
  }
  void WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter) override
  {
    pWriter->WriteString(pKeyID, pKey);
  }
  void WriteValue(const QString& pValueID, const int32_t& pValue, IOptionsReaderWriter* pWriter) override
  {
    if (pValue == -1)
      throw EConvertError(QStringLiteral("cannot write -1"));
    pWriter->WriteInteger(pValueID, pValue);
  }
};
