// The column managers behind the column chooser: the types and columns they offer (shell
// columns of a local folder, own columns, statistic columns of a scanned root), the
// application of a choice to a column set, and a choice that survives a restart of the
// program through the settings file, per presenter id.
#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/columns/Qiv.ColumnManager.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/scanning/VirtualRootTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Keeps the order of the list, so a comparison with the result checks the order too unless the
// caller sorts it first.
QStringList CaptionsOf(const TColumnInfoArray& pColumns)
{
  QStringList lCaptions;
  for (const TCanonicalColumnInfo& lColumn : pColumns)
    lCaptions.append(lColumn.Caption);
  return lCaptions;
}

// Reduces the types to their ids, in the order offered, so that tests can compare them without the
// captions.
QList<TFormatId> TypeIdsOf(const TColumnTypes& pTypes)
{
  QList<TFormatId> lIds;
  for (const TColumnType& lType : pTypes)
    lIds.append(lType.ID);
  return lIds;
}

// A copy of the column captioned pCaption: the lists the managers hand out are temporaries.
std::optional<TCanonicalColumnInfo> FindColumn(const TColumnInfoArray& pColumns, const QString& pCaption)
{
  // The first match wins, and a missing caption yields an empty optional that the caller has to
  // check before using it.
  for (const TCanonicalColumnInfo& lColumn : pColumns)
    if (lColumn.Caption == pCaption)
      return lColumn;
  return std::nullopt;
}

// Gives false both for a column the set lacks and for one it holds but hides; a test that must
// tell them apart has to look at the count as well. The column is touched only after TryGetValue
// has succeeded.
bool ShownOnScreen(const Ref<IViewTypeColumns>& pSet, const TShellColumnId& pColumn)
{
  Ref<IColumn> lColumn;
  return pSet->TryGetValue(pColumn, lColumn) && lColumn->GetMedia()->GetItem(cmScreen)->GetVisible();
}

// A columns mapper that knows ".dat" (0) and "alice" (1) and the file-age intervals 1, 7
// and 30 days in the settings, the column info providers in the container; restored
// afterwards.
class ColumnManagerTest : public ::testing::Test
{
protected:
  // Starts from a copy of the settings in force and replaces just the mapper and the file ages, so
  // the former object stays unchanged and can be put back as it was.
  void SetUp() override
  {
    fFormer = TModelSettings::Current();
    fMapper = Make<TColumnsMapper>();
    // Takes index 0, and "alice" takes 1. The next unknown name will therefore get 2, which the
    // scan test counts on.
    fMapper->GetIndex(QStringLiteral(".dat"));
    fMapper->GetIndex(QStringLiteral("alice"));
    const Ref<TFileAges> lAges = Make<TFileAges>(false);
    lAges->SetAsString(QStringLiteral("1;7;30"));
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->CustomColumnsMapper = fMapper;
    lSettings->FileAges = lAges;
    TModelSettings::SetCurrent(lSettings);
    RegisterColumnInfoProviders();
    TQivGlobalContainer::Build();
  }
  void TearDown() override
  {
    // Clears the process-wide container, so that the next fixture can register its providers and
    // build again.
    TQivGlobalContainer::Finalize();
    TModelSettings::SetCurrent(fFormer);
  }

  // Keeps the former settings alive while the test's copy is current.
  std::shared_ptr<const TModelSettings> fFormer;
  Ref<TColumnsMapper> fMapper;
};

} // namespace

// ---- The base manager ---------------------------------------------------------------------

