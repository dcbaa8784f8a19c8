// The window in which the user chooses a scan target or a destination (TScanTargetPopup): a
// navigation list of target kinds on the left, one card per kind on the right, the "Selected
// path:" edit with the address being built and the confirm button at the bottom. Its result
// is one address (TURL); the scan-target browser (Qiv.UI.ScanTargetBrowser) creates, fills,
// shows and reads it.
//
// The kinds follow what the enumerator factory registers: Drives and Directory always, SSH,
// S3, Azure Blob, SharePoint and WebDAV for each registered prefix the caller's
// VisibleProtocols admit, Suggested when the caller hands suggested paths. Kinds without a
// target in this program (Outlook, Google Drive) have no card. The SharePoint card's address
// is the site's (or a library's or folder's) web address; its scan path carries the
// "sharepoint:" prefix (ScanTargetPrefix), so that a server of any host name is read as
// SharePoint, not WebDAV.
//
// The Directory card holds the shell breadcrumb bar above the folder tree, both in one shell
// link, so each follows the folder the other goes to. A path typed into the bar takes Enter
// for itself; leaving the bar's edit for the confirm button takes the typed path over.
//
// Secrets: passwords and secret keys stay in their card's password fields. The address edit,
// the window title and the accessible texts show addresses without user and password.
// Outside input (the clipboard on showing, a typed address) is bounded and only parsed.
//
// Main thread only. The delayed selection of a folder in the tree parses the path on the
// worker pool and hands the item back queued; the window's token, cancelled on destruction,
// drops a selection that arrives late.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Net.URL.h"
#include "gui/foundation/Qiv.UI.Form.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <functional>
#include <memory>

class IExecutable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class TButtonEx;
class TNavigationArea;
class TNavigationPanel;
class TQivCardPanel;
class TQivDriveList;
class TQivFileList;
class TQivShellBreadCrumbBar;
class TQivShellLink;
class TQivShellTree;
class TShellPlacesModel;
class QTreeView;

class TScanTargetPopup : public TQIVForm
{
  Q_OBJECT

public:
  // The most bytes of clipboard text taken over on showing; longer text is no address.
  static constexpr qsizetype cMaxClipboardBytes = 64 * 1024;
  // The delay of the folder selection in the tree, in ms.
  static constexpr int cTreeSelectionDelay = 100;

  explicit TScanTargetPopup(QWidget* pOwner = nullptr);
  ~TScanTargetPopup() override;

  // The address of the active card (see the table in the .cpp); TURL::Empty() for none.
  TURL ScanTarget() const;
  // Shows pAddress in its card; nothing for an empty protocol or a kind not offered.
  void SetScanTarget(const TURL& pAddress);
  // The "save" check box of the active card is ticked.
  bool ShouldSaveCredentials() const;
  // The prefix the scan path of ScanTarget takes: "sharepoint:" for the SharePoint card,
  // else empty.
  QString ScanTargetPrefix() const;
  // Shows the window modally until it is confirmed or cancelled; the modal result.
  int ShowModal();

  // The prefix is offered: registered (or "suggested:" with suggested paths) and admitted by
  // the visible list (empty: all).
  bool IsOffered(const QString& pPrefix) const;
  // The kinds offered now, refreshed from the enumerator factory.
  void UpdateOfferedKinds();
  QWidget* ActiveCard() const;
  // The confirm button's state as UserInputChanged left it.
  bool CanConfirm() const;
  // Confirms as the button does (also while it is disabled: a double click in the lists).
  void Confirm();
  // Re-reads the inputs: the address edit, the confirm button (see UserInputChanged).
  void UserInputChanged();

  // What the browser writes before showing and reads after closing.
  QStringList fVisibleProtocols;
  QHash<QString, QString> fDisabledProtocols;
  std::shared_ptr<QMap<QString, bool>> fSuggestedPaths;
  bool fIsSuggestedCheckboxChecked = true;
  bool fSuggestedPathsChanged = false;
  QMap<QString, bool> fVessaSuggestedPaths;

  // The text the address edit takes from the clipboard on showing; the window clipboard's
  // text unless a test sets another. Its length is bounded before anything is parsed.
  std::function<QString()> ClipboardText;

