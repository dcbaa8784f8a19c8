/*
 * Shows one object as a picture, a snippet and a table of values, and waits for slow readings
 * without blocking the window. SetCurrentObject leads to Reload, or leaves a mark that showEvent
 * picks up later. Reload raises fGeneration, empties the table and either builds it at once from a
 * formatter or starts a reading in ReadItemRows. The reading works on copied values and comes back
 * through fReplies to ReadingDone, which builds the table if the generation still matches.
 * BuildTable notes that generation in fShownGeneration, which tells the time limit's fallback that
 * it is no longer needed.
 */
#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"
#include "gui/shell/QivControls.PathLabel.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "gui/shell/preview/QivFilePreview.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A one-line label that ends in an ellipsis when its text is wider than its cell; its text
// stays whole for the tip and for assistive technology.
class TDetailsLabel : public QLabel
{
public:
  TDetailsLabel(const QString& pText, TControlTextAlignment pAlignment, QWidget* pParent)
      : QLabel(pText, pParent)
      , fAlignment(pAlignment)
  {
    // With the width hint ignored and no minimum width, the layout may make the label narrower
    // than its text; otherwise one long value would widen its column and upset the grid's
    // proportions.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    setContentsMargins(0, 2, 0, 2);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter lPainter(this);
    const QRect lRect = contentsRect();
    // Centres the single line: 25 pixels of height and a 15 pixel font start it 5 pixels down. The
    // max keeps the line at the top edge when the cell is lower than the font.
    const int lTop = lRect.top() + std::max(0, (lRect.height() - fontMetrics().height()) / 2);
    DrawControlText(lPainter, this, text(), QRect(lRect.left(), lTop, lRect.width(), fontMetrics().height()),
                    fAlignment, nullptr, foregroundRole());
  }

private:
  const TControlTextAlignment fAlignment;
};

bool IsBlank(const QString& pText)
{
  return pText.trimmed().isEmpty();
}

// A value that names a path of this machine is shown as a path label.
bool IsPathValue(const QString& pText)
{
  // Only the first character counts, so text that merely begins with a slash also becomes a path
  // label; the file system is not asked.
  return pText.startsWith(QLatin1Char('/'));
}

} // namespace

// CreateChildControls hands fFactory to the preview widgets and reads fShowPreview, so it has to
// run after the members are initialised.
TDetailsPane::TDetailsPane(TQivItemIdListFactory pFactory, QWidget* pParent)
    : QWidget(pParent)
    , fFactory(std::move(pFactory))
    , fHeaderMetaData(TShellColumns::Path())
    , fMetaData(DefaultMetaData())
    , fDriveSource([] { return ListDrives(); })
    , fSpaceReader(&GetVolumeSpace)
    , fReplies(std::make_shared<TListReplies<TDetailsPane>>(this))
{
  setAccessibleName(ResStr("Details pane"));
  CreateChildControls();
  resize(TShellControlHelper::ScaledPixels(240), height());
}

TDetailsPane::~TDetailsPane()
{
  // Readings still under way share fReplies and can outlast the pane, so the pane is detached from
  // it before its members are destroyed.
  fReplies->Detach();
  SetShellLink(nullptr);
}

TShellColumnIdArray TDetailsPane::DefaultMetaData()
{
  return {TShellColumns::ParentFolder(),    TShellColumns::Size(),       TShellColumns::ElementType(),
          TShellColumns::WriteTime(),       TShellColumns::CreateTime(), TShellColumns::Author(),
          TShellColumns::FileDescription(), TShellColumns::Keywords(),   TShellColumns::FileVersion()};
}

TShellColumnIdArray TDetailsPane::DriveMetaData()
{
  return {TShellColumns::Name(), TShellColumns::FullCapacity(), TShellColumns::FreeSize(), TShellColumns::FileSystem()};
}

