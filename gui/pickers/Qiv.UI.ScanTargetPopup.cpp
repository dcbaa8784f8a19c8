/*
 * Builds and runs the modal picker in which the user names one place to scan. Navigation entries
 * lead to cards, one per kind of target, and the current card's inputs are the only source of the
 * address: ScanTarget reads them, SetScanTarget routes an address to its card and fills them.
 * Changes of the inputs end in UserInputChanged, which refreshes the address edit and the confirm
 * button, while fUpdating keeps that edit and the cards from overwriting each other. Folders are
 * selected in the tree late, by a worker that parses and a queued call that selects. ShowModal
 * waits for Closed, and the caller reads the address afterwards from the hidden but still living
 * window.
 */
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"

// The bar's header reads its overflow menu through a QPointer<QMenu>: QMenu comes first.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/QivControls.FileList.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/QivItemIdList.h"
#include "shellitems/ShellLink.h"
#include "targets/azure/Qiv.Azure.StorageService.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "windows/main/Korvalin.UI.Places.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <mutex>

namespace {

// This key stands for no enumerator: UpdateOfferedKinds adds it to the supported protocols only
// when the caller gave suggested paths, so their page passes the same IsOffered test as the remote
// kinds.
const QString cSuggestedPrefix = QStringLiteral("suggested:");

// Blanks and tabs around a typed value.
QString TrimBlanks(const QString& pText)
{
  // Only blanks and tabs go, whereas QString::trimmed would also take line breaks. For " ab"
  // followed by a tab the start moves to 1 and the end to 3, which leaves "ab". In text made of
  // blanks alone the start meets the end, the second loop does not run and the result is empty.
  qsizetype lStart = 0;
  qsizetype lEnd = pText.size();
  auto lBlank = [](QChar pChar) { return pChar == u' ' || pChar == u'\t'; };
  while (lStart < lEnd && lBlank(pText.at(lStart)))
    ++lStart;
  while (lEnd > lStart && lBlank(pText.at(lEnd - 1)))
    --lEnd;
  return pText.mid(lStart, lEnd - lStart);
}

void TrimEdit(QLineEdit* pEdit)
{
  // The edit is written only when trimming changed something. setText moves the cursor and drops
  // the undo history, and a changed text runs UserInputChanged again.
  const QString lTrimmed = TrimBlanks(pEdit->text());
  if (lTrimmed != pEdit->text())
    pEdit->setText(lTrimmed);
}

// One leading pPrefix removed, compared without case.
QString WithoutPrefix(const QString& pText, const QString& pPrefix)
{
  return pText.startsWith(pPrefix, Qt::CaseInsensitive) ? pText.mid(pPrefix.size()) : pText;
}

// The text holds a cloud host whose addresses may be typed without "https://".
bool HoldsCloudHost(const QString& pText)
{
  return pText.contains(AzureBlobHostSuffix(), Qt::CaseInsensitive) ||
         pText.contains(SharepointOnlineHostSuffix(), Qt::CaseInsensitive);
}

// TryParse, then "https://" + text for the cloud hosts; an empty protocol when neither parses.
TURL ParseAddressText(const QString& pText)
{
  TURL lResult;
  lResult.Protocol.clear();
  // A parse that succeeds but yields an empty address counts as a failure and goes on to the
  // second try.
  if (TURL::TryParse(pText, lResult) && !lResult.IsEmpty())
    return lResult;
  lResult = TURL();
  // The https guess is limited to text that holds a cloud host. Other text without a scheme leaves
  // with an empty protocol, which the callers take as "not parsed".
  if (HoldsCloudHost(pText) && TURL::TryParse(QStringLiteral("https://") + pText, lResult) && !lResult.IsEmpty())
    return lResult;
  return TURL();
}

} // namespace

// The folder the delayed selection is to show, shared with the aggregator's worker.
struct TScanTargetPopup::TTreeSelection
{
  // Guards Path, which the main thread writes in SelectFolderDelayed and the worker reads. The
  // struct is held by shared pointers, so a worker still running when the window goes keeps it
  // alive.
  std::mutex Lock;
  QString Path;
};

TScanTargetPopup::TScanTargetPopup(QWidget* pOwner)
    : TQIVForm(pOwner, Qt::Dialog)
    , fCancellationToken(TCancellationToken::Construct())
    , fTreeSelection(std::make_shared<TTreeSelection>())
{
  setObjectName(QStringLiteral("ScanTargetPopup"));
  SetPreserveFormSettings(false);
  setWindowModality(Qt::ApplicationModal);
  // The clipboard is read through a replaceable function: another one can be put in before the
  // window is shown, and an empty one makes TakeOverClipboard do nothing.
  ClipboardText = [] {
    const TRemoteClipboardContent lContent = TQivShellClipboard::ReadWindowClipboard();
    return lContent.Text;
  };
  CreateControls();

  // The worker parses the folder; the main thread selects it unless the window went.
  const std::shared_ptr<TTreeSelection> lSelection = fTreeSelection;
  // The worker gets its own references to the selection and the token. The plain window pointer is
  // only passed on by the worker and used on the main thread, after the token was checked there.
  const Ref<ICancellationToken> lToken = fCancellationToken;
  TScanTargetPopup* lWindow = this;
  fUpdateFileSystemShellTreeSelectedFolderAggregator = Ref<IExecutable>(Make<TUpdateAggregator>(
      [lSelection, lToken, lWindow] {
        QString lPath;
        {
          // The path is copied and the lock released before the parse, so that SelectFolderDelayed
          // on the main thread does not have to wait until the parse is done.
          std::lock_guard lGuard(lSelection->Lock);
          lPath = lSelection->Path;
        }
        const QString lExpanded = TSystem::ExpandEnvironmentStrings(lPath);
        const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lExpanded);
        // A path that names no item ends here: the tree keeps its selection and
        // TreeSelectionApplied is not emitted.
        if (!lItem || lItem->IsInvalid() || lToken->IsCancellationRequested())
          return;
        // Widgets may be touched only on the main thread, so the selection is queued there. The
        // call belongs to qApp and not to the window, which may be gone by then; the token check
        // inside the call covers that case.
        QMetaObject::invokeMethod(
            qApp,
            [lToken, lWindow, lItem, lExpanded] {
              // The token is cancelled on this thread before the window goes.
              if (lToken->IsCancellationRequested())
                return;
              lWindow->fFileSystemShellTree->SetSelectedItemIdList(lItem);
              lWindow->fFileSystemShellTree->scrollTo(lWindow->fFileSystemShellTree->currentIndex());
              Q_EMIT lWindow->TreeSelectionApplied(lExpanded);
            },
            Qt::QueuedConnection);
      },
      true, cTreeSelectionDelay, true));
}

TScanTargetPopup::~TScanTargetPopup()
{
  // The window's close in the base destructor takes the focus from the address edit, whose
  // editingFinished would then reach this part of the object, already gone.
  if (fScanTargetURLEdit)
    fScanTargetURLEdit->disconnect(this);
  // The bar ends its edit when it goes, after this part of the window.
  if (fFileSystemBreadCrumbBar)
    fFileSystemBreadCrumbBar->OnEndEdit = nullptr;
  // The handler captures this window and reads its controls, so it is taken off before the members
  // and the base class are destroyed.
  if (fFileSystemShellLink)
    fFileSystemShellLink->OnChange = nullptr;
  // Cancelling comes first: a selection already queued then returns before it uses the window
  // pointer, and a worker that has not yet queued one either stops or queues a call that returns
  // at once.
  fCancellationToken->Cancel();
  if (auto* lDisposable = dynamic_cast<IDisposable*>(fUpdateFileSystemShellTreeSelectedFolderAggregator.get()))
    lDisposable->Dispose();
}

// ---- building the window -------------------------------------------------------------------

