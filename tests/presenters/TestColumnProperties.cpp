// The column model as published properties of a settings object: written and read in
// place through the generic property walkers.
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"

#include <gtest/gtest.h>

// All three objects exist as soon as a holder is constructed, so a reader finds live targets
// behind the getters and can fill them without calling a setter.
class TColumnSettingsHolder : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(IViewTypeColumns* Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(TPresenterColumnsDictionary* ListPresenterColumns READ ListPresenterColumns WRITE SetListPresenterColumns)
  Q_PROPERTY(IColumnsMapper* CustomColumnsMapper READ CustomColumnsMapper WRITE SetCustomColumnsMapper)

public:
  // Q_INVOKABLE exposes the constructor to Qt's meta-object system, so that code holding just the
  // meta-object can create an instance.
  Q_INVOKABLE TColumnSettingsHolder() = default;
  IViewTypeColumns* Columns() const { return fColumns.get(); }
  void SetColumns(IViewTypeColumns* pValue) { fColumns = pValue; }
  TPresenterColumnsDictionary* ListPresenterColumns() const { return fListPresenterColumns.get(); }
  void SetListPresenterColumns(TPresenterColumnsDictionary* pValue) { fListPresenterColumns = pValue; }
  IColumnsMapper* CustomColumnsMapper() const { return fCustomColumnsMapper.get(); }
  void SetCustomColumnsMapper(IColumnsMapper* pValue) { fCustomColumnsMapper = pValue; }

private:
  // Every new holder starts with the name and size columns, so a test must add something beyond
  // these two to prove that data came from the store.
  Ref<IViewTypeColumns> fColumns = Make<TViewTypeListColumns>(
      TMetaDataArray{TViewTypeHelper::ToMetaData(vt_Name), TViewTypeHelper::ToMetaData(vt_Size)});
  Ref<TPresenterColumnsDictionary> fListPresenterColumns = Make<TPresenterColumnsDictionary>(true);
  Ref<IColumnsMapper> fCustomColumnsMapper = Make<TColumnsMapper>();
};

namespace {

TEST(ColumnProperties, PersistInPlaceThroughTheWalkers)
{
  const TShellColumnId lExtension(ExtensionColumnsFormatId, 0);
  const Ref<TColumnSettingsHolder> lWritten = Make<TColumnSettingsHolder>();
  // The extension column goes behind the two defaults. Finding it last in the second holder
  // therefore shows that the stored list was read.
  lWritten->Columns()->AddColumn(lExtension, TMediaTypes());
  lWritten->ListPresenterColumns()->Add(
      PresenterIDTopFilesList, Make<TViewTypeListColumns>(TMetaDataArray{TViewTypeHelper::ToMetaData(vt_Owner)}));
  // Asking an empty mapper for an index registers the name under 0, which is why GetName(0) can be
  // checked after reading.
  lWritten->CustomColumnsMapper()->GetIndex(QStringLiteral(".txt"));

  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, false);
  WritePublishedProperties(lWritten.get(), lStore.get(), QStringLiteral("Options"));

  const Ref<TColumnSettingsHolder> lRead = Make<TColumnSettingsHolder>();
  // The pointer is taken before the read and compared afterwards: a reader that replaced the
  // column set through SetColumns would fail here even if the contents matched.
  IViewTypeColumns* const lColumns = lRead->Columns();
  EXPECT_TRUE(ReadPublishedProperties(lRead.get(), lStore.get(), QStringLiteral("Options")));
  EXPECT_EQ(lRead->Columns(), lColumns);
  EXPECT_EQ(lColumns->GetColumnIds().last(), lExtension);
  EXPECT_EQ(lRead->ListPresenterColumns()->GetItem(PresenterIDTopFilesList)->GetColumnIds(),
            TMetaDataArray{TViewTypeHelper::ToMetaData(vt_Owner)});
  EXPECT_EQ(lRead->CustomColumnsMapper()->GetName(0), QStringLiteral(".txt"));
}

} // namespace

#include "TestColumnProperties.moc"
