/*
 * Builds dialogs that each hold one folder list, and opens menus over such dialogs. A window
 * function adds the list, sets its options, then blocks in a local event loop until the rows are
 * filled, because the steps after that pick rows by walking the model. The menu functions get only
 * the dialog and look the list up again among its children, returning null when there is none.
 */
#include "tests/gui/shell/ShellListSample.h"

#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.SelectionList.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A dialog that owns the selection list its list shows.
class TShellListSampleDialog : public QDialog
{
public:
  TQivSelectionList Selection;
};

// A sample window of the given size holding one folder list, which it returns.
TQivShellList* AddSampleList(QDialog& pWindow, QSize pSize)
{
  pWindow.setWindowTitle(QStringLiteral("Folder"));
  pWindow.resize(pSize);
  auto* lLayout = new QVBoxLayout(&pWindow);
  // The window is the list's parent and deletes it; the returned pointer is valid only as long as
  // the window.
  auto* lList = new TQivShellList(&pWindow);
  lLayout->addWidget(lList);
  return lList;
}

// Shows pFolder in the list and returns once its rows are in (or after a bound).
void FillSampleList(TQivShellList& pList, const QString& pFolder)
{
  // Both connections have lLoop as their receiver, so they end with it: neither a late timer nor a
  // later ItemsFilled reaches a loop that is gone.
  QEventLoop lLoop;
  QObject::connect(&pList, &TQivShellList::ItemsFilled, &lLoop, &QEventLoop::quit);
  QTimer::singleShot(30000, &lLoop, &QEventLoop::quit); // a bound, not a pace
  pList.SetPath(pFolder);
  lLoop.exec();
}

} // namespace

std::unique_ptr<QDialog> SampleShellListWindow(const QString& pFolder)
{
  auto lWindow = std::make_unique<TShellListSampleDialog>();
  TQivShellList* lList = AddSampleList(*lWindow, QSize(900, 420));
  lList->SetShowParentFolder(true);
  // The model gets only the address; the selection list stays a member of the window.
  lList->Model()->SetSelectionList(&lWindow->Selection);
  lList->SetCheckboxes(true);
  FillSampleList(*lList, pFolder);
  // The first folder and the second file checked, the first file selected.
  TQivBaseShellListModel* lModel = lList->Model();
  int lFolders = 0;
  int lFiles = 0;
  for (int lRow = 0; lRow < lModel->Count(); ++lRow) {
    const TQivShellListItem& lItem = lModel->Item(lRow);
    if (lItem.IsParentFolderItem)
      continue;
    // Folders are counted after the test, files before it. With the rows "..", docs, music, a.txt,
    // b.txt: docs meets lFolders 0 and is checked, music meets 1 and is not; a.txt raises lFiles
    // to 1 and is selected, b.txt raises it to 2 and is checked. A folder with a single file gets
    // no checked file.
    if (lItem.IsFolder && lFolders++ == 0)
      lWindow->Selection.AddPathToSelection(lItem.Path());
    if (!lItem.IsFolder && ++lFiles == 2)
      lWindow->Selection.AddPathToSelection(lItem.Path());
    // Must follow the test above, which does the counting for this row.
    if (!lItem.IsFolder && lFiles == 1)
      lList->SetSelectedFiles({lItem.AbsoluteItemIdList->Name()});
  }
  // The loop changed the selection list, not the model, so the check boxes are refreshed once
  // after it.
  lModel->RefreshCheckBoxes(QString());
  lList->setFocus();
  return lWindow;
}

