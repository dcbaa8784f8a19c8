// The settings object: the base class of every settings class of the program. Its
// published properties (Q_PROPERTYs) are the settings; it owns one settings store (the XML
// settings file, or, while no file exists, a one-time read-only reader of the machine-wide
// presets in the registry), reads itself after creation when configured to, writes itself
// on demand and, under the save rule, when it dies, and tells subscribers about changes
// through OnChange with an update level. It also persists objects and single properties
// that windows register with it (Qiv.GlobalOptions.Registered.h).
//
// Where the file lives: a bare file name is used beside the executable when a file of that
// name exists there (a portable installation), else in
// $XDG_CONFIG_HOME/QIV Software/<application title>/ (TPath::ApplicationTitle; the folder
// is created by the store on its first save). A name with a folder part is used as it is.
// Settings that keep secrets (KeepsSecrets) have a private file: created 0600 and kept to
// its owner on every save (TXMLOptionsReaderWriter::SetPrivateFile); the folders created
// for it are 0700 (an existing folder, such as the executable's, is left as it is).
// Names are compared exactly (another letter case is another file); setting the current
// name again keeps the store.
//
// Threads: a settings object is created, changed, read, written and destroyed on the main
// thread. BeginUpdate/EndUpdate/Changed may be paired on any thread (the update count and
// the pending level are atomics); OnChange handlers run synchronously on the thread that
// calls Changed or the last EndUpdate (the handler list is guarded by a mutex and copied
// before the calls). Scan threads read settings through Instance() without locks: the
// instance pointer is published once, with release/acquire ordering, by the constructor of
// the first settings object, and cleared by its destructor; the values scan threads read
// are plain values written on the main thread before a scan starts (starting the scan's
// threads orders those writes before their reads). Subclasses keep any value that may
// change while a scan runs in an atomic. The instance must outlive every scan.
//
// Ownership: the object owns its store, its update-check options and its registered-entry
// lists; registered objects are not owned. It is a counted object made with Make<T>();
// its owner (pOwner) is remembered, not counted.
#pragma once

#include "core/base/Qiv.Validate.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/files/Qiv.Version.h"
#include "core/persistence/Qiv.Classes.h"
#include "core/system/Qiv.Registry.h"
#include "core/time/Qiv.DateTime.h"
#include "model/Qiv.ModelSettings.Changes.h"
#include "settings/Qiv.GlobalOptions.Registered.h"

#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TSerializableStringIntDictionary;

enum TSaveBeforeDestroy : uint8_t { sbdNever, sbdIntelligent };
QIV_ENUM_NAMES(TSaveBeforeDestroy, "sbdNever", "sbdIntelligent");

// TUpdateLevel, the reach of a settings change, comes with the change event the lower
// libraries subscribe to (model/Qiv.ModelSettings.Changes.h).

// How a settings object is set up when it is created.
struct TGlobalOptionsConfig
{
  QString XMLFileName; // a bare name is placed by the storage rule
  uint32_t NumberOfBackupFiles = 0;
  TSaveBeforeDestroy SaveOptionsBeforeDestroy = sbdIntelligent;
  bool ReadOptionsAfterCreation = false;

  static TGlobalOptionsConfig Create(const QString& pFileName, TSaveBeforeDestroy pSaveOptionsBeforeDestroy,
                                     uint32_t pNumberOfBackupFiles, bool pReadOptionsAfterCreation);
  // Create("GlobalOptions.config", sbdIntelligent, 0, false).
  static TGlobalOptionsConfig Default();
};

// A handler of OnChange.
using TUpdateLevelEvent = std::function<void(TObject* Sender, TUpdateLevel pUpdateLevel)>;

// A multicast event of TUpdateLevelEvent handlers. Add answers a cookie for Remove. Any
// thread may add, remove and invoke; Invoke calls a copy of the handler list, so a handler
// may remove itself.
class TUpdateLevelMulticastEvent
{
public:
  int Add(TUpdateLevelEvent pHandler);
  void Remove(int pCookie);
  void Clear();
  int Count() const;
  void Invoke(TObject* pSender, TUpdateLevel pUpdateLevel) const;

private:
  mutable QMutex fLock;
  QList<std::pair<int, TUpdateLevelEvent>> fHandlers; // guarded by fLock
  int fNextCookie = 1;                                // guarded by fLock
};