TEST(BaseColumnManager, OffersTheShellTypeAndTheOwnTypeOnlyWithOwnColumns)
{
  // The single id handed in is an invalid one. It is dropped, which leaves the own list empty, and
  // an empty own list means that its type is not offered at all.
  const Ref<IColumnManager> lWithout = Make<TBaseColumnManager>(TMetaDataArray{TShellColumnId()});
  EXPECT_EQ(TypeIdsOf(lWithout->GetColumnTypes()), QList<TFormatId>{ShellColumnTypeId});
  // Size is given twice: three ids go in and two columns come out, in the order of their first
  // appearance.
  const Ref<IColumnManager> lWith = Make<TBaseColumnManager>(TMetaDataArray{Own(vt_Size), Own(vt_Size), Own(vt_Owner)});
  const TColumnTypes lTypes = lWith->GetColumnTypes();
  ASSERT_EQ(TypeIdsOf(lTypes), (QList<TFormatId>{ShellColumnTypeId, ViewTypeFormatId}));
  EXPECT_EQ(lTypes[1].Caption, QStringLiteral("Miscellaneous"));
  // Repeats and invalid ids are dropped; the own list names category and canonical name.
  const TColumnInfoArray lOwn = lWith->GetColumns(lTypes[1]);
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(lOwn.size(), 2);
  EXPECT_EQ(lOwn[0].ColumnID, Own(vt_Size));
  EXPECT_EQ(lOwn[0].CanonicalName, QStringLiteral("ZOR.Common.Size"));
  // The base manager was given no column set, so there is nothing that could mark a column as
  // shown.
  EXPECT_FALSE(lOwn[0].Visible);
}

// Compares what the manager offers with what the folder itself reports. The folder has more
// columns, but those with an own counterpart are left out of the shell type, so that one column is
// not offered under two types.
TEST(BaseColumnManager, ShellColumnsAreTheContentTypeAndTheDimensionsOfALocalFolder)
{
  const Ref<IColumnManager> lManager = Make<TBaseColumnManager>(TMetaDataArray{});
  const TColumnInfoArray lShell = lManager->GetColumns(TBaseColumnManager::ShellColumnType());
  ASSERT_EQ(lShell.size(), 2);
  EXPECT_EQ(lShell[0].ColumnID, TBaseColumnManager::MimeDescriptionColumn());
  EXPECT_EQ(lShell[0].CanonicalName, QStringLiteral("System.ContentType"));
  EXPECT_EQ(lShell[1].ColumnID, TBaseColumnManager::ImageSizeColumn());
  EXPECT_EQ(lShell[1].CanonicalName, QStringLiteral("System.Image.Dimensions"));
  // The folder view knows the own columns' shell columns as well; they are own columns.
  const QList<TShellFolderColumn> lFolderColumns = TBaseColumnManager::GetShellFolderColumns(QStringLiteral("/"));
  // The folder does report the shell's size column, so its absence from the two columns above
  // comes from the manager's filter and not from the folder.
  EXPECT_TRUE(std::any_of(lFolderColumns.cbegin(), lFolderColumns.cend(),
                          [](const TShellFolderColumn& pColumn) { return pColumn.Column == TShellColumns::Size(); }));
  // A path that is not a local folder gives an empty list instead of an error.
  EXPECT_TRUE(TBaseColumnManager::GetShellFolderColumns(QStringLiteral("ssh:host/")).isEmpty());
  // A shell column handed in as an own column is offered only there.
  const Ref<IColumnManager> lOwning = Make<TBaseColumnManager>(TMetaDataArray{TBaseColumnManager::ImageSizeColumn()});
  EXPECT_EQ(CaptionsOf(lOwning->GetColumns(TBaseColumnManager::ShellColumnType())),
            QStringList{QStringLiteral("Content type")});
}

// The base manager can list columns but has no set to change. An unknown type is an error for the
// caller, not an empty list.
TEST(BaseColumnManager, CannotApplyAndRefusesTypesItDoesNotServe)
{
  const Ref<IColumnManager> lManager = Make<TBaseColumnManager>(TMetaDataArray{Own(vt_Size)});
  // An empty list of changes returns false before any column is applied, so it does not run into
  // the exception that the next call shows.
  EXPECT_FALSE(lManager->ApplyChanges({}));
  EXPECT_THROW(lManager->ApplyChanges({TCanonicalColumnInfo{Own(vt_Size), true, {}, {}}}), ENotImplemented);
  // Written as try and catch because the message is checked too: it has to name the caption of the
  // refused type. Without ADD_FAILURE a call that does not throw would pass unnoticed.
  try {
    lManager->GetColumns(TColumnManager::FileAgeColumnType());
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Unknown column type requested: Statistics for file ages"));
  }
}

// ---- The disk-space manager -----------------------------------------------------------------