void TDetailsPane::CreateChildControls()
{
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fSplitter = new QSplitter(Qt::Vertical, this);
  fSplitter->setChildrenCollapsible(false);
  fSplitter->setAccessibleName(ResStr("Preview and details"));
  lLayout->addWidget(fSplitter);

  fPreviewPanel = new QWidget(fSplitter);
  fPreviewPanel->setAccessibleName(ResStr("Preview"));
  auto* lPreviewLayout = new QVBoxLayout(fPreviewPanel);
  lPreviewLayout->setContentsMargins(0, 0, 0, 0);
  fPreview = new TQivThumbnailImage(fFactory, fPreviewPanel);
  fPreview->SetIconInstead(false);
  fPreview->setContentsMargins(0, 0, 0, TShellControlHelper::ScaledPixels(12));
  fPreview->setAccessibleName(ResStr("Preview picture"));
  lPreviewLayout->addWidget(fPreview, 1);
  fFilePreview = new TQivFilePreview(fFactory, fPreviewPanel);
  fFilePreview->setContentsMargins(0, 0, 0, TShellControlHelper::ScaledPixels(12));
  lPreviewLayout->addWidget(fFilePreview, 1);
  // Both preview widgets are built once and share the panel; the mode only decides which is
  // visible, so SetShowPreview can switch without rebuilding anything.
  fPreview->setVisible(fShowPreview == TShowPreview::Thumbnail);
  fFilePreview->setVisible(fShowPreview == TShowPreview::Preview);
  fSnippet = new QTextEdit(fPreviewPanel);
  fSnippet->setReadOnly(true);
  fSnippet->setAcceptRichText(false);
  fSnippet->setLineWrapMode(QTextEdit::WidgetWidth);
  fSnippet->setFrameShape(QFrame::NoFrame);
  // A starting height only; AddSnippet computes a new one for each text it shows.
  fSnippet->setFixedHeight(TShellControlHelper::ScaledPixels(40));
  fSnippet->setAccessibleName(ResStr("Snippet"));
  fSnippet->hide();
  lPreviewLayout->addWidget(fSnippet);
  fPreviewPanel->setVisible(fShowPreview != TShowPreview::None);

  fScrollBox = new QScrollArea(fSplitter);
  fScrollBox->setFrameShape(QFrame::NoFrame);
  fScrollBox->setWidgetResizable(true);
  fScrollBox->setAccessibleName(ResStr("Details"));
  // Nothing in it takes the keyboard; the wheel scrolls it.
  fScrollBox->setFocusPolicy(Qt::NoFocus);
  fGrid = new QWidget(fScrollBox);
  fGrid->setAccessibleName(ResStr("Details table"));
  fGridLayout = new QGridLayout(fGrid);
  fGridLayout->setContentsMargins(10, 10, 10, 0);
  fGridLayout->setVerticalSpacing(0);
  fGridLayout->setColumnStretch(0, 30);
  fGridLayout->setColumnStretch(1, 70);
  fScrollBox->setWidget(fGrid);
  fScrollBox->hide();
  // These factors share out later changes of height; the first split is set in resizeEvent, when a
  // real height is known.
  fSplitter->setStretchFactor(0, 7);
  fSplitter->setStretchFactor(1, 3);
}

void TDetailsPane::SetMetaData(const TShellColumnIdArray& pValue)
{
  // The columns are only stored here; a table already on screen keeps its rows until the next
  // reload.
  fMetaData = pValue.isEmpty() ? DefaultMetaData() : pValue;
}

void TDetailsPane::SetShowPreview(TShowPreview pValue)
{
  fShowPreview = pValue;
  fPreviewPanel->setVisible(pValue != TShowPreview::None);
  fPreview->setVisible(pValue == TShowPreview::Thumbnail);
  fFilePreview->setVisible(pValue == TShowPreview::Preview);
}

void TDetailsPane::SetCurrentObject(const Ref<IInterface>& pObject)
{
  // Compares identity, not paths: two different objects for the same path count as a change and
  // reload the pane.
  if (pObject.get() == fCurrentObject.get())
    return;
  fCurrentObject = pObject;
  // The item interface is asked first, as in Reload, so an object that offers both is treated as
  // an item in both places.
  if (const Ref<IItemIdList> lItem = Supports<IItemIdList>(pObject))
    fCurrentPath = lItem->Path();
  else if (const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(pObject))
    fCurrentPath = lFormatter->GetFormattedString(fHeaderMetaData);
  else
    fCurrentPath.clear();
  if (isEnabled() && isVisible())
    Reload(rfFull);
  else
    fReloadWhenShown = true;
}

void TDetailsPane::SetPath(const QString& pValue)
{
  // With "/data" shown, setting "/data/" does nothing. The emptiness test keeps an empty path
  // distinct from one that would be empty once its delimiter is removed.
  if (WithoutTrailingDelimiter(pValue) == WithoutTrailingDelimiter(fCurrentPath) &&
      pValue.isEmpty() == fCurrentPath.isEmpty())
    return;
  // An empty path, or a pane without a factory, clears the current object.
  SetCurrentObject(pValue.isEmpty() || !fFactory ? nullptr : Ref<IInterface>(fFactory(pValue)));
}