// The settings of the update check, written as the section "CheckForUpdateOptions".
class TCheckForUpdateOptions : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(double LatestOnlineVersion READ LatestOnlineVersion WRITE SetLatestOnlineVersion)
  Q_PROPERTY(double LastAutomaticCheckForUpdate READ LastAutomaticCheckForUpdate WRITE SetLastAutomaticCheckForUpdate)
  Q_PROPERTY(bool CheckForUpdatesAutomatically READ CheckForUpdatesAutomatically WRITE SetCheckForUpdatesAutomatically)
  Q_PROPERTY(QString UpdateServiceURL READ UpdateServiceURL WRITE SetUpdateServiceURL)

public:
  Q_INVOKABLE TCheckForUpdateOptions();

  // LatestOnlineVersion -1, LastAutomaticCheckForUpdate 0, CheckForUpdatesAutomatically
  // true, UpdateServiceURL empty.
  void Reset();
  // True exactly when all four hold the values Reset gives.
  bool IsEmpty() const;
  void Assign(TPersistent* Source) override;

  // The newest program version the update service reported, as a version number; -1.0
  // when none is known.
  double LatestOnlineVersion() const { return fLatestOnlineVersion; }
  void SetLatestOnlineVersion(double pValue) { fLatestOnlineVersion = pValue; }
  TDateTime LastAutomaticCheckForUpdate() const { return fLastAutomaticCheckForUpdate; }
  void SetLastAutomaticCheckForUpdate(TDateTime pValue) { fLastAutomaticCheckForUpdate = pValue; }
  bool CheckForUpdatesAutomatically() const { return fCheckForUpdatesAutomatically; }
  void SetCheckForUpdatesAutomatically(bool pValue) { fCheckForUpdatesAutomatically = pValue; }
  // The base address of the update service (its version request is found below it). There
  // is no built-in one: while it is empty the update check is off and sends nothing.
  QString UpdateServiceURL() const { return fUpdateServiceURL; }
  void SetUpdateServiceURL(const QString& pValue) { fUpdateServiceURL = pValue; }

private:
  QString fUpdateServiceURL;
  double fLatestOnlineVersion = -1.0;
  TDateTime fLastAutomaticCheckForUpdate = 0;
  bool fCheckForUpdatesAutomatically = true;
};

class TQivGlobalOptions : public TComponent, public virtual IValidate, public virtual IQIVSerializable
{
  Q_OBJECT
  Q_PROPERTY(QString Language READ GetLanguage WRITE SetLanguage)

public:
  // Create(pOwner, pConfig): the full constructor. The first settings object of the
  // process becomes Instance().
  TQivGlobalOptions(TComponent* pOwner, const TGlobalOptionsConfig& pConfig);
  // With TGlobalOptionsConfig::Default().
  explicit TQivGlobalOptions(TComponent* pOwner = nullptr);
  ~TQivGlobalOptions() override;

  // Defaults, the optional first read; runs once the constructor chain has finished.
  void AfterConstruction() override;

  // The process-wide settings object, or nullptr before the first one is created. Any
  // thread.
  static TQivGlobalOptions* Instance() noexcept;
  // "Software\QIV Software\" followed by the application title (TPath::ApplicationTitle);
  // the same key as TSimpleRegistryOptionsReader::DefaultRegPath.
  static QString DefaultRegPath();

