/*
 * Shows the properties of one or several paths in a window that opens at once and fills while a
 * worker reads. The constructor builds every row hidden and queues the worker, which posts the
 * item figures first, then running folder totals, then the end result. The worker never touches
 * the window itself: it holds the shared state and the token, and its posted calls look the window
 * up on the main thread. Closing or destroying the window cancels the token, and nothing waits for
 * the worker.
 */
#include "gui/shell/Qiv.Shell.Controls.PropertiesDialog.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileTypes.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <mutex>

// What the worker read of one item.
struct TQivPropertiesDialog::TItemFigures
{
  TItemProperties Properties;
  // Stays empty for an item that could not be read.
  QString Type;
};

// What the window and its worker share. Latest and UpdatePending under Lock; Dialog is read
// and cleared on the main thread only.
struct TQivPropertiesDialog::TShared
{
  std::mutex Lock;
  // Each publication replaces the whole running total, so a skipped intermediate one loses
  // nothing.
  TFolderContents Latest;
  // True from the posting of a ShowContents call until that call has copied Latest.
  bool UpdatePending = false;
  QPointer<TQivPropertiesDialog> Dialog;
  // Kept here and not in the window, so that the worker can set it after the window is gone.
  std::promise<int> Done;
};

namespace {

// The rows emptied when a single item cannot be read: those made in Build except "Error". The
// names must match the ones there, since SetFigure ignores an unknown name.
constexpr const char* cFigureNames[] = {"Type",  "Location",    "Size",      "SizeOnDisk", "Contains",
                                        "Notes", "Created",     "Modified",  "Accessed",   "Owner",
                                        "Group", "Permissions", "LinkTarget"};

QString NumberText(int64_t pNumber)
{
  // A double holds whole numbers exactly up to 2^53, far beyond usual counts.
  return FormatFloatWithSeparators(double(pNumber), 0);
}

// "1.23 MB (1,290,240 Bytes)"; the bytes alone below a kilobyte.
QString SizeText(int64_t pSize)
{
  const TSizeFormat lUnits = TSizeFormat::Create(suAuto, 2, iuSizeValues);
  TSizeUnit lUsed = suByte;
  // Called for the unit it picks, not for its text: 500 bytes leave lUsed at suByte, and the bytes
  // stand alone without a bracket.
  lUnits.FormatValue(pSize, lUsed);
  const QString lBytes = TSizeFormat::Create(suByte, 0, iuSizeValues).Format(pSize);
  return lUsed == suByte ? lBytes : lUnits.Format(pSize) + QStringLiteral(" (") + lBytes + QLatin1Char(')');
}

QString DateText(TQivFileTime pTime)
{
  // The empty text for an invalid time makes SetFigure hide the row.
  return pTime.IsValid() ? TDateUtils::DateTimeToString(pTime.ToLocalDateTime(), true, true) : QString();
}

QString ErrorText(int pError)
{
  return SysErrorMessage(WindowsErrorFromErrno(pError));
}

QString TypeText(const TItemProperties& pItem)
{
  // Tested before IsFolder, so an item with both flags set is named as a link.
  if (pItem.IsLink)
    return ResStr("Symbolic link");
  if (pItem.IsFolder)
    return ResStr("Folder");
  const qsizetype lDot = pItem.Name.lastIndexOf(QLatin1Char('.'));
  // "archive.tar.gz" gives "gz". "README" (no dot, -1) and ".profile" (dot at 0) give no
  // extension, as a leading dot belongs to the name.
  return FileTypeOfExtension(lDot <= 0 ? QString() : pItem.Name.mid(lDot + 1));
}

QString AccountText(const QString& pName, uint pId)
{
  // A name equal to the number means there is no real name, so 1000 is shown once, while a known
  // account reads "root (0)".
  return pName == QString::number(pId) ? pName : QStringLiteral("%1 (%2)").arg(pName).arg(pId);
}

QString ContainsText(const TFolderContents& pContents)
{
  return ResStr("%1 files, %2 folders").arg(NumberText(pContents.Files), NumberText(pContents.Folders));
}

// What the counted folders left out, one sentence a line.
QString ContentsNotes(const TFolderContents& pContents, bool pChanged)
{
  // Stays empty when nothing was left out, which hides the "Notes" row.
  QStringList lNotes;
  if (pContents.Unreadable == 1)
    lNotes << ResStr("1 folder could not be read; its contents are not counted.");
  else if (pContents.Unreadable > 1)
    lNotes << ResStr("%1 folders could not be read; their contents are not counted.")
                  .arg(NumberText(pContents.Unreadable));
  if (pContents.OtherVolumes == 1)
    lNotes << ResStr("1 folder on another file system was not entered.");
  else if (pContents.OtherVolumes > 1)
    lNotes << ResStr("%1 folders on other file systems were not entered.").arg(NumberText(pContents.OtherVolumes));
  if (pChanged)
    lNotes << ResStr("A folder was moved while it was counted; the figures are incomplete.");
  return lNotes.join(QLatin1Char('\n'));
}

QStringList PathsOf(const QList<Ref<IItemIdList>>& pItems)
{
  // Null items and items without a path are dropped here, so the choice between one and several
  // items counts the remaining paths only.
  QStringList lPaths;
  for (const Ref<IItemIdList>& lItem : pItems)
    if (lItem && !lItem->Path().isEmpty())
      lPaths.append(lItem->Path());
  return lPaths;
}

} // namespace

