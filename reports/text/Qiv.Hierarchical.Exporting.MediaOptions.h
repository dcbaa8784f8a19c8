// The export settings of each output medium: what an export to that medium contains and how
// it is formatted (TMediaSettings), and the dictionary that holds one of them per medium
// (TMediaOptions, the published setting "Media" of the settings object).
//
// Ownership: a TMediaOptions owns its TMediaSettings (counted references; a value replaced
// or removed is released). Every medium has an entry from construction on.
//
// Threads: the settings are changed on the main thread (options dialog, command line,
// export helper). Code that exports on another thread takes its own copy first
// (TMediaSettings::Create(other), on the thread that owns the settings) and reads only
// the copy. The dictionary itself may be looked up from any thread.
//
// The screen medium keeps no size unit and no units flag of its own: those two are the
// global size format (TMediaSettings::GlobalSizeFormat), which the settings object owns and
// makes reachable with InstallGlobalSizeFormat; until it does, the model snapshot's size
// format (model/Qiv.ModelSettings.h) stands for it.
#pragma once

#include "classification/Qiv.FileFilters.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>

// ---- Small types of the export settings ---------------------------------------------------

enum TListSeparatorType : uint8_t { lsDefault, lsSemicolon, lsComma, lsTab, lsSpace, lsPipe };
QIV_ENUM_NAMES(TListSeparatorType, "lsDefault", "lsSemicolon", "lsComma", "lsTab", "lsSpace", "lsPipe");

struct TListSeparatorTypeHelper
{
  // The separator text: empty for lsDefault (the medium's default separator applies).
  // A value outside the enumeration raises EUnknownEnumException.
  static QString GetSeparator(TListSeparatorType pValue);
  // "Default (System regional settings)", "Semicolon", ...
  static QString GetCaption(TListSeparatorType pValue);
  // The list separator of the user's regional settings: ";" where the decimal point is a
  // comma, else ",".
  static QString RegionalListSeparator();
};

enum THyperLinkExportType : uint8_t { hetNotClickable, hetClickable, hetClickableAndColorized };
QIV_ENUM_NAMES(THyperLinkExportType, "hetNotClickable", "hetClickable", "hetClickableAndColorized");

enum THeaderSetting : uint8_t { ColumnHeaders, SummaryInformation };
QIV_ENUM_NAMES(THeaderSetting, "ColumnHeaders", "SummaryInformation");
using THeaderSettings = TEnumSet<THeaderSetting, 2>;
Q_DECLARE_METATYPE(THeaderSettings)

// The presenters whose views an export contains (same type as the presenters' own id list).
using TPresenterIDs = QList<QUuid>;

// A rectangle of four sides, persisted as a record "Left", "Top", "Right", "Bottom". For
// print margins each side is a distance in 0.1 mm.
struct TRect
{
  Q_GADGET
  Q_PROPERTY(int Left MEMBER Left)
  Q_PROPERTY(int Top MEMBER Top)
  Q_PROPERTY(int Right MEMBER Right)
  Q_PROPERTY(int Bottom MEMBER Bottom)

public:
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  static constexpr TRect Create(int pLeft, int pTop, int pRight, int pBottom) noexcept
  {
    TRect lResult;
    lResult.Left = pLeft;
    lResult.Top = pTop;
    lResult.Right = pRight;
    lResult.Bottom = pBottom;
    return lResult;
  }
  friend constexpr bool operator==(const TRect&, const TRect&) noexcept = default;
};
Q_DECLARE_METATYPE(TRect)

// ---- One medium ---------------------------------------------------------------------------