void TDetailsPane::ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL)
{
  // With both parts given, the file is joined to its folder to make a complete item; a file
  // without a folder is taken as it is, and a null file clears the pane.
  if (FolderPIDL && FilePIDL)
    SetCurrentObject(FolderPIDL->Concat(FilePIDL));
  else
    SetCurrentObject(FilePIDL);
}

void TDetailsPane::SetShellLink(TQivShellLink* pShellLink)
{
  SwitchShellLink(this, fShellLink, pShellLink);
}

void TDetailsPane::showEvent(QShowEvent* pEvent)
{
  // Spontaneous events come from the window system, for example when a minimised window returns,
  // and need no reload. Qt has already marked the widget visible when it sends this event, so
  // Reload's own visibility check passes.
  if (!pEvent->spontaneous() && fReloadWhenShown && isEnabled())
    Reload(rfFull);
  QWidget::showEvent(pEvent);
}

void TDetailsPane::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // The split is placed once, at the first positive height, so later resizes do not undo a
  // position the user has dragged.
  if (fSplitterPlaced || height() <= 0)
    return;
  fSplitterPlaced = true;
  // The product is cut to whole pixels and the preview takes the rest: a height of 505 gives 151
  // to the details and 354 to the preview.
  const int lDetails = int(0.3 * height());
  fSplitter->setSizes({height() - lDetails, lDetails});
}

QString TDetailsPane::HeaderText() const
{
  return fHeaderText;
}

bool TDetailsPane::DetailsVisible() const
{
  // Asks whether the box would be visible if the pane were, so the answer does not depend on the
  // pane itself being on screen.
  return fScrollBox->isVisibleTo(this);
}

void TDetailsPane::ClearTable()
{
  // Later: a reload may come from a row's own double-click (a path opened in linked views).
  while (QLayoutItem* lItem = fGridLayout->takeAt(0)) {
    // Taking an entry from the layout leaves its widget alive under fGrid. It is hidden at once
    // because deleteLater acts only back in the event loop, and until then the old row would still
    // be drawn. Deleting lItem frees just the layout entry.
    if (QWidget* lWidget = lItem->widget()) {
      lWidget->hide();
      lWidget->deleteLater();
    }
    delete lItem;
  }
  fRows.clear();
  fHeaderText.clear();
}

void TDetailsPane::Reload(TRefreshLevel pRefreshLevel)
{
  if (!IsMainThread()) {
    fReplies->Post([pRefreshLevel](TDetailsPane* pPane) { pPane->Reload(pRefreshLevel); });
    return;
  }
  if (!isVisible()) {
    // The requested level is not kept: showEvent reloads with rfFull, so a postponed rfSmart
    // becomes a full reload.
    fReloadWhenShown = true;
    return;
  }
  fReloadWhenShown = false;
  ++fGeneration; // answers of earlier reloads are dropped
  // Holds back painting so that the emptied, half-filled table is not seen. The early return for a
  // missing object has to switch it on again itself.
  setUpdatesEnabled(false);
  if (pRefreshLevel == rfFull)
    fSnippet->hide();
  ClearTable();
  fScrollBox->setVisible(fCurrentObject != nullptr);
  if (!fCurrentObject) {
    fPreview->Clear();
    fFilePreview->SetAbsoluteItemIdList(nullptr);
    setUpdatesEnabled(true);
    return;
  }
  const Ref<IItemIdList> lItem = Supports<IItemIdList>(fCurrentObject);
  const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(fCurrentObject);
  if (fShowPreview != TShowPreview::None && pRefreshLevel == rfFull) {
    try {
      Ref<IItemIdList> lPreviewItem = lItem;
      // A formatter that is no item can still have a picture: its header text goes to the factory.
      // Blank text leaves lPreviewItem null, and the preview is then given no item.
      if (!lPreviewItem && lFormatter && fFactory) {
        const QString lText = lFormatter->GetFormattedString(fHeaderMetaData);
        if (!IsBlank(lText))
          lPreviewItem = fFactory(lText);
      }
      if (fShowPreview == TShowPreview::Preview)
        fFilePreview->SetAbsoluteItemIdList(lPreviewItem);
      else
        fPreview->SetAbsoluteItemIdList(lPreviewItem);
    } catch (const ENavloraError&) {
      // A failure while finding or setting the preview item empties both pictures but does not end
      // the reload; the table below is still built.
      fPreview->Clear();
      fFilePreview->SetAbsoluteItemIdList(nullptr);
    }
  }
  // ReadItemRows returns before the values are there, so painting resumes with an empty table that
  // BuildTable fills later. An object with neither interface leaves the table empty.
  if (lItem)
    ReadItemRows(lItem);
  else if (lFormatter) {
    // Tree nodes and search results answer from memory.
    const QString lHeader = lFormatter->GetFormattedString(fHeaderMetaData);
    // The mount entry is needed only to read a volume's space, hence nullptr; a header that names
    // a mount point still selects the drive columns here.
    const TShellColumnIdArray lColumns = RowColumns(lHeader, nullptr);
    QStringList lTexts;
    for (const TShellColumnId& lColumn : lColumns)
      lTexts.append(lFormatter->GetFormattedString(lColumn));
    BuildTable(lHeader, lColumns, lTexts);
  }
  setUpdatesEnabled(true);
}