  // --- Reading and writing the whole object ---------------------------------------------
  // True when at least one published property value was found.
  virtual bool ReadOptions(bool pReadRegisteredObjects);
  // Writes everything (version attributes, update-check options, published properties,
  // registered entries) and flushes the store with backups.
  virtual void WriteOptions();
  // The save rule on this process's command line.
  static bool CheckIfOptionsShouldBySaved();
  // The save rule on pCommandLine (index 0 the program).
  static bool CheckIfOptionsShouldBySaved(const QStringList& pCommandLine);
  // WriteOptions when the save rule allows it; answers whether it wrote.
  bool WriteOptionsIfIntended();
  // IQIVSerializable; ReadProperties with two arguments reads registered entries too.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
  virtual bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix, bool pReadRegisteredObjects);
  // Writes all settings to another file (the file name is restored afterwards).
  void ExportToXML(const QString& pFullPath);
  // Reads all settings, registered entries included, from another file; a missing file
  // shows "File not found: %s" and answers false.
  virtual bool ImportFromXML(const QString& pFullPath);
  virtual void ResetToFactorySettings();
  virtual void Reload();
  // Copies another settings object (published properties, remembered dialog answers,
  // registered entries) inside one update; other sources go to the inherited Assign.
  void Assign(TPersistent* Source) override;

  // --- Change notification -----------------------------------------------------------------
  void BeginUpdate();
  void EndUpdate();
  virtual void Changed(TUpdateLevel pUpdateLevel);
  TUpdateLevelMulticastEvent& OnChange() { return fOnChange; }
  int32_t UpdateCount() const noexcept { return fUpdateCount.load(std::memory_order_acquire); }

  // --- Registered objects and properties -------------------------------------------------
  void RegisterObject(QObject* pObject, const QString& pIdentifier);
  void UnregisterObject(const QString& pIdentifier, bool pDeleteFromXML, QObject* pObject = nullptr);
  // The object of the first entry whose identifier equals pIdentifier exactly.
  QObject* GetRegisteredObject(const QString& pIdentifier) const;
  // pIdentifier empty: the object's own name, ".", and the property name.
  void RegisterProperty(QObject* pObject, const QString& pPropertyName, const QString& pIdentifier = QString());
  void UnregisterProperty(const QString& pIdentifier, bool pDeleteFromXML);
  void UnregisterProperty(QObject* pObject, const QString& pIdentifier, bool pDeleteFromXML);
  // Empties both lists; the store is not touched.
  void DiscardRegisteredObjects();
  const TRegisteredObjectList& RegisteredObjects() const { return *fRegisteredObjects; }
  const TRegisteredPropertyList& RegisteredProperties() const { return *fRegisteredProperties; }

  // --- Single values and objects in the store ----------------------------------------------
  bool ReadBool(const QString& pIdentifier, bool pDefaultValue);
  int32_t ReadInteger(const QString& pIdentifier, int32_t pDefaultValue);
  QString ReadString(const QString& pIdentifier, const QString& pDefaultValue);
  void WriteBool(const QString& pIdentifier, bool pValue);
  void WriteInteger(const QString& pIdentifier, int32_t pValue);
  void WriteString(const QString& pIdentifier, const QString& pValue);
  QPoint ReadPoint(const QString& pIdentifier, const QPoint& pDefaultValue);
  void WritePoint(const QString& pIdentifier, const QPoint& pValue);
  // A rectangle as "Left", "Top", "Right", "Bottom" (Right and Bottom exclusive, as
  // Windows rectangles are): QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)).
  QRect ReadRect(const QString& pIdentifier, const QRect& pDefaultValue);
  void WriteRect(const QString& pIdentifier, const QRect& pValue);
  // One object in its own section; pWriter/pReader nullptr: this object's own store.
  void WriteObject(QObject* pObject, const QString& pPrefix, const QString& pObjectName,
                   IOptionsReaderWriter* pWriter = nullptr);
  bool ReadObject(QObject* pObject, const QString& pPrefix, const QString& pObjectName,
                  IOptionsReaderWriter* pReader = nullptr);
  // One property of pObject from the current section of this object's own store.
  bool ReadObjectProperty(QObject* pObject, const QString& pPropertyName);

  // Files and texts that hold a single object.
  static void WriteObjectToXML(QObject* pObject, const QString& pFullPath);
  // Raise EFOpenError "File not found: %s" when the file does not exist.
  static void ReadObjectFromXML(QObject* pObject, const QString& pFullPath);
  static void ReadObjectPropertyFromXML(QObject* pObject, const QString& pPropertyName, const QString& pFullPath);
  static QString WriteObjectToXMLString(QObject* pObject);
  static QString WriteObjectPropertyToXMLString(QObject* pObject, const QString& pPropertyName);
  static bool ReadObjectFromXMLString(QObject* pObject, const QString& pXMLString);
  static bool ReadObjectPropertyFromXMLString(QObject* pObject, const QString& pPropertyName,
                                              const QString& pXMLString);
  // The registered class of that name, or nullptr (with a debug-log line).
  static const QMetaObject* FindPersitentClass(const QString& pCallName);

  // --- Properties by name ------------------------------------------------------------------
  QVariant GetProperty(const QString& pPropertyName, bool pPreferStrings);
  // "Object\Property" sets Property on the object held by the published property Object
  // (an object or interface property; "A\B\C" goes down as many levels). Raises
  // EPropertyError for an unknown property and EPropertyConvertError for a value that does
  // not convert.
  void SetPropertyValue(const QString& pPath, const QVariant& pValue);
  // The object and published property that pPath names, as SetPropertyValue finds them;
  // raises EPropertyError when there is none.
  QMetaProperty PropertyOfPath(const QString& pPath, QObject*& pTarget);
  bool TrySetPropertyValue(const QString& pPath, const QVariant& pValue, bool pShowErrorDialogs);

  // --- Validation -------------------------------------------------------------------------------
  bool IsValid() override;
  QString ErrorMessage() override;

  // --- Other ------------------------------------------------------------------------------------
  TVersion GetAppVersion();
  bool SoftwareIsOutDated();
  virtual void EnableSystemStyleHooks(bool pEnabled) {}
  virtual void EnableTaskDialogStyles(bool pEnabled) {}

  // --- Properties ---------------------------------------------------------------------------------
  QString GetLanguage() const;
  void SetLanguage(const QString& pValue);
  bool SaveAsXML() const { return !fXMLFileName.isEmpty(); }
  bool ClearCollectionsOnReading() const { return fClearCollectionsOnReading; }
  void SetClearCollectionsOnReading(bool pValue);
  TSaveBeforeDestroy SaveOptionsBeforeDestroy() const { return fSaveOptionsBeforeDestroy; }
  void SetSaveOptionsBeforeDestroy(TSaveBeforeDestroy pValue) { fSaveOptionsBeforeDestroy = pValue; }
  HKEY RegRootKey() const { return fRegRootKey; }
  void SetRegRootKey(HKEY pValue);
  QString RegPath() const { return fRegPath; }
  void SetRegPath(const QString& pValue);
  QString RemoteHost() const { return fRemoteHost; }
  void SetRemoteHost(const QString& pValue);
  bool RemoteConnected();
  bool NOGUI() const { return fNOGUI; }
  virtual void SetNOGUI(bool pValue);
  QString XMLFileName() const { return fXMLFileName; }
  void SetXMLFileName(const QString& pValue);
  bool XMLIndent() const { return fXMLIndent; }
  void SetXMLIndent(bool pValue);
  int32_t NumberOfBackupFiles() const { return fNumberOfBackupFiles; }
  void SetNumberOfBackupFiles(int32_t pValue);
  TVersion CurrentVersion() const { return fCurrentVersion; }
  TVersion LastReadVersion() const { return fLastReadVersion; }
  TVersion LastReadAppVersion() const { return fLastReadAppVersion; }
  TDateTime LastReadTime() const { return fLastReadTime; }
  bool RaiseFileWriteError() const { return fRaiseFileWriteError; }
  void SetRaiseFileWriteError(bool pValue);
  bool ExclusiveUsage() const { return fExclusiveUsage; }
  void SetExclusiveUsage(bool pValue);
  TConvertExceptionEvent OnConvertException() const { return fOnConvertException; }
  // Drops the store (a handler cannot be compared, so every assignment counts as a change).
  void SetOnConvertException(TConvertExceptionEvent pValue);
  TCheckForUpdateOptions* CheckForUpdateOptions() const { return fCheckForUpdateOptions.get(); }
  bool SettingsReseted() const { return fSettingsReseted; }
  TComponent* Owner() const { return fOwner; }
  TMessageLevel MessageLevel() const { return fMessageLevel.load(std::memory_order_relaxed); }
  void SetMessageLevel(TMessageLevel pValue) { fMessageLevel.store(pValue, std::memory_order_relaxed); }
  TSerializableStringIntDictionary* DoNotAskAgainList() const;
  void SetDoNotAskAgainList(TSerializableStringIntDictionary* pValue);
  QString InstallerFullPath() const { return fInstallerFullPath; }
  void SetInstallerFullPath(const QString& pValue) { fInstallerFullPath = pValue; }
  QString InstallerParameters() const { return fInstallerParameters; }
  void SetInstallerParameters(const QString& pValue) { fInstallerParameters = pValue; }
  bool EnableNotifications() const { return fEnableNotifications; }
  void SetEnableNotifications(bool pValue) { fEnableNotifications = pValue; }
  bool ShowCheckForUpdate() const { return fShowCheckForUpdate; }
  void SetShowCheckForUpdate(bool pValue) { fShowCheckForUpdate = pValue; }
  bool IsDirty() const { return fXMLIsDirty; }

  // The application object's "show the main window" switch (false for runs without a
  // window); the user interface keeps it current. Any thread.
  static bool ApplicationShowMainForm() noexcept;
  static void SetApplicationShowMainForm(bool pValue) noexcept;
  // Checks a downloaded installer before it is started at destruction; without a check
  // installed no installer is ever started. Main thread.
  using TInstallerVerification = std::function<bool(const QString& pFilePath)>;
  static void SetInstallerVerification(TInstallerVerification pVerification);

  // The number "AppVersion" holds for a version: major, ".", minor, then the release
  // number appended (9.4.2 gives 9.42).
  static double AppVersionNumber(const TVersion& pVersion);