class TMediaSettings : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(THeaderSettings HeaderSettings READ HeaderSettings WRITE SetHeaderSettings)
  Q_PROPERTY(bool IncludeUnits READ IncludeUnits WRITE SetIncludeUnits)
  Q_PROPERTY(TSizeUnit SizeUnit READ SizeUnit WRITE SetSizeUnit)
  Q_PROPERTY(THyperLinkExportType UseHyperLinks READ UseHyperLinks WRITE SetUseHyperLinks)
  Q_PROPERTY(bool AppendtoFiles READ AppendtoFiles WRITE SetAppendtoFiles)
  Q_PROPERTY(bool ExpandableReport READ ExpandableReport WRITE SetExpandableReport)
  Q_PROPERTY(TListSeparatorType ListSeparatorEnum READ ListSeparatorEnum WRITE SetListSeparatorEnum)
  Q_PROPERTY(bool UseDetailsViewColumns READ UseDetailsViewColumns WRITE SetUseDetailsViewColumns)
  Q_PROPERTY(QList<QUuid> PresenterIDs READ PresenterIDs WRITE SetPresenterIDs)
  Q_PROPERTY(bool UseBoldTextAndColors READ UseBoldTextAndColors WRITE SetUseBoldTextAndColors)
  Q_PROPERTY(TRect PrintMargins READ PrintMargins WRITE SetPrintMargins)
  Q_PROPERTY(TRecursionLevel RecursionLevel READ RecursionLevel WRITE SetRecursionLevel)

public:
  // Settings with the defaults of pMediaType. A value outside TMediaType raises
  // EUnknownEnumException.
  explicit TMediaSettings(TMediaType pMediaType);
  // Same medium as pSource, then Assign from it.
  explicit TMediaSettings(TMediaSettings* pSource);

  TMediaType MediaType() const noexcept { return fMediaType; }

  THeaderSettings HeaderSettings() const { return fHeaderSettings; }
  void SetHeaderSettings(THeaderSettings pValue) { fHeaderSettings = pValue; }
  // Screen: the process-wide units mode is iuSizeValues. Others: the field.
  bool IncludeUnits() const;
  // Screen: sets the process-wide units mode (iuSizeValues / iuNoUnit).
  void SetIncludeUnits(bool pValue);
  // Screen: the process-wide size unit. Others: the field.
  TSizeUnit SizeUnit() const;
  // Screen: suDefault keeps the process-wide unit, any other unit becomes it.
  void SetSizeUnit(TSizeUnit pValue);
  THyperLinkExportType UseHyperLinks() const { return fUseHyperLinks; }
  void SetUseHyperLinks(THyperLinkExportType pValue) { fUseHyperLinks = pValue; }
  bool AppendtoFiles() const { return fAppendtoFiles; }
  void SetAppendtoFiles(bool pValue) { fAppendtoFiles = pValue; }
  bool ExpandableReport() const { return fExpandableReport; }
  void SetExpandableReport(bool pValue) { fExpandableReport = pValue; }
  TListSeparatorType ListSeparatorEnum() const { return fListSeparator; }
  void SetListSeparatorEnum(TListSeparatorType pValue) { fListSeparator = pValue; }
  bool UseDetailsViewColumns() const { return fUseDetailsViewColumns; }
  void SetUseDetailsViewColumns(bool pValue) { fUseDetailsViewColumns = pValue; }
  TPresenterIDs PresenterIDs() const { return fPresenterIDs; }
  // Takes the ids; without the directory tree among them, a depth-limited recursion level
  // gets the value -1 (no tree levels).
  void SetPresenterIDs(const TPresenterIDs& pValue);
  bool UseBoldTextAndColors() const { return fUseBoldTextAndColors; }
  void SetUseBoldTextAndColors(bool pValue) { fUseBoldTextAndColors = pValue; }
  TRect PrintMargins() const { return fPrintMargins; }
  void SetPrintMargins(const TRect& pValue) { fPrintMargins = pValue; }
  TRecursionLevel RecursionLevel() const { return fRecursionLevel; }
  void SetRecursionLevel(const TRecursionLevel& pValue) { fRecursionLevel = pValue; }

  // The separator of fListSeparator, or the default separator for lsDefault.
  QString ListSeparator() const;
  // lsDefault, and pValue becomes the default separator.
  void SetListSeparator(const QString& pValue);
  QString DefaultSeperator() const { return fDefaultSeperator; }

  // The size format of this medium's size values (see the .cpp).
  TSizeFormat SizeFormat() const;
  // The size unit is suByte and units are left out.
  bool UsePlainByteValues() const;

  bool IncludeExpandedOnly() const { return fRecursionLevel.IncludeExpandedOnly; }
  void SetIncludeExpandedOnly(bool pValue) { fRecursionLevel.IncludeExpandedOnly = pValue; }
  THierarchicalObjectTypes IncludedObjectTypes() const { return fRecursionLevel.HierarchicalObjectTypes; }
  void SetIncludedObjectTypes(THierarchicalObjectTypes pValue) { fRecursionLevel.HierarchicalObjectTypes = pValue; }

  // SummaryInformation is among the header settings.
  bool IncludeHeader() const;
  // Adds or removes SummaryInformation; for cmCSV also ColumnHeaders.
  void SetIncludeHeader(bool pValue);

  // From another TMediaSettings: every published property. Any other source fails as
  // TPersistent::Assign does.
  void Assign(TPersistent* Source) override;
  // IncludeUnits and SizeUnit are not stored for the screen medium.
  bool IsPropertyStored(const QMetaProperty& pProperty) const override;

  // The global size format that the screen medium shares and that every medium starts
  // from. Any thread may call; the installed functions must allow that too.
  static TSizeFormat GlobalSizeFormat();
  static void SetGlobalSizeFormat(const TSizeFormat& pValue);
  // The settings object hands in how to read and change its size format; empty functions
  // restore the model snapshot as the source.
  static void InstallGlobalSizeFormat(std::function<TSizeFormat()> pGetter,
                                      std::function<void(const TSizeFormat&)> pSetter);