TQivPropertiesDialog::TQivPropertiesDialog(const QList<Ref<IItemIdList>>& pItems, QWidget* pParent)
    : TQivPropertiesDialog(PathsOf(pItems), pParent)
{
}

TQivPropertiesDialog::TQivPropertiesDialog(const QStringList& pPaths, QWidget* pParent)
    : QDialog(pParent)
    , fPaths(pPaths)
    , fToken(TCancellationToken::Construct())
    , fShared(std::make_shared<TShared>())
    , fSeveral(pPaths.size() > 1)
{
  setObjectName(QStringLiteral("PropertiesDialog"));
  setModal(false);
  // Dialog and the future must be in place before Start hands fShared to the worker. get_future
  // may be called only once per promise, hence the shared future.
  fShared->Dialog = this;
  fDone = fShared->Done.get_future().share();
  Build();
  Start(fPaths);
}

TQivPropertiesDialog::~TQivPropertiesDialog()
{
  fToken->Cancel();
  // Cleared by hand because a QPointer clears itself only in the QObject destructor, when this
  // class's members are already gone. Calls still queued then find null and do nothing.
  fShared->Dialog = nullptr;
}

void TQivPropertiesDialog::closeEvent(QCloseEvent* pEvent)
{
  // A closed window may live on hidden, so the counting is stopped here and not only in the
  // destructor.
  fToken->Cancel();
  QDialog::closeEvent(pEvent);
}

void TQivPropertiesDialog::done(int pResult)
{
  // Accepting or rejecting the dialog, as Escape does, ends here. Cancel may therefore run more
  // than once for one window.
  fToken->Cancel();
  QDialog::done(pResult);
}