QLineEdit* TScanTargetPopup::AddEdit(QWidget* pCard, const QString& pName, const QString& pCaption, bool pSecret)
{
  // The cast is unchecked, so the card must have been made with a QFormLayout, as NewCard does.
  // The edit reports textChanged, which also fires for setText from code, so filling a card in
  // SetScanTarget updates the window just as typing does.
  auto* lLayout = static_cast<QFormLayout*>(pCard->layout());
  auto* lEdit = new QLineEdit(pCard);
  lEdit->setObjectName(pName);
  auto* lLabel = new QLabel(pCaption, pCard);
  lLabel->setBuddy(lEdit);
  // Screen readers get the caption without its mnemonic and colon: "Server &name:" becomes "Server
  // name".
  lEdit->setAccessibleName(QString(pCaption).remove(u'&').remove(u':'));
  if (pSecret)
    lEdit->setEchoMode(QLineEdit::Password);
  lLayout->addRow(lLabel, lEdit);
  connect(lEdit, &QLineEdit::textChanged, this, &TScanTargetPopup::UserInputChanged);
  return lEdit;
}

QCheckBox* TScanTargetPopup::AddSaveCheckBox(QWidget* pCard, const QString& pName)
{
  // No signal is connected: the tick does not change the address, and ShouldSaveCredentials reads
  // it when the caller asks.
  auto* lBox = new QCheckBox(ResStr("Save these credentials for future usage"), pCard);
  lBox->setObjectName(pName);
  static_cast<QFormLayout*>(pCard->layout())->addRow(QString(), lBox);
  return lBox;
}

TNavigationPanel* TScanTargetPopup::AddNavigationEntry(const QString& pName, const QString& pCaption, QWidget* pCard,
                                                       QStyle::StandardPixmap pIcon)
{
  auto* lEntry = new TNavigationPanel;
  lEntry->setObjectName(pName);
  lEntry->SetCaption(pCaption);
  lEntry->setAccessibleName(QString(pCaption).remove(u'&').trimmed());
  lEntry->SetShowCheckbox(false);
  // Ties the entry to its card. ContentPanelCardChange later compares this control with the new
  // card to find the entry to mark.
  lEntry->SetFocusControl(pCard);
  lEntry->setFixedHeight(64);
  // Entries start hidden. CreateControls shows the ones that are always there, UpdateOfferedKinds
  // the others.
  lEntry->setVisible(false);
  lEntry->SetImageList({style()->standardIcon(pIcon)}, QSize(32, 32));
  lEntry->SetImageIndex(0);
  fNavigationArea->AddControl(lEntry);
  connect(lEntry, &TNavigationPanel::Clicked, this, [this, lEntry] {
    // The loop reads fEntries at the time of the click, so it also reaches entries added after
    // this one.
    for (TNavigationPanel* lOther : std::as_const(fEntries))
      lOther->SetSelected(lOther == lEntry);
  });
  return lEntry;
}

static QWidget* NewCard(const QString& pName, const QString& pCaption)
{
  // The card has no parent yet and gets one when it is added to the content panel or to another
  // card's layout. Its form layout is what AddEdit and AddSaveCheckBox rely on.
  auto* lCard = new QWidget;
  lCard->setObjectName(pName);
  lCard->setAccessibleName(pCaption);
  auto* lLayout = new QFormLayout(lCard);
  lLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return lCard;
}

QWidget* TScanTargetPopup::CreateDrivesCard()
{
  auto* lCard = new QWidget;
  lCard->setObjectName(QStringLiteral("CardDrives"));
  lCard->setAccessibleName(ResStr("Drives"));
  auto* lLayout = new QVBoxLayout(lCard);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fDriveList = new TQivDriveList(lCard);
  fDriveList->setObjectName(QStringLiteral("DriveList"));
  fDriveList->setAccessibleName(ResStr("Drives"));
  fDriveList->IncludeClouds = true;
  fDriveList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Shorter paths first.
  fDriveList->Model()->OnCompare = [](const TQivDriveListItem& pLeft, const TQivDriveListItem& pRight, int,
                                      int& pResult) {
    // "/" against "/home" gives 1 - 5 = -4, so the root comes first, and paths of equal length
    // give 0. When either path is empty, the result passed in stays as it is.
    if (!pLeft.Path.isEmpty() && !pRight.Path.isEmpty())
      pResult = int(pLeft.Path.size() - pRight.Path.size());
  };
  connect(fDriveList, &TQivDriveList::SelectionChanged, this, [this] { UserInputChanged(); });
  // A double click on a row runs the list's own default command, which opens nothing: the
  // picker takes the click from the viewport first and confirms.
  fDriveList->viewport()->installEventFilter(this);
  lLayout->addWidget(fDriveList);
  return lCard;
}

QWidget* TScanTargetPopup::CreateDirectoryCard()
{
  auto* lCard = new QWidget;
  lCard->setObjectName(QStringLiteral("CardDirectory"));
  lCard->setAccessibleName(ResStr("Directory"));
  auto* lLayout = new QVBoxLayout(lCard);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fFileSystemBreadCrumbBar = new TQivShellBreadCrumbBar(lCard);
  fFileSystemBreadCrumbBar->setObjectName(QStringLiteral("FileSystemBreadCrumbBar"));
  fFileSystemBreadCrumbBar->SetRootedAt(SF_DRIVES);
  fFileSystemBreadCrumbBar->SetOpenFilesExternally(false);
  // Leaving the edit for the confirm button takes the typed path over before confirming.
  fFileSystemBreadCrumbBar->OnEndEdit = [this](QString&, bool& pApply) {
    // The confirm button is built after this card, which works because the member is read when an
    // edit ends, not here. When the focus goes anywhere else, the bar's own decision in pApply
    // stands.
    if (QApplication::focusWidget() == fScanNowButton)
      pApply = true;
  };
  lLayout->addWidget(fFileSystemBreadCrumbBar);
  fFileSystemShellTree = new TQivShellTree(lCard);
  fFileSystemShellTree->setObjectName(QStringLiteral("FileSystemShellTree"));
  fFileSystemShellTree->setAccessibleName(ResStr("Folders"));
  fFileSystemShellTree->SetShowHidden(true);
  fFileSystemShellTree->SetFilter(QStringLiteral("*"));
  fFileSystemShellTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(fFileSystemShellTree, &QAbstractItemView::doubleClicked, this, [this] { Confirm(); });
  lLayout->addWidget(fFileSystemShellTree, 1);
  // The bar and the tree share one link. Its OnChange is set only at the end of CreateControls,
  // because the handler reads controls that do not exist yet.
  fFileSystemShellLink = std::make_unique<TQivShellLink>(CreateShellHistory());
  fFileSystemBreadCrumbBar->SetShellLink(fFileSystemShellLink.get());
  fFileSystemShellTree->SetShellLink(fFileSystemShellLink.get());
  return lCard;
}

void TScanTargetPopup::FileSystemShellLinkSelectionChanged()
{
  UserInputChanged();
}

QWidget* TScanTargetPopup::CreateSSHCard()
{
  QWidget* lCard = NewCard(QStringLiteral("CardSSH"), ResStr("SSH"));
  fSSHServernameEdit = AddEdit(lCard, QStringLiteral("SSHServernameEdit"), ResStr("Server &name:"));
  fSSHPathEdit = AddEdit(lCard, QStringLiteral("SSHPathEdit"), ResStr("&Path (optional):"));
  fSSHUsernameEdit = AddEdit(lCard, QStringLiteral("SSHUsernameEdit"), ResStr("&Username:"));
  fSSHPasswordEdit = AddEdit(lCard, QStringLiteral("SSHPasswordEdit"), ResStr("Passw&ord:"), true);
  fSSHPersistCredentialsCheckBox = AddSaveCheckBox(lCard, QStringLiteral("SSHPersistCredentialsCheckBox"));
  return lCard;
}