TEST_F(ColumnManagerTest, TypesWithoutRootsFollowTheSupportedListAndTheShownColumns)
{
  const Ref<TViewTypeListColumns> lSet = Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size)});
  // The null root means no statistics, and the empty list of format ids at the end means no
  // restriction on the types. The group type is offered even so, while the extension, user and
  // file-age types need either statistics or a shown column.
  const Ref<IColumnManager> lAll = Make<TColumnManager>(nullptr, TMetaDataArray{}, lSet, cmScreen, QList<TFormatId>{});
  EXPECT_EQ(TypeIdsOf(lAll->GetColumnTypes()),
            (QList<TFormatId>{ShellColumnTypeId, ViewTypeFormatId, FileTypeGroupColumnsFormatId}));
  // A shown extension column brings its type although no root has statistics.
  lSet->AddColumn(TShellColumnId(ExtensionColumnsFormatId, 0), TMediaTypes());
  EXPECT_EQ(
      TypeIdsOf(lAll->GetColumnTypes()),
      (QList<TFormatId>{ShellColumnTypeId, ViewTypeFormatId, FileTypeGroupColumnsFormatId, ExtensionColumnsFormatId}));
  const TColumnInfoArray lExtensions = lAll->GetColumns(TColumnManager::ExtensionColumnType());
  ASSERT_EQ(lExtensions.size(), 1);
  EXPECT_EQ(lExtensions[0].Caption, QStringLiteral("*.dat"));
  // The column comes from the set and not from a scan, so it is offered already ticked.
  EXPECT_TRUE(lExtensions[0].Visible);
  // A filled list of format ids limits the types. The extension type is missing from it and stays
  // away, although the set still shows an extension column.
  const Ref<IColumnManager> lTwo = Make<TColumnManager>(nullptr, TMetaDataArray{}, lSet, cmScreen,
                                                        QList<TFormatId>{ShellColumnTypeId, ViewTypeFormatId});
  EXPECT_EQ(TypeIdsOf(lTwo->GetColumnTypes()), (QList<TFormatId>{ShellColumnTypeId, ViewTypeFormatId}));
  EXPECT_EQ(TColumnManager::OwnColumnType().Caption, QStringLiteral("Korvalin columns"));
}

// Columns a list shows stay selectable when no root's statistics hold them (here: no roots
// at all), ticked and titled by their family's describer.
TEST_F(ColumnManagerTest, ShownStatisticColumnsAreOfferedWithoutStatistics)
{
  struct TCase
  {
    TColumnType Type;
    TShellColumnId Column;
    QString Caption;
    QString CanonicalName;
  };
  // The canonical name is the family's prefix, a dot and the name. An extension keeps its own dot,
  // so ".dat" gives "Extensions..dat" with two dots, while its caption is "*.dat". A file-age
  // column uses its title as the name.
  const TCase cCases[] = {
      {TColumnManager::ExtensionColumnType(), TShellColumnId(ExtensionColumnsFormatId, 0), QStringLiteral("*.dat"),
       QStringLiteral("Extensions..dat")},
      {TColumnManager::UserColumnType(), TShellColumnId(UserColumnsFormatId, 1), QStringLiteral("alice"),
       QStringLiteral("Users.alice")},
      {TColumnManager::FileAgeColumnType(), TShellColumnId(FileAgeColumnsFormatId, 7), QStringLiteral("1 day - 1 week"),
       QStringLiteral("FileAges.1 day - 1 week")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Type.Caption.toStdString());
    const Ref<TViewTypeListColumns> lSet = Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name)});
    const Ref<IColumnManager> lManager =
        Make<TColumnManager>(nullptr, TMetaDataArray{}, lSet, cmScreen, QList<TFormatId>{});
    // The same manager is asked before and after the column is added. It looks at the set on each
    // call, so no new manager is needed for the type to appear.
    EXPECT_FALSE(TypeIdsOf(lManager->GetColumnTypes()).contains(lCase.Type.ID));
    lSet->AddColumn(lCase.Column, TMediaTypes());
    EXPECT_TRUE(TypeIdsOf(lManager->GetColumnTypes()).contains(lCase.Type.ID));
    const TColumnInfoArray lOffered = lManager->GetColumns(lCase.Type);
    // Fatal, since the checks after it read the first element. The count of one also shows that
    // the other names in the mapper are not offered by themselves.
    ASSERT_EQ(lOffered.size(), 1);
    EXPECT_EQ(lOffered[0].ColumnID, lCase.Column);
    EXPECT_TRUE(lOffered[0].Visible);
    EXPECT_EQ(lOffered[0].Caption, lCase.Caption);
    EXPECT_EQ(lOffered[0].CanonicalName, lCase.CanonicalName);
  }
}

