/*
 * Each sample function builds a dialog around path controls filled with fixed content and returns
 * it unshown, with the controls owned by the dialog. What needs a running event loop comes later:
 * the combo boxes drop down from a zero timer, and the thumbnails report through a shared count
 * that calls pReady. The path label menu is a separate step, which the caller takes on a window
 * that is already on the screen. Where a control needs a real file or folder, it is made below the
 * caller's folder first.
 */
#include "tests/gui/shell/PathControlsSample.h"

#include "gui/shell/QivControls.FolderCombo.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "gui/shell/QivControls.PathLabel.h"
#include "gui/shell/QivControls.RoundedFolderCombo.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "shellitems/QivItemIdList.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {

// The source is the same for each mount, so a list can tell a disk from a network share, a cloud
// mount or a phone only by the type and the mount point.
TMountEntry SampleMount(const char* pMountPoint, const char* pType)
{
  TMountEntry lEntry;
  lEntry.MountPoint = QString::fromUtf8(pMountPoint);
  lEntry.FileSystemType = QString::fromUtf8(pType);
  lEntry.Source = QStringLiteral("/dev/sample");
  return lEntry;
}

// The buddy makes the ampersand in a caption work as a shortcut: with "&Folder:", Alt+F moves the
// focus to the field. Without a buddy the label would show the ampersand as text. The layout gives
// both widgets to its dialog.
void AddRow(QFormLayout* pLayout, const QString& pCaption, QWidget* pField)
{
  auto* lLabel = new QLabel(pCaption);
  lLabel->setBuddy(pField);
  pLayout->addRow(lLabel, pField);
}

} // namespace

