// User-interface levels and the feature flags a level switches on.
//
// A TUIOptionSet is the set of flags the main settings keep (seen through IUIOptions); the
// main window, the options dialog, the search window and the command line consult it. It
// stores itself as its level alone, or, for a set that forms no level, as one child "Item"
// per member (the flag's ordinal) followed by "UILevel".
//
// A set has no lock: one thread changes it at a time, as with any settings value.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/containers/Qiv.Interfaces.h"

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>

enum class TUILevel : uint8_t { Restricted = 0, Simple = 1, Normal = 2, Expert = 3, Custom = 4 };
QIV_ENUM_NAMES(TUILevel, "Restricted", "Simple", "Normal", "Expert", "Custom");

// Stored by ordinal; no flag has the ordinal 18.
enum class TUIOption : uint8_t {
  ShowStartAsAdminOnScanError = 0,
  ShowExpertOptionsCheckBox = 1,
  ShowTaskScheduler = 2,
  AllowDragDrop = 3,
  AllowRenaming = 4,
  ShowUserStatistics = 5,
  ShowUnaccessableFolders = 6,
  ShowExplorerContextMenuForRoots = 7,
  ShowExplorerContextMenuInCharts = 8,
  ShowKorvalinContextMenu = 9,
  PerformDefaultActionsOnFiles = 10,
  ShowDecompressionActions = 11,
  ShowBrowseDialogForAllTargets = 12,
  ShowStartAsAdminButton = 13,
  ShowUninstallSoftwareButton = 14,
  ShowConnectNetworkDriveButton = 15,
  ShowSystemSettingsButton = 16,
  ShowCheckForUpdateButton = 17,
  ShowDriveList = 19,
  ShowStartFileSearch = 20,
  AllowExports = 21,
  AllowSelectNewScanTarget = 22,
  ShowBrowseDialogOnStartUp = 23,
  AllowDeleteHistoryPoints = 24,
  AllowRelocateHistory = 25,
  AllowClearHistory = 26,
  ShowThreadOptions = 27,
  ShowFolderDateCalculationOptions = 28,
  ShowViewExpertOptions = 29,
  ShowExpandFilesOption = 30,
  ShowFormatSettingsForExports = 31,
  ShowAdditionalSettingsForExports = 32,
  ShowOpenCommandLineButton = 33,
  ShowOverviewToolbar = 34,
  AllowChangeOwner = 35,
  ShowCompareActions = 36
};

// Every flag, by ordinal.
const QList<TUIOption>& AllUIOptions();
// True when pOrdinal is the ordinal of a flag.
bool IsUIOptionOrdinal(int32_t pOrdinal);

// A set of flags. Enumeration walks a snapshot, ordered by ordinal.
class IUIOptions : public virtual ISimpleSet<TUIOption>
{
public:
  virtual void Clear() = 0;
  virtual int GetCount() = 0;
  // The members as a plain set (a copy).
  virtual QSet<TUIOption> ToSet() = 0;
  // Same members; order plays no part.
  virtual bool SetEquals(const QSet<TUIOption>& pOther) = 0;
  // The first of Restricted, Simple, Normal, Expert whose flags equal the set; else Custom.
  virtual TUILevel GetUILevel() = 0;
};

class TUILevelHelper
{
public:
  // The flags of a level (Custom has those of Expert). Raises EUnknownEnumException for a
  // value that is no level.
  static QSet<TUIOption> OptionSet(TUILevel pLevel);
  // A new TUIOptionSet holding the flags of the level.
  static Ref<IUIOptions> UIOptions(TUILevel pLevel);
  // The level's name; EUnknownEnumException for a value that is no level.
  static QString ToString(TUILevel pLevel);
  // Exact (letter case counts) match against the names; on failure pLevel is Custom.
  static bool TryFromString(const QString& pText, TUILevel& pLevel);
};

class TUIOptionSet : public TInterfacedObject, public virtual IUIOptions, public virtual IQIVSerializable
{
public:
  TUIOptionSet() = default;
  explicit TUIOptionSet(const QSet<TUIOption>& pOptions);

  Ref<IEnumerator<TUIOption>> GetEnumerator() override;
  void Add(const TUIOption& pItem) override;
  void Remove(const TUIOption& pItem) override;
  bool Contains(const TUIOption& pItem) override;
  void Clear() override;
  int GetCount() override;
  QSet<TUIOption> ToSet() override;
  bool SetEquals(const QSet<TUIOption>& pOther) override;
  TUILevel GetUILevel() override;

  // Replaces the pPrefix section (created when missing; the current section when pPrefix
  // is empty) by the class tag, the members unless the set forms a level, and "UILevel".
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // False, set unchanged, when the pPrefix section is missing. Otherwise the set becomes
  // what the section holds (a stored level other than Custom gives that level's flags;
  // sections from before levels were stored are brought up to date) and the result is true.
  // Items that name no flag and a "UILevel" that names no level are ignored.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

private:
  void UpgradeUnlevelledMembers();

  QSet<TUIOption> fOptions;
};

// The flags of Restricted, made on first use and shared by the whole process (the main
// settings hand it out while the program runs restricted). Callers must not change it.
Ref<IUIOptions> RestrictedUIOptions();
