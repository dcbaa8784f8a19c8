/*
 * Checks how a column id, a family's format id plus a pid, becomes a title, width, alignment and
 * caption, and how group columns are judged valid. The fixture fills process-wide state, the
 * current TModelSettings and the TQivGlobalContainer, before a test body runs and empties both
 * afterwards. The pid of an extension, group or user column is an index into the mapper, so
 * expected titles depend on the order in which SetUp names them. The provider of the group family
 * is also a validator, which TViewTypeColumns::Sanitize relies on to drop columns. The tests
 * without the fixture cover answers that need neither settings nor container.
 */
#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Catalog.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the program's source of file type groups. It hands out the same list object on
// each call, not a copy, so a test that renames or deletes a group through its own reference
// changes what the validator sees next.
class TGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  explicit TGroupsProvider(Ref<IFileTypeGroups> pGroups = nullptr)
      : fGroups(std::move(pGroups))
  {
  }
  Ref<IFileTypeGroups> GetFileTypeGroups() override { return fGroups; }

private:
  Ref<IFileTypeGroups> fGroups;
};

// The five providers in the container, a mapper with ".txt" (0), "Documents" (1),
// "alice" (2) and "Pictures" (3), file ages 1, 7 and 30 days, and the groups "Documents"
// and "Other" in force; percentages relate to the allocated space.
class ColumnInfoProviders : public ::testing::Test
{
protected:
  // The registrations have to come before Build, and the derived fixture relies on fRegisterGroups
  // being read in here rather than at construction.
  void SetUp() override
  {
    fMapper = Make<TColumnsMapper>();
    // GetIndex names an unknown entry and gives it the next index, starting at 0. The tests write
    // these indexes as literal pids, so a name inserted anywhere but at the end would shift the
    // ones after it.
    for (const char* lName : {".txt", "Documents", "alice", "Pictures"})
      fMapper->GetIndex(QString::fromLatin1(lName));
    fAges = Make<TFileAges>(false);
    // Each number is both the limit of an interval in days and the pid of its column, so the
    // file-age columns here have the pids 1, 7 and 30.
    fAges->SetAsString(QStringLiteral("1;7;30"));
    fGroups = Make<TFileTypeGroups>();
    // The caption is what ties a group to its column: the mapper holds "Documents" under index 1,
    // and this group carries the same text. "Pictures" is in the mapper but gets no group on
    // purpose.
    fGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Documents"), QStringLiteral("*.txt"), QString(), QString()));
    fGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString()));

    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->CustomColumnsMapper = fMapper;
    lSettings->FileAges = fAges;
    // This setting supplies the reference column that the captions of relative columns show in
    // brackets.
    lSettings->DefaultViewTypeForPercent = Own(vt_Allocated);
    TModelSettings::SetCurrent(lSettings);

    RegisterColumnInfoProviders();
    if (fRegisterGroups) {
      Ref<IFileTypeGroups> lGroups = fGroups;
      // The delegate captures a reference to the list, so each provider it creates shares the list
      // with fGroups and later edits by a test reach it.
      TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TGroupsProvider>().DelegateTo(
          [lGroups](const QVariantList&) {
            return Ref<IInterface>(Ref<IFileTypeGroupsProvider>(Make<TGroupsProvider>(lGroups)));
          });
    }
    TQivGlobalContainer::Build();
  }
  void TearDown() override
  {
    // Container and current settings are static and would otherwise leak into the next test of the
    // process, including those that run without this fixture.
    TQivGlobalContainer::Finalize();
    TModelSettings::SetCurrent(nullptr);
  }

  // Resolves the provider of the group family and asks it for its validator interface; the result
  // is empty if the provider lacks that interface. The provider is a singleton, so a value set
  // through one returned reference is also seen through another.
  static Ref<IValueValidator<TShellColumnId>> GroupValidator()
  {
    return Supports<IValueValidator<TShellColumnId>>(
        TQivGlobalContainer::Resolve<IColumnInfoProvider>(ColumnInfoProviderKey(FileTypeGroupColumnsFormatId)));
  }

  // Has to be changed before SetUp of this class runs, because it is read just once there.
  bool fRegisterGroups = true;
  Ref<TColumnsMapper> fMapper;
  Ref<TFileAges> fAges;
  Ref<TFileTypeGroups> fGroups;
};