TShellColumnIdArray TDetailsPane::RowColumns(const QString& pPath, std::optional<TMountEntry>* pDrive) const
{
  if (!pPath.startsWith(QLatin1Char('/')) || !fDriveSource)
    return fMetaData;
  const QString lPath = WithoutTrailingDelimiter(pPath);
  // The match is exact after the trailing delimiter is removed: for a drive mounted at "/mnt/usb",
  // the path "/mnt/usb/" gets the drive columns, while "/mnt/usb/docs" keeps fMetaData.
  for (const TMountEntry& lDrive : fDriveSource())
    if (lDrive.MountPoint == lPath) {
      if (pDrive)
        *pDrive = lDrive;
      return DriveMetaData();
    }
  return fMetaData;
}

void TDetailsPane::ReadItemRows(const Ref<IItemIdList>& pItem)
{
  const QString lPath = pItem->Path();
  std::optional<TMountEntry> lDriveFound;
  const TShellColumnIdArray lColumns = RowColumns(lPath, &lDriveFound);
  std::vector<TColumnInfo> lInfos;
  for (const TShellColumnId& lColumn : lColumns)
    lInfos.push_back(TColumnInfo::Create(-1, lColumn));
  const QByteArray lBytes = EncodeFileName(lPath);
  // Copied for the reading to carry along, since fGeneration can move on in the main thread while
  // a worker runs.
  const uint64_t lGeneration = fGeneration;
  // ClearTable has just emptied this text. It is set before the reading starts because ReadingDone
  // takes the header from here, and HeaderText can answer in the meantime.
  fHeaderText = lPath;
  if (!lDriveFound) {
    TAsyncProcedure::CreateAndQueue([lReplies = fReplies, lBytes, lInfos, lColumns, lGeneration] {
      // The folder list's routine: the item's status (links not followed) and its values.
      const TQivShellListItemData lData = ReadShellListItemData(lBytes, lInfos, 16, 1.0);
      lReplies->Post([lReading = TReading{lGeneration, lData.Texts, lColumns}](TDetailsPane* pPane) {
        pPane->ReadingDone(lReading);
      });
    });
    return;
  }
  // A volume's root: what the mount table tells at once; its space from a thread of its
  // own, so that a drive that does not answer keeps no worker.
  const TMountEntry lDrive = *lDriveFound;
  const TVolumeKind lKind = GetVolumeKind(lDrive);
  // The thread uses its own copy of the reader, so SetSpaceReader can replace the member while a
  // reading is running.
  const TSpaceReader lReader = fSpaceReader;
  StartVolumeReading<TDetailsPane, TReading>(
      this, fReplies, SpaceTimeLimit,
      [lBytes, lInfos, lColumns, lGeneration, lKind, lDrive, lReader] {
        TVolumeSpace lSpace;
        // Without a reader the error number is -1 and lSpace keeps its initial state; both go on
        // to DriveSpaceColumnValue.
        const int lError = lReader ? lReader(DecodeFileName(lBytes), lSpace) : -1;
        TReading lReading{lGeneration, ReadShellListItemData(lBytes, lInfos, 16, 1.0).Texts, lColumns};
        // Texts and columns are matched by index, and the shorter list ends the loop. The mount
        // table is asked first, then the space reading; a column that neither answers keeps the
        // text ReadShellListItemData gave it.
        for (qsizetype i = 0; i < lColumns.size() && i < lReading.Texts.size(); ++i) {
          QVariant lValue;
          QString lText;
          if (DriveMountColumnValue(lColumns[i], lKind, lDrive.FileSystemType, lValue))
            lReading.Texts[i] = lValue.toString();
          else if (DriveSpaceColumnValue(lColumns[i], lError, lSpace, lValue, lText))
            lReading.Texts[i] = lText;
        }
        return lReading;
      },
      [](TDetailsPane* pPane, const TReading& pReading) { pPane->ReadingDone(pReading); },
      [this, lGeneration, lColumns, lKind, lDrive, lName = lPath.mid(lPath.lastIndexOf(QLatin1Char('/')) + 1)] {
        // No answer in time: the rows the mount table tells, without the space.
        if (lGeneration != fGeneration || fShownGeneration == fGeneration)
          return;
        // Reached only while this reload is the newest and has no table yet. ReadingDone compares
        // generations alone, so an answer delivered after this point can still replace these rows.
        QStringList lTexts;
        for (const TShellColumnId& lColumn : lColumns) {
          QVariant lValue;
          // The name is the last part of the path: "/mnt/usb" gives "usb". For "/" that part is
          // empty, so the mount point itself is shown.
          lTexts.append(
              DriveMountColumnValue(lColumn, lKind, lDrive.FileSystemType, lValue)
                  ? lValue.toString()
                  : (lColumn == TShellColumns::Name() ? (lName.isEmpty() ? lDrive.MountPoint : lName) : QString()));
        }
        // Columns left without text, such as the free space, produce no row because AddMetaDataRow
        // skips blank values.
        BuildTable(fHeaderText, lColumns, lTexts);
      });
}