QWidget* TScanTargetPopup::CreateS3Card()
{
  auto* lCard = new QWidget;
  lCard->setObjectName(QStringLiteral("CardS3"));
  lCard->setAccessibleName(ResStr("Amazon S3"));
  auto* lLayout = new QVBoxLayout(lCard);
  auto* lServices = new QWidget(lCard);
  lServices->setObjectName(QStringLiteral("SelectS3Service"));
  auto* lServicesLayout = new QHBoxLayout(lServices);
  lServicesLayout->setContentsMargins(0, 0, 0, 0);
  fAmazonS3Radio = new QRadioButton(ResStr("Amazon S3"), lServices);
  fS3CompatibleRadio = new QRadioButton(ResStr("S3 Compatible"), lServices);
  fAmazonS3Radio->setObjectName(QStringLiteral("SelectS3ServiceAmazon"));
  fS3CompatibleRadio->setObjectName(QStringLiteral("SelectS3ServiceCompatible"));
  fAmazonS3Radio->setChecked(true);
  lServicesLayout->addWidget(fAmazonS3Radio);
  lServicesLayout->addWidget(fS3CompatibleRadio);
  auto* lGroup = new QButtonGroup(lServices);
  // The ids are the pItem values of SelectS3ServiceClick, 0 for Amazon and 1 for compatible.
  // idClicked comes from clicks, not from setChecked, so code that checks a button must also call
  // the method itself.
  lGroup->addButton(fAmazonS3Radio, 0);
  lGroup->addButton(fS3CompatibleRadio, 1);
  connect(lGroup, &QButtonGroup::idClicked, this, &TScanTargetPopup::SelectS3ServiceClick);
  lLayout->addWidget(lServices);

  // Both services have their own panel on this card, with one of them shown at a time. Which one
  // is shown is the state that S3Target, TrimActiveCard and ShouldSaveCredentials go by; they do
  // not ask the radio buttons.
  fAmazonS3StackPanel = NewCard(QStringLiteral("AmazonS3StackPanel"), ResStr("Amazon S3"));
  fAmazonS3BucketNameEdit =
      AddEdit(fAmazonS3StackPanel, QStringLiteral("AmazonS3BucketNameEdit"), ResStr("Bucket &name:"));
  fAmazonS3PathEdit = AddEdit(fAmazonS3StackPanel, QStringLiteral("AmazonS3PathEdit"), ResStr("&Prefix (optional):"));
  fAmazonS3AccessKeyEdit =
      AddEdit(fAmazonS3StackPanel, QStringLiteral("AmazonS3AccessKeyEdit"), ResStr("A&ccess key:"));
  fAmazonS3SecretAccessKeyEdit =
      AddEdit(fAmazonS3StackPanel, QStringLiteral("AmazonS3SecretAccessKeyEdit"), ResStr("Sec&ret access key:"), true);
  fAmazonS3PreserveCredentialsCheckbox =
      AddSaveCheckBox(fAmazonS3StackPanel, QStringLiteral("AmazonS3PreserveCredentialsCheckbox"));
  lLayout->addWidget(fAmazonS3StackPanel);

  fS3CompatibleStackPanel = NewCard(QStringLiteral("S3CompatibleStackPanel"), ResStr("S3 Compatible"));
  fS3CompatibleBucketNameEdit =
      AddEdit(fS3CompatibleStackPanel, QStringLiteral("S3CompatibleBucketNameEdit"), ResStr("Bucket &name:"));
  fS3CompatibleEndpointEdit =
      AddEdit(fS3CompatibleStackPanel, QStringLiteral("S3CompatibleEndpointEdit"), ResStr("Endpoint:"));
  fS3CompatibleEndpointEdit->setPlaceholderText(QStringLiteral("https://<Endpoint>.com"));
  fS3CompatiblePathEdit =
      AddEdit(fS3CompatibleStackPanel, QStringLiteral("S3CompatiblePathEdit"), ResStr("&Prefix (optional):"));
  fS3CompatibleAccessKeyEdit =
      AddEdit(fS3CompatibleStackPanel, QStringLiteral("S3CompatibleAccessKeyEdit"), ResStr("A&ccess key:"));
  fS3CompatibleSecretAccessKeyEdit = AddEdit(fS3CompatibleStackPanel, QStringLiteral("S3CompatibleSecretAccessKeyEdit"),
                                             ResStr("Sec&ret access key:"), true);
  fS3PreserveCredentialsCheckbox =
      AddSaveCheckBox(fS3CompatibleStackPanel, QStringLiteral("S3PreserveCredentialsCheckbox"));
  fS3CompatibleStackPanel->setVisible(false);
  lLayout->addWidget(fS3CompatibleStackPanel);
  lLayout->addStretch(1);
  return lCard;
}

QWidget* TScanTargetPopup::CreateAzureCard()
{
  QWidget* lCard = NewCard(QStringLiteral("CardAzure"), ResStr("Azure Blob Storage"));
  fAzureContainerNameEdit = AddEdit(lCard, QStringLiteral("AzureContainerNameEdit"), ResStr("Container &name:"));
  fAzurePathEdit = AddEdit(lCard, QStringLiteral("AzurePathEdit"), ResStr("Virtual directory &prefix (optional):"));
  fAzureAccountNameEdit = AddEdit(lCard, QStringLiteral("AzureAccountNameEdit"), ResStr("Sto&rage account name:"));
  fAzureAccessKeyEdit = AddEdit(lCard, QStringLiteral("AzureAccessKeyEdit"), ResStr("A&ccess key:"), true);
  fAzureAccessKeyEdit->setToolTip(ResStr("Enter the access key here"));
  fAzurePreserveCredentialsCheckbox = AddSaveCheckBox(lCard, QStringLiteral("AzurePreserveCredentialsCheckbox"));
  return lCard;
}

QWidget* TScanTargetPopup::CreateWebdavCard()
{
  QWidget* lCard = NewCard(QStringLiteral("CardWebdav"), ResStr("Webdav"));
  fWebdavServernameEdit = AddEdit(lCard, QStringLiteral("WebdavServernameEdit"), ResStr("Server &name:"));
  fWebdavServernameEdit->setPlaceholderText(QStringLiteral("Example:   https://webdav"));
  fWebdavPathEdit = AddEdit(lCard, QStringLiteral("WebdavPathEdit"), ResStr("&Path (optional):"));
  return lCard;
}

QWidget* TScanTargetPopup::CreateSharepointCard()
{
  QWidget* lCard = NewCard(QStringLiteral("CardSharepoint"), ResStr("SharePoint"));
  fSharepointAddressEdit = AddEdit(lCard, QStringLiteral("SharepointAddressEdit"), ResStr("Site &address:"));
  fSharepointAddressEdit->setPlaceholderText(QStringLiteral("Example:   https://host/sites/team/Documents"));
  fSharepointUsernameEdit = AddEdit(lCard, QStringLiteral("SharepointUsernameEdit"), ResStr("&User name:"));
  fSharepointUsernameEdit->setToolTip(
      ResStr("A user of the site (DOMAIN\\user for NTLM), or auth:MSAL to sign in with a refresh token"));
  fSharepointPasswordEdit =
      AddEdit(lCard, QStringLiteral("SharepointPasswordEdit"), ResStr("Pass&word or refresh token:"), true);
  fSharepointPreserveCredentialsCheckbox =
      AddSaveCheckBox(lCard, QStringLiteral("SharepointPreserveCredentialsCheckbox"));
  return lCard;
}

QWidget* TScanTargetPopup::CreateSuggestedCard()
{
  auto* lCard = new QWidget;
  lCard->setObjectName(QStringLiteral("CardSuggested"));
  lCard->setAccessibleName(ResStr("Suggested"));
  auto* lLayout = new QVBoxLayout(lCard);
  fSuggestedFileList = new TQivFileList(lCard);
  fSuggestedFileList->setObjectName(QStringLiteral("SuggestedFileList"));
  fSuggestedFileList->setAccessibleName(ResStr("Suggested search path"));
  fSuggestedFileList->SetCheckboxes(true);
  connect(fSuggestedFileList->Model(), &TQivBaseShellListModel::CheckStateChanged, this,
          [this](int, const QString& pPath, TQivSelectionState pState) {
            if (pPath.isEmpty() || !fSuggestedPaths)
              return;
            // A tick goes into the map at once and does not wait for Confirm. Any state other than
            // ssChecked is stored as false.
            fSuggestedPathsChanged = true;
            fSuggestedPaths->insert(pPath, pState == ssChecked);
          });
  lLayout->addWidget(fSuggestedFileList, 1);
  fSuggestedCheckbox = new QCheckBox(ResStr("S&how suggested paths in drive list"), lCard);
  fSuggestedCheckbox->setObjectName(QStringLiteral("SuggestedCheckbox"));
  lLayout->addWidget(fSuggestedCheckbox);
  return lCard;
}

