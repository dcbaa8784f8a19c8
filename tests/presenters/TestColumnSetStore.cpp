/*
 * Checks that a list's column set survives its trip through the XML options store and that the
 * set's mapper answers indexes and copies screen settings correctly. The store tests write a set
 * or load a stored text, read it into a fresh set and compare column ids, widths, visibility and
 * sorting. Where stored ids are malformed, a scope around the read collects the logged warnings,
 * so a skipped item has to be reported as well as skipped. The mapper tests need no store: they
 * change the screen settings of a set and ask its mapper. The message manager and the current
 * model settings are shared by the process, so the code that changes them also puts them back.
 */
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "tests/support/OptionsStoreSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// No default column list here names this id, so it enters a set only through AddColumn or from a
// stored item.
const TShellColumnId cExtension(ExtensionColumnsFormatId, 4);

// A file that cannot be opened gives an empty string instead of an error, so a caller that
// compares texts has to check for that first.
QString Fixture(const QString& pName)
{
  QFile lFile(FixturePath(QStringLiteral("presenters/") + pName));
  if (!lFile.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(lFile.readAll());
}

// The warnings of the message log while it lives.
class TWarnings : public TAbstractMessageHandler
{
public:
  // The level is set low and DoWrite does the choosing, so Texts holds warnings and nothing else.
  TWarnings() { SetMessageLevel(mlDebug); }
  QStringList Texts()
  {
    // The list is copied under the lock, so a message written by another thread cannot change it
    // during the copy.
    std::lock_guard lGuard(fLock);
    return fTexts;
  }

protected:
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel pMessageLevel, const QString&) override
  {
    std::lock_guard lGuard(fLock);
    if (pMessageLevel == mlWarning)
      fTexts.append(pMessage);
  }

private:
  std::mutex fLock;
  QStringList fTexts;
};

// Must be created before the read whose warnings are counted; messages logged earlier are not in
// Texts. The destructor deregisters the handler, also when an ASSERT leaves the test early.
class TWarningsScope
{
public:
  TWarningsScope() { TMessageManager::Enregister(fWarnings); }
  ~TWarningsScope() { TMessageManager::Deregister(fWarnings); }
  QStringList Texts() { return fWarnings->Texts(); }

private:
  // Initialized before the constructor body runs, so Enregister already gets a live handler.
  Ref<TWarnings> fWarnings = Make<TWarnings>();
};

// The set of a result list as the golden file holds it: Name, Size and Allocated (all
// visible), an extension column added at run time, sorted by size on screen, no sorting
// in Excel.
Ref<TViewTypeListColumns> GoldenSet()
{
  const Ref<TViewTypeListColumns> lSet =
      Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Allocated)});
  // Added after the three defaults, so its index is 3.
  lSet->AddColumn(cExtension, TMediaTypes());
  lSet->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen)->SetWidth(120);
  // Hiding keeps the column in GetColumnIds; it only loses its place among the visible ones.
  lSet->GetColumn(Own(vt_Allocated))->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  lSet->SetSortOptions(cmScreen, TColumnSortOptions::Create(Own(vt_Size)));
  lSet->SetSortOptions(cmExcel, TColumnSortOptions::NoSort());
  return lSet;
}

TEST(ColumnSetStore, WritesTheGoldenLayout)
{
  const QString lGolden = Fixture(QStringLiteral("list-columns.xml"));
  ASSERT_FALSE(lGolden.isEmpty());
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  GoldenSet()->WriteProperties(lStore.get(), QStringLiteral("Columns"));
  // Only the ends are trimmed: a difference in whitespace inside the layout fails the test.
  EXPECT_EQ(lStore->GetXMLString(true, QStringLiteral("Columns")).trimmed(), lGolden.trimmed());
}

