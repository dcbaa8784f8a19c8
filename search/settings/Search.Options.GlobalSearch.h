// TGlobalSearchOptions: the settings of the search window itself, in the settings file
// "GlobalSearchOptions.xml" (and in the section "GlobalOptions" of a saved search's file):
// the path-list import, e-mail, the result views, the conditions that check or lock result
// items, and whether several search kinds may run at once.
//
// The settings the search window shares with the main window (threads, columns, exports,
// the interface style) stay with the main window's settings object, which lies above this
// library; this object holds only the search window's own values.
//
// One process-wide object (SetGlobalSearchOptions, made by the start-up of the search
// window), and short-lived copies (Create + Assign) in the options dialog. Main thread only;
// worker code reads plain values set before its work starts.
#pragma once

#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "expressions/Qiv.Expressions.Interfaces.h"

#include <QString>
#include <QStringList>

class IOptionsReaderWriter;

class TGlobalSearchOptions : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(QStringList DriveListExcludes MEMBER DriveListExcludes)
  Q_PROPERTY(bool ImportExcludeNonExistingPaths MEMBER ImportExcludeNonExistingPaths)
  Q_PROPERTY(bool LoadViewOptionsFromXML MEMBER LoadViewOptionsFromXML)
  Q_PROPERTY(bool InheritThreadOptions MEMBER InheritThreadOptions)
  Q_PROPERTY(bool UseSizeOnStorage MEMBER UseSizeOnStorage)
  Q_PROPERTY(bool EmailExportAllLists MEMBER EmailExportAllLists)
  Q_PROPERTY(bool EmailCheckedItemsOnly MEMBER EmailCheckedItemsOnly)
  Q_PROPERTY(bool EmailIfResultsFound MEMBER EmailIfResultsFound)
  Q_PROPERTY(bool ViewExpandable MEMBER ViewExpandable)
  Q_PROPERTY(IExpression* PersistedCheckAllMatchingExpression READ GetPersistedCheckAllMatchingExpression)
  Q_PROPERTY(bool AllowMultipleSearches MEMBER AllowMultipleSearches)
  Q_PROPERTY(bool CheckImportedPaths MEMBER CheckImportedPaths)
  Q_PROPERTY(bool FileOperationsCurrentSearchOnly MEMBER FileOperationsCurrentSearchOnly)
  Q_PROPERTY(bool TrackHardLinksAndADS MEMBER TrackHardLinksAndADS)
  Q_PROPERTY(int ViewType MEMBER ViewType)
  Q_PROPERTY(QString ExportTitle MEMBER ExportTitle)

public:
  // The name of the settings file.
  static QString SettingsFileName() { return QStringLiteral("GlobalSearchOptions.xml"); }
  // The section of a saved search's settings file that holds these settings.
  static QString SectionInSearchFile() { return QStringLiteral("GlobalOptions"); }

  // The defaults of InitializeDefaults; InheritThreadOptions and TrackHardLinksAndADS off.
  Q_INVOKABLE TGlobalSearchOptions();

  // Paths left out of the search window's drive list.
  QStringList DriveListExcludes;
  // The path-list import drops paths that do not exist, and check-marks what it imports.
  bool ImportExcludeNonExistingPaths = true;
  bool CheckImportedPaths = true;
  // Reading a saved search's file also reads these settings from its section.
  bool LoadViewOptionsFromXML = true;
  // The search pools take their priority and thread count from the main settings.
  bool InheritThreadOptions = false;
  // Of older files only (never written): size on storage instead of size for the largest
  // files.
  bool UseSizeOnStorage = false;
  // E-mail the lists of all searches; e-mail the check-marked items only.
  bool EmailExportAllLists = false;
  bool EmailCheckedItemsOnly = false;
  // A run without a window mails its results only when some search found something.
  bool EmailIfResultsFound = false;
  // The result view can be expanded.
  bool ViewExpandable = false;
  // Several search kinds may be active at once.
  bool AllowMultipleSearches = false;
  // File operations act on the items of the current search only.
  bool FileOperationsCurrentSearchOnly = true;
  // Hard links and alternate data streams are tracked.
  bool TrackHardLinksAndADS = false;
  // The column the result lists are sorted by (none: the order in which the items were
  // found), each in the column's own direction (largest first for sizes and counts). Set
  // for a run by its command line; not stored, copied by Assign.
  TShellColumnId SortBy;
  // The view type of the result views (0: none chosen).
  int ViewType = 0;
  // The title line of the reports (empty: the product's own title with the date).
  QString ExportTitle;
  // The options dialog asked to run the search again; not stored, copied by Assign.
  bool RunSearchAgain = false;

  // Every default of a new object again; InheritThreadOptions and TrackHardLinksAndADS
  // keep their values.
  void ResetToFactorySettings();
  // Copies every stored value that is current (UseSizeOnStorage, of older files only, is
  // not copied), the check condition (cloned), RunSearchAgain and SortBy. The lock condition,
  // held in memory only, stays.
  void Assign(const TGlobalSearchOptions& pSource);
  // True exactly when this object's view can be expanded and pOther's cannot.
  bool IsRescanRequired(const TGlobalSearchOptions& pOther) const;

  // The conditions that check and lock result items automatically: nil when none is set.
  // Setting nil raises EInvalidArgumentValue naming "pExpression" and keeps the condition.
  Ref<IExpression> CheckAllMatchingExpression() const;
  void SetCheckAllMatchingExpression(const Ref<IExpression>& pExpression);
  Ref<IExpression> LockAllMatchingExpression() const;
  void SetLockAllMatchingExpression(const Ref<IExpression>& pExpression);
  // The stored form of the check condition: the container holding it, read in place.
  IExpression* GetPersistedCheckAllMatchingExpression() const { return fPersistedCheckAllMatchingExpression.get(); }

  // Reads the values from the settings file pXMLFileName (its document element
  // "TGlobalSearchOptions"). False when the file is missing, does not parse, is
  // another's, holds no value or a value that cannot be read: then every setting is kept
  // and pError, when given, receives the reason.
  bool ReadOptions(const QString& pXMLFileName, QString* pError = nullptr);
  // Writes them to pXMLFileName; raises the store's error when it cannot be written,
  // EOSError when it is a symbolic link.
  void WriteOptions(const QString& pXMLFileName);
  // The same in the section pSection of another store (a saved search's file). Reading
  // answers false, keeping every setting, when the section is missing, holds no value or
  // a value that cannot be read; pError then receives the reason.
  bool ReadOptions(IOptionsReaderWriter* pStore, const QString& pSection, QString* pError = nullptr);
  void WriteOptions(IOptionsReaderWriter* pStore, const QString& pSection);

private:
  void InitializeDefaults();
  // Reads into a copy and takes it over only when it read whole; raises what the read
  // raised.
  bool ReadWhole(IOptionsReaderWriter* pStore, const QString& pSection);

  Ref<IMultiExpression> fPersistedCheckAllMatchingExpression;
  Ref<IMultiExpression> fPersistedLockAllMatchingExpression;
};

// The search window's settings object; nil unless the program runs as the search window.
Ref<TGlobalSearchOptions> GlobalSearchOptions();
void SetGlobalSearchOptions(const Ref<TGlobalSearchOptions>& pOptions);
