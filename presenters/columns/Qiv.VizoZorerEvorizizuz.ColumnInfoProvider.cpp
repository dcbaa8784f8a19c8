/*
 * Describes columns whose id pairs a family's format GUID with a member pid. The name-based
 * families start from EmptyInfo and take their title from the settings' columns mapper through
 * MappedName, while file ages look up an interval label and scan roots switch on fixed pids.
 * RegisterColumnInfoProviders binds each family's GUID text to one provider, so the id alone
 * decides who describes a column. The group provider is also a validator, and since it is a shared
 * singleton, SetValue has to come right before IsValid.
 */
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"
#include "model/Qiv.ModelSettings.h"

namespace {

constexpr uint32_t cDynamicColumnWidth = 85;
constexpr uint32_t cVolumeColumnWidth = 150;

} // namespace

// ---- TBaseColumInfoProvider ---------------------------------------------------------------

TColumnInfo TBaseColumInfoProvider::EmptyInfo()
{
  TColumnInfo lInfo;
  lInfo.fShellIndex = 0;
  lInfo.fShellColumn = TShellColumnId();
  lInfo.fWidth = cDynamicColumnWidth;
  lInfo.fAlignment = taRightJustify;
  lInfo.fVisibleByDefault = false;
  lInfo.fFlags = 0;
  lInfo.fDisplayType = 0;
  return lInfo;
}

QString TBaseColumInfoProvider::MappedName(const TShellColumnId& pColumn)
{
  const Ref<IColumnsMapper> lMapper = TModelSettings::Current()->CustomColumnsMapper;
  if (!lMapper)
    return {};
  try {
    // The mapper's index is signed, so the pid 4294967295 of a column not yet named arrives here
    // as -1.
    return lMapper->GetName(static_cast<int32_t>(pColumn.Column.pid));
  } catch (const EListError&) {
    // A column stored with a pid the mapper lost (an edited or replaced settings file).
    return {};
  }
}

TColumnInfo TBaseColumInfoProvider::GetColumnInfo(const TShellColumnId& pColumn)
{
  TColumnInfo lInfo = EmptyInfo();
  lInfo.fTitle = MappedName(pColumn);
  return lInfo;
}

bool TBaseColumInfoProvider::ShouldIncludeRelativeViewType(const TShellColumnId& pColumn)
{
  static constexpr TViewTypes cRelative{vt_SizeChange, vt_SizeChangePercent, vt_SizeChangeLastWeek,
                                        vt_SizeChangeLastMonth, vt_Percent};
  const TFormatId& lFormat = pColumn.Column.fmtid;
  // The family is matched by format alone, whatever the pid. A further statistic family has to be
  // listed here, or its captions will not name the reference column.
  return TMetaDataHelper::IsInViewTypes(pColumn, cRelative) || lFormat == FileTypeGroupColumnsFormatId ||
         lFormat == ExtensionColumnsFormatId || lFormat == FileAgeColumnsFormatId || lFormat == UserColumnsFormatId;
}

// ---- TExtensionGroupColumInfoProvider -----------------------------------------------------

QString TExtensionGroupColumInfoProvider::ErrorMessage()
{
  return {};
}

// Missing groups count as valid on purpose: a clean-up that runs without them would otherwise drop
// every group column from the set.
bool TExtensionGroupColumInfoProvider::IsValid()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  if (!TQivGlobalContainer::TryResolve(lProvider))
    return true;
  const Ref<IFileTypeGroups> lGroups = lProvider->GetFileTypeGroups();
  if (!lGroups)
    return true;
  const QString lCaption = MappedName(fValidatorElement);
  // An empty caption fails before the lookup, so a lost pid cannot match a group by chance. If pid
  // 4 maps to "Videos" and that group is now called "Films", the lookup finds nothing and the
  // column is invalid.
  return !lCaption.isEmpty() && lGroups->GetGroupByCaption(lCaption);
}

// ---- TExtensionColumInfoProvider ----------------------------------------------------------