TEST(ColumnSetStore, ReadsTheGoldenFileBackIntoItsDefaults)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  // The golden text is the Columns section alone, so it gets a root element around it for the
  // store to look the section up by name.
  lStore->Assign(QStringLiteral("<Root>") + Fixture(QStringLiteral("list-columns.xml")) + QStringLiteral("</Root>"));
  const Ref<TViewTypeListColumns> lRead =
      Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Allocated), Own(vt_Owner)},
                                 TMetaDataArray{Own(vt_Name), Own(vt_Owner)});
  // Held from before the read, to show that reading changes the existing column object and does
  // not replace it.
  const Ref<IColumn> lHeldSize = lRead->GetColumn(Own(vt_Size));
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Columns")));
  // The stored Name, Size and Allocated merge into the defaults (same objects); the
  // stored extension column is read over the default Owner's position and skipped there,
  // since the set holds no such column, and Owner goes after the stored list.
  EXPECT_EQ(lRead->GetColumnIds(), (TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Allocated), Own(vt_Owner)}));
  EXPECT_EQ(lRead->GetColumn(Own(vt_Size)), lHeldSize);
  EXPECT_EQ(lHeldSize->GetMedia()->GetItem(cmScreen)->GetWidth(), 120);
  EXPECT_TRUE(lHeldSize->GetMedia()->GetItem(cmScreen)->GetVisible());
  EXPECT_FALSE(lRead->GetColumn(Own(vt_Allocated))->GetMedia()->GetItem(cmScreen)->GetVisible());
  EXPECT_EQ(lRead->GetSortOptions(cmScreen), TColumnSortOptions::Create(Own(vt_Size)));
  EXPECT_EQ(lRead->GetSortOptions(cmExcel), TColumnSortOptions::NoSort());
  // GoldenSet gives PDF no sort options, so it stays at the default, which is not the same as the
  // NoSort stored for Excel.
  EXPECT_EQ(lRead->GetSortOptions(cmPDF), TColumnSortOptions::Default());

  // A set without defaults takes exactly the stored columns.
  const Ref<TViewTypeListColumns> lEmpty = Make<TViewTypeListColumns>(TMetaDataArray(), TMetaDataArray());
  // With no default positions to read over, the extension column that was skipped above is now
  // created from its stored item.
  EXPECT_TRUE(lEmpty->ReadProperties(lStore.get(), QStringLiteral("Columns")));
  EXPECT_EQ(lEmpty->GetColumnIds(), GoldenSet()->GetColumnIds());
  EXPECT_TRUE(lEmpty->GetColumn(cExtension)->GetSanitizeWhenHidden());
}

TEST(ColumnSetStore, MalformedIdsSkipTheirItemAndKeepTheRest)
{
  // The stored file: Name, an item whose "fmtid" is no GUID, Size, an extension column,
  // the free-space column of roots (renamed since), an item with a malformed "fmtid" after
  // the defaults; the screen's sort column is malformed, Excel's is fine.
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lStore->Assign(Fixture(QStringLiteral("stored-columns-malformed.xml")));
  // The ids are malformed but the XML is not; a parse error would make the checks below test
  // something else.
  ASSERT_TRUE(lStore->LastXMLParseError().isEmpty()) << qPrintable(lStore->LastXMLParseError());
  TWarningsScope lWarnings;
  const Ref<TViewTypeListColumns> lRead =
      Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Allocated)});
  // Set to a value other than the default, so the check below can tell that a malformed sort
  // column leaves the former options alone.
  lRead->SetSortOptions(cmScreen, TColumnSortOptions::NoSort());
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Columns")));
  // The three defaults take positions 0 to 2. The stored extension and free-space items stand at 3
  // and 4, past the defaults, so they are added. Allocated comes from the defaults and keeps its
  // place before them.
  EXPECT_EQ(lRead->GetColumnIds(), (TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Allocated), cExtension,
                                                   TShellColumns::Volume_FreeSpace()}));
  EXPECT_EQ(lRead->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmScreen)->GetWidth(), 222);
  // Size is stored after the malformed item, so its width shows that the skip does not shift later
  // items onto the wrong column.
  EXPECT_EQ(lRead->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen)->GetWidth(), 111);
  EXPECT_EQ(lRead->GetSortOptions(cmScreen), TColumnSortOptions::NoSort());
  EXPECT_EQ(lRead->GetSortOptions(cmExcel), TColumnSortOptions::Create(Own(vt_Allocated)));
  // Two items with a malformed "fmtid" and the screen's sort column make three.
  EXPECT_EQ(lWarnings.Texts().size(), 3) << qPrintable(lWarnings.Texts().join(u'\n'));
}

TEST(ColumnSetStore, APresenterWithAMalformedIdLosesOnlyItsOwnSet)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TPresenterColumnsDictionary> lWritten = Make<TPresenterColumnsDictionary>(true);
  // Each set holds a different column, so a set read under the wrong presenter would show.
  lWritten->Add(PresenterIDTopFilesList, Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Size)}));
  lWritten->Add(PresenterIDOldestSearch, Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name)}));
  lWritten->Add(PresenterIDResults, Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Owner)}));
  lWritten->WriteProperties(lStore.get(), QStringLiteral("ListPresenterColumns"));
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("ListPresenterColumns"), coNever));
  ASSERT_TRUE(lStore->MoveToFirstChild());
  // First child, then its sibling: this is the second stored set, the one of
  // PresenterIDOldestSearch, whose key is overwritten next.
  ASSERT_TRUE(lStore->MoveToNextSibling());
  lStore->WriteString(QStringLiteral("Key"), QStringLiteral("{not-a-guid}"));
  // The moves above left the store inside the second item; it has to leave there before the
  // section can be found by its name again.
  lStore->MoveToFirstLevelSection();

  TWarningsScope lWarnings;
  const Ref<TPresenterColumnsDictionary> lRead = Make<TPresenterColumnsDictionary>(true);
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("ListPresenterColumns")));
  EXPECT_EQ(lRead->GetCount(), 2);
  EXPECT_EQ(lRead->GetItem(PresenterIDTopFilesList)->GetColumnIds(), TMetaDataArray{Own(vt_Size)});
  EXPECT_EQ(lRead->GetItem(PresenterIDResults)->GetColumnIds(), TMetaDataArray{Own(vt_Owner)});
  EXPECT_EQ(lWarnings.Texts().size(), 1);
}

