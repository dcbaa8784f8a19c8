/*
 * Gives each column subject's name a number and finds the name again by that number, using the
 * stored integer-to-string dictionary. GetIndex searches the stored pairs one by one and adds the
 * name when no pair matches, so asking for an index can change the table.
 */
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"

#include "core/persistence/Qiv.RTTIUtils.h"

QIV_REGISTER_INTERFACE_TYPE(IColumnsMapper);

TColumnsMapper::TColumnsMapper(bool pClearBeforeReading)
    : TSerializableIntStringDictionary(pClearBeforeReading)
{
}

QString TColumnsMapper::GetName(int32_t pIndex)
{
  return GetItem(pIndex);
}

int32_t TColumnsMapper::GetIndex(const QString& pName)
{
  // Case is ignored for A-Z only, as names are compared in the settings files.
  auto lSameName = [&pName](const QString& pOther) {
    if (pOther.size() != pName.size())
      return false;
    for (qsizetype i = 0; i < pName.size(); ++i) {
      char16_t a = pName[i].unicode(), b = pOther[i].unicode();
      if (a >= u'a' && a <= u'z')
        a = char16_t(a - 32);
      if (b >= u'a' && b <= u'z')
        b = char16_t(b - 32);
      if (a != b)
        return false;
    }
    return true;
  };
  const Ref<IEnumerator<TPair<int32_t, QString>>> lPairs = GetEnumerator();
  while (lPairs->MoveNext()) {
    const TPair<int32_t, QString> lPair = lPairs->GetCurrent();
    if (lSameName(lPair.Value))
      return lPair.Key;
  }
  // With keys running from 0 without gaps, the count is the next free key: after 0, 1 and 2 a new
  // name gets 3. Removing a pair would break this.
  const int32_t lKey = GetCount();
  Add(lKey, pName);
  return lKey;
}

QString TColumnsMapper::GetStoredClassName() const
{
  return QStringLiteral("TColumnsMapper");
}