// Quick Access, Libraries and Network: the places of the desktop, each scanned by its
// address, and the folders and computers below them by theirs.
QWidget* TScanTargetPopup::CreatePlacesCard()
{
  auto* lCard = new QWidget;
  lCard->setObjectName(QStringLiteral("CardPlaces"));
  lCard->setAccessibleName(ResStr("Places"));
  auto* lLayout = new QVBoxLayout(lCard);
  fPlacesModel = new TShellPlacesModel(lCard);
  fPlacesTree = new QTreeView(lCard);
  fPlacesTree->setObjectName(QStringLiteral("PlacesTree"));
  fPlacesTree->setAccessibleName(ResStr("Places"));
  fPlacesTree->setHeaderHidden(true);
  fPlacesTree->setModel(fPlacesModel);
  fPlacesTree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Connected after setModel, because a QTreeView gets a new selection model with each model it is
  // given and a connection to the earlier one would stay silent.
  connect(fPlacesTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UserInputChanged(); });
  lLayout->addWidget(fPlacesTree, 1);
  return lCard;
}

void TScanTargetPopup::CreateControls()
{
  auto* lLayout = new QVBoxLayout(this);
  fTitleLabel = new QLabel(this);
  fTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  QFont lTitleFont = fTitleLabel->font();
  lTitleFont.setPixelSize(16);
  fTitleLabel->setFont(lTitleFont);
  lLayout->addWidget(fTitleLabel);

  auto* lMiddle = new QHBoxLayout;
  fNavigationArea = new TNavigationArea(this);
  fNavigationArea->setObjectName(QStringLiteral("NavigationArea"));
  fNavigationArea->setFixedWidth(180);
  lMiddle->addWidget(fNavigationArea);
  fContentPanel = new TQivCardPanel(this);
  fContentPanel->setObjectName(QStringLiteral("ContentPanel"));
  lMiddle->addWidget(fContentPanel, 1);
  lLayout->addLayout(lMiddle, 1);

  // The cards come before the navigation entries, which are tied to them as they are made. Their
  // order in the panel has no meaning, since cards are chosen by pointer.
  fCardDrives = CreateDrivesCard();
  fCardDirectory = CreateDirectoryCard();
  fCardSSH = CreateSSHCard();
  fCardS3 = CreateS3Card();
  fCardAzure = CreateAzureCard();
  fCardWebdav = CreateWebdavCard();
  fCardSharepoint = CreateSharepointCard();
  fCardSuggested = CreateSuggestedCard();
  fCardPlaces = CreatePlacesCard();
  for (QWidget* lCard : {fCardDrives, fCardDirectory, fCardSSH, fCardS3, fCardAzure, fCardWebdav, fCardSharepoint,
                         fCardSuggested, fCardPlaces})
    fContentPanel->addWidget(lCard);

  // Top to bottom; Drives and Directory are always there.
  fEntries.insert(QStringLiteral("file:"),
                  AddNavigationEntry(QStringLiteral("NavigationPanelDrives"), ResStr("&Drives   "), fCardDrives,
                                     QStyle::SP_DriveHDIcon));
  // The keys are the prefixes IsOffered looks up. A folder has no prefix of its own and takes the
  // empty key, which UpdateOfferedKinds and showEvent skip.
  fEntries.insert(QString(), AddNavigationEntry(QStringLiteral("NavigationPanelDirectory"), ResStr("Direc&tory   "),
                                                fCardDirectory, QStyle::SP_DirIcon));
  fEntries.insert(QStringLiteral("shell"),
                  AddNavigationEntry(QStringLiteral("NavigationPanelPlaces"), ResStr("&Places   "), fCardPlaces,
                                     QStyle::SP_DirHomeIcon));
  fEntries.insert(QStringLiteral("s3:"), AddNavigationEntry(QStringLiteral("NavigationPanelS3"), ResStr("S3   "),
                                                            fCardS3, QStyle::SP_DriveNetIcon));
  fEntries.insert(QStringLiteral("azureblob:"),
                  AddNavigationEntry(QStringLiteral("NavigationPanelAzure"), ResStr("Azure &Blob   "), fCardAzure,
                                     QStyle::SP_DriveNetIcon));
  fEntries.insert(QStringLiteral("sharepoint:"),
                  AddNavigationEntry(QStringLiteral("NavigationPanelSharepoint"), ResStr("Share&Point   "),
                                     fCardSharepoint, QStyle::SP_DriveNetIcon));
  fEntries.insert(QStringLiteral("ssh:"), AddNavigationEntry(QStringLiteral("NavigationPanelSSH"), ResStr("&SSH   "),
                                                             fCardSSH, QStyle::SP_ComputerIcon));
  fEntries.insert(cSuggestedPrefix,
                  AddNavigationEntry(QStringLiteral("NavigationPanelSuggested"), ResStr("&Suggested   "),
                                     fCardSuggested, QStyle::SP_FileDialogDetailedView));
  fEntries.insert(QStringLiteral("webdav:"),
                  AddNavigationEntry(QStringLiteral("NavigationPanelWebdav"), ResStr("&WebDAV   "), fCardWebdav,
                                     QStyle::SP_DriveNetIcon));
  fEntries.value(QStringLiteral("file:"))->setVisible(true);
  fEntries.value(QString())->setVisible(true);
  fEntries.value(QStringLiteral("shell"))->setVisible(true);
  fEntries.value(QStringLiteral("file:"))->SetSelected(true);
  // Connected only now, so that adding the cards above does not run ContentPanelCardChange, which
  // needs the address panel and the confirm button built below.
  connect(fContentPanel, &TQivCardPanel::CardChanged, this,
          [this](QWidget*, QWidget* pNextCard) { ContentPanelCardChange(pNextCard); });

  auto* lBottom = new QHBoxLayout;
  fScanTargetURLPanel = new QWidget(this);
  fScanTargetURLPanel->setObjectName(QStringLiteral("ScanTargetURLPanel"));
  auto* lUrlLayout = new QHBoxLayout(fScanTargetURLPanel);
  lUrlLayout->setContentsMargins(0, 0, 0, 0);
  auto* lUrlLabel = new QLabel(ResStr("Selected path:"), fScanTargetURLPanel);
  lUrlLabel->setObjectName(QStringLiteral("ScanTargetURLLabel"));
  fScanTargetURLEdit = new QLineEdit(fScanTargetURLPanel);
  fScanTargetURLEdit->setObjectName(QStringLiteral("ScanTargetURLEdit"));
  fScanTargetURLEdit->setAccessibleName(ResStr("Selected path"));
  fScanTargetURLEdit->setMaxLength(32767);
  lUrlLabel->setBuddy(fScanTargetURLEdit);
  lUrlLayout->addWidget(lUrlLabel);
  lUrlLayout->addWidget(fScanTargetURLEdit, 1);
  // textEdited fires for the user's typing only. The text that UserInputChanged writes into this
  // edit is therefore not parsed back into the cards.
  connect(fScanTargetURLEdit, &QLineEdit::textEdited, this, &TScanTargetPopup::ScanTargetURLEditChange);
  // What was typed stays as typed while typing; once the edit is left it shows the address as
  // the cards hold it, so that a password typed into it does not stay in view.
  connect(fScanTargetURLEdit, &QLineEdit::editingFinished, this, [this] {
    // Text without a password stays as it is. Text with one, and an emptied edit, are written anew
    // through ShownAddress, which leaves out credentials.
    if (!fScanTargetURLEdit->text().isEmpty() && ParseTypedAddress(fScanTargetURLEdit->text()).Password.isEmpty())
      return;
    UserInputChanged();
  });
  lBottom->addWidget(fScanTargetURLPanel, 1);
  fScanNowButton = new TButtonEx(ResStr("Scan Now"), this);
  fScanNowButton->setObjectName(QStringLiteral("ScanNowButton"));
  connect(fScanNowButton, &QPushButton::clicked, this, &TScanTargetPopup::Confirm);
  lBottom->addWidget(fScanNowButton);
  lLayout->addLayout(lBottom);
  fContentPanel->setCurrentWidget(fCardDrives);
  resize(720, 480);
  // Set last, because the handler reads the current card, the address panel and the confirm
  // button. The call after it gives the address edit and the button their first state.
  fFileSystemShellLink->OnChange = [this](QObject*, const Ref<IItemIdList>&) { FileSystemShellLinkSelectionChanged(); };
  UserInputChanged();
}