// ---- The mapper face: index mapping and copying the screen's layout ---------------------------

TEST(ColumnSetMapper, IndexesFollowTheIndexOrderAndTheVisibleScreenOrder)
{
  const Ref<TViewTypeListColumns> lSet = GoldenSet(); // Name, Size, Allocated (hidden), extension
  lSet->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmScreen)->SetOrder(3);
  lSet->GetColumn(cExtension)->GetMedia()->GetItem(cmScreen)->SetOrder(0);
  // The orders were changed on the column settings, not through the set, so the set is told that
  // its visible order is outdated before the mapper uses it.
  lSet->InvalidateVisibleOrder();
  const Ref<IUIListViewTypeColumnsMapper> lMapper = lSet->GetUIListMapper();
  ASSERT_TRUE(lMapper);
  // -1 stands for the first column in index order, which is Name even though it is now the last
  // one on screen.
  EXPECT_EQ(lMapper->GetColumnIdByIndex(-1), Own(vt_Name));
  EXPECT_EQ(lMapper->GetColumnIdByIndex(2), Own(vt_Allocated));
  // Four columns have the indexes 0 to 3, so 4 is the first one out of range.
  EXPECT_THROW(lMapper->GetColumnIdByIndex(4), EArgumentOutOfRangeException);
  struct TCase
  {
    TShellColumnId Column;
    // All is the index in the set, Visible the position on screen, and -1 means not found. Name
    // has order 3 but visible position 2, because the hidden Allocated is not counted.
    int All, Visible;
  } const lCases[] = {
      {Own(vt_Name), 0, 2}, {Own(vt_Size), 1, 1},    {Own(vt_Allocated), 2, -1},
      {cExtension, 3, 0},   {Own(vt_Owner), -1, -1},
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(lMapper->IndexOfColumn(lCase.Column, false), lCase.All) << lCase.Column.Column.pid;
    EXPECT_EQ(lMapper->IndexOfColumn(lCase.Column, true), lCase.Visible) << lCase.Column.Column.pid;
  }
}

TEST(ColumnSetMapper, CopyScreenSettingsToAnotherMedium)
{
  struct TCase
  {
    TMediaType Media;
    bool MailAsText;
    // The widths expected for screen widths of 200 and 100. The text media get converted, smaller
    // ones, the others the same numbers; mail belongs to either group, depending on
    // MailAsPlainText.
    int32_t Width200, Width100;
  } const lCases[] = {
      {cmText, false, 31, 16}, {cmCSV, false, 31, 16},    {cmExcel, false, 200, 100},
      {cmMail, true, 31, 16},  {cmMail, false, 200, 100}, {cmTouchUI, false, 200, 100},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Media));
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->MailAsPlainText = lCase.MailAsText;
    // Has to be current before the copy, since the mail cases differ in nothing but this setting.
    TModelSettings::SetCurrent(lSettings);
    // A screen-only set: the medium is added with default settings first.
    const Ref<TViewTypeListColumns> lSet =
        Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Owner)});
    const Ref<IColumnSettings> lName = lSet->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmScreen);
    const Ref<IColumnSettings> lSize = lSet->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen);
    lName->SetWidth(200);
    lName->SetOrder(2);
    lSize->SetWidth(100);
    lSize->SetVisible(false);
    lSet->GetUIListMapper()->CopyScreenSettingsTo(lCase.Media);
    EXPECT_TRUE(lSet->GetMediaTypes().Contains(lCase.Media));
    const Ref<IColumnSettings> lNameCopy = lSet->GetColumn(Own(vt_Name))->GetMedia()->GetItem(lCase.Media);
    const Ref<IColumnSettings> lSizeCopy = lSet->GetColumn(Own(vt_Size))->GetMedia()->GetItem(lCase.Media);
    EXPECT_EQ(lNameCopy->GetWidth(), lCase.Width200);
    EXPECT_EQ(lSizeCopy->GetWidth(), lCase.Width100);
    EXPECT_EQ(lNameCopy->GetOrder(), 2);
    EXPECT_TRUE(lNameCopy->GetVisible());
    EXPECT_FALSE(lSizeCopy->GetVisible());
    // Of the three columns only Size was hidden on screen, so two stay visible in the copy.
    EXPECT_EQ(lSet->GetVisibleCount(lCase.Media), 2);
  }
  // Keeps the last case's settings from reaching later tests. The loop uses EXPECT only, so a
  // failed check does not skip this line.
  TModelSettings::SetCurrent(nullptr);
}

} // namespace
