// The settings the program's front ends share: worker thread count and priority, message
// level, printer, chart colours, size format, recent paths, starting as administrator,
// the anonymous usage identifier, the update check and the remembered dialog answers.
// The disk-space settings and the search window's settings derive from this class.
//
// The silent flag is the process-wide unattended switch of TRunMode: while it is set the
// settings are not saved, and dialog and message code stays quiet. It is taken from the
// command line ("NOGUI" or "EMBEDDING") the first time it is needed (the first settings
// object of this class, or SilentMode/SetSilentMode), unless assigned before that.
//
// Usage statistics: the statistics switch (off until the user turns it on), the anonymous
// user identifier and its state are the process-wide state of TTelemetry, which these
// published settings store into; the identifier's context is kept here (guarded by a
// mutex; any thread).
//
// Printers: there is no printer layer. PrinterName answers '' and is never stored;
// PrinterOrientation answers poPortrait; their setters do nothing.
//
// Threads: as the base class (main thread; scan threads read plain values through
// Instance()). Ownership: the object owns its recent-paths list, its chart palette and
// its custom slice colours.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/net/Qiv.Telemetry.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/persistence/Qiv.GraphicsUtils.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
QIV_ENUM_NAMES(TPrinterOrientation, "poPortrait", "poLandscape");

class TQIVCommonGlobalOptions : public TQivGlobalOptions
{
  Q_OBJECT
  Q_PROPERTY(TSerializableStringIntDictionary* DoNotAskAgainList READ DoNotAskAgainList WRITE SetDoNotAskAgainList)
  Q_PROPERTY(TMessageLevel MessageLevel READ MessageLevel WRITE SetMessageLevel)
  Q_PROPERTY(TThreadPriority ThreadPriority READ GetThreadPriority WRITE SetThreadPriority)
  Q_PROPERTY(TCheckForUpdateOptions* CheckForUpdateOptions READ CheckForUpdateOptions)
  Q_PROPERTY(bool ShowCheckForUpdate READ ShowCheckForUpdate WRITE SetShowCheckForUpdate)
  Q_PROPERTY(QString UserGUID READ UserGUID WRITE SetUserGUID)
  Q_PROPERTY(TUserIDState UserState READ UserState WRITE SetUserState)
  Q_PROPERTY(QString UserIDExtendedContext READ UserIDExtendedContext WRITE SetUserIDExtendedContext)
  Q_PROPERTY(bool SendAnonymousUserStatistics READ GetSendAnonymousUserStatistics WRITE SetSendAnonymousUserStatistics)
  Q_PROPERTY(bool DoNotDownloadOfflineFiles READ DoNotDownloadOfflineFiles WRITE SetDoNotDownloadOfflineFiles)

public:
  // Create(pOwner): the default configuration, read after creation.
  explicit TQIVCommonGlobalOptions(TComponent* pOwner = nullptr);
  TQIVCommonGlobalOptions(TComponent* pOwner, const TGlobalOptionsConfig& pConfig);

  // The process-wide settings object when it is of this class (or derived), else nullptr.
  static TQIVCommonGlobalOptions* Instance() noexcept;

  // The silent flag (see the file comment). Any thread.
  static bool SilentMode() noexcept;
  static void SetSilentMode(bool pValue) noexcept;
  // Whether a command line (index 0 the program) asks for a silent run.
  static bool SilentFromCommandLine(const QStringList& pCommandLine);
  virtual void SetSilent(bool pValue);

  virtual void SetAlwaysStartAsAdministrator(bool pValue) { fAlwaysStartAsAdministrator = pValue; }
  virtual bool GetAlwaysStartAsAdministrator() const { return fAlwaysStartAsAdministrator; }
  virtual void SetMaximumThreads(int32_t pValue) { fMaximumThreads = pValue; }
  virtual int32_t GetMaximumThreads() const { return fMaximumThreads; }
  // Values beyond tpTimeCritical are ignored.
  virtual void SetThreadPriority(TThreadPriority pValue);
  virtual TThreadPriority GetThreadPriority() const { return fThreadPriority; }
  virtual void SetPrinterOrientation(TPrinterOrientation pValue);
  virtual TPrinterOrientation GetPrinterOrientation() const;
  virtual void SetPrinterName(const QString& pValue);
  virtual QString GetPrinterName() const;
  virtual bool GetSendAnonymousUserStatistics() const;
  virtual void SetSendAnonymousUserStatistics(bool pValue);

  void SetNOGUI(bool pValue) override;

  // --- Public properties -------------------------------------------------------------------
  QString ApplicationPath() const { return fApplicationPath; }
  bool AskForRestartAsAdministrator() const { return fAskForRestartAsAdministrator; }
  void SetAskForRestartAsAdministrator(bool pValue) { fAskForRestartAsAdministrator = pValue; }
  // Created when missing.
  IRecentlyUsedStrings* RecentlyUsedFilePaths();
  // The chart palette, as a copy / replaced by a copy.
  QList<TColor> ChartColor() const { return fChartColors->ToList(); }
  void SetChartColor(const QList<TColor>& pValue) { fChartColors->Assign(pValue); }
  // The palette object itself (for publishing "ChartColor"; never nil). The setter copies
  // the colours of pValue (nil empties the palette).
  TQivColorList* ChartColorList() const { return fChartColors.get(); }
  void SetChartColorList(TQivColorList* pValue);
  // The user's fixed chart slice colours (slice name -> colour); created on first read.
  TCustomColorDictionary* CustomSliceColors();
  bool DoNotDownloadOfflineFiles() const { return fDoNotDownloadOfflineFiles; }
  void SetDoNotDownloadOfflineFiles(bool pValue) { fDoNotDownloadOfflineFiles = pValue; }
  TColor UniChartColor() const { return fUniChartColor; }
  void SetUniChartColor(TColor pValue) { fUniChartColor = pValue; }
  TSizeFormat SizeFormat() const { return fSizeFormat; }
  void SetSizeFormat(const TSizeFormat& pValue) { fSizeFormat = pValue; }
  TDateTime NextCSATDisplay() const { return fNextCSATDisplay; }
  void SetNextCSATDisplay(TDateTime pValue) { fNextCSATDisplay = pValue; }
  uint64_t UsageCount() const { return fUsageCount; }

  // --- Usage identifier (process-wide) -----------------------------------------------------
  // TTelemetry's: reading creates an identifier when none is set; "{...}" upper case.
  QString UserGUID() const;
  // A text that is not a GUID clears the identifier.
  void SetUserGUID(const QString& pValue);
  TUserIDState UserState() const;
  void SetUserState(TUserIDState pValue);
  QString UserIDExtendedContext() const;
  void SetUserIDExtendedContext(const QString& pValue);

protected:
  void InitializeDefaults() override;
  void FreeOwnedObjects() override;

private:
  bool fAlwaysStartAsAdministrator = false;
  bool fAskForRestartAsAdministrator = true;
  bool fDoNotDownloadOfflineFiles = true;
  TDateTime fNextCSATDisplay = 0;
  Ref<IRecentlyUsedStrings> fRecentlyUsedFilePaths;
  int32_t fMaximumThreads = 8;
  TThreadPriority fThreadPriority = tpNormal;
  QString fApplicationPath;
  Ref<TQivColorList> fChartColors = Make<TQivColorList>();
  Ref<TCustomColorDictionary> fCustomSliceColors;
  TColor fUniChartColor = 0;
  TSizeFormat fSizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
  uint64_t fUsageCount = 0;
};