// ---- the offered kinds ---------------------------------------------------------------------

bool TScanTargetPopup::IsOffered(const QString& pPrefix) const
{
  // An empty visible list sets no limit. With "ssh:" and "s3:" supported and only "s3:" visible,
  // "s3:" is offered and "ssh:" is not; a visible prefix that is not supported is not offered
  // either.
  return fSupportedProtocols.contains(pPrefix) && (fVisibleProtocols.isEmpty() || fVisibleProtocols.contains(pPrefix));
}

void TScanTargetPopup::UpdateOfferedKinds()
{
  // IsOffered reads the list filled here, so this has to run before IsOffered is asked.
  // SetScanTarget and showEvent both see to that, since an address may be set before the window is
  // first shown.
  THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols(fSupportedProtocols);
  if (fSuggestedPaths)
    fSupportedProtocols.append(cSuggestedPrefix);
  // Entries are made visible, never hidden here. "s3c:" shares the S3 card.
  for (auto lEntry = fEntries.cbegin(); lEntry != fEntries.cend(); ++lEntry) {
    if (lEntry.key().isEmpty() || lEntry.key() == QLatin1String("file:"))
      continue;
    if (IsOffered(lEntry.key()) || (lEntry.key() == QLatin1String("s3:") && IsOffered(QStringLiteral("s3c:"))))
      lEntry.value()->setVisible(true);
  }
}

QWidget* TScanTargetPopup::ActiveCard() const
{
  return fContentPanel->currentWidget();
}

// ---- reading the address -------------------------------------------------------------------

TURL TScanTargetPopup::S3Target() const
{
  TURL lResult = TURL::Empty();
  // isVisibleTo asks whether the panel would show if its card did. isVisible would be false for
  // both panels once the window is closed, which is when Browse reads the address, and the wrong
  // service would be taken.
  if (fAmazonS3StackPanel->isVisibleTo(fCardS3)) {
    lResult.Host = fAmazonS3BucketNameEdit->text();
    lResult.Protocol = lResult.Host.isEmpty() ? QStringLiteral("https") : QStringLiteral("s3");
    lResult.Path = fAmazonS3PathEdit->text();
    lResult.Username = fAmazonS3AccessKeyEdit->text();
    lResult.Password = fAmazonS3SecretAccessKeyEdit->text();
    return lResult;
  }
  QString lEndpoint = fS3CompatibleEndpointEdit->text();
  lEndpoint.remove(QStringLiteral("://")).remove(QStringLiteral("https")).remove(QStringLiteral("http"));
  const QString lBucket = fS3CompatibleBucketNameEdit->text();
  lResult.Protocol = !lEndpoint.isEmpty() && !lBucket.isEmpty() ? QStringLiteral("s3c") : QStringLiteral("https");
  // The endpoint may name a port.
  const qsizetype lColon = lEndpoint.lastIndexOf(u':');
  bool lIsPort = false;
  // For "nas:9000" the last colon is at 3, so the port is 9000 and the host "nas". Without a
  // colon, with one at the very start, or with something other than a number behind it, the whole
  // text stays the host and no port is set.
  const uint lPort = lColon > 0 ? lEndpoint.mid(lColon + 1).toUInt(&lIsPort) : 0;
  if (lIsPort) {
    lResult.Host = lEndpoint.left(lColon);
    lResult.Port = lPort;
  } else
    lResult.Host = lEndpoint;
  // A compatible service has its endpoint as host, so the bucket leads the path: bucket "docs" and
  // prefix "2024" give "docs/2024". For Amazon the bucket itself is the host.
  lResult.Path = lBucket;
  if (!fS3CompatiblePathEdit->text().isEmpty())
    lResult.Path += u'/' + fS3CompatiblePathEdit->text();
  lResult.Username = fS3CompatibleAccessKeyEdit->text();
  lResult.Password = fS3CompatibleSecretAccessKeyEdit->text();
  return lResult;
}

TURL TScanTargetPopup::ScanTarget() const
{
  TURL lResult = TURL::Empty();
  QWidget* lCard = ActiveCard();
  // The three local cards set nothing but the path and keep the protocol that TURL::Empty gives.
  // With nothing selected the path is empty, too.
  if (lCard == fCardDrives) {
    lResult.Path = fDriveList->SelectedPath();
  } else if (lCard == fCardDirectory) {
    lResult.Path = fFileSystemShellTree->SelectedAddress();
  } else if (lCard == fCardPlaces) {
    lResult.Path = fPlacesTree->currentIndex().data(TShellPlacesModel::AddressRole).toString();
  } else if (lCard == fCardWebdav) {
    const QString lServer = fWebdavServernameEdit->text();
    lResult.Protocol = lServer.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ? QStringLiteral("http")
                                                                                         : QStringLiteral("https");
    lResult.Host = WithoutPrefix(WithoutPrefix(lServer, QStringLiteral("https://")), QStringLiteral("http://"));
    lResult.Path = fWebdavPathEdit->text();
  } else if (lCard == fCardSSH) {
    lResult.Protocol = QStringLiteral("ssh");
    lResult.Host = fSSHServernameEdit->text();
    lResult.Path = fSSHPathEdit->text();
    lResult.Username = fSSHUsernameEdit->text();
    lResult.Password = fSSHPasswordEdit->text();
  } else if (lCard == fCardS3) {
    lResult = S3Target();
  } else if (lCard == fCardAzure) {
    lResult.Protocol = QStringLiteral("azureblob");
    lResult.Host = fAzureContainerNameEdit->text();
    lResult.Path = fAzurePathEdit->text();
    lResult.Username = fAzureAccountNameEdit->text();
    lResult.Password = fAzureAccessKeyEdit->text();
  } else if (lCard == fCardSharepoint) {
    const QString lText = fSharepointAddressEdit->text();
    const bool lSchemed = lText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                          lText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    TURL lSite;
    // While the site address is empty, cannot be parsed or has no host, the card counts as
    // unfilled, whatever the login edits hold.
    if (lText.isEmpty() || !TURL::TryParse(lSchemed ? lText : QStringLiteral("https://") + lText, lSite) ||
        lSite.Host.isEmpty())
      return TURL::Empty();
    lResult = lSite;
    // The login comes from its own edits and replaces one that was typed inside the site address.
    lResult.Username = fSharepointUsernameEdit->text();
    lResult.Password = fSharepointPasswordEdit->text();
  } else
    return TURL::Empty();
  // Port 0 means that none is named. Default ports are folded into it, so https with 443 and https
  // without a port give the same address.
  if (lResult.IsEmpty() || lResult.Protocol == QLatin1String("file") ||
      TURL::IsDefaultPort(lResult.Protocol, lResult.Port))
    lResult.Port = 0;
  return lResult;
}

