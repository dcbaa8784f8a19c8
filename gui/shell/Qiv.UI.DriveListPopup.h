// TQivDriveListPopup: the auto-hiding popup that the drive list panel opens below its row of
// path labels. It holds the whole drive list with check boxes, a bar with the browse and the
// add-path buttons, and a menu through which the user adds paths (a browser, a typed path,
// the clipboard, a file of paths), removes rows for good (they go on the drive list's
// exclude list, so a refresh does not bring them back) and resets the list to its drives.
//
// The list reads the drives and their space on its own threads; the popup never reads a
// mount itself. Main thread only.
#pragma once

#include "enumerators/Qiv.Net.URL.h"
#include "gui/foundation/Qiv.UI.Form.AutoHide.h"
#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"

#include <QFrame>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QWidget;
class TQivDriveList;

class TQivDriveListPopup : public TQivAutoHideForm
{
  Q_OBJECT
  // The height the user gave the popup, kept in the settings by the panel.
  Q_PROPERTY(int PopupHeight READ height WRITE SetPopupHeight)

public:
  // Shows the browser and answers the location chosen; an empty URL when the user cancelled.
  using TBrowser = std::function<TURL(const TURL& pInitial, const TScanTargetBrowserProperties& pProperties)>;
  // Asks for a file of paths to import; empty when the user cancelled.
  using TFileQuery = std::function<QString(const QString& pTitle)>;

  explicit TQivDriveListPopup(QWidget* pOwner = nullptr);

  TQivDriveList* DriveList() const { return fDriveList; }
  // At least the minimum height; a stored value beyond a screen's height is bounded.
  void SetPopupHeight(int pValue);
  QMenu* ContextMenu() const { return fContextMenu; }
  QWidget* PopupButtonPanel() const { return fPopupButtonPanel; }
  QPushButton* BrowseAndAddPathPopupButton() const { return fBrowseButton; }
  QPushButton* AddUNCPathPopupButton() const { return fAddUNCPathButton; }

  QAction* RemoveFromDriveListAction() const { return fRemoveFromDriveListAction; }
  QAction* BrowseAndAddPathAction() const { return fBrowseAndAddPathAction; }
  QAction* AddUNCPathAction() const { return fAddUNCPathAction; }
  QAction* ImportPathsFromClipboardAction() const { return fImportPathsFromClipboardAction; }
  QAction* ImportPathstoDriveListAction() const { return fImportPathstoDriveListAction; }
  QAction* DriveViewCopyAction() const { return fDriveViewCopyAction; }
  QAction* ResetToDefaultAction() const { return fResetToDefaultAction; }

  // Restricted: no button bar and no menu on the list.
  bool Restricted() const { return fRestricted; }
  void SetRestricted(bool pValue);
  // The caption a typed entry starts with (the panel sets "//host/share" or "/").
  QString NewItemCaption() const { return fNewItemCaption; }
  void SetNewItemCaption(const QString& pValue) { fNewItemCaption = pValue; }
  // The location the browser starts at; the last one chosen.
  QString LastSelectedPath() const { return fLastSelectedPath; }
  void SetLastSelectedPath(const QString& pValue) { fLastSelectedPath = pValue; }
  // The protocols the browser offers.
  QStringList SupportedProtocols;

  // The browser asked by BrowseForFolder (by default the scan-target browser of the service
  // container, a folder dialog where none is registered), and the query of the import's
  // file (an open dialog until one is set).
  void SetBrowser(TBrowser pBrowser) { fBrowser = std::move(pBrowser); }
  void SetFileQuery(TFileQuery pQuery) { fFileQuery = std::move(pQuery); }

  // Asks the browser for a location and adds it checked at the end of the list: a local
  // path as it is, any other address without its user name and password.
  void BrowseForFolder();
  // Adds each line of a text file (at most cMaxImportBytes are read) unchecked, taking each
  // off the exclude list first; false when the file cannot be read.
  bool ImportPathsFromFile(const QString& pFileName);
  // Takes a path or address (a one-line text of the clipboard) off the exclude list and adds
  // it checked; false when the text is neither.
  bool AddPastedText(const QString& pText);

  // The rows as "Copy list to clipboard" puts them there: a line a row, the shown cells
  // separated by tabs.
  QString ListText() const;

  static constexpr qint64 cMaxImportBytes = qint64(4) << 20;

Q_SIGNALS:
  // A location was chosen in the browser and added.
  void LocationAdded(const QString& pLocation);

protected:
  void showEvent(QShowEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QAction* NewAction(const QString& pName, const QString& pCaption, const QString& pHint);
  void RemoveSelected();
  void ResetToDefault();
  void AddUNCPath();
  void ImportFromFile();
  void PasteFromClipboard();
  void UpdateActions();

  TQivDriveList* fDriveList;
  QFrame* fPopupButtonPanel;
  QPushButton* fBrowseButton;
  QPushButton* fAddUNCPathButton;
  QMenu* fContextMenu;
  QAction* fRemoveFromDriveListAction;
  QAction* fBrowseAndAddPathAction;
  QAction* fAddUNCPathAction;
  QAction* fImportPathsFromClipboardAction;
  QAction* fImportPathstoDriveListAction;
  QAction* fDriveViewCopyAction;
  QAction* fResetToDefaultAction;
  bool fRestricted = false;
  QString fNewItemCaption;
  QString fLastSelectedPath;
  TBrowser fBrowser;
  TFileQuery fFileQuery;
};
