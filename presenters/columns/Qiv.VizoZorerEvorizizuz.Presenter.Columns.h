// The column set of each result list, keyed by presenter id: the settings' property
// ListPresenterColumns. Stored as a serialisable dictionary (class tag
// "TPresenterColumnsDictionary"): per pair a "Key" (the presenter id as braced GUID text)
// and a "Value" section (the column set). A stored set is read into a fresh list set with
// that presenter's default visible columns, so it comes back with exactly the stored
// columns; a set the version gate rejects is not taken over.
//
// Main thread only; not locked.
#pragma once

#include "core/persistence/Qiv.Generics.Serializable.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

class TPresenterColumnsDictionary : public TSerializableDictionary<TPresenterID, Ref<IViewTypeColumns>>
{
public:
  explicit TPresenterColumnsDictionary(bool pClearBeforeReading);

protected:
  // A key text that is no GUID skips the pair with a warning in the message log.
  bool ReadKey(const QString& pKeyID, TPresenterID& pKey, IOptionsReaderWriter* pReader) override;
  bool ReadValue(const QString& pValueID, const TPresenterID& pKey, Ref<IViewTypeColumns>& pValue,
                 IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const TPresenterID& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const Ref<IViewTypeColumns>& pValue, IOptionsReaderWriter* pWriter) override;
  QString GetStoredClassName() const override;
};