bool TScanTargetPopup::ShouldSaveCredentials() const
{
  // Asked after the window has closed, so it goes by the current card. Cards without a "save" box
  // answer false.
  QWidget* lCard = ActiveCard();
  if (lCard == fCardSSH)
    return fSSHPersistCredentialsCheckBox->isChecked();
  if (lCard == fCardAzure)
    return fAzurePreserveCredentialsCheckbox->isChecked();
  if (lCard == fCardSharepoint)
    return fSharepointPreserveCredentialsCheckbox->isChecked();
  if (lCard == fCardS3)
    return fAmazonS3StackPanel->isVisibleTo(fCardS3) ? fAmazonS3PreserveCredentialsCheckbox->isChecked()
                                                     : fS3PreserveCredentialsCheckbox->isChecked();
  return false;
}

QString TScanTargetPopup::ScanTargetPrefix() const
{
  // A SharePoint address is a plain http or https address, so without this prefix the caller could
  // not tell it from one of the WebDAV card.
  return ActiveCard() == fCardSharepoint ? QStringLiteral("sharepoint:") : QString();
}

QString TScanTargetPopup::ShownAddress(const TURL& pAddress)
{
  // Credentials stay out of the text because it is shown in the open. An unencoded path keeps a
  // blank as a blank instead of %20, and a local path is shown without its protocol.
  TURLCompareOptions lOptions{TURLCompareOption::IgnoreCredentials, TURLCompareOption::DontEncodePath};
  if (pAddress.Protocol.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
    lOptions.Include(TURLCompareOption::IgnoreProtocol);
  return pAddress.AsUrl(lOptions);
}

// ---- writing an address --------------------------------------------------------------------

void TScanTargetPopup::SetScanTarget(const TURL& pAddress)
{
  // An empty protocol means the text was no address: cards and address edit stay untouched, and
  // ScanTargetChanged is not emitted.
  if (pAddress.Protocol.isEmpty())
    return;
  // Has to come before the tests below. An address whose kind is not offered matches none of them,
  // so the current card stays and only the display is refreshed at the end.
  UpdateOfferedKinds();
  const QString& lProtocol = pAddress.Protocol;
  if (lProtocol == QLatin1String("file")) {
    RouteFilePath(pAddress.Path);
  } else if (lProtocol == QLatin1String("ssh") && IsOffered(QStringLiteral("ssh:"))) {
    fContentPanel->setCurrentWidget(fCardSSH);
    fSSHServernameEdit->setText(pAddress.Host);
    fSSHPathEdit->setText(pAddress.Path);
    fSSHUsernameEdit->setText(pAddress.Username);
    fSSHPasswordEdit->setText(pAddress.Password);
  } else if ((lProtocol == QLatin1String("s3") && IsOffered(QStringLiteral("s3:"))) ||
             (lProtocol == QLatin1String("s3c") && IsOffered(QStringLiteral("s3c:")))) {
    fContentPanel->setCurrentWidget(fCardS3);
    if (fAmazonS3StackPanel->isVisibleTo(fCardS3) && lProtocol == QLatin1String("s3")) {
      fAmazonS3Radio->setObjectName(QStringLiteral("SelectS3ServiceAmazon"));
      fS3CompatibleRadio->setObjectName(QStringLiteral("SelectS3ServiceCompatible"));
      fAmazonS3Radio->setChecked(true);
      fAmazonS3BucketNameEdit->setText(pAddress.Host);
      fAmazonS3PathEdit->setText(pAddress.Path);
      fAmazonS3AccessKeyEdit->setText(pAddress.Username);
      fAmazonS3SecretAccessKeyEdit->setText(pAddress.Password);
    } else {
      fS3CompatibleRadio->setChecked(true);
      // Checking the button does not emit idClicked, so the panels are switched by hand. This must
      // precede the lines below, because the switch copies the Amazon edits into the compatible
      // ones and would overwrite what they fill in.
      SelectS3ServiceClick(1);
      // The bucket is part of the path here, and its first character is dropped: "/docs" gives
      // "docs".
      fS3CompatibleBucketNameEdit->setText(pAddress.Path.mid(1));
      QString lEndpoint = pAddress.Host;
      if (pAddress.Port != 0)
        lEndpoint += u':' + QString::number(pAddress.Port);
      fS3CompatibleEndpointEdit->setText(lEndpoint);
      // The login is looked up under the endpoint as shown, port included, for instance
      // "nas:9000". If none is stored for it, the login that came with the address is used.
      TURL lStored = pAddress;
      lStored.Host = lEndpoint;
      if (!TUserLoginHelper::TryGetPasswordAndUser(lStored))
        lStored = pAddress;
      fS3CompatibleAccessKeyEdit->setText(lStored.Username);
      fS3CompatibleSecretAccessKeyEdit->setText(lStored.Password);
    }
  } else if (lProtocol == QLatin1String("azureblob") && IsOffered(QStringLiteral("azureblob:"))) {
    fContentPanel->setCurrentWidget(fCardAzure);
    fAzureContainerNameEdit->setText(pAddress.Host);
    QString lPrefix = pAddress.Path;
    // All leading slashes go, since the edit holds a prefix inside the container: "//a/b" becomes
    // "a/b".
    while (lPrefix.startsWith(u'/'))
      lPrefix.remove(0, 1);
    fAzurePathEdit->setText(lPrefix);
    fAzureAccountNameEdit->setText(pAddress.Username);
    fAzureAccessKeyEdit->setText(pAddress.Password);
  } else if (lProtocol == QLatin1String("webdav") && IsOffered(QStringLiteral("webdav:"))) {
    fContentPanel->setCurrentWidget(fCardWebdav);
    fWebdavServernameEdit->setText(pAddress.Host);
    fWebdavPathEdit->setText(pAddress.Path);
  } else if (lProtocol.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
    const QString lPrefix = TBaseHierarchicalEnumerator::GetPrefixFromUrl(pAddress);
    if (lPrefix == QLatin1String("azureblob:") && IsOffered(lPrefix)) {
      // A web address of a blob container is turned into the internal form and sent through this
      // method again. It now has the protocol azureblob, whose kind was just found offered, so the
      // second pass fills the Azure card and goes no deeper.
      TURL lInternal = TAzureRemoteStorageService::ConvertToInternalURL(pAddress);
      lInternal.Protocol = QStringLiteral("azureblob");
      SetScanTarget(lInternal);
    } else if (lPrefix == QLatin1String("sharepoint:") && IsOffered(lPrefix)) {
      fContentPanel->setCurrentWidget(fCardSharepoint);
      // The login goes into its own edits, so it is taken out of the address shown on the card,
      // where a password would be readable.
      TURL lSite = pAddress;
      lSite.Username.clear();
      lSite.Password.clear();
      fSharepointAddressEdit->setText(lSite.AsUrl(TURLCompareOptions{TURLCompareOption::DontEncodePath}));
      fSharepointUsernameEdit->setText(pAddress.Username);
      fSharepointPasswordEdit->setText(pAddress.Password);
    } else if (lPrefix != QLatin1String("azureblob:") && lPrefix != QLatin1String("sharepoint:") &&
               lPrefix != QLatin1String("gdrive:") && IsOffered(QStringLiteral("webdav:"))) {
      fContentPanel->setCurrentWidget(fCardWebdav);
      const bool lPlain = lProtocol.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
      fWebdavServernameEdit->setText(lPlain ? QStringLiteral("http://") + pAddress.Host : pAddress.Host);
      fWebdavPathEdit->setText(pAddress.Path);
    }
  }
  UserInputChanged();
}

void TScanTargetPopup::RouteFilePath(const QString& pPath)
{
  if (pPath.isEmpty())
    return;
  // The translated name of the suggestions, written after "//", opens their card. When its entry
  // is not shown nothing changes, and the text is not tried as a folder.
  if (pPath == QStringLiteral("//") + ResStr("Suggested paths")) {
    if (fEntries.value(cSuggestedPrefix)->isVisibleTo(this))
      fContentPanel->setCurrentWidget(fCardSuggested);
    return;
  }
  QString lPath = pPath;
  // "/home/" becomes "/home", while "/" alone is kept because it names the root volume.
  if (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  // A volume is its mount point: "/" stands where a drive letter would.
  if (lPath == QLatin1String("/") || TQivDriveList::HasRoot(lPath)) {
    fContentPanel->setCurrentWidget(fCardDrives);
    int lRow = fDriveList->Add(lPath, false);
    // When Add gives no row, the volume is looked up among the rows already there. If that finds
    // none either, the Drives card is shown with its selection unchanged.
    if (lRow < 0)
      lRow = fDriveList->ReturnItemInList(lPath);
    if (lRow >= 0)
      fDriveList->SetSelectedPaths({fDriveList->GetFullPath(lRow)});
    return;
  }
  fContentPanel->setCurrentWidget(fCardDirectory);
  // The tree's roots first: setting them up later would drop the selection.
  SetUpShellTree();
  SelectFolderDelayed(lPath);
}

void TScanTargetPopup::SelectFolderDelayed(const QString& pPath)
{
  {
    std::lock_guard lGuard(fTreeSelection->Lock);
    // Typing calls this for each new text. A worker run takes the path stored at that moment, so
    // after quick typing the last folder is the one that counts. The lock is released before
    // Execute.
    fTreeSelection->Path = pPath;
  }
  fUpdateFileSystemShellTreeSelectedFolderAggregator->Execute();
}

// ---- the address edit and the inputs -------------------------------------------------------

TURL TScanTargetPopup::ParseTypedAddress(const QString& pText)
{
  const QString lText = TrimBlanks(pText);
  if (lText.isEmpty())
    return TURL();
  TURL lResult = ParseAddressText(lText);
  // Text that neither parse accepts is not dropped but handed to TURL::Assign. Only blank text
  // gives the address with an empty protocol.
  if (lResult.Protocol.isEmpty())
    lResult.Assign(lText);
  return lResult;
}

TURL TScanTargetPopup::ParseClipboardAddress(const QString& pText)
{
  // Longer text is no address; nothing of it is looked at.
  if (pText.size() * qsizetype(sizeof(char16_t)) > cMaxClipboardBytes || pText.isEmpty())
    return TURL();
  // Text from the clipboard is judged more strictly than typed text, since the user did not enter
  // it here: there is no fallback to Assign.
  const TURL lResult = ParseAddressText(TrimBlanks(pText));
  const QString& lProtocol = lResult.Protocol;
  // Local files are turned down, so a path copied for another purpose does not move the picker.
  // Remote protocols such as ssh and s3 pass at once.
  if (lProtocol.isEmpty() || lProtocol.startsWith(QLatin1String("file")))
    return TURL();
  if (!lProtocol.startsWith(QLatin1String("http")))
    return lResult;
  // Web addresses are copied all the time, so only those on a cloud host count. The host has to
  // end with the suffix; a suffix elsewhere in the address is not enough.
  if (lResult.Host.endsWith(SharepointOnlineHostSuffix(), Qt::CaseInsensitive) ||
      lResult.Host.endsWith(AzureBlobHostSuffix(), Qt::CaseInsensitive))
    return lResult;
  return TURL();
}

void TScanTargetPopup::ScanTargetURLEditChange(const QString& pText)
{
  if (fUpdating)
    return;
  // The flag stays set while the cards are filled. Their edits call UserInputChanged, which would
  // otherwise replace the text under the user's cursor with its normalised form.
  fUpdating = true;
  const TURL lAddress = ParseTypedAddress(pText);
  try {
    SetScanTarget(lAddress);
  } catch (...) {
    // A flag left set would stop the address edit from following the cards and from being parsed
    // for as long as the window lives.
    fUpdating = false;
    throw;
  }
  fUpdating = false;
}

void TScanTargetPopup::UserInputChanged()
{
  // The address is always read afresh from the current card. It is written back only when the
  // address panel is shown and the change did not start in its edit, whereas the button and the
  // signal follow in either case.
  const TURL lAddress = ScanTarget();
  if (fScanTargetURLPanel->isVisibleTo(this) && !fUpdating) {
    fUpdating = true;
    fScanTargetURLEdit->setText(ShownAddress(lAddress));
    fScanTargetURLEdit->setCursorPosition(fScanTargetURLEdit->text().size());
    fUpdating = false;
  }
  // The suggestions have no single address: their result is the ticked map, so they can be
  // confirmed with an empty one.
  fScanNowButton->setEnabled(!lAddress.IsEmpty() || ActiveCard() == fCardSuggested);
  Q_EMIT ScanTargetChanged();
}

bool TScanTargetPopup::CanConfirm() const
{
  return fScanNowButton->isEnabled();
}

void TScanTargetPopup::SelectS3ServiceClick(int pItem)
{
  const bool lAmazon = pItem == 0;
  // The two arrays are matched by position: bucket, prefix, access key, secret key. A new field
  // has to go into both at the same place, and the loop bound of 4 with it. The endpoint has no
  // Amazon counterpart and keeps its text.
  QLineEdit* const lAmazonEdits[] = {fAmazonS3BucketNameEdit, fAmazonS3PathEdit, fAmazonS3AccessKeyEdit,
                                     fAmazonS3SecretAccessKeyEdit};
  QLineEdit* const lCompatibleEdits[] = {fS3CompatibleBucketNameEdit, fS3CompatiblePathEdit, fS3CompatibleAccessKeyEdit,
                                         fS3CompatibleSecretAccessKeyEdit};
  // A click on the service already shown must stop here, or the old values of the hidden panel
  // would be copied over the ones just typed.
  if (lAmazon == fAmazonS3StackPanel->isVisibleTo(fCardS3))
    return;
  for (int i = 0; i < 4; ++i) {
    QLineEdit* lTo = lAmazon ? lAmazonEdits[i] : lCompatibleEdits[i];
    QLineEdit* lFrom = lAmazon ? lCompatibleEdits[i] : lAmazonEdits[i];
    // Each changed edit runs UserInputChanged while the old panel is still the one shown. Only the
    // call after the panels have been swapped reads the new service.
    lTo->setText(lFrom->text());
  }
  fS3CompatibleStackPanel->setVisible(!lAmazon);
  fAmazonS3StackPanel->setVisible(lAmazon);
  UserInputChanged();
}

void TScanTargetPopup::ContentPanelCardChange(QWidget* pNextCard)
{
  // The box shows the stored choice each time its card opens. Confirm is what stores a new one, so
  // a tick is lost when the user goes to another card and comes back.
  if (pNextCard == fCardSuggested)
    fSuggestedCheckbox->setChecked(fIsSuggestedCheckboxChecked);
  // The panel is shown or hidden first, because UserInputChanged fills the address edit only while
  // its panel is visible.
  fScanTargetURLPanel->setVisible(pNextCard != fCardSuggested);
  UserInputChanged();
  // Cards are also changed from code, by SetScanTarget, without a click on an entry, so the mark
  // is set here as well.
  for (TNavigationPanel* lEntry : std::as_const(fEntries))
    lEntry->SetSelected(lEntry->FocusControl() == pNextCard);
}

// ---- confirming ----------------------------------------------------------------------------

void TScanTargetPopup::TrimActiveCard()
{
  // Only the inputs ScanTarget will read are trimmed. The SharePoint password or token is not in
  // its list and stays as typed; the drive, folder, place and suggestion cards have nothing to
  // trim.
  QWidget* lCard = ActiveCard();
  QList<QLineEdit*> lEdits;
  if (lCard == fCardS3) {
    if (fAmazonS3StackPanel->isVisibleTo(fCardS3))
      lEdits = {fAmazonS3BucketNameEdit, fAmazonS3PathEdit, fAmazonS3AccessKeyEdit, fAmazonS3SecretAccessKeyEdit};
    else
      lEdits = {fS3CompatibleBucketNameEdit, fS3CompatibleEndpointEdit, fS3CompatiblePathEdit,
                fS3CompatibleAccessKeyEdit, fS3CompatibleSecretAccessKeyEdit};
  } else if (lCard == fCardAzure)
    lEdits = {fAzureContainerNameEdit, fAzurePathEdit, fAzureAccountNameEdit, fAzureAccessKeyEdit};
  else if (lCard == fCardSSH)
    lEdits = {fSSHServernameEdit, fSSHPathEdit, fSSHUsernameEdit, fSSHPasswordEdit};
  else if (lCard == fCardWebdav)
    lEdits = {fWebdavServernameEdit, fWebdavPathEdit};
  else if (lCard == fCardSharepoint)
    lEdits = {fSharepointAddressEdit, fSharepointUsernameEdit};
  for (QLineEdit* lEdit : std::as_const(lEdits))
    TrimEdit(lEdit);
}

void TScanTargetPopup::Confirm()
{
  // Only the Suggested card passes its tick on. From any other card the stored choice stays as it
  // was.
  if (ActiveCard() == fCardSuggested)
    fIsSuggestedCheckboxChecked = fSuggestedCheckbox->isChecked();
  // Trimming and setting the result both come before close, which ends ShowModal: the caller then
  // tests the result and reads the address straight from these edits.
  TrimActiveCard();
  SetModalResult(mrOk);
  close();
}

bool TScanTargetPopup::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fDriveList->viewport() && pEvent->type() == QEvent::MouseButtonDblClick) {
    auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    // A double click on the empty area or with another button goes on to the base class. For a
    // row, returning true keeps the event from the list.
    if (lMouse->button() == Qt::LeftButton && fDriveList->indexAt(lMouse->position().toPoint()).isValid()) {
      Confirm();
      return true;
    }
  }
  return TQIVForm::eventFilter(pWatched, pEvent);
}