private:
  void InitializeDefaults();
  static QString DefaultSeparatorFor(TMediaType pMediaType);

  TMediaType fMediaType;
  QString fDefaultSeperator;
  TListSeparatorType fListSeparator = lsDefault;
  THeaderSettings fHeaderSettings;
  bool fIncludeUnits = true;
  TSizeUnit fSizeUnit = suDefault;
  THyperLinkExportType fUseHyperLinks = hetClickable;
  bool fAppendtoFiles = true;
  bool fExpandableReport = false;
  bool fUseDetailsViewColumns = true;
  TPresenterIDs fPresenterIDs;
  bool fUseBoldTextAndColors = false;
  TRect fPrintMargins;
  TRecursionLevel fRecursionLevel;
};

// ---- All media ----------------------------------------------------------------------------

// The per-medium export settings: a dictionary from medium to settings, plus Assign and
// the lookup by file type.
class IMediaOptions : public virtual ISimpleDictionary<TMediaType, Ref<TMediaSettings>>
{
public:
  // The settings of the medium; raises EListError when the medium has no entry.
  virtual Ref<TMediaSettings> GetItem(TMediaType pMediaType) = 0;
  // Every medium's settings Assign from pValue's settings of the same medium.
  virtual void Assign(IMediaOptions* pValue) = 0;
  // The settings of the medium a save-file type stands for (cmText for the rest).
  virtual Ref<TMediaSettings> GetSettingsForFileType(TFileFilter pFileType) = 0;
};

class TMediaOptions : public TConcurrentDictionary<TMediaType, Ref<TMediaSettings>>,
                      public virtual IMediaOptions,
                      public virtual IQIVSerializable
{
public:
  // Every medium from cmScreen to cmSQLite with its defaults.
  TMediaOptions();

  Ref<TMediaSettings> GetItem(TMediaType pMediaType) override;
  void Assign(IMediaOptions* pValue) override;
  Ref<TMediaSettings> GetSettingsForFileType(TFileFilter pFileType) override;

  // Section pPrefix (created when missing; empty: the current section), erased, tagged
  // "TMediaOptions", one "Item" per medium with "Key" (ordinal) and "Value" (its settings).
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // Reads every "Item" whose "Key" is a medium; others are skipped. False when the section
  // is missing or nothing was read.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

  static constexpr int cMediaCount = 11;
};