protected:
  void BeforeDestruction() override;
  virtual void InitializeDefaults();
  virtual void FreeOwnedObjects();
  virtual Ref<IOptionsReaderWriter> CreateOptionsReaderWriter();
  // Called before a new settings file is made (invalid version) and when a file written by
  // another program version is read (that version).
  virtual void BeforeCreateSettingsFile(const TVersion& pVersion) {}
  // True for settings whose file holds secrets (stored logins, passwords); false here.
  virtual bool KeepsSecrets() const { return false; }

  // The store for reading: the own store, else the XML store when the file exists, else a
  // one-time read-only registry reader of the machine-wide presets.
  Ref<IOptionsReaderWriter> GetOptionsReader();
  // The own store, created when missing.
  Ref<IOptionsReaderWriter> GetOptionsWriter();
  void DropOptionsReaderWriter() { fOptionsReaderWriter.Reset(); }
  // A new read-only reader of the machine-wide presets.
  Ref<IOptionsReaderWriter> CreateRegistryPresetReader();
  // Makes pValue the process-wide settings object (the destructor of the instance clears it).
  static void SetInstance(TQivGlobalOptions* pValue) noexcept;
  void SetCurrentVersion(const TVersion& pValue) { fCurrentVersion = pValue; }

private:
  void ApplyConfig(const TGlobalOptionsConfig& pConfig);
  bool ValidateValue(const QVariant& pValue);

  Ref<IOptionsReaderWriter> fOptionsReaderWriter;
  bool fClearCollectionsOnReading = false;
  bool fReadOptionsAfterCreate = false;
  TSaveBeforeDestroy fSaveOptionsBeforeDestroy = sbdIntelligent;
  bool fXMLIsDirty = false;
  bool fInitialized = false;
  std::atomic<int32_t> fUpdateCount{0};
  std::atomic<TUpdateLevel> fHighestUpdateLevel{ualRepaint};
  HKEY fRegRootKey = HKEY_CURRENT_USER;
  QString fRegPath;
  QString fRemoteHost;
  QString fXMLFileName;
  bool fXMLIndent = true;
  int32_t fNumberOfBackupFiles = 0;
  std::unique_ptr<TRegisteredObjectList> fRegisteredObjects;
  std::unique_ptr<TRegisteredPropertyList> fRegisteredProperties;
  bool fSettingsReseted = false;
  bool fExclusiveUsage = false;
  bool fRaiseFileWriteError = false;
  TVersion fLastReadVersion = TVersion::Invalid();
  TVersion fLastReadAppVersion = TVersion::Invalid();
  TVersion fCurrentAppVersion = TVersion::Invalid(); // cached on first GetAppVersion
  TDateTime fLastReadTime = 0;
  TConvertExceptionEvent fOnConvertException;
  TUpdateLevelMulticastEvent fOnChange;
  Ref<TCheckForUpdateOptions> fCheckForUpdateOptions;
  std::atomic<TMessageLevel> fMessageLevel{mlSilent};
  Ref<TSerializableStringIntDictionary> fDoNotAskAgainList;
  QString fLastValidationMessage;
  bool fRequiresValidation = true;
  QString fInstallerFullPath;
  QString fInstallerParameters;
  bool fShowCheckForUpdate = true;
  bool fEnableNotifications = true;
  bool fInitializeAfterCreate = true;
  bool fNOGUI = false;
  TComponent* fOwner = nullptr;
  TVersion fCurrentVersion = TVersion(2, 0, 0, 0);
};

// Raised by SetPropertyValue for a property that does not exist.
class EPropertyError : public Exception
{
  using Exception::Exception;
};
// Raised by SetPropertyValue for a value that does not convert to the property's type.
class EPropertyConvertError : public Exception
{
  using Exception::Exception;
};