void TScanTargetPopup::keyPressEvent(QKeyEvent* pEvent)
{
  if (pEvent->key() == Qt::Key_Escape) {
    SetModalResult(mrCancel);
    close();
    return;
  }
  if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
    // With the button disabled the key is swallowed and the window stays open.
    if (fScanNowButton->isEnabled()) {
      // Reads the cards once more before the click. If that turns the button off, click does
      // nothing, as QAbstractButton ignores it while disabled.
      UserInputChanged();
      fScanNowButton->click();
    }
    return;
  }
  TQIVForm::keyPressEvent(pEvent);
}

// ---- showing -------------------------------------------------------------------------------

void TScanTargetPopup::FitHeight()
{
  int lHeight = 0;
  int lCount = 0;
  for (TNavigationPanel* lEntry : std::as_const(fEntries))
    if (lEntry->isVisibleTo(this) && lCount++ < 10)
      lHeight += lEntry->height() + fNavigationArea->Spacing();
  resize(width(),
         std::max(height(), lHeight + fTitleLabel->sizeHint().height() + fScanNowButton->sizeHint().height() + 40));
}

void TScanTargetPopup::SetUpShellTree()
{
  // The roots are set up once, either here at show or earlier, when a folder address arrives
  // before the window is shown.
  if (fFileSystemShellTreeInitialized)
    return;
  fFileSystemShellTree->ClearRoots();
  auto lAddPattern = [this](const QString& pExtension) {
    fFileSystemShellTree->SetShowFiles(true);
    // ".vhd" becomes "*.vhd". The first pattern replaces the "*" the tree was created with, and
    // later ones are appended, so the three disk extensions give "*.vhd;*.vhdx;*.iso". Files
    // appear in the tree only when at least one pattern was added.
    const QString lPattern = pExtension.startsWith(u'*') ? pExtension : u'*' + pExtension;
    const QString lFilter = fFileSystemShellTree->Filter();
    fFileSystemShellTree->SetFilter(lFilter.isEmpty() || lFilter.compare(QLatin1String("*"), Qt::CaseInsensitive) == 0
                                        ? lPattern
                                        : lFilter + u';' + lPattern);
  };
  // Needs the supported protocols, so UpdateOfferedKinds must have run. Kinds that become offered
  // after this set-up are not added to the filter any more.
  if (IsOffered(QStringLiteral("vdisk:"))) {
    for (const char* lExtension : {".vhd", ".vhdx", ".iso"})
      lAddPattern(QString::fromLatin1(lExtension));
  }
  if (IsOffered(QStringLiteral("sqlite:")))
    lAddPattern(QStringLiteral(".sqlite"));
  fFileSystemShellTree->SetMultipleRoots(mrAuto);
  fFileSystemShellTree->SetReadOnly(true);
  fFileSystemShellTreeInitialized = true;
}