TQivPropertiesDialog* TQivPropertiesDialog::ShowFor(const QList<Ref<IItemIdList>>& pItems)
{
  // Widgets need a QApplication; under a plain QCoreApplication, or with no usable path, no window
  // is made.
  if (PathsOf(pItems).isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return nullptr;
  auto* lDialog = new TQivPropertiesDialog(pItems, QApplication::activeWindow());
  // The window deletes itself on closing, so the returned pointer is good only until then.
  lDialog->setAttribute(Qt::WA_DeleteOnClose);
  lDialog->show();
  lDialog->raise();
  lDialog->activateWindow();
  return lDialog;
}

void TQivPropertiesDialog::Register()
{
  // The handler answers whether a window was opened.
  TItemPropertiesHandler::SetOnShowProperties(
      [](const QList<Ref<IItemIdList>>& pItems) { return ShowFor(pItems) != nullptr; });
}

// ---- the window ------------------------------------------------------------------------------

void TQivPropertiesDialog::Build()
{
  auto* lLayout = new QVBoxLayout(this);
  auto* lHeader = new QHBoxLayout;
  fIcon = new QLabel(this);
  fIcon->setObjectName(QStringLiteral("Icon"));
  fIcon->setFixedSize(NominalPixels(si_ExtraLarge), NominalPixels(si_ExtraLarge));
  fName = new QLabel(this);
  fName->setObjectName(QStringLiteral("Name"));
  fName->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont lBold = fName->font();
  lBold.setBold(true);
  fName->setFont(lBold);
  lHeader->addWidget(fIcon);
  lHeader->addWidget(fName, 1);
  lLayout->addLayout(lHeader);
  auto* lLine = new QFrame(this);
  lLine->setFrameShape(QFrame::HLine);
  lLine->setFrameShadow(QFrame::Sunken);
  lLayout->addWidget(lLine);

  fForm = new QFormLayout;
  fForm->setLabelAlignment(Qt::AlignLeft);
  // The order here is the order on screen, and the first string is the object name by which
  // SetFigure finds the row.
  const QList<std::pair<const char*, const char*>> lRows{{"Error", ""},
                                                         {"Type", "Type:"},
                                                         {"Location", "Location:"},
                                                         {"Size", "Size:"},
                                                         {"SizeOnDisk", "Size on disk:"},
                                                         {"Contains", "Contains:"},
                                                         {"Notes", ""},
                                                         {"Created", "Created:"},
                                                         {"Modified", "Modified:"},
                                                         {"Accessed", "Accessed:"},
                                                         {"Owner", "Owner:"},
                                                         {"Group", "Group:"},
                                                         {"Permissions", "Permissions:"},
                                                         {"LinkTarget", "Link target:"}};
  for (const auto& [lName, lCaption] : lRows)
    AddFigure(QLatin1String(lName), ResStr(lCaption));
  lLayout->addLayout(fForm);
  fStatus = new QLabel(ResStr("Reading…"), this);
  fStatus->setObjectName(QStringLiteral("Status"));
  lLayout->addWidget(fStatus);
  lLayout->addStretch(1);
  auto* lButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so it arrives as rejected.
  connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::close);
  lLayout->addWidget(lButtons);

  const QString lTitle = fSeveral ? ResStr("%1 items").arg(NumberText(fPaths.size()))
                                  : (fPaths.isEmpty() ? QString() : ItemNameOfPath(fPaths.front()));
  fName->setText(lTitle);
  setWindowTitle(ResStr("%1 Properties").arg(lTitle));
  // Only the width is chosen; the layout's minimum decides the height.
  resize(420, 0);
}

QLabel* TQivPropertiesDialog::AddFigure(const QString& pName, const QString& pCaption)
{
  auto* lValue = new QLabel(this);
  lValue->setObjectName(pName);
  lValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  lValue->setWordWrap(true);
  // Without a caption the value spans both columns, which suits whole sentences.
  if (pCaption.isEmpty())
    fForm->addRow(lValue);
  else {
    auto* lCaption = new QLabel(pCaption, this);
    lCaption->setBuddy(lValue);
    fForm->addRow(lCaption, lValue);
  }
  // A row stays hidden until SetFigure gives it text.
  fForm->setRowVisible(lValue, false);
  return lValue;
}

void TQivPropertiesDialog::SetFigure(const QString& pName, const QString& pText)
{
  // Works because AddFigure makes each value label a direct child of the dialog.
  auto* lValue = findChild<QLabel*>(pName, Qt::FindDirectChildrenOnly);
  if (!lValue)
    return;
  lValue->setText(pText);
  // Passing an empty text is how callers take a row away.
  fForm->setRowVisible(lValue, !pText.isEmpty());
}

QString TQivPropertiesDialog::FigureText(const QString& pName) const
{
  const auto* lValue = findChild<QLabel*>(pName, Qt::FindDirectChildrenOnly);
  // A hidden row reads as empty. The cast is needed because isRowVisible takes a non-const widget,
  // which it does not change.
  return lValue && fForm->isRowVisible(const_cast<QLabel*>(lValue)) ? lValue->text() : QString();
}

// ---- reading ---------------------------------------------------------------------------------

