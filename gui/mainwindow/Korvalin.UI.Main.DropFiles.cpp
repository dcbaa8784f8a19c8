/*
 * Turns drags and drops on the main window into scans. The event filter accepts a drag by its
 * format alone and reads the list only at the drop. DroppedPathsOf then tells a refused list,
 * which gets a message, from an empty one, which is ignored quietly. The remaining paths go
 * through ScanDroppedPaths into the scans given to the constructor.
 */
#include "gui/mainwindow/Korvalin.UI.Main.DropFiles.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "scanning/Qiv.Roots.List.h"

#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>

namespace {

const QString cUriListFormat = QStringLiteral("text/uri-list");

} // namespace

TMainFormDropFiles::TMainFormDropFiles(QMainWindow* pForm, Ref<IScanRoots> pRoots)
    : QObject(pForm)
    , fForm(pForm)
    , fRoots(std::move(pRoots))
{
  pForm->setAcceptDrops(true);
  pForm->installEventFilter(this);
}

QString TMainFormDropFiles::RefusedDropMessage()
{
  return ResStr("Only files and folders of this computer can be scanned by dropping them on the window.");
}

QStringList TMainFormDropFiles::DroppedPathsOf(const QMimeData* pData, bool& pRefused)
{
  pRefused = false;
  if (!pData || !pData->hasFormat(cUriListFormat))
    return {};
  try {
    return ReadLocalFileUriList(pData->data(cUriListFormat), cMaxDropBytes);
  } catch (const EOSError&) {
    pRefused = true;
    return {};
  }
}

void TMainFormDropFiles::ScanDroppedPaths(const QStringList& pPaths, const Ref<IScanRoots>& pRoots)
{
  // The signed index lets the countdown pass zero and end: an empty list starts at -1 and scans
  // nothing.
  for (qsizetype lIndex = pPaths.size() - 1; lIndex >= 0; --lIndex) {
    const QString lPath = TrimScanPath(pPaths.at(lIndex));
    if (!lPath.isEmpty())
      TDSMCustomRoots::Scan(lPath, pRoots, true);
  }
}

QString TMainFormDropFiles::TrimScanPath(const QString& pPath)
{
  // Blanks go first, since quotes enclose the text only once they stand at its ends: a quoted
  // /data with blanks around it loses the blanks, then the quotes.
  return TMainScanStart::RemoveEnclosingQuotes(TMainScanStart::TrimScanPath(pPath));
}

bool TMainFormDropFiles::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched != fForm)
    return false;
  switch (pEvent->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    // Every file list is taken through the drag, so that a refused one is told at the drop.
    auto* lEvent = static_cast<QDragMoveEvent*>(pEvent);
    if (lEvent->mimeData() && lEvent->mimeData()->hasFormat(cUriListFormat))
      lEvent->acceptProposedAction();
    else
      lEvent->ignore();
    return true;
  }
  case QEvent::Drop: {
    auto* lEvent = static_cast<QDropEvent*>(pEvent);
    bool lRefused = false;
    const QStringList lPaths = DroppedPathsOf(lEvent->mimeData(), lRefused);
    if (lRefused) {
      lEvent->ignore();
      TDialog::Show(RefusedDropMessage(), dtWarning, TQivDialogButtons{dbOk}, drOk);
      return true;
    }
    if (lPaths.isEmpty()) {
      lEvent->ignore();
      return true;
    }
    lEvent->acceptProposedAction();
    // An exception must not leave a Qt event handler. The first failing path also ends the loop,
    // so the paths after it are not scanned.
    try {
      ScanDroppedPaths(lPaths, fRoots);
    } catch (const Exception& lError) {
      TDialog::ShowError(lError, QString(), true);
    }
    return true;
  }
  default: return false;
  }
}