void TScanTargetPopup::FillSuggestedList()
{
  if (!fSuggestedPaths || !fEntries.value(cSuggestedPrefix)->isVisibleTo(this))
    return;
  // Emptied first, so that showing the window again does not list the paths twice.
  fSuggestedFileList->Clear();
  for (auto lPath = fSuggestedPaths->cbegin(); lPath != fSuggestedPaths->cend(); ++lPath)
    fSuggestedFileList->Add(lPath.key(), lPath.value());
}

void TScanTargetPopup::TakeOverClipboard()
{
  if (!ClipboardText)
    return;
  // Runs at show, after the caller's initial address was set, so a usable address on the clipboard
  // replaces that one. Any other content leaves it alone.
  const TURL lAddress = ParseClipboardAddress(ClipboardText());
  if (!lAddress.Protocol.isEmpty())
    SetScanTarget(lAddress);
}

void TScanTargetPopup::showEvent(QShowEvent* pEvent)
{
  TQIVForm::showEvent(pEvent);
  fClosing = false;
  for (auto lDisabled = fDisabledProtocols.cbegin(); lDisabled != fDisabledProtocols.cend(); ++lDisabled)
    if (TNavigationPanel* lEntry = fEntries.value(lDisabled.key()); lEntry && !lDisabled.key().isEmpty()) {
      // A disabled kind is deactivated, not hidden, and its tool tip carries the text given for
      // it. The empty key of the Directory entry is skipped.
      lEntry->SetActivated(false);
      lEntry->setToolTip(lDisabled.value());
    }
  // The order matters from here on: the height counts visible entries, the tree filter asks
  // IsOffered, and the suggestions are listed only when their entry is visible.
  UpdateOfferedKinds();
  FitHeight();
  if (!fDrivesFilled) {
    fDrivesFilled = true;
    fDriveList->FillDriveList();
  }
  SetUpShellTree();
  TakeOverClipboard();
  FillSuggestedList();
  if (fSuggestedCheckbox)
    fSuggestedCheckbox->setChecked(fIsSuggestedCheckboxChecked);
  // Offers the first drive so that the window can be confirmed right away. A drive already
  // selected by the initial address or from the clipboard is kept.
  if (ActiveCard() == fCardDrives && fDriveList->SelectedPath().isEmpty() && fDriveList->model()->rowCount() > 0)
    fDriveList->setCurrentIndex(fDriveList->model()->index(0, 0));
  if (QWidget* lCard = ActiveCard())
    lCard->setFocus(Qt::OtherFocusReason);
  UserInputChanged();
}

void TScanTargetPopup::closeEvent(QCloseEvent* pEvent)
{
  TQIVForm::closeEvent(pEvent);
  // Closed is emitted once per show, as showEvent resets the flag. A refused close emits nothing,
  // so ShowModal goes on waiting.
  if (pEvent->isAccepted() && !fClosing) {
    fClosing = true;
    Q_EMIT Closed();
  }
}

int TScanTargetPopup::ShowModal()
{
  // Reset first, so that an earlier confirmation is not returned when the window is shown again
  // and closed without a choice.
  SetModalResult(mrNone);
  QEventLoop lLoop;
  connect(this, &TScanTargetPopup::Closed, &lLoop, &QEventLoop::quit);
  show();
  // If the window was closed during show, Closed has already come and gone, and the loop would
  // wait for it forever.
  if (isVisible())
    lLoop.exec();
  return ModalResult();
}
