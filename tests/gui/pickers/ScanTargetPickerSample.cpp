/*
 * Builds a dialog around the scan-target picker and fills it with made-up drives, folders,
 * addresses and credentials for the card asked for. The set-up shared by the cards comes first:
 * remote prefixes, an empty clipboard, sample drives and the browser properties; then one branch
 * per card sets the target and types into the edits. The drives, directory and places cards fill
 * in the background and report from a signal, so the caller has to run an event loop for them. The
 * others report before the function returns.
 */
#include "tests/gui/pickers/ScanTargetPickerSample.h"

#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/pickers/Qiv.UI.ScanTargetBrowser.h"
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "tests/gui/pickers/ScanTargetTestSupport.h"
#include "windows/main/Korvalin.UI.Places.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Finds the edit by its object name. A name that matches no edit is passed over silently, so a
// renamed edit shows up only as an empty field in the picture.
void Type(TScanTargetPopup* pPicker, const char* pEdit, const char* pText)
{
  if (auto* lEdit = pPicker->findChild<QLineEdit*>(QString::fromLatin1(pEdit)))
    lEdit->setText(QString::fromUtf8(pText));
}

// Sample drives instead of this machine's mounts.
void UseSampleDrives(TQivDriveList* pList)
{
  // 64 bits wide, as 120 GiB is already far beyond what a 32-bit int holds.
  constexpr int64_t cGiB = int64_t(1) << 30;
  QList<TMountEntry> lDrives;
  for (const char* lPoint : {"/", "/home", "/media/stick"}) {
    TMountEntry lEntry;
    lEntry.MountPoint = QString::fromLatin1(lPoint);
    lDrives.append(lEntry);
  }
  // The list is captured by value, since the source is kept and called after this function has
  // returned.
  pList->SetDriveSource([lDrives] { return lDrives; });
  pList->SetDefaultUpdateInterval(0);
  // Captures nothing, as the readings run on threads of their own. "/" gets 46 of 120 GiB free,
  // the other two 210 of 930, and only the stick is removable.
  pList->SetSpaceReader([](const QString& pPath) {
    TQivDriveList::TDriveReading lReading;
    lReading.Kind = pPath == QLatin1String("/media/stick") ? TVolumeKind::Removable : TVolumeKind::Fixed;
    lReading.Space.TotalBytes = pPath == QLatin1String("/") ? 120 * cGiB : 930 * cGiB;
    lReading.Space.FreeBytes = pPath == QLatin1String("/") ? 46 * cGiB : 210 * cGiB;
    return lReading;
  });
}

} // namespace