// Looks up each family through TMetaDataHelper, so the way from format id to provider is tested
// along with the provider. A file-age title spans from the previous limit to its own: with 1, 7
// and 30 days, pid 1 gives "1 day", pid 7 gives "1 day - 1 week", and the last one, pid 30, is
// open-ended and gives "> 1 week". A pid the mapper lacks, here 9, keeps the width and alignment
// and loses just the title.
TEST_F(ColumnInfoProviders, DescribeEveryFamilyThroughTheCatalogue)
{
  // The two root columns borrow their titles from the catalogue, so the expected text is read from
  // there instead of being repeated.
  const auto* lFreeSpace = TShellPropertyCatalog::FindByKey(TShellColumns::Volume_FreeSpace());
  const auto* lCapacity = TShellPropertyCatalog::FindByKey(TShellColumns::Volume_TotalSpace());
  // Must be a fatal check, since the table below dereferences both pointers while it is being
  // built.
  ASSERT_TRUE(lFreeSpace && lCapacity);
  struct TCase
  {
    const char* Case;
    TShellColumnId Column;
    QString Title;
    uint32_t Width;
    TAlignment Alignment;
  } const lCases[] = {
      {"extension", TShellColumnId(ExtensionColumnsFormatId, 0), QStringLiteral("*.txt"), 85, taRightJustify},
      {"group", TShellColumnId(FileTypeGroupColumnsFormatId, 1), QStringLiteral("Documents"), 85, taRightJustify},
      {"user", TShellColumnId(UserColumnsFormatId, 2), QStringLiteral("alice"), 85, taRightJustify},
      {"extension the mapper lost", TShellColumnId(ExtensionColumnsFormatId, 9), QString(), 85, taRightJustify},
      {"group the mapper lost", TShellColumnId(FileTypeGroupColumnsFormatId, 9), QString(), 85, taRightJustify},
      {"user the mapper lost", TShellColumnId(UserColumnsFormatId, 9), QString(), 85, taRightJustify},
      {"first file-age interval", TShellColumnId(FileAgeColumnsFormatId, 1), QStringLiteral("1 day"), 85,
       taRightJustify},
      {"middle file-age interval", TShellColumnId(FileAgeColumnsFormatId, 7), QStringLiteral("1 day - 1 week"), 85,
       taRightJustify},
      {"last file-age interval", TShellColumnId(FileAgeColumnsFormatId, 30), QStringLiteral("> 1 week"), 85,
       taRightJustify},
      {"root volume", TShellColumnId(RootColumnsFormatId, 53), QStringLiteral("Volume"), 150, taLeftJustify},
      {"root free space", TShellColumnId(RootColumnsFormatId, 2), QString::fromLatin1(lFreeSpace->Caption), 100,
       taRightJustify},
      {"root capacity", TShellColumnId(RootColumnsFormatId, 3), QString::fromLatin1(lCapacity->Caption), 100,
       taRightJustify},
      {"other root column", TShellColumnId(RootColumnsFormatId, 7), QString(), 85, taRightJustify},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Case);
    const TColumnInfo lInfo = TMetaDataHelper::GetColumnInfo(lCase.Column);
    EXPECT_EQ(lInfo.fTitle, lCase.Title);
    EXPECT_EQ(lInfo.fWidth, lCase.Width);
    EXPECT_EQ(lInfo.fAlignment, lCase.Alignment);
    // Dynamic columns stay hidden until they are chosen, whatever their family.
    EXPECT_FALSE(lInfo.fVisibleByDefault);
  }

  // The mapper families answer an otherwise empty record.
  const TColumnInfo lExtension = TMetaDataHelper::GetColumnInfo(TShellColumnId(ExtensionColumnsFormatId, 0));
  EXPECT_EQ(lExtension.fShellIndex, 0);
  EXPECT_FALSE(lExtension.fShellColumn.IsValid());
  EXPECT_EQ(lExtension.fFlags, 0u);
  EXPECT_EQ(lExtension.fDisplayType, 0);
}