  // Parsing of what the user gave: a typed address (TryParse, then "https://" + text for the
  // cloud hosts, else a file-system path), blanks and tabs around it removed.
  static TURL ParseTypedAddress(const QString& pText);
  // The address a clipboard text carries for the picker, or an empty protocol: nothing over
  // cMaxClipboardBytes, no plain paths and no web addresses but those of the cloud hosts.
  static TURL ParseClipboardAddress(const QString& pText);
  // The text the address edit shows for an address: no user or password, the path not
  // encoded, a local path without its "file://".
  static QString ShownAddress(const TURL& pAddress);

Q_SIGNALS:
  // UserInputChanged ran (the address may have changed).
  void ScanTargetChanged();
  // The delayed folder selection reached the tree.
  void TreeSelectionApplied(const QString& pPath);
  // The window closed (confirmed or cancelled).
  void Closed();

protected:
  void showEvent(QShowEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  struct TTreeSelection;

  void CreateControls();
  QWidget* CreateDrivesCard();
  QWidget* CreateDirectoryCard();
  QWidget* CreateSSHCard();
  QWidget* CreateS3Card();
  QWidget* CreateAzureCard();
  QWidget* CreateWebdavCard();
  QWidget* CreateSharepointCard();
  QWidget* CreateSuggestedCard();
  QWidget* CreatePlacesCard();
  TNavigationPanel* AddNavigationEntry(const QString& pName, const QString& pCaption, QWidget* pCard,
                                       QStyle::StandardPixmap pIcon);
  QLineEdit* AddEdit(QWidget* pCard, const QString& pName, const QString& pCaption, bool pSecret = false);
  QCheckBox* AddSaveCheckBox(QWidget* pCard, const QString& pName);
  void ContentPanelCardChange(QWidget* pNextCard);
  void ScanTargetURLEditChange(const QString& pText);
  void SelectS3ServiceClick(int pItem);
  void RouteFilePath(const QString& pPath);
  void SelectFolderDelayed(const QString& pPath);
  void SetUpShellTree();
  void FillSuggestedList();
  void TakeOverClipboard();
  void TrimActiveCard();
  void FitHeight();
  // The Directory card's bar or tree went to another folder or item.
  void FileSystemShellLinkSelectionChanged();
  TURL S3Target() const;

  QLabel* fTitleLabel = nullptr;
  TNavigationArea* fNavigationArea = nullptr;
  TQivCardPanel* fContentPanel = nullptr;
  QWidget* fScanTargetURLPanel = nullptr;
  QLineEdit* fScanTargetURLEdit = nullptr;
  TButtonEx* fScanNowButton = nullptr;
  QHash<QString, TNavigationPanel*> fEntries; // by protocol prefix ("file:" Drives, "" Directory)

  QWidget* fCardDrives = nullptr;
  QWidget* fCardDirectory = nullptr;
  QWidget* fCardSSH = nullptr;
  QWidget* fCardS3 = nullptr;
  QWidget* fCardAzure = nullptr;
  QWidget* fCardWebdav = nullptr;
  QWidget* fCardSharepoint = nullptr;
  QWidget* fCardSuggested = nullptr;
  QWidget* fCardPlaces = nullptr;
  QTreeView* fPlacesTree = nullptr;
  TShellPlacesModel* fPlacesModel = nullptr;

  TQivDriveList* fDriveList = nullptr;
  TQivShellBreadCrumbBar* fFileSystemBreadCrumbBar = nullptr;
  TQivShellTree* fFileSystemShellTree = nullptr;
  // Joins the bar and the tree of the Directory card: each follows the folder the other
  // goes to. It goes before the window's children, leaving them without a link.
  std::unique_ptr<TQivShellLink> fFileSystemShellLink;
  QLineEdit* fSSHServernameEdit = nullptr;
  QLineEdit* fSSHPathEdit = nullptr;
  QLineEdit* fSSHUsernameEdit = nullptr;
  QLineEdit* fSSHPasswordEdit = nullptr;
  QCheckBox* fSSHPersistCredentialsCheckBox = nullptr;
  QRadioButton* fAmazonS3Radio = nullptr;
  QRadioButton* fS3CompatibleRadio = nullptr;
  QWidget* fAmazonS3StackPanel = nullptr;
  QLineEdit* fAmazonS3BucketNameEdit = nullptr;
  QLineEdit* fAmazonS3PathEdit = nullptr;
  QLineEdit* fAmazonS3AccessKeyEdit = nullptr;
  QLineEdit* fAmazonS3SecretAccessKeyEdit = nullptr;
  QCheckBox* fAmazonS3PreserveCredentialsCheckbox = nullptr;
  QWidget* fS3CompatibleStackPanel = nullptr;
  QLineEdit* fS3CompatibleBucketNameEdit = nullptr;
  QLineEdit* fS3CompatibleEndpointEdit = nullptr;
  QLineEdit* fS3CompatiblePathEdit = nullptr;
  QLineEdit* fS3CompatibleAccessKeyEdit = nullptr;
  QLineEdit* fS3CompatibleSecretAccessKeyEdit = nullptr;
  QCheckBox* fS3PreserveCredentialsCheckbox = nullptr;
  QLineEdit* fAzureContainerNameEdit = nullptr;
  QLineEdit* fAzurePathEdit = nullptr;
  QLineEdit* fAzureAccountNameEdit = nullptr;
  QLineEdit* fAzureAccessKeyEdit = nullptr;
  QCheckBox* fAzurePreserveCredentialsCheckbox = nullptr;
  QLineEdit* fWebdavServernameEdit = nullptr;
  QLineEdit* fWebdavPathEdit = nullptr;
  QLineEdit* fSharepointAddressEdit = nullptr;
  QLineEdit* fSharepointUsernameEdit = nullptr;
  QLineEdit* fSharepointPasswordEdit = nullptr;
  QCheckBox* fSharepointPreserveCredentialsCheckbox = nullptr;
  TQivFileList* fSuggestedFileList = nullptr;
  QCheckBox* fSuggestedCheckbox = nullptr;

  QStringList fSupportedProtocols;
  bool fUpdating = false;
  bool fFileSystemShellTreeInitialized = false;
  bool fClosing = false;
  bool fDrivesFilled = false;
  Ref<ICancellationToken> fCancellationToken;
  std::shared_ptr<TTreeSelection> fTreeSelection;
  Ref<IExecutable> fUpdateFileSystemShellTreeSelectedFolderAggregator;
};