void TDetailsPane::ReadingDone(const TReading& pReading)
{
  // If a reading starts at generation 5 and another object raises the counter to 6, the answer
  // marked 5 ends here and cannot overwrite the newer object's table.
  if (pReading.Generation != fGeneration)
    return;
  BuildTable(fHeaderText, pReading.Columns, pReading.Texts);
}

// The header is taken by value because callers pass fHeaderText itself, which ClearTable empties;
// through a reference the title would be lost before it is used.
void TDetailsPane::BuildTable(QString pHeader, const TShellColumnIdArray& pColumns, const QStringList& pTexts)
{
  ClearTable();
  // Tells the time limit's callback in ReadItemRows that this reload already has its table.
  fShownGeneration = fGeneration;
  fHeaderText = std::move(pHeader);
  AddHeader(fHeaderText);
  for (qsizetype i = 0; i < pColumns.size() && i < pTexts.size(); ++i)
    AddMetaDataRow(pColumns[i], pTexts[i]);
  fGridLayout->setRowStretch(fGridLayout->rowCount(), 1);
  // Raised last, so a listener finds HeaderText and Rows complete.
  Q_EMIT DetailsShown();
}

void TDetailsPane::AddHeader(const QString& pHeader)
{
  auto* lLabel = new TQivPathLabel(fFactory, fGrid);
  lLabel->SetDisplayType(dtDisplayName);
  lLabel->SetShowIcon(true);
  QFont lFont = fGrid->font();
  // Rounds to whole points: a 9 point font gives 12.6 and becomes 13.
  lFont.setPointSizeF(std::nearbyint(lFont.pointSizeF() * 1.4));
  lLabel->setFont(lFont);
  lLabel->setFixedHeight(TShellControlHelper::ScaledPixels(32));
  lLabel->SetPath(pHeader);
  lLabel->setAccessibleName(pHeader);
  // The slash separates the two cases: "/home/a/report" keeps the label's own double-click, while
  // plain "report" cannot be opened as a path and gets the handler below.
  if (!pHeader.contains(QLatin1Char('/'))) {
    // A name that is no path (a search result's): the double-click opens the previewed item.
    lLabel->SetExecuteOnDblClick(false);
    // The item is looked up when the click happens, from the widget of the mode then in use, so a
    // later change of preview mode is respected.
    connect(lLabel, &TQivPathLabel::DoubleClicked, this, [this] {
      const Ref<IItemIdList> lItem =
          fShowPreview == TShowPreview::Preview ? fFilePreview->AbsoluteItemIdList() : fPreview->AbsoluteItemIdList();
      if (!lItem)
        return;
      try {
        lItem->InvokeCommand(TShellCommand(saDefault));
      } catch (const Exception&) {
        // the item has no default command
      }
    });
  }
  fGridLayout->addWidget(lLabel, 0, 0, 1, 2);
}