// Providers are registered by name, one name per family. The test checks the form of the name,
// that a second resolve returns the same object, and that no two families share one.
TEST_F(ColumnInfoProviders, OneSingletonPerFamilyUnderItsOwnName)
{
  const TFormatId lFamilies[] = {FileTypeGroupColumnsFormatId, ExtensionColumnsFormatId, UserColumnsFormatId,
                                 FileAgeColumnsFormatId, RootColumnsFormatId};
  // Raw pointers suffice here because they are compared by address and not dereferenced.
  QList<IColumnInfoProvider*> lSeen;
  for (const TFormatId& lFamily : lFamilies) {
    const QString lKey = ColumnInfoProviderKey(lFamily);
    // The key is the format id in braces and upper case. Names are compared as text, so a key
    // built in another form would not match the registered one.
    EXPECT_TRUE(lKey.startsWith(QLatin1Char('{')) && lKey.endsWith(QLatin1Char('}')) && lKey == lKey.toUpper())
        << qPrintable(lKey);
    const Ref<IColumnInfoProvider> lProvider = TQivGlobalContainer::Resolve<IColumnInfoProvider>(lKey);
    EXPECT_EQ(TQivGlobalContainer::Resolve<IColumnInfoProvider>(lKey), lProvider);
    EXPECT_FALSE(lSeen.contains(lProvider.get()));
    lSeen.append(lProvider.get());
  }
  // The service name is the interface name directly followed by the key, with no separator between
  // them.
  EXPECT_EQ(TQivGlobalContainer::ServiceName(QStringLiteral("IColumnInfoProvider"),
                                             ColumnInfoProviderKey(ExtensionColumnsFormatId)),
            QStringLiteral("IColumnInfoProvider{80DF0A3B-763F-49EA-A557-9345F47F8BE5}"));
  // Only the group family validates its columns.
  for (const TFormatId& lFamily : lFamilies)
    EXPECT_EQ(static_cast<bool>(Supports<IValueValidator<TShellColumnId>>(
                  TQivGlobalContainer::Resolve<IColumnInfoProvider>(ColumnInfoProviderKey(lFamily)))),
              lFamily == FileTypeGroupColumnsFormatId);
}

