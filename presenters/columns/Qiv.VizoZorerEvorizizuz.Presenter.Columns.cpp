/*
 * Reads and writes the pairs of the stored column sets, the presenter id as text and the set as a
 * nested section. ReadValue depends on the key that ReadKey produced, because the presenter id
 * selects the default visible columns of the fresh set. A false from either of them means that
 * there is no usable pair.
 */
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"

#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"

QIV_REGISTER_INTERFACE_TYPE(TPresenterColumnsDictionary);

TPresenterColumnsDictionary::TPresenterColumnsDictionary(bool pClearBeforeReading)
    : TSerializableDictionary(pClearBeforeReading)
{
}

bool TPresenterColumnsDictionary::ReadKey(const QString& pKeyID, TPresenterID& pKey, IOptionsReaderWriter* pReader)
{
  QString lText;
  if (!pReader->ReadString(pKeyID, lText))
    return false;
  try {
    pKey = TSerializableGUIDIntegerDictionary::StringToGUID(lText);
  } catch (const EConvertError& lError) {
    // That presenter's set is skipped; the other presenters keep theirs.
    TCommonMessageManager::WriteWarning(ResStr("The stored columns of a view with a malformed id were skipped: %s"),
                                        QStringList{lError.Message()});
    return false;
  }
  return true;
}

bool TPresenterColumnsDictionary::ReadValue(const QString& pValueID, const TPresenterID& pKey,
                                            Ref<IViewTypeColumns>& pValue, IOptionsReaderWriter* pReader)
{
  // An empty set with the presenter's default visible list: it takes exactly the stored
  // columns.
  Ref<TViewTypeListColumns> lColumns =
      Make<TViewTypeListColumns>(TMetaDataArray(), TViewTypeListColumns::GetDefaultVisibleColumns(pKey));
  // The set is filled completely before pValue is assigned, so a set that is not accepted leaves
  // the caller's value as it was.
  if (!lColumns->ReadProperties(pReader, pValueID))
    return false;
  pValue = lColumns;
  return true;
}

void TPresenterColumnsDictionary::WriteKey(const QString& pKeyID, const TPresenterID& pKey,
                                           IOptionsReaderWriter* pWriter)
{
  pWriter->WriteString(pKeyID, TSerializableGUIDIntegerDictionary::GUIDToString(pKey));
}

void TPresenterColumnsDictionary::WriteValue(const QString& pValueID, const Ref<IViewTypeColumns>& pValue,
                                             IOptionsReaderWriter* pWriter)
{
  // A set that does not offer the serialising interface is passed over here without an error: no
  // value section is written for it.
  if (Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(pValue))
    lSerializable->WriteProperties(pWriter, pValueID);
}

QString TPresenterColumnsDictionary::GetStoredClassName() const
{
  return QStringLiteral("TPresenterColumnsDictionary");
}
