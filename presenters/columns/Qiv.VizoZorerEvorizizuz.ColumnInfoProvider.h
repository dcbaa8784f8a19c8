// The describers of the open-ended column families: one column per file type group, per
// extension, per owner, per file-age interval, and the columns that describe scan roots.
// A column of such a family is a TShellColumnId whose format GUID names the family and
// whose pid names the member: for groups, extensions and owners the index of the name in
// the settings' columns mapper, for file ages the interval value, for roots a fixed id.
//
// RegisterColumnInfoProviders registers one singleton per family in the service container
// under "IColumnInfoProvider" followed by the family's braced format GUID; the column
// catalogue (TMetaDataHelper::GetColumnInfo) and the column set's clean-up resolve them
// by that name.
//
// The providers read the settings snapshot (TModelSettings: mapper, file ages) and the
// file type groups in force (IFileTypeGroupsProvider) as they find them. They keep no
// state between calls except the validator's value; callers are on the main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"

#include <QString>

// The scan-root family's pids with a description of their own.
inline constexpr uint32_t RootColumnFreeSpacePid = 2;
inline constexpr uint32_t RootColumnCapacityPid = 3;
inline constexpr uint32_t RootColumnVolumePid = 53;

// The name-based families: the title is the mapper's name for the pid, 85 wide,
// right-justified. A pid the mapper does not hold gives an empty title.
class TBaseColumInfoProvider : public TInterfacedObject, public virtual IColumnInfoProvider
{
public:
  TColumnInfo GetColumnInfo(const TShellColumnId& pColumn) override;

  // True for the percent and size-change columns (whole id compared) and for every
  // column of the group, extension, file-age and user families (format only): their
  // values are measured in the settings' reference column of percentages, whose caption
  // the column's caption carries.
  static bool ShouldIncludeRelativeViewType(const TShellColumnId& pColumn);

protected:
  // The mapper's name for the pid of pColumn; empty when there is no mapper or it does
  // not hold the pid.
  static QString MappedName(const TShellColumnId& pColumn);
  // Zero everywhere but width 85, right-justified.
  static TColumnInfo EmptyInfo();
};

// File type groups. Also validates a group column: valid while the file type groups in
// force hold a group of the column's mapped caption (a group deleted or renamed since
// makes the column invalid, and the column set drops it).
class TExtensionGroupColumInfoProvider : public TBaseColumInfoProvider, public virtual IValueValidator<TShellColumnId>
{
public:
  // Nothing to say beyond IsValid: the empty text.
  QString ErrorMessage() override;
  // False when the pid has no name in the mapper or no group has that caption; true
  // when no file type groups are registered (nothing to check against).
  bool IsValid() override;
  void SetValue(const TShellColumnId& pValue) override { fValidatorElement = pValue; }
  TShellColumnId GetValue() override { return fValidatorElement; }

private:
  TShellColumnId fValidatorElement;
};

// Extensions: "*" and the mapped extension (".txt" gives "*.txt"); empty for an unknown pid.
class TExtensionColumInfoProvider : public TBaseColumInfoProvider
{
public:
  TColumnInfo GetColumnInfo(const TShellColumnId& pColumn) override;
};

// Owners: the mapped owner name.
class TUserColumInfoProvider : public TBaseColumInfoProvider
{
public:
  TColumnInfo GetColumnInfo(const TShellColumnId& pColumn) override;
};

// File ages: the label of the settings' interval that the pid (an interval value) falls in.
class TFileAgesColumInfoProvider : public TInterfacedObject, public virtual IColumnInfoProvider
{
public:
  TColumnInfo GetColumnInfo(const TShellColumnId& pColumn) override;
  // 85 wide, right-justified, titled with the label of the interval of pFileAges that
  // GetIndexOfMatchingInterval gives for the pid; empty without intervals. The details
  // list passes the file ages of a scanned root.
  static TColumnInfo GetColumnInfoForFileAges(const TShellColumnId& pColumn, const Ref<IFileAges>& pFileAges);
};

// Scan roots: free space (2) and capacity (3) as the property catalogue describes the
// volume's properties of the same pid; the volume (53) "Volume", 150 wide, left-justified;
// any other pid untitled, 85 wide, right-justified.
class TRootColumnInfoProvider : public TBaseColumInfoProvider
{
public:
  TColumnInfo GetColumnInfo(const TShellColumnId& pColumn) override;
};

// The service name suffix of a family: its format GUID as "{XXXXXXXX-...}", upper case.
QString ColumnInfoProviderKey(const TFormatId& pFormatId);

// Registers the five providers (singletons) in the order groups, extensions, users, file
// ages, roots. The composition root calls it before TQivGlobalContainer::Build.
void RegisterColumnInfoProviders();