// GetCaption appends the reference column to a relative column's title. With pid 0 the title
// "*.txt" is followed by a space and the caption of vt_Allocated in brackets. The root column is
// not relative and keeps its bare title, and an empty title gets no suffix, so a lost column does
// not show up as a lone pair of brackets.
TEST_F(ColumnInfoProviders, CaptionsOfDynamicColumnsNameTheirReferenceColumn)
{
  // Built from the same setting that SetUp stores, so the expectation follows the caption text of
  // vt_Allocated.
  const QString lAllocated = QStringLiteral(" (") + TMetaDataHelper::GetCaption(Own(vt_Allocated)) + u')';
  struct TCase
  {
    TShellColumnId Column;
    QString Caption;
  } const lCases[] = {
      {TShellColumnId(ExtensionColumnsFormatId, 0), QStringLiteral("*.txt") + lAllocated},
      {TShellColumnId(FileTypeGroupColumnsFormatId, 3), QStringLiteral("Pictures") + lAllocated},
      {TShellColumnId(UserColumnsFormatId, 2), QStringLiteral("alice") + lAllocated},
      {TShellColumnId(FileAgeColumnsFormatId, 7), QStringLiteral("1 day - 1 week") + lAllocated},
      {TShellColumnId(RootColumnsFormatId, 53), QStringLiteral("Volume")},
      // A stored column whose pid the mapper no longer holds stays untitled.
      {TShellColumnId(ExtensionColumnsFormatId, 42), QString()},
      {TShellColumnId(UserColumnsFormatId, 42), QString()},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(Make<TColumn>(lCase.Column, TMediaTypes{cmScreen})->GetCaption(), lCase.Caption)
        << qPrintable(lCase.Caption);
}

// Runs without settings or container because the id alone decides. For the mapper families the
// format id is enough: pid 12345 counts as relative although nothing is named under it. Among the
// own columns it depends on the view type, so vt_SizeChange is relative and vt_FilesChange is not.
TEST(ColumnInfoProvider, RelativeColumns)
{
  struct TCase
  {
    TShellColumnId Column;
    bool Relative;
  } const lCases[] = {
      {Own(vt_Percent), true},
      {Own(vt_SizeChange), true},
      {Own(vt_SizeChangePercent), true},
      {Own(vt_SizeChangeLastWeek), true},
      {Own(vt_SizeChangeLastMonth), true},
      {Own(vt_Size), false},
      {Own(vt_FilesChange), false},
      {TShellColumnId(FileTypeGroupColumnsFormatId, 0), true},
      {TShellColumnId(ExtensionColumnsFormatId, 12345), true},
      {TShellColumnId(UserColumnsFormatId, 7), true},
      {TShellColumnId(FileAgeColumnsFormatId, 30), true},
      {TShellColumnId(RootColumnsFormatId, 2), false},
      {TShellColumns::Volume_FreeSpace(), false},
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(TBaseColumInfoProvider::ShouldIncludeRelativeViewType(lCase.Column), lCase.Relative)
        << qPrintable(TMetaDataHelper::GetCanonicalName(lCase.Column));
    // TColumn offers the same question under its own name, and the two answers must agree for each
    // row.
    EXPECT_EQ(TColumn::ShouldIncludeRelativeViewType(lCase.Column), lCase.Relative);
  }
}

// The validator goes from pid to mapper name to group caption. Pid 1 gives "Documents", which is a
// group, so it is valid. Pid 3 gives "Pictures", which no group carries, and pid 9 gives no name
// at all, so both are invalid.
TEST_F(ColumnInfoProviders, GroupColumnsAreValidWhileTheirGroupExists)
{
  const Ref<IValueValidator<TShellColumnId>> lValidator = GroupValidator();
  ASSERT_TRUE(lValidator);
  // Before a value has been set there is no error text.
  EXPECT_EQ(Supports<IHasErrorMessage>(lValidator)->ErrorMessage(), QString());

  const TShellColumnId lDocuments(FileTypeGroupColumnsFormatId, 1);
  const TShellColumnId lPictures(FileTypeGroupColumnsFormatId, 3); // no such group
  const TShellColumnId lLost(FileTypeGroupColumnsFormatId, 9);     // no name in the mapper
  struct TCase
  {
    TShellColumnId Column;
    bool Valid;
  } const lCases[] = {{lDocuments, true}, {lPictures, false}, {lLost, false}};
  for (const TCase& lCase : lCases) {
    // The validator is stateful: IsValid judges the value set last, so the two calls belong
    // together.
    lValidator->SetValue(lCase.Column);
    EXPECT_EQ(lValidator->GetValue(), lCase.Column);
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid) << lCase.Column.Column.pid;
  }

  // Renamed: the old caption no longer matches.
  fGroups->GetItem(0)->SetCaption(QStringLiteral("Texts"));
  // The mapper still gives "Documents" for pid 1, while the group is now called "Texts". The
  // lookup is made against the current captions, so the renaming takes effect without a new
  // validator.
  lValidator->SetValue(lDocuments);
  EXPECT_FALSE(lValidator->IsValid());
}

