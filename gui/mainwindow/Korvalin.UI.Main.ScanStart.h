// The main window's front door to scans: what the user types into the folder combo box, picks
// in the scan-target browser or lists in text files becomes scans of the window's roots list
// (TDSMCustomRoots::Scan). Nothing here scans by itself, and nothing depends on the form:
// the form hands in its roots, the settings and itself as parent, and fills the hooks for
// what belongs to its views (the details list, the tree's focus, the combo box's items).
//
// Typed paths: blanks and control characters at both ends are removed (TrimScanPath),
// enclosing double quotes too (RemoveEnclosingQuotes), then the text is split at ";" into a
// path list (TQivPathList: sorted, duplicates once, each path unified), which gives the
// order of the scans. With AlwaysStartAsAdministrator (and a user who is no administrator)
// the local paths of a start are scanned as administrator in a headless child instead
// (TElevatedScan); the window itself never gains rights.
//
// Threads: main thread.
#pragma once

#include "gui/mainwindow/Korvalin.UI.Main.Elevation.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QAction;
class QWidget;
class TGlobalOptions;

class TMainScanStart
{
public:
  // pParent: the owner of the file dialog; may be nil.
  TMainScanStart(Ref<IScanRoots> pRoots, TGlobalOptions& pSettings, QWidget* pParent);

  // ---- what the form does for its views
  // Clears the details list before the scans of a start or an import.
  std::function<void()> OnClearDetailsList;
  // Gives the directory tree the keyboard focus; run cFocusDelayMs after a typed start
  // (queued before its scans begin).
  std::function<void()> OnFocusDirectoryTree;
  // A typed path for which no root could be made: out of the combo box's list.
  std::function<void(const QString& pPath)> OnRemoveFolder;
  // After the scan-target browser, whatever was chosen: the directory tree's view state
  // ("Scantree") activated.
  std::function<void()> OnActivateScanTree;

  static constexpr int cFocusDelayMs = 300;
  // The most bytes an imported path file may hold.
  static constexpr int64_t cMaxScanPathFileSize = int64_t(16) << 20;

  // ---- typed paths
  // The characters removed at both ends of a typed path: U+0000 to U+0020, U+007F, U+00A0
  // (no-break space) and U+200B (zero-width space).
  static bool IsTrimmedCharacter(QChar pChar) noexcept;
  static QString TrimScanPath(const QString& pText);
  // A text that begins with a double quote: up to its matching closing quote, a doubled quote
  // inside read as one (what follows the closing quote is dropped). Any other text, and one
  // without a closing quote, unchanged.
  static QString RemoveEnclosingQuotes(const QString& pText);
  // The paths a start of pEditText scans, in the order it scans them.
  static QStringList TypedPaths(const QString& pEditText);
  // The Start action is enabled while the combo box's edit text is not empty.
  static bool StartEnabled(const QString& pEditText) { return !pEditText.isEmpty(); }
  // Ctrl+A selects the combo box's text while it has the focus, else it selects all items.
  static void UpdateSelectAllShortcut(QAction* pSelectAllAction, bool pFolderComboHasFocus);

  // Scans every path of pEditText (nothing at all for a blank text).
  void StartScanning(const QString& pEditText);

  // ---- the scan-target browser
  void SelectDirectory(const QString& pEditText);
  void SelectOutlook();
  // Asks for a mailbox file (PST, OST) and scans it read-only as "outlook:" and its path.
  void SelectOutlookFile();
  // The address a mailbox file is scanned at.
  static QString MailboxFileAddress(const QString& pFileName);
  void SelectSharepoint();
  // The browser's start address of SelectSharepoint.
  static QString SharepointRootAddress();
  // What the browser is opened with.
  TScanTargetBrowserProperties BrowserProperties(const QString& pInitialURL) const;

  // ---- path-list files
  // Asks for files (text or CSV, several at once) and imports them.
  void ImportScanPathsFromFile();
  // Imports the files of pFileNames (";"-separated, each possibly in double quotes), one
  // after the other; the first failure ends the import with "Error loading file: ".
  void ImportScanPaths(const QString& pFileNames);
  // The paths of one file: UTF-8 (names decoded losslessly), one a line, each trimmed as a
  // typed path, in the list's order; at most cMaxScanPathFileSize bytes. Raises on errors.
  static QStringList ReadScanPathFile(const QString& pFileName);

  // The elevated scans of this window (made on first need, unless set).
  Ref<TElevatedScan> ElevatedScan();
  void SetElevatedScan(Ref<TElevatedScan> pScan) { fElevated = std::move(pScan); }
  // Whether the scans of this window go through ElevatedScan: AlwaysStartAsAdministrator
  // set and the user no administrator.
  bool ScansAsAdministrator() const;
  // Whether this process has administrator rights (as ScansAsAdministrator sees it).
  bool UserIsAdministrator;

private:
  // Scans pPaths in order; pAsync as RunInitializationAsync. Local paths go elevated when
  // asked to; pOnNoRoot gets a path no root was made for.
  void ScanPaths(const QStringList& pPaths, bool pAsync, const std::function<void(const QString&)>& pOnNoRoot);
  void ShowScanTargetBrowser(const QString& pInitialURL);

  Ref<IScanRoots> fRoots;
  TGlobalOptions& fSettings;
  QWidget* fParent;
  Ref<TElevatedScan> fElevated;
};