void TQivPropertiesDialog::Start(QStringList pPaths)
{
  // Local copies, so that the lambda captures no this: the window may be destroyed while the
  // worker runs.
  const std::shared_ptr<TShared> lShared = fShared;
  const Ref<ICancellationIndicator> lToken = fToken;
  const bool lSeveral = fSeveral;
  // Not queued with the token: the work always runs, so that ReadingDone is always set.
  TAsyncProcedure::CreateAndQueue([lShared, lToken, lSeveral, pPaths = std::move(pPaths)] {
    const auto lPost = [lShared](std::function<void(TQivPropertiesDialog*)> pCall) {
      QueueOnMainThread([lShared, pCall = std::move(pCall)] {
        // Tested on the main thread, where the destructor clears it, so the window cannot vanish
        // between the test and the call.
        if (lShared->Dialog)
          pCall(lShared->Dialog.data());
      });
    };
    std::vector<TItemFigures> lFigures;
    lFigures.reserve(size_t(pPaths.size()));
    TFolderContents lTotals;
    for (const QString& lPath : pPaths) {
      TItemFigures lItem{ReadItemProperties(lPath), QString()};
      if (lItem.Properties.IsValid()) {
        lItem.Type = TypeText(lItem.Properties);
        if (lItem.Properties.IsFolder) {
          // Selected folders count as entries only in a selection of several: two folders and a
          // file start at 1 file, 2 folders. A single folder does not count itself.
          if (lSeveral)
            ++lTotals.Folders;
        } else {
          ++lTotals.Files;
          lTotals.Size += lItem.Properties.Size;
          lTotals.Allocated += lItem.Properties.Allocated;
        }
      }
      // Unreadable items are kept too, since ShowItems reports them.
      lFigures.push_back(std::move(lItem));
    }
    // A QImage may be handled on a worker thread; the QPixmap is made from it on the main thread.
    // The first path supplies the icon for the whole selection.
    QImage lIcon;
    if (!pPaths.isEmpty())
      lIcon = TQivSystemImageList::GetInstance(si_ExtraLarge)
                  .Image(TQivSystemImageList::GetIndexFromPath(pPaths.front(), si_ExtraLarge, false));
    // Posted before the first totals, because ShowItems sets fWithContents, which ShowContents
    // tests.
    lPost([lFigures, lIcon](TQivPropertiesDialog* pDialog) {
      pDialog->fIcon->setPixmap(QPixmap::fromImage(lIcon));
      pDialog->ShowItems(lFigures);
    });
    const auto lPublish = [lShared, lPost](const TFolderContents& pTotals) {
      const std::lock_guard lGuard(lShared->Lock);
      lShared->Latest = pTotals;
      // At most one update is under way: if three totals arrive before the main thread gets to it,
      // ShowContents runs once and shows the third. This keeps fast counting from flooding the
      // event queue.
      if (lShared->UpdatePending)
        return;
      lShared->UpdatePending = true;
      lPost([](TQivPropertiesDialog* pDialog) { pDialog->ShowContents(); });
    };
    // Shows the sizes of the selected files before any folder is counted.
    lPublish(lTotals);
    int lResult = 0;
    for (const TItemFigures& lItem : lFigures) {
      if (!lItem.Properties.IsValid() || !lItem.Properties.IsFolder)
        continue;
      // lTotals runs on from folder to folder, and lPublish is handed over to report progress.
      const int lError = CountFolderContents(lItem.Properties.Path, lTotals, *lToken, lPublish);
      if (lError == ECANCELED) {
        lResult = ECANCELED;
        break;
      }
      // An error in one folder does not stop the others from being counted; the first one is kept
      // as the result.
      if (lError != 0 && lResult == 0)
        lResult = lError;
    }
    // Also catches a cancellation when there was no folder to count, and takes precedence over an
    // earlier error.
    if (lToken->IsCancellationRequested())
      lResult = ECANCELED;
    {
      const std::lock_guard lGuard(lShared->Lock);
      // The last published totals may be older than the final ones; FinishReading fetches these
      // through ShowContents.
      lShared->Latest = lTotals;
    }
    lPost([lResult](TQivPropertiesDialog* pDialog) { pDialog->FinishReading(lResult); });
    // Comes after the posting, not after its execution: whoever waits on the future may wake
    // before FinishReading has run on the main thread.
    lShared->Done.set_value(lResult);
  });
}