void TDetailsPane::AddMetaDataRow(const TShellColumnId& pColumn, const QString& pText)
{
  // Skipped values leave no entry in fRows either, so a row's index there need not match its index
  // in the column list.
  if (IsBlank(pText))
    return;
  TDetailsPaneRow lRow;
  lRow.Column = pColumn;
  lRow.Value = pText;
  lRow.Caption = TMetaDataHelper::GetColumnInfo(pColumn).fTitle;
  // The callback may rewrite the caption in place, so it runs before the label and the accessible
  // name are made from it.
  if (fOnMetaDataDisplayName)
    fOnMetaDataDisplayName(pColumn, lRow.Caption);
  lRow.IsPath = IsPathValue(pText);
  // A 16 pixel font gives 27.2, rounded to 27. Caption and value get the same fixed height, which
  // keeps them level although their widget classes can differ.
  const int lRowHeight = int(std::nearbyint(1.7 * fontMetrics().height()));
  const int lLine = fGridLayout->rowCount();
  auto* lCaption = new TDetailsLabel(lRow.Caption, TControlTextAlignment::Left, fGrid);
  lCaption->setForegroundRole(QPalette::PlaceholderText);
  lCaption->setFixedHeight(lRowHeight);
  fGridLayout->addWidget(lCaption, lLine, 0);
  QWidget* lValue = nullptr;
  if (lRow.IsPath) {
    auto* lPathLabel = new TQivPathLabel(fFactory, fGrid);
    lPathLabel->SetPath(pText);
    lPathLabel->SetExecuteOnDblClick(true);
    lValue = lPathLabel;
  } else {
    lValue = new TDetailsLabel(pText, TControlTextAlignment::Right, fGrid);
  }
  // The tip carries the whole text, since the label may have to shorten what it paints.
  lValue->setToolTip(pText);
  lValue->setAccessibleName(lRow.Caption);
  lValue->setAccessibleDescription(pText);
  lValue->setFixedHeight(lRowHeight);
  fGridLayout->addWidget(lValue, lLine, 1);
  fRows.append(lRow);
}

void TDetailsPane::AddSnippet(const QString& pSnippet, const QString& pSearchExpression, bool pCaseSensitive)
{
  if (pSnippet.isEmpty()) {
    fSnippet->hide();
    return;
  }
  fSnippet->setPlainText(pSnippet);
  fSnippet->show();
  // As tall as the wrapped lines plus one, at least 40 pixels.
  QTextDocument* lDocument = fSnippet->document();
  // Line counts are valid only once the text is laid out at the width it will be shown in. Asking
  // for the document size forces that layout now, so its result can be ignored.
  lDocument->setTextWidth(fSnippet->viewport()->width());
  lDocument->documentLayout()->documentSize();
  int lLines = 0;
  // A block is one paragraph and may wrap into several lines; the max counts an empty paragraph as
  // one line.
  for (QTextBlock lBlock = lDocument->begin(); lBlock.isValid(); lBlock = lBlock.next())
    lLines += lBlock.layout() ? std::max(1, lBlock.layout()->lineCount()) : 1;
  // Five lines of a 16 pixel font give 6 * 16 = 96 pixels. One line gives 32, which the scaled
  // minimum raises.
  fSnippet->setFixedHeight(
      std::max((lLines + 1) * std::abs(fontMetrics().height()), TShellControlHelper::ScaledPixels(40)));
  QList<QTextEdit::ExtraSelection> lHits;
  // An empty expression must not enter the loop: it would match at once, and the search would
  // never advance.
  if (!pSearchExpression.isEmpty()) {
    const Qt::CaseSensitivity lCase = pCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Each search resumes behind the previous hit, so hits do not overlap: "aa" in "aaaa" is found
    // at 0 and 2.
    for (qsizetype lAt = pSnippet.indexOf(pSearchExpression, 0, lCase); lAt >= 0;
         lAt = pSnippet.indexOf(pSearchExpression, lAt + pSearchExpression.size(), lCase)) {
      QTextEdit::ExtraSelection lHit;
      lHit.cursor = QTextCursor(lDocument);
      lHit.cursor.setPosition(int(lAt));
      // KeepAnchor leaves the start where it was, so the cursor selects the text from lAt to the
      // end of the hit.
      lHit.cursor.setPosition(int(lAt + pSearchExpression.size()), QTextCursor::KeepAnchor);
      lHit.format.setBackground(palette().color(QPalette::Highlight));
      lHit.format.setForeground(palette().color(QPalette::HighlightedText));
      lHits.append(lHit);
    }
  }
  // Replaces the earlier list, so an empty one also removes the marks of the previous snippet.
  fSnippet->setExtraSelections(lHits);
}