// The return value tells whether the set was altered, not whether the request was met: showing a
// shown column gives false although it is visible afterwards. Hiding a column the set lacks gives
// false and must not add it as a hidden one.
TEST_F(ColumnManagerTest, ApplyingAChangeReportsWhetherItChangedTheSet)
{
  struct TCase
  {
    const char* What;
    TShellColumnId Column;
    bool Visible;
    bool Changed;
    bool ShownAfter;
    bool Added;
  };
  // Each row starts from a set of name, size and owner in which owner is hidden. "Changed" is the
  // expected return value, and "Added" says whether the number of columns grows by one.
  const TCase cCases[] = {
      {"show a shown column", Own(vt_Size), true, false, true, false},
      {"hide a shown column", Own(vt_Size), false, true, false, false},
      {"show a hidden column", Own(vt_Owner), true, true, true, false},
      {"hide a hidden column", Own(vt_Owner), false, false, false, false},
      {"hide a column the set lacks", Own(vt_Attributes), false, false, false, false},
      {"show a column the set lacks", Own(vt_Attributes), true, true, true, true},
      {"the shell's size is the own size", TShellColumns::Size(), false, true, false, false},
      {"show a shell column", TBaseColumnManager::ImageSizeColumn(), true, true, true, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    // The first list names the columns of the set, the second those that are visible. A new set
    // for each row keeps the rows independent of each other.
    const Ref<TViewTypeListColumns> lSet = Make<TViewTypeListColumns>(
        TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Owner)}, TMetaDataArray{Own(vt_Name), Own(vt_Size)});
    const Ref<IColumnManager> lManager =
        Make<TColumnManager>(nullptr, TMetaDataArray{}, lSet, cmScreen, QList<TFormatId>{});
    const int lCount = lSet->GetCount();
    // The Visible member of the record is false in each row, even in those that show a column, so
    // the second argument alone decides here. ApplyChanges takes the wish from the record instead.
    EXPECT_EQ(lManager->ApplyChange(TCanonicalColumnInfo{lCase.Column, false, {}, {}}, lCase.Visible), lCase.Changed);
    TViewType lOwn;
    // A shell column with an own counterpart is held under its own id. Asking the set for the
    // shell's size would miss the column, so the id is translated the way the manager does it:
    // TShellColumns::Size becomes Own(vt_Size).
    const TShellColumnId lHeld = TViewTypeHelper::TryFromShellColumn(lCase.Column, lOwn) ? Own(lOwn) : lCase.Column;
    EXPECT_EQ(ShownOnScreen(lSet, lHeld), lCase.ShownAfter);
    EXPECT_EQ(lSet->GetCount(), lCount + (lCase.Added ? 1 : 0));
  }
  const Ref<IColumnManager> lWithoutSet =
      Make<TColumnManager>(nullptr, TMetaDataArray{}, nullptr, cmScreen, QList<TFormatId>{});
  // A manager may be created without a column set and used for listing, but applying a change to
  // it is an error.
  EXPECT_THROW(lWithoutSet->ApplyChange(TCanonicalColumnInfo{Own(vt_Size), true, {}, {}}, true), EInvalidOperation);
}