// Sanitize asks the provider of each column's family for a validator and removes the columns it
// rejects. Families without a validator are kept even if their pid is unknown, as the extension
// column with pid 9 shows.
TEST_F(ColumnInfoProviders, SanitizeDropsTheColumnsOfGroupsThatAreGone)
{
  const TShellColumnId lDocuments(FileTypeGroupColumnsFormatId, 1);
  const TShellColumnId lPictures(FileTypeGroupColumnsFormatId, 3);
  const TShellColumnId lExtension(ExtensionColumnsFormatId, 9); // unknown pid: no validator, stays
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen});
  lSet->AddColumn(Own(vt_Name), TMediaTypes());
  // The group column to be dropped is added ahead of the two that stay, so its removal leaves a
  // gap in the order values.
  for (const TShellColumnId& lId : {lPictures, lDocuments, lExtension})
    lSet->AddColumn(lId, TMediaTypes());
  lSet->Sanitize();
  EXPECT_EQ(lSet->GetColumnIds(), (TMetaDataArray{Own(vt_Name), lDocuments, lExtension}));
  // The columns were added in the order name, pictures, documents, extension, which puts the
  // extension at 3. Once the pictures column is gone the order is closed up, and the extension
  // moves to 2.
  EXPECT_EQ(lSet->GetColumn(lExtension)->GetMedia()->GetItem(cmScreen)->GetOrder(), 2);

  // Removes the "Documents" group and leaves "Other", so the column that passed a moment ago fails
  // the second run. The validity is worked out anew on each Sanitize.
  fGroups->Delete(0);
  lSet->Sanitize();
  EXPECT_EQ(lSet->GetColumnIds(), (TMetaDataArray{Own(vt_Name), lExtension}));
}

// The same setup with no IFileTypeGroupsProvider in the container.
class ColumnInfoProvidersWithoutGroups : public ColumnInfoProviders
{
protected:
  void SetUp() override
  {
    // Has to precede the call of the base SetUp, which reads the flag and then builds the
    // container.
    fRegisterGroups = false;
    ColumnInfoProviders::SetUp();
  }
};

// Pid 3 is rejected when a group list exists, as "Pictures" is not in it. With no list to compare
// with, the validator accepts it, so a missing service cannot wipe the user's group columns.
TEST_F(ColumnInfoProvidersWithoutGroups, NothingToCheckAgainstKeepsGroupColumns)
{
  const Ref<IValueValidator<TShellColumnId>> lValidator = GroupValidator();
  lValidator->SetValue(TShellColumnId(FileTypeGroupColumnsFormatId, 3));
  EXPECT_TRUE(lValidator->IsValid());
}

// Passes the intervals as an argument instead of taking them from the settings. The label depends
// on the neighbours: with "7;30" the 7-day interval is the first one and reads "1 week", whereas
// with "1;7;30" the same pid reads "1 day - 1 week".
TEST(FileAgesColumnInfo, LabelsOfTheGivenIntervals)
{
  const Ref<TFileAges> lAges = Make<TFileAges>(false);
  lAges->SetAsString(QStringLiteral("7;30"));
  EXPECT_EQ(
      TFileAgesColumInfoProvider::GetColumnInfoForFileAges(TShellColumnId(FileAgeColumnsFormatId, 7), lAges).fTitle,
      QStringLiteral("1 week"));
  // Without intervals the column stays untitled.
  const TColumnInfo lNone =
      TFileAgesColumInfoProvider::GetColumnInfoForFileAges(TShellColumnId(FileAgeColumnsFormatId, 7), nullptr);
  // A null interval list is accepted: the title stays empty and the family's width and alignment
  // are still filled in.
  EXPECT_EQ(lNone.fTitle, QString());
  EXPECT_EQ(lNone.fWidth, 85u);
  EXPECT_EQ(lNone.fAlignment, taRightJustify);
}

} // namespace