std::unique_ptr<QDialog> SampleShellListKindsWindow(const QString& pFolder)
{
  // NewOnly makes the open fail when the file exists, so a file of that name keeps its content.
  // Closing before the list reads the folder puts the text on disk.
  QFile lHidden(QDir(pFolder).filePath(QStringLiteral(".hidden-notes")));
  if (lHidden.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    lHidden.write("notes");
  lHidden.close();
  auto lWindow = std::make_unique<QDialog>();
  TQivShellList* lList = AddSampleList(*lWindow, QSize(900, 420));
  lList->SetShowHidden(true);
  lList->SetColorCompressed(true);
  lList->SetColorEncrypted(true);
  FillSampleList(*lList, pFolder);
  // The first two files compressed, the next two encrypted, the fifth both.
  TQivBaseShellListModel* lModel = lList->Model();
  int lFiles = 0;
  for (int lRow = 0; lRow < lModel->Count() && lFiles < 5; ++lRow) {
    const TQivShellListItem& lItem = lModel->Item(lRow);
    // Dot files are passed over without being counted, so the hidden file keeps its own look and
    // takes none of the five places.
    if (lItem.IsFolder || lItem.NameBytes.startsWith('.'))
      continue;
    // Size, icon, values and texts are copied from the row as filled, so that the new data differs
    // in the two kinds and not in what the columns show.
    TQivShellListItemData lData;
    lData.Exists = true;
    lData.IsFolder = false;
    lData.StatSize = lItem.StatSize;
    lData.ImageIndex = lItem.ImageIndex;
    lData.Values = lItem.Values;
    lData.Texts = lItem.Texts;
    // lFiles counts from 0 here: 0 and 1 are compressed, 2 and 3 encrypted, and 4 passes both
    // tests.
    lData.IsCompressed = lFiles < 2 || lFiles == 4;
    lData.IsEncrypted = lFiles >= 2;
    lModel->SetItemData(lRow, std::move(lData));
    ++lFiles;
  }
  lList->setFocus();
  return lWindow;
}

std::unique_ptr<QDialog> SampleShellListDropWindow(const QString& pFolder)
{
  std::unique_ptr<QDialog> lWindow = SampleShellListWindow(pFolder);
  auto* lList = lWindow->findChild<TQivShellList*>();
  // The null test sits in the loop condition, so without a list the window is returned unchanged.
  // The parent row is a folder too and has to be excluded by its own flag.
  for (int lRow = 0; lList && lRow < lList->Model()->Count(); ++lRow) {
    const TQivShellListItem& lItem = lList->Model()->Item(lRow);
    if (lItem.IsFolder && !lItem.IsParentFolderItem) {
      lList->SetDropTargetItem(lRow);
      break;
    }
  }
  return lWindow;
}

QWidget* OpenSampleShellListMenu(QDialog* pWindow, bool pBackground)
{
  auto* lList = pWindow->findChild<TQivShellList*>();
  if (!lList)
    return nullptr;
  const QModelIndexList lSelected = lList->selectionModel()->selectedRows();
  // Without a selected row there is nothing to open an item menu on, so the background menu opens
  // even when pBackground is false.
  if (pBackground || lSelected.isEmpty()) {
    if (!lSelected.isEmpty())
      TQivShellClipboard::SetFiles({lList->Model()->Item(lSelected.front().row()).Path()}, false);
    // Room below the rows: the menu opens on the empty area, as a right click there does.
    pWindow->resize(pWindow->width(), pWindow->height() + 160);
    const QModelIndex lLast = lList->Model()->index(lList->Model()->Count() - 1, 0);
    // Measured after the resize. A last row ending at 200 puts the menu at 212; a list without
    // rows puts it 12 pixels from the top.
    const int lBelowRows = lLast.isValid() ? lList->visualRect(lLast).bottom() + 12 : 12;
    TQivBackgroundContextMenu* lMenu = lList->BackgroundContextMenu();
    // Prepared after the clipboard is filled, so that Paste can take the file into account.
    lMenu->Prepare();
    lMenu->popup(lList->viewport()->mapToGlobal(QPoint(lList->viewport()->width() / 3, lBelowRows)));
    return lMenu;
  }
  // The menu is released from its unique_ptr and deletes itself on closing: the caller must
  // neither delete it nor use the pointer after that. popup returns at once, so the menu is still
  // open on return.
  QMenu* lMenu = lList->CreateItemContextMenu().release();
  lMenu->setAttribute(Qt::WA_DeleteOnClose);
  lMenu->popup(lList->viewport()->mapToGlobal(lList->visualRect(lSelected.front()).center()));
  return lMenu;
}

QWidget* OpenSampleShellListDropMenu(QDialog* pWindow)
{
  auto* lList = pWindow->findChild<TQivShellList*>();
  if (!lList)
    return nullptr;
  TQivBaseShellListModel* lModel = lList->Model();
  int lFolder = 0;
  // Stops at the first folder that is not the parent row; reaching Count means there is none, and
  // no menu is made.
  while (lFolder < lModel->Count() && (!lModel->Item(lFolder).IsFolder || lModel->Item(lFolder).IsParentFolderItem))
    ++lFolder;
  if (lFolder >= lModel->Count())
    return nullptr;
  QMenu* lMenu =
      TShellDrop::CreateDropMenu(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE).release();
  lMenu->setAttribute(Qt::WA_DeleteOnClose);
  lMenu->popup(lList->viewport()->mapToGlobal(lList->visualRect(lModel->index(lFolder, 0)).center()));
  return lMenu;
}

QWidget* OpenShellListHeaderMenu(QDialog* pWindow)
{
  auto* lList = pWindow->findChild<TQivShellList*>();
  if (!lList)
    return nullptr;
  lList->ShowColumn(TShellColumns::Attributes());
  lList->Sort(TShellColumns::Size(), -1);
  QMenu* lMenu = lList->GetHeaderMenu();
  QHeaderView* lHeader = lList->header();
  // The section's viewport position follows horizontal scrolling. The header's height as y puts
  // the menu below the header, which stays visible.
  lMenu->popup(lHeader->mapToGlobal(QPoint(lHeader->sectionViewportPosition(0) + 40, lHeader->height())));
  return lMenu;
}

std::unique_ptr<QDialog> SampleShellListThumbnailsWindow(const QString& pFolder)
{
  // A folder of its own: the tree's files are no real pictures.
  const QString lFolder = pFolder + QStringLiteral("/pictures");
  QDir().mkpath(lFolder);
  // Pictures of a few shapes, so the placement in the cells shows.
  const struct
  {
    const char* Name;
    QSize Size;
    QColor From, To;
  } cPictures[] = {{"beach.png", {160, 100}, QColor(0x2a, 0x7a, 0xc0), QColor(0xf0, 0xd0, 0x80)},
                   {"forest.png", {100, 160}, QColor(0x20, 0x60, 0x30), QColor(0xa0, 0xd0, 0x60)},
                   {"sunset.png", {128, 128}, QColor(0xe0, 0x50, 0x30), QColor(0x40, 0x20, 0x60)},
                   {"snow.png", {60, 40}, QColor(0xe0, 0xe8, 0xf0), QColor(0x90, 0xa0, 0xb8)}};
  for (const auto& lPicture : cPictures) {
    // A new QImage has undefined pixels; the fill below covers the whole rectangle, so none of
    // them remain.
    QImage lImage(lPicture.Size, QImage::Format_RGB32);
    QPainter lPainter(&lImage);
    QLinearGradient lGradient(0, 0, lPicture.Size.width(), lPicture.Size.height());
    lGradient.setColorAt(0, lPicture.From);
    lGradient.setColorAt(1, lPicture.To);
    lPainter.fillRect(lImage.rect(), lGradient);
    // Painting has to be finished before the image is saved.
    lPainter.end();
    lImage.save(lFolder + QLatin1Char('/') + QLatin1String(lPicture.Name));
  }
  // Beside them a file without picture and a folder: they show their icons.
  QFile lNotes(lFolder + QStringLiteral("/notes.txt"));
  if (lNotes.open(QIODevice::WriteOnly))
    lNotes.write("notes\n");
  QDir().mkpath(lFolder + QStringLiteral("/albums"));
  auto lWindow = std::make_unique<QDialog>();
  TQivShellList* lList = AddSampleList(*lWindow, QSize(760, 460));
  lList->SetThumbnails(true);
  lList->SetThumbnailBorderColor(0x808080);
  FillSampleList(*lList, lFolder);
  // Shown so that the rows ask for their pictures (all rows fit); returned once they are in.
  lWindow->show();
  // Adds 1 for each row that is not a folder, the number of thumbnails to wait for.
  int lFiles = 0;
  for (int lRow = 0; lRow < lList->Model()->Count(); ++lRow)
    lFiles += !lList->Model()->Item(lRow).IsFolder;
  // True once every file row has a thumbnail index and each of those images is there. With five
  // files of which three have an index, lAsked is 3 and the wait goes on even if all three images
  // are in.
  const auto lDone = [lList, lFiles] {
    int lAsked = 0;
    for (int lRow = 0; lRow < lList->Model()->Count(); ++lRow) {
      // Folders have no picture: they keep their icon.
      const int lIndex = lList->Model()->Item(lRow).IsFolder ? -1 : lList->Model()->Item(lRow).ThumbnailIndex;
      if (lIndex >= 0 && lList->ThumbnailImages().Image(lIndex).isNull())
        return false;
      lAsked += lIndex >= 0;
    }
    return lAsked == lFiles;
  };
  QEventLoop lThumbnails;
  QObject::connect(lList, &TQivBaseShellListView::ThumbnailUpdated, &lThumbnails, [&] {
    if (lDone())
      lThumbnails.quit();
  });
  QTimer::singleShot(30000, &lThumbnails, &QEventLoop::quit); // a bound, not a pace
  // Tested before waiting: if the last picture is already in, no further signal may come and the
  // loop would run until the timer ends it.
  if (!lDone())
    lThumbnails.exec();
  // The caller shows it again and tells when it painted.
  lWindow->hide();
  return lWindow;
}

std::unique_ptr<QDialog> SampleShellListBackgroundWindow(const QString& pFolder)
{
  auto lWindow = std::make_unique<QDialog>();
  TQivShellList* lList = AddSampleList(*lWindow, QSize(900, 420));
  // A faint emblem of rings in the palette's highlight colour.
  QImage lPicture(180, 180, QImage::Format_ARGB32_Premultiplied);
  // Fills every pixel first, as a new image has undefined content; the rings are then blended over
  // the list's base colour.
  lPicture.fill(lList->palette().color(QPalette::Base));
  {
    // The block ends the painter before the image is handed to the list.
    QPainter lPainter(&lPicture);
    lPainter.setRenderHint(QPainter::Antialiasing);
    QColor lRing = lList->palette().color(QPalette::Highlight);
    lRing.setAlpha(60);
    lPainter.setPen(QPen(lRing, 14));
    // An inset of 20 gives a ring 140 pixels across, one of 50 a ring of 80, both centred in the
    // 180 pixel square. Half the pen's 14 lies outside the outline, so the larger ring still stays
    // 13 pixels from the edge.
    for (int lInset : {20, 50})
      lPainter.drawEllipse(QRect(lInset, lInset, 180 - 2 * lInset, 180 - 2 * lInset));
  }
  lList->SetBackgroundImage(lPicture);
  lList->SetBackgroundImageStyle(bisRightBottom);
  FillSampleList(*lList, pFolder);
  lList->setFocus();
  return lWindow;
}