// A root with the files a.txt, b.txt and c.dat, scanned.
TEST_F(ColumnManagerTest, ExtensionsOfAScannedRootNewOnesNamedWhenShown)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  // One of the two ".txt" files lies in a subfolder, so the statistics have to cover the whole
  // tree and still yield a single "*.txt" column.
  ASSERT_TRUE(VirtualRootTest::WriteFiles(
      lFolder.path(),
      {{QStringLiteral("a.txt"), 100}, {QStringLiteral("sub/b.txt"), 200}, {QStringLiteral("c.dat"), 300}}));
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lFolder.path());
  // The statistics are complete when the scan has ended, so the manager is not asked before that.
  ASSERT_TRUE(lRoot->ScanAndWait());

  const Ref<TViewTypeListColumns> lSet = Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size)});
  const Ref<IColumnManager> lManager =
      Make<TColumnManager>(lRoot, TMetaDataArray{}, lSet, cmScreen, QList<TFormatId>{});
  EXPECT_TRUE(TypeIdsOf(lManager->GetColumnTypes()).contains(ExtensionColumnsFormatId));
  const TColumnInfoArray lExtensions = lManager->GetColumns(TColumnManager::ExtensionColumnType());
  QStringList lCaptions = CaptionsOf(lExtensions);
  // Sorted because the test does not want to depend on the order in which the statistics list the
  // extensions.
  lCaptions.sort();
  EXPECT_EQ(lCaptions, (QStringList{QStringLiteral("*.dat"), QStringLiteral("*.txt")}));
  const std::optional<TCanonicalColumnInfo> lTxt = FindColumn(lExtensions, QStringLiteral("*.txt"));
  const std::optional<TCanonicalColumnInfo> lDat = FindColumn(lExtensions, QStringLiteral("*.dat"));
  ASSERT_TRUE(lTxt && lDat);
  // ".dat" has been in the mapper since SetUp, so its column has a real pid from the start.
  EXPECT_EQ(lDat->ColumnID, TShellColumnId(ExtensionColumnsFormatId, 0));
  // Listing must not name anything in the mapper, or merely opening the chooser would fill it. The
  // placeholder pid is -1 converted to unsigned, that is 4294967295, and the extension is
  // recognised by its other members until it is applied.
  EXPECT_EQ(lTxt->ColumnID.Column.pid, uint32_t(-1)); // the mapper does not know it yet
  EXPECT_FALSE(lTxt->Visible);

  // Ticking the new one names it in the mapper and adds its column, shown on screen.
  TCanonicalColumnInfo lChosen = *lTxt;
  lChosen.Visible = true;
  // Applying turns the placeholder into a real column: the mapper gives ".txt" an index, and the
  // set gets a column with that pid.
  EXPECT_TRUE(lManager->ApplyChanges({lChosen}));
  // Indexes 0 and 1 belong to ".dat" and "alice", so the new name gets 2.
  const TShellColumnId lAdded(ExtensionColumnsFormatId, 2);
  EXPECT_EQ(fMapper->GetName(2), QStringLiteral(".txt"));
  EXPECT_TRUE(ShownOnScreen(lSet, lAdded));
  // Asked anew because the earlier result is a copy that still carries the placeholder pid. The
  // extension must now come once under its real id, ticked.
  const std::optional<TCanonicalColumnInfo> lNow =
      FindColumn(lManager->GetColumns(TColumnManager::ExtensionColumnType()), QStringLiteral("*.txt"));
  ASSERT_TRUE(lNow);
  EXPECT_EQ(lNow->ColumnID, lAdded);
  EXPECT_TRUE(lNow->Visible);
  // Comes after the last query, as the manager reads the statistics through this root.
  lRoot->Dispose();
}

