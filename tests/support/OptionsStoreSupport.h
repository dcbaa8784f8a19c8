// Settings stores in memory (no file) for tests.
#pragma once

#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include <gtest/gtest.h>

// A store with the root section "Settings", values written without CDATA, loaded from pXML
// when given.
inline Ref<TXMLOptionsReaderWriter> MemoryStore(const QString& pXML = {})
{
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Settings"), false, false, 0, false);
  lStore->SetUseCDATA(false);
  if (!pXML.isEmpty())
    lStore->Assign(pXML);
  return lStore;
}

// A store with the root section "Settings" that writes indented, its values in CDATA.
inline Ref<TXMLOptionsReaderWriter> IndentedMemoryStore()
{
  return Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Settings"), false, false, 0, true);
}

// A store with the root section "Root" whose conversion errors raise (no handler).
inline Ref<TXMLOptionsReaderWriter> NewStore()
{
  Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, false);
  lStore->SetOnConvertException(nullptr);
  return lStore;
}

// Makes the store report pVersion as the version of the program that wrote it.
inline void SetWriterVersion(TXMLOptionsReaderWriter* pStore, double pVersion)
{
  pStore->WriteFloat(QStringLiteral("AppVersion"), pVersion, true);
  double lValue = 0;
  ASSERT_TRUE(pStore->ReadFloat(QStringLiteral("AppVersion"), lValue, true));
  ASSERT_DOUBLE_EQ(pStore->GetLastReadAppVersion(), pVersion);
}