// The caller owns the dialog, which is returned unshown; the picker and the layout are its
// children and go with it. An unknown card gives null and no report.
std::unique_ptr<QDialog> SampleScanTargetPicker(const QString& pCard, const QString& pSampleFolder,
                                                const std::function<void(QWidget*)>& pReport)
{
  // Before the picker is made, so that the remote targets are known when it offers its cards.
  scantargettest::RegisterRemotePrefixes();
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Scan selection"));
  auto* lLayout = new QVBoxLayout(lDialog.get());
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lPicker = new TScanTargetPopup(lDialog.get());
  // Makes the picker an ordinary child inside the dialog; with a window flag it would stay a
  // window of its own despite its parent.
  lPicker->setWindowFlags(Qt::Widget);
  // Keeps whatever the machine's clipboard holds out of the picture.
  lPicker->ClipboardText = [] { return QString(); };
  auto* lDrives = lPicker->findChild<TQivDriveList*>(QStringLiteral("DriveList"));
  // Done before a target is set, so the drives card lists the samples.
  UseSampleDrives(lDrives);
  TScanTargetBrowserProperties lProperties;
  lProperties.HeaderTitle = QStringLiteral("What do you want to scan?");
  if (pCard == QLatin1String("suggested")) {
    // Made for this card only; for the others the pointer stays as the properties initialise it.
    lProperties.SuggestedPaths = std::make_shared<QMap<QString, bool>>();
    for (const char* lFolder : {"Documents", "Downloads", "Pictures", "Projects"}) {
      const QString lPath = pSampleFolder + QLatin1Char('/') + QLatin1String(lFolder);
      QDir().mkpath(lPath);
      // The flag is false for Downloads and true for the other three, so the card shows both
      // states.
      lProperties.SuggestedPaths->insert(lPath, !lPath.endsWith(QLatin1String("Downloads")));
    }
  }
  TScanTargetPopupBrowser::Prepare(*lPicker, lProperties);
  lLayout->addWidget(lPicker);
  lDialog->resize(760, 560);
  QWidget* const lWindow = lDialog.get();
  // Cleared by the branches whose content arrives later; they call pReport from a signal instead.
  bool lReportNow = true;
  if (pCard == QLatin1String("drives")) {
    lPicker->SetScanTarget(TScanTargetPopupBrowser::InitialAddress(QStringLiteral("/")));
    // Shown once every row's space is in.
    auto lReported = std::make_shared<bool>(false);
    // The signal can come more than once, also while rows are still being read, so the state is
    // checked each time and the shared flag lets only the first complete one through. With lWindow
    // as context, the connection ends with the dialog.
    QObject::connect(lDrives, &TQivDriveList::CalculationsFinished, lWindow, [lWindow, lDrives, pReport, lReported] {
      if (*lReported || lDrives->IsPopulating() || lDrives->IsCalculating())
        return;
      *lReported = true;
      pReport(lWindow);
      lWindow->update();
    });
    lReportNow = false;
  } else if (pCard == QLatin1String("directory")) {
    // A folder every system has, away from the temporary folders of other runs.
    const QString lFolder = QStringLiteral("/usr/share");
    // Connected before the target is set, so a selection applied during that call is not missed.
    QObject::connect(lPicker, &TScanTargetPopup::TreeSelectionApplied, lWindow, [lWindow, pReport] {
      pReport(lWindow);
      lWindow->update();
    });
    lPicker->SetScanTarget(TScanTargetPopupBrowser::InitialAddress(lFolder));
    lReportNow = false;
  } else if (pCard == QLatin1String("ssh")) {
    // The address carries the host and the path; the user name and password go into edits of their
    // own.
    lPicker->SetScanTarget(
        TScanTargetPopupBrowser::InitialAddress(QStringLiteral("ssh://backup.example.org/srv/data")));
    Type(lPicker, "SSHUsernameEdit", "ann");
    Type(lPicker, "SSHPasswordEdit", "sample-password");
  } else if (pCard == QLatin1String("s3")) {
    lPicker->SetScanTarget(
        TScanTargetPopupBrowser::InitialAddress(QStringLiteral("s3c://minio.example.org:9000/media")));
    Type(lPicker, "S3CompatiblePathEdit", "photos/2025");
    Type(lPicker, "S3CompatibleAccessKeyEdit", "AKIASAMPLEKEY");
    Type(lPicker, "S3CompatibleSecretAccessKeyEdit", "sample-secret");
  } else if (pCard == QLatin1String("azure")) {
    lPicker->SetScanTarget(TScanTargetPopupBrowser::InitialAddress(QStringLiteral("azureblob://archive@reports/2025")));
    Type(lPicker, "AzureAccessKeyEdit", "sample-key");
  } else if (pCard == QLatin1String("webdav")) {
    lPicker->SetScanTarget(TScanTargetPopupBrowser::InitialAddress(QStringLiteral("https://dav.example.org/team")));
  } else if (pCard == QLatin1String("places")) {
    // The home's user folders and a bookmark, and two computers on the network.
    const QString lHome = QDir::homePath();
    for (const char* lFolder : {"Documents", "Music", "Pictures", "Videos", "Downloads", "Projects", ".config/gtk-3.0"})
      QDir().mkpath(lHome + QLatin1Char('/') + QLatin1String(lFolder));
    QFile lBookmarks(lHome + QStringLiteral("/.config/gtk-3.0/bookmarks"));
    // A bookmarks file that is already there is left as it is. The line written is the folder's
    // file URL, a space and the label "Projects".
    if (!lBookmarks.exists() && lBookmarks.open(QIODevice::WriteOnly))
      lBookmarks.write(QUrl::fromLocalFile(lHome + QStringLiteral("/Projects")).toEncoded() + " Projects\n");
    // Closing writes the buffered text out, which has to happen before Reload reads the bookmarks.
    lBookmarks.close();
    auto* lTree = lPicker->findChild<QTreeView*>(QStringLiteral("PlacesTree"));
    auto* lModel = qobject_cast<TShellPlacesModel*>(lTree->model());
    lModel->Reload();
    // Set before the tree is expanded, because opening Network is what starts the listing, and the
    // lister of that moment answers.
    lModel->SetNetworkLister([] {
      return QList<TShellPlaceRow>{{QStringLiteral("nas"), QStringLiteral("\\\\nas")},
                                   {QStringLiteral("office-pc"), QStringLiteral("\\\\office-pc")}};
    });
    lPicker->findChild<TNavigationPanel*>(QStringLiteral("NavigationPanelPlaces"))->Click();
    // Connected ahead of the expandAll below, which opens Network. The rows come in later, so the
    // handler expands the tree once more before it selects Libraries and reports.
    QObject::connect(lModel, &TShellPlacesModel::NetworkListed, lWindow, [lWindow, lTree, pReport] {
      lTree->expandAll();
      lTree->setCurrentIndex(lTree->model()->index(TShellPlacesModel::trLibraries, 0));
      pReport(lWindow);
      lWindow->update();
    });
    lTree->expandAll();
    lReportNow = false;
  } else if (pCard == QLatin1String("sharepoint")) {
    lPicker->SetScanTarget(TScanTargetPopupBrowser::InitialAddress(
        QStringLiteral("https://contoso.sharepoint.com/sites/team/Shared%20Documents")));
    Type(lPicker, "SharepointUsernameEdit", "auth:MSAL");
    Type(lPicker, "SharepointPasswordEdit", "sample-refresh-token");
  } else if (pCard == QLatin1String("suggested")) {
    TURL lSuggested = TURL::Empty();
    lSuggested.Path = QStringLiteral("//Suggested paths");
    // Set from the event loop, after this function has returned; lPicker as context drops the call
    // if the dialog is gone by then.
    QTimer::singleShot(0, lPicker, [lPicker, lSuggested] { lPicker->SetScanTarget(lSuggested); });
  } else
    return nullptr;
  // Reached only with a known card, as the last branch has already returned null for any other
  // name.
  if (lReportNow)
    pReport(lWindow);
  return lDialog;
}