std::unique_ptr<QDialog> SampleFolderCombo()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Scan folder"));
  auto* lLayout = new QFormLayout(lPage.get());
  auto* lCombo = new TQivFolderCombo([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
  // The name is how the caller finds the box whose open list belongs in the picture.
  lCombo->setObjectName(QString::fromLatin1(cOpenedFolderComboName));
  lCombo->SetDriveSource([] {
    return QList<TMountEntry>{SampleMount("/", "ext4"),
                              SampleMount("/home", "ext4"),
                              SampleMount("/mnt/archive", "xfs"),
                              SampleMount("/net/media", "nfs4"),
                              SampleMount("/mnt/cloud-drive", "fuse.rclone"),
                              SampleMount("/run/user/1000/phone", "fuse.jmtpfs")};
  });
  lCombo->SetEditable(true);
  lCombo->SetIncludeDrives(true);
  // A cloud client's mount and a phone beside the drives.
  lCombo->SetIncludeClouds(true);
  lCombo->SetIncludeMobileDevices(true);
  // Folders the program added (recently scanned ones), one of them below another; folders
  // that exist, since a refresh drops added folders that are gone.
  lCombo->InsertItem(-1, 0, Make<TTestItemIdList>(QStringLiteral("/usr/share")), {}, {});
  // The second argument is the level: 1 puts this folder under /usr/share, inserted just before at
  // level 0, so the two calls must stay in this order. The next folder is at level 0 again.
  lCombo->InsertItem(-1, 1, Make<TTestItemIdList>(QStringLiteral("/usr/share/doc")), {}, {});
  lCombo->InsertItem(-1, 0, Make<TTestItemIdList>(QStringLiteral("/var/tmp")), {}, {});
  AddRow(lLayout, QStringLiteral("&Folder:"), lCombo);
  // Room below the box: the picture is the window's place, the open list inside it.
  lLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  lPage->resize(440, 260);
  // The timer fires once the event loop runs, after this function has returned, so the caller can
  // show the dialog before the list opens. With the combo box as context, nothing happens if the
  // box is gone by then.
  QTimer::singleShot(0, lCombo, [lCombo] { lCombo->showPopup(); });
  return lPage;
}

std::unique_ptr<QDialog> SampleRoundedFolderCombo()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Scan folder"));
  auto* lLayout = new QFormLayout(lPage.get());
  auto* lPanel = new TQivRoundedFolderCombo([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
  // The panel makes and owns this box. The drives, clouds and row count are set through the panel,
  // the name, drive source and added folders on the box itself.
  TQivFolderCombo* lCombo = lPanel->FolderCombo();
  // The name goes to the inner box, not to the panel, so the same lookup works for this window and
  // for the plain combo box.
  lCombo->setObjectName(QString::fromLatin1(cOpenedFolderComboName));
  lCombo->SetDriveSource([] {
    return QList<TMountEntry>{SampleMount("/", "ext4"), SampleMount("/home", "ext4"),
                              SampleMount("/mnt/archive", "xfs"), SampleMount("/mnt/cloud-drive", "fuse.rclone")};
  });
  lPanel->SetFolderComboIncludeDrives(true);
  lPanel->SetFolderComboIncludeClouds(true);
  lPanel->SetDropDownCount(12);
  lCombo->InsertItem(-1, 0, Make<TTestItemIdList>(QStringLiteral("/usr/share")), {}, {});
  lCombo->InsertItem(-1, 1, Make<TTestItemIdList>(QStringLiteral("/usr/share/doc")), {}, {});
  // The label names the box itself (the panel hands it the focus).
  auto* lLabel = new QLabel(QStringLiteral("&Folder:"));
  lLabel->setBuddy(lCombo);
  lLayout->addRow(lLabel, lPanel);
  lLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  lPage->resize(440, 240);
  QTimer::singleShot(0, lCombo, [lCombo] { lCombo->showPopup(); });
  return lPage;
}

// The paths are only sample text; nothing is created on the disk for them. Each row shows another
// state of the control: a file filter, folder mode, no image and no path, an own colour, and
// disabled.
std::unique_ptr<QDialog> SamplePathEdits()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Paths"));
  auto* lLayout = new QFormLayout(lPage.get());
  auto* lLog = new TQivPathEdit;
  lLog->SetFileFilter(QStringLiteral("Log files|*.log;*.txt"));
  lLog->SetPath(QStringLiteral("/home/anna/.local/share/korvalin/operations.log"));
  AddRow(lLayout, QStringLiteral("&Log file:"), lLog);
  auto* lTarget = new TQivPathEdit;
  lTarget->SetFolderMode(true);
  lTarget->SetPath(QStringLiteral("/mnt/archive/2026"));
  AddRow(lLayout, QStringLiteral("&Move target:"), lTarget);
  auto* lStyle = new TQivPathEdit;
  lStyle->SetShowImage(false);
  AddRow(lLayout, QStringLiteral("&Style sheet:"), lStyle);
  // An owner's colour for panel and edit box together: the button face of the style.
  auto* lColored = new TQivPathEdit;
  lColored->SetColor(clBtnFace);
  lColored->SetPath(QStringLiteral("/home/anna/Searches/large files.xml"));
  AddRow(lLayout, QStringLiteral("S&earch settings:"), lColored);
  auto* lDisabled = new TQivPathEdit;
  lDisabled->SetPath(QStringLiteral("/etc/korvalin/undo.sh"));
  lDisabled->setEnabled(false);
  AddRow(lLayout, QStringLiteral("&Undo script:"), lDisabled);
  // The width is fixed, but the height comes from the layout, so the five rows fit with any font
  // or style.
  lPage->resize(460, lPage->sizeHint().height());
  return lPage;
}

std::unique_ptr<QDialog> SamplePathLabels(const QString& pFolder)
{
  const QString lFolder = pFolder + QStringLiteral("/Projects/2026");
  // Creates the parents as well and succeeds if the folder exists, so the same pFolder can be used
  // again.
  QDir().mkpath(lFolder);
  QFile lFile(lFolder + QStringLiteral("/summary.txt"));
  // If the file cannot be opened only its content is left out; the label still gets the path.
  if (lFile.open(QIODevice::WriteOnly))
    lFile.write("Summary\n");
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Details"));
  auto* lLayout = new QFormLayout(lPage.get());
  const TQivItemIdListFactory lFactory = [](const QString& pPath) -> Ref<IItemIdList> {
    return TQivItemIdList::Parse(pPath);
  };
  auto* lFileLabel = new TQivPathLabel(lFactory);
  lFileLabel->SetPath(lFile.fileName());
  AddRow(lLayout, QStringLiteral("File:"), lFileLabel);
  auto* lFolderLabel = new TQivPathLabel(lFactory);
  lFolderLabel->SetPath(lFolder);
  AddRow(lLayout, QStringLiteral("Folder:"), lFolderLabel);
  // Room below the labels: the picture is the window's place, the open menu inside it.
  lLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  lPage->resize(560, 420);
  return lPage;
}

// The window must be shown and laid out by now, since the menu's place is taken from the label's
// size and screen position. The label found is the file's, whose row is added first. Null if the
// window has no path label.
QWidget* OpenSamplePathLabelMenu(QWidget* pWindow)
{
  auto* lLabel = pWindow->findChild<TQivPathLabel*>();
  if (!lLabel)
    return nullptr;
  // The result is released because the label deletes the menu as its parent; a unique pointer kept
  // here would destroy the menu on return.
  QMenu* lMenu = lLabel->CreateContextMenu().release(); // a child of the label
  // Unlike exec, popup returns at once, so the caller gets the menu while it is open. It opens at
  // the label's lower edge, a quarter of its width from the left.
  lMenu->popup(lLabel->mapToGlobal(QPoint(lLabel->width() / 4, lLabel->height())));
  return lMenu;
}

std::unique_ptr<QDialog> SampleThumbnailImages(const QString& pFolder, std::function<void(QWidget*)> pReady)
{
  // A picture: a sunset gradient with a sun.
  QImage lPicture(320, 200, QImage::Format_RGB32);
  {
    // The block ends the painter before the picture is saved.
    QPainter lPainter(&lPicture);
    QLinearGradient lSky(0, 0, 0, 200);
    lSky.setColorAt(0, QColor(0x1e, 0x3c, 0x72));
    lSky.setColorAt(1, QColor(0xf4, 0x8c, 0x42));
    lPainter.fillRect(lPicture.rect(), lSky);
    lPainter.setBrush(QColor(0xff, 0xd2, 0x4a));
    lPainter.setPen(Qt::NoPen);
    // A full circle: with the centre at row 150 and a radius of 36 it reaches from row 114 to row
    // 186 of the 200.
    lPainter.drawEllipse(QPoint(200, 150), 36, 36);
  }
  const QString lPicturePath = pFolder + QStringLiteral("/sunset.png");
  lPicture.save(lPicturePath, "PNG");
  const QString lTextPath = pFolder + QStringLiteral("/notes.txt");
  QFile lText(lTextPath);
  if (lText.open(QIODevice::WriteOnly))
    lText.write("Notes\n");

  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Preview"));
  auto* lLayout = new QHBoxLayout(lPage.get());
  const TQivItemIdListFactory lFactory = [](const QString& pPath) -> Ref<IItemIdList> {
    return TQivItemIdList::Parse(pPath);
  };
  // One count for both images, so it is the later of the two that calls pReady, whichever that is.
  auto lPending = std::make_shared<int>(2);
  for (const QString& lPath : {lPicturePath, lTextPath}) {
    auto* lImage = new TQivThumbnailImage(lFactory);
    lImage->setMinimumSize(160, 160);
    lLayout->addWidget(lImage);
    QObject::connect(lImage, &TQivThumbnailImage::Progress, lPage.get(),
                     [lPending, pReady, lWindow = lPage.get()](TQivThumbnailImage::TStage pStage, int) {
                       // Progress comes for other stages too. The stage is tested first, so those
                       // leave the count alone: from 2, the first ending gives 1 and the second
                       // gives 0.
                       if (pStage == TQivThumbnailImage::psEnding && --*lPending == 0)
                         pReady(lWindow);
                     });
    // Set after the connection, so that no progress of this image is missed.
    lImage->SetPath(lPath);
  }
  lPage->resize(360, 190);
  return lPage;
}