void TQivPropertiesDialog::ShowItems(const std::vector<TItemFigures>& pFigures)
{
  if (pFigures.empty())
    return;
  if (!fSeveral) {
    const TItemProperties& lItem = pFigures.front().Properties;
    if (!lItem.IsValid()) {
      SetFigure(QStringLiteral("Error"), ResStr("\"%1\" cannot be read: %2").arg(lItem.Path, ErrorText(lItem.Error)));
      for (const char* lName : cFigureNames)
        SetFigure(QLatin1String(lName), QString());
      return;
    }
    // For a single file the sizes are set below, and ShowContents must leave them alone.
    fWithContents = lItem.IsFolder;
    SetFigure(QStringLiteral("Type"), pFigures.front().Type);
    SetFigure(QStringLiteral("Location"), lItem.Location);
    if (!lItem.IsFolder) {
      SetFigure(QStringLiteral("Size"), SizeText(lItem.Size));
      SetFigure(QStringLiteral("SizeOnDisk"), SizeText(lItem.Allocated));
    }
    // Unlike the other times, a missing creation time is stated instead of hiding the row.
    SetFigure(QStringLiteral("Created"),
              lItem.Created.IsValid() ? DateText(lItem.Created) : ResStr("Not recorded by the file system"));
    SetFigure(QStringLiteral("Modified"), DateText(lItem.Modified));
    SetFigure(QStringLiteral("Accessed"), DateText(lItem.Accessed));
    SetFigure(QStringLiteral("Owner"), AccountText(TFile::GetOwnerNameOfId(lItem.User), lItem.User));
    QString lGroup;
    TFile::GroupNameOrSid(lItem.Group, lGroup);
    SetFigure(QStringLiteral("Group"), AccountText(lGroup, lItem.Group));
    SetFigure(QStringLiteral("Permissions"),
              QStringLiteral("%1 (%2)").arg(PermissionsText(lItem.Mode), OctalModeText(lItem.Mode)));
    SetFigure(QStringLiteral("LinkTarget"), lItem.IsLink ? lItem.LinkTarget : QString());
  } else {
    fWithContents = true;
    int lUnreadable = 0;
    QString lType, lLocation;
    // lFirst also tells after the loop whether anything was readable; if not, Type and Location
    // stay unset and only the error line appears.
    bool lOneType = true, lOneLocation = true, lFirst = true;
    for (const TItemFigures& lItem : pFigures) {
      if (!lItem.Properties.IsValid()) {
        ++lUnreadable;
        continue;
      }
      if (lFirst) {
        lType = lItem.Type;
        lLocation = lItem.Properties.Location;
        lFirst = false;
      }
      // Compared with the first readable item; one difference settles it, and later matches cannot
      // turn it back.
      lOneType = lOneType && lItem.Type == lType;
      lOneLocation = lOneLocation && lItem.Properties.Location == lLocation;
    }
    if (!lFirst) {
      SetFigure(QStringLiteral("Type"), lOneType ? ResStr("All of type %1").arg(lType) : ResStr("Multiple types"));
      SetFigure(QStringLiteral("Location"),
                lOneLocation ? ResStr("All in %1").arg(lLocation) : ResStr("Various folders"));
    }
    if (lUnreadable > 0)
      SetFigure(QStringLiteral("Error"),
                lUnreadable == 1
                    ? ResStr("1 of the items cannot be read; it is not counted.")
                    : ResStr("%1 of the items cannot be read; they are not counted.").arg(NumberText(lUnreadable)));
  }
  Q_EMIT ItemsRead();
}

void TQivPropertiesDialog::ShowContents()
{
  {
    const std::lock_guard lGuard(fShared->Lock);
    fContents = fShared->Latest;
    // Cleared under the same lock as the copy, so totals published afterwards post a new update
    // and none are missed. The labels are filled after the lock is released, so the worker is not
    // held up by them.
    fShared->UpdatePending = false;
  }
  // Must follow the reset above, or the worker would post no further updates.
  if (!fWithContents)
    return;
  SetFigure(QStringLiteral("Size"), SizeText(fContents.Size));
  SetFigure(QStringLiteral("SizeOnDisk"), SizeText(fContents.Allocated));
  SetFigure(QStringLiteral("Contains"), ContainsText(fContents));
  SetFigure(QStringLiteral("Notes"), ContentsNotes(fContents, false));
  Q_EMIT ContentsChanged();
}

void TQivPropertiesDialog::FinishReading(int pResult)
{
  // Needed even if an update has just run, as it picks up the final totals and refreshes fContents
  // for the notes.
  ShowContents();
  if (fWithContents)
    SetFigure(QStringLiteral("Notes"), ContentsNotes(fContents, pResult == ESTALE));
  // Set before the signal, so that its receivers find the reading finished.
  fReading = false;
  fStatus->hide();
  Q_EMIT ReadingFinished();
}