// The choice made through one manager is written with the settings; after a restart (a new
// store over the same file, a new dictionary, a new manager) the same columns are shown,
// for that presenter only.
TEST_F(ColumnManagerTest, AChoiceSurvivesARestartPerPresenterId)
{
  // The folder goes away with the test, and the settings file with it.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(QStringLiteral("GlobalOptions.xml"));
  const TMetaDataArray lColumns{Own(vt_Name), Own(vt_Size), Own(vt_Owner), Own(vt_Attributes)};
  // Walks through all the types and gathers the canonical names of the ticked columns. Names are
  // used since they do not depend on the caption. The order is that of the types and their
  // columns, so comparing two results compares the order as well.
  auto lChosenOf = [](const Ref<IColumnManager>& pManager) {
    QStringList lShown;
    for (const TColumnType& lType : pManager->GetColumnTypes())
      for (const TCanonicalColumnInfo& lColumn : pManager->GetColumns(lType))
        if (lColumn.Visible)
          lShown.append(lColumn.CanonicalName);
    return lShown;
  };

  // Declared outside the block because they are the one thing carried over to the comparison after
  // the restart.
  QStringList lBefore;
  QStringList lOtherBefore;
  {
    // The block plays the first run of the program: dictionary, manager and store all end with it,
    // so the second half has nothing but the file to read from.
    const Ref<TPresenterColumnsDictionary> lSets = Make<TPresenterColumnsDictionary>(true);
    lSets->Add(PresenterIDTopFilesList, Make<TViewTypeListColumns>(lColumns));
    // Each presenter gets a set of its own, made from the same columns. The second one is not
    // touched, which makes it the control for the choice made in the first.
    lSets->Add(PresenterIDResults, Make<TViewTypeListColumns>(lColumns));
    const Ref<IColumnManager> lManager = Make<TColumnManager>(
        nullptr, TMetaDataArray{}, lSets->GetItem(PresenterIDTopFilesList), cmScreen, QList<TFormatId>{});
    // One change of each kind: an own column is hidden, a shell column is added, and an extension
    // column is added by its pid 0. The record's Visible member holds the wish.
    EXPECT_TRUE(
        lManager->ApplyChanges({TCanonicalColumnInfo{Own(vt_Owner), false, {}, {}},
                                TCanonicalColumnInfo{TBaseColumnManager::MimeDescriptionColumn(), true, {}, {}},
                                TCanonicalColumnInfo{TShellColumnId(ExtensionColumnsFormatId, 0), true, {}, {}}}));
    // Taken from the manager after the change and before anything is written, so it describes the
    // state in memory that the file has to reproduce.
    lBefore = lChosenOf(lManager);
    lOtherBefore = lChosenOf(Make<TColumnManager>(nullptr, TMetaDataArray{}, lSets->GetItem(PresenterIDResults),
                                                  cmScreen, QList<TFormatId>{}));
    const Ref<TXMLOptionsReaderWriter> lStore =
        Make<TXMLOptionsReaderWriter>(lFile, QStringLiteral("Settings"), false, true, 0, false);
    lSets->WriteProperties(lStore.get(), QStringLiteral("ListPresenterColumns"));
    // The store further down starts from the file, so the settings have to be on disk before this
    // block is left.
    lStore->EnsureWriteSettings(false);
  }
  // Checks the choice itself first. Without these lines the comparison below would also pass if
  // the changes had been ignored in both runs.
  EXPECT_FALSE(lBefore.contains(QStringLiteral("ZOR.Common.Owner")));
  EXPECT_TRUE(lBefore.contains(QStringLiteral("System.ContentType")));
  EXPECT_TRUE(lBefore.contains(QStringLiteral("Extensions..dat")));
  EXPECT_TRUE(lOtherBefore.contains(QStringLiteral("ZOR.Common.Owner")));

  // Opened with the same file, root name and options as the store that wrote it.
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(lFile, QStringLiteral("Settings"), false, true, 0, false);
  // Starts without any sets; the presenter ids and their columns come from the file.
  const Ref<TPresenterColumnsDictionary> lRead = Make<TPresenterColumnsDictionary>(true);
  ASSERT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("ListPresenterColumns")));
  const Ref<IColumnManager> lAfter = Make<TColumnManager>(
      nullptr, TMetaDataArray{}, lRead->GetItem(PresenterIDTopFilesList), cmScreen, QList<TFormatId>{});
  // The extension column is stored by its pid. It reads back as ".dat" because the fixture's
  // mapper outlives the block and still holds that name under index 0.
  EXPECT_EQ(lChosenOf(lAfter), lBefore);
  // The other list must still show the owner column, which proves that the two sets are kept apart
  // by presenter id in the file.
  EXPECT_EQ(lChosenOf(Make<TColumnManager>(nullptr, TMetaDataArray{}, lRead->GetItem(PresenterIDResults), cmScreen,
                                           QList<TFormatId>{})),
            lOtherBefore);
}