TColumnInfo TExtensionColumInfoProvider::GetColumnInfo(const TShellColumnId& pColumn)
{
  TColumnInfo lInfo = TBaseColumInfoProvider::GetColumnInfo(pColumn);
  // Without this test an unknown pid would get the title "*" and no longer be recognisable by its
  // empty title.
  if (!lInfo.fTitle.isEmpty())
    lInfo.fTitle.prepend(QLatin1Char('*'));
  return lInfo;
}

// ---- TUserColumInfoProvider ---------------------------------------------------------------

TColumnInfo TUserColumInfoProvider::GetColumnInfo(const TShellColumnId& pColumn)
{
  return TBaseColumInfoProvider::GetColumnInfo(pColumn);
}

// ---- TFileAgesColumInfoProvider -----------------------------------------------------------

TColumnInfo TFileAgesColumInfoProvider::GetColumnInfo(const TShellColumnId& pColumn)
{
  return GetColumnInfoForFileAges(pColumn, TModelSettings::Current()->FileAges);
}

TColumnInfo TFileAgesColumInfoProvider::GetColumnInfoForFileAges(const TShellColumnId& pColumn,
                                                                 const Ref<IFileAges>& pFileAges)
{
  TColumnInfo lInfo;
  lInfo.fShellIndex = 0;
  lInfo.fShellColumn = TShellColumnId();
  lInfo.fWidth = cDynamicColumnWidth;
  lInfo.fAlignment = taRightJustify;
  lInfo.fDisplayType = 0;
  if (!pFileAges)
    return lInfo;
  // The pid holds the interval value, not a position, so a stored column keeps its meaning when
  // intervals are inserted or reordered. The position is worked out only here, and a negative one
  // leaves the title empty.
  const int lIndex = pFileAges->GetIndexOfMatchingInterval(static_cast<int64_t>(pColumn.Column.pid));
  if (lIndex >= 0)
    lInfo.fTitle = pFileAges->GetLabel(lIndex);
  return lInfo;
}

// ---- TRootColumnInfoProvider --------------------------------------------------------------

TColumnInfo TRootColumnInfoProvider::GetColumnInfo(const TShellColumnId& pColumn)
{
  switch (pColumn.Column.pid) {
  case RootColumnFreeSpacePid:
  case RootColumnCapacityPid:
    // Only the format is swapped and the pid is passed on: root pid 2 becomes volume pid 2. The
    // two root constants therefore have to stay equal to the volume's property pids.
    return TMetaDataHelper::GetColumnInfoFromPropertySystem(
        TShellColumnId(TShellColumns::Fmt_Volume, pColumn.Column.pid));
  case RootColumnVolumePid: {
    TColumnInfo lInfo = EmptyInfo();
    lInfo.fTitle = ResStr("Volume");
    lInfo.fWidth = cVolumeColumnWidth;
    lInfo.fAlignment = taLeftJustify;
    return lInfo;
  }
  default: return EmptyInfo();
  }
}

// ---- Registration -------------------------------------------------------------------------

QString ColumnInfoProviderKey(const TFormatId& pFormatId)
{
  // Registration and lookup must build the same text, so both should go through this function.
  return pFormatId.ToString();
}

void RegisterColumnInfoProviders()
{
  TQivGlobalContainer::RegisterType<IColumnInfoProvider, TExtensionGroupColumInfoProvider>(
      ColumnInfoProviderKey(FileTypeGroupColumnsFormatId))
      .AsSingleton();
  TQivGlobalContainer::RegisterType<IColumnInfoProvider, TExtensionColumInfoProvider>(
      ColumnInfoProviderKey(ExtensionColumnsFormatId))
      .AsSingleton();
  TQivGlobalContainer::RegisterType<IColumnInfoProvider, TUserColumInfoProvider>(
      ColumnInfoProviderKey(UserColumnsFormatId))
      .AsSingleton();
  TQivGlobalContainer::RegisterType<IColumnInfoProvider, TFileAgesColumInfoProvider>(
      ColumnInfoProviderKey(FileAgeColumnsFormatId))
      .AsSingleton();
  TQivGlobalContainer::RegisterType<IColumnInfoProvider, TRootColumnInfoProvider>(
      ColumnInfoProviderKey(RootColumnsFormatId))
      .AsSingleton();
}
