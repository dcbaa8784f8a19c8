/*
 * Shows the items an action searcher finds as a two-level tree, categories above their items, and
 * runs the chosen one. Typing in the edit queries the searcher, and ApplyItems hands the result to
 * the model, which groups and sorts it, and then opens groups in the tree. Keys pressed in the
 * edit or the list pass through the form's event filter, so the selection can move while the edit
 * keeps the focus. The form is either a popup over a search box or a normal dialog, and with check
 * boxes its rows are ticked instead of run.
 */
#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int cResultRowHeight = 19;

// Group rows on a shade of the list's base colour (lighter on a dark base, darker on a
// light one) in the normal text colour, although they are disabled; rows 19 px high.
class TActionSearcherRowDelegate : public QStyledItemDelegate
{
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The height is a minimum scaled by the widget's resolution: at 120 dpi 19 * 120 / 96 = 23.75
  // gives 24 px. A row that needs more for its font or icon keeps its own height.
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
    const int lHeight = qRound(cResultRowHeight * (pOption.widget ? pOption.widget->logicalDpiY() : 96) / 96.0);
    lSize.setHeight(std::max(lSize.height(), lHeight));
    return lSize;
  }

protected:
  void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override
  {
    QStyledItemDelegate::initStyleOption(pOption, pIndex);
    if (!pIndex.data(TActionSearcherResultsModel::cIsGroupRole).toBool())
      return;
    const TColor lBase = FromQColor(pOption->palette.color(QPalette::Active, QPalette::Base));
    pOption->backgroundBrush = ToQColor(TColorHelper::ChangeLuminance(lBase, TColorHelper::IsDark(lBase) ? 0.2 : -0.2));
    // Group rows carry no item flags, so the style draws their text with the disabled colour; the
    // active one is put in its place. The palette changed here belongs to the option of this row,
    // not to the view.
    pOption->palette.setColor(QPalette::Disabled, QPalette::Text,
                              pOption->palette.color(QPalette::Active, QPalette::Text));
  }
};

// The icon of a row whose item brings none.
QIcon DefaultActionSearcherIcon()
{
  return QIcon::fromTheme(QStringLiteral("preferences-system"),
                          QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

} // namespace

TActionSearcherResultsModel::TActionSearcherResultsModel(QObject* pParent)
    : QAbstractItemModel(pParent)
{
}

// Groups appear in the order in which their category first occurs: items of "View", "File", "View"
// give the group "View" with two items, then "File" with one. Categories are compared exactly,
// including case. The model reset is needed because indexes encode group positions, and it also
// makes the tree forget which groups were open.
void TActionSearcherResultsModel::SetItems(const TActionSearcherItems& pItems,
                                           const TActionSearcherItemComparer& pComparer)
{
  beginResetModel();
  fGroups.clear();
  for (const Ref<IActionSearcherItem>& lItem : pItems) {
    const QString lCategory = lItem->GetCategory();
    auto lGroup = std::find_if(fGroups.begin(), fGroups.end(),
                               [&lCategory](const TGroup& pGroup) { return pGroup.Category->ToString() == lCategory; });
    if (lGroup == fGroups.end()) {
      // Appending can move the groups in memory and invalidate lGroup, so the iterator is taken
      // again afterwards.
      fGroups.append(TGroup{Make<TCategoryItem>(lCategory), {}});
      lGroup = std::prev(fGroups.end());
    }
    lGroup->Items.append(lItem);
  }
  for (TGroup& lGroup : fGroups)
    std::stable_sort(lGroup.Items.begin(), lGroup.Items.end(),
                     [&pComparer](const Ref<IActionSearcherItem>& pLeft, const Ref<IActionSearcherItem>& pRight) {
                       // A comparer answers below, equal to or above zero. Without one, captions
                       // are compared case-sensitively, so "Zoom" comes before "apply". Equal
                       // items keep the order of the search.
                       return pComparer ? pComparer(pLeft, pRight) < 0
                                        : QString::compare(pLeft->GetCaption(), pRight->GetCaption()) < 0;
                     });
  endResetModel();
}

void TActionSearcherResultsModel::SetShowCheckboxes(bool pShow)
{
  if (fShowCheckboxes == pShow)
    return;
  beginResetModel();
  fShowCheckboxes = pShow;
  endResetModel();
}

// The internal id tells the levels apart: 0 marks a group row, n + 1 an item of group n. Row 2
// with id 1 is therefore the third item of the first group. Groups and invalid indexes give a null
// reference.
Ref<IActionSearcherItem> TActionSearcherResultsModel::ItemAt(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid() || pIndex.internalId() == 0)
    return {};
  return fGroups[qsizetype(pIndex.internalId() - 1)].Items[pIndex.row()];
}

bool TActionSearcherResultsModel::IsGroup(const QModelIndex& pIndex) const
{
  return pIndex.isValid() && pIndex.internalId() == 0;
}

bool TActionSearcherResultsModel::GroupWantsExpanded(int pGroup) const
{
  const TActionSearcherItems& lItems = fGroups[pGroup].Items;
  // The last item after sorting decides for the whole group; the others are not asked.
  return lItems.isEmpty() || lItems.last()->GetGroupExpanded();
}

QModelIndex TActionSearcherResultsModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pColumn != 0 || pRow < 0)
    return {};
  if (!pParent.isValid())
    return pRow < fGroups.size() ? createIndex(pRow, 0, quintptr(0)) : QModelIndex();
  if (pParent.internalId() != 0 || pRow >= fGroups[pParent.row()].Items.size())
    return {};
  // The parent's row is stored plus one because 0 is taken by the groups: an item of the second
  // group gets id 2, and parent() turns it back into row 1.
  return createIndex(pRow, 0, quintptr(pParent.row() + 1));
}

QModelIndex TActionSearcherResultsModel::parent(const QModelIndex& pChild) const
{
  if (!pChild.isValid() || pChild.internalId() == 0)
    return {};
  return createIndex(int(pChild.internalId() - 1), 0, quintptr(0));
}

int TActionSearcherResultsModel::rowCount(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return int(fGroups.size());
  if (pParent.column() != 0 || pParent.internalId() != 0)
    return 0;
  return int(fGroups[pParent.row()].Items.size());
}

int TActionSearcherResultsModel::columnCount(const QModelIndex& /*pParent*/) const
{
  return 1;
}

QVariant TActionSearcherResultsModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid())
    return {};
  if (IsGroup(pIndex)) {
    if (pRole == Qt::DisplayRole)
      return fGroups[pIndex.row()].Category->ToString();
    if (pRole == cIsGroupRole)
      return true;
    return {};
  }
  const Ref<IActionSearcherItem> lItem = ItemAt(pIndex);
  switch (pRole) {
  case Qt::DisplayRole: return lItem->GetCaption();
  case Qt::ToolTipRole: {
    const QString lHint = lItem->GetHint();
    return lHint.isEmpty() ? QVariant() : QVariant(lHint);
  }
  case Qt::DecorationRole: {
    const Ref<IActionSearcherImageProvider> lProvider = Supports<IActionSearcherImageProvider>(lItem);
    // An item that offers icons can still return a null one, for example an action without an
    // icon; it gets the default like an item that offers none.
    const QIcon lIcon = lProvider ? lProvider->GetImage() : QIcon();
    return lIcon.isNull() ? DefaultActionSearcherIcon() : lIcon;
  }
  case Qt::CheckStateRole:
    if (fShowCheckboxes)
      return lItem->GetChecked() ? Qt::Checked : Qt::Unchecked;
    return {};
  case cIsGroupRole: return false;
  default: return {};
  }
}

bool TActionSearcherResultsModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (pRole != Qt::CheckStateRole || !fShowCheckboxes || IsGroup(pIndex) || !pIndex.isValid())
    return false;
  // The value reaches the item at once, not when the dialog is accepted; for an action item that
  // means the action itself changes now. The view then asks GetChecked again and shows what the
  // item really holds.
  ItemAt(pIndex)->SetChecked(pValue.value<Qt::CheckState>() == Qt::Checked);
  Q_EMIT dataChanged(pIndex, pIndex, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags TActionSearcherResultsModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid() || IsGroup(pIndex))
    return Qt::NoItemFlags;
  // Without the enabled and selectable flags the row is greyed, cannot be selected and is passed
  // over by MoveToEnabledRow.
  if (!ItemAt(pIndex)->GetEnabled())
    return Qt::ItemNeverHasChildren;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (fShowCheckboxes)
    lFlags |= Qt::ItemIsUserCheckable;
  return lFlags;
}

TActionSearcherResultList::TActionSearcherResultList(QWidget* pParent)
    : QTreeView(pParent)
    , fEmptyListMessage(ResStr("Loading options..."))
{
}

void TActionSearcherResultList::SetEmptyListMessage(const QString& pMessage)
{
  fEmptyListMessage = pMessage;
  viewport()->update();
}

void TActionSearcherResultList::paintEvent(QPaintEvent* pEvent)
{
  QTreeView::paintEvent(pEvent);
  if (model() && model()->rowCount() > 0)
    return;
  QPainter lPainter(viewport());
  lPainter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  lPainter.drawText(viewport()->rect().adjusted(6, 6, -6, -6), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                    fEmptyListMessage);
}

TQivActionSearcherResultsForm::TQivActionSearcherResultsForm(QWidget* pOwner)
    : QDialog(pOwner)
{
  setObjectName(QStringLiteral("QivActionSearcherResultsForm"));
  // The searcher belongs to the owner, not to the form, and so can outlive it; without an owner
  // the form keeps it.
  fActionSearcher = new TActionSearcher(pOwner ? static_cast<QObject*>(pOwner) : this);

  fSearchboxPanel = new QWidget(this);
  fSearchboxPanel->setObjectName(QStringLiteral("SearchboxPanel"));
  fSearchboxPanel->setFixedHeight(cSearchboxPanelHeight);
  fSearchInputEdit = new QLineEdit(fSearchboxPanel);
  fSearchInputEdit->setObjectName(QStringLiteral("SearchInputEdit"));
  fSearchInputEdit->setAccessibleName(ResStr("Find option"));
  auto* lPanelLayout = new QHBoxLayout(fSearchboxPanel);
  lPanelLayout->setContentsMargins(0, 0, 0, 0);
  // The edit fills the panel unless a box gives it its own width; then it is on the left.
  lPanelLayout->addWidget(fSearchInputEdit, 1);
  lPanelLayout->addStretch(0);

  fModel = new TActionSearcherResultsModel(this);
  fResultList = new TActionSearcherResultList(this);
  fResultList->setObjectName(QStringLiteral("ResultList"));
  fResultList->setAccessibleName(ResStr("Options found"));
  fResultList->setModel(fModel);
  fResultList->setHeaderHidden(true);
  fResultList->setItemDelegate(new TActionSearcherRowDelegate(fResultList));
  fResultList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fResultList->setMouseTracking(true);

  fBottomPanel = new QWidget(this);
  fBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  fBottomPanel->setFixedHeight(36);
  fOkButton = new QPushButton(ResStr("OK"), fBottomPanel);
  fOkButton->setObjectName(QStringLiteral("OkButton"));
  fCancelButton = new QPushButton(ResStr("Cancel"), fBottomPanel);
  fCancelButton->setObjectName(QStringLiteral("CancelButton"));
  for (QPushButton* lButton : {fOkButton, fCancelButton}) {
    lButton->setMinimumWidth(50);
    lButton->setAutoDefault(false);
  }
  auto* lBottomLayout = new QHBoxLayout(fBottomPanel);
  lBottomLayout->setContentsMargins(6, 6, 6, 6);
  lBottomLayout->addStretch();
  lBottomLayout->addWidget(fOkButton);
  lBottomLayout->addWidget(fCancelButton);
  fBottomPanel->hide();
  connect(fOkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fCancelButton, &QPushButton::clicked, this, &QDialog::reject);

  fResizerGrip = new QSizeGrip(this);
  fResizerGrip->setObjectName(QStringLiteral("ResizerGrip"));
  fResizerGrip->setAccessibleName(ResStr("Resize"));

  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  lLayout->addWidget(fSearchboxPanel);
  lLayout->addWidget(fResultList, 1);
  lLayout->addWidget(fBottomPanel);
  lLayout->addWidget(fResizerGrip, 0, Qt::AlignRight | Qt::AlignBottom);

  // The searcher is read from the member at each change of the text, so one set later by
  // SetActionSearcher is used without connecting again.
  connect(fSearchInputEdit, &QLineEdit::textChanged, this,
          [this](const QString& pText) { ApplyItems(fActionSearcher->GetMatchingItems(pText)); });
  connect(fResultList, &QAbstractItemView::doubleClicked, this, [this] { ExecuteSelected(); });
  // A popup closes when the application loses the foreground; a selection list is a normal dialog
  // and stays open.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState pState) {
    if (pState != Qt::ApplicationActive && fMode == TActionSearcherMode::SearchBox && isVisible())
      reject();
  });
  fSearchInputEdit->installEventFilter(this);
  fResultList->installEventFilter(this);
  ApplyMode();
}

void TQivActionSearcherResultsForm::SetActionSearcher(TActionSearcher* pSearcher)
{
  if (pSearcher == fActionSearcher)
    return;
  // The form deletes the searcher it had, which is why being given the same one again has to
  // return earlier. The new one must not be null, since a search calls it unchecked, and it keeps
  // its own parent. Rows already listed hold references to their items and stay valid until the
  // next ApplyItems.
  delete fActionSearcher;
  fActionSearcher = pSearcher;
}

void TQivActionSearcherResultsForm::SetMode(TActionSearcherMode pMode)
{
  if (fMode == pMode)
    return;
  fMode = pMode;
  ApplyMode();
}

void TQivActionSearcherResultsForm::SetShowCheckboxes(bool pShow)
{
  fShowCheckboxes = pShow;
  fModel->SetShowCheckboxes(pShow);
  fBottomPanel->setVisible(pShow);
}

void TQivActionSearcherResultsForm::SetGroupsExpandable(bool pExpandable)
{
  if (fGroupsExpandable == pExpandable)
    return;
  fGroupsExpandable = pExpandable;
  ApplyMode();
}

int TQivActionSearcherResultsForm::ScaledToForm(int pPixels) const
{
  return qRound(pPixels * logicalDpiY() / 96.0);
}

void TQivActionSearcherResultsForm::ApplyMode()
{
  // Read before setWindowFlags, which hides a visible window. The show() at the end brings it back
  // and, through showEvent, fills the list again.
  const bool lWasVisible = isVisible();
  const bool lSelectionList = fMode == TActionSearcherMode::SelectionList;
  if (lSelectionList)
    setWindowFlags(Qt::Dialog);
  else
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  const int lMargin = lSelectionList ? 12 : 0;
  layout()->setContentsMargins(lMargin, lSelectionList ? lMargin : 0, lMargin, 0);
  layout()->setSpacing(lSelectionList ? lMargin : 0);
  fResultList->setIndentation(lSelectionList ? 6 : 15);
  fResultList->setSelectionMode(lSelectionList ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
  fResultList->setItemsExpandable(fGroupsExpandable);
  fResultList->setRootIsDecorated(fGroupsExpandable);
  if (lWasVisible)
    show();
}

void TQivActionSearcherResultsForm::ApplyItems(const TActionSearcherItems& pItems)
{
  fAppliedItems = pItems;
  // As a popup the form returns to its standard size with every new result; a selection list keeps
  // the size the user gave it. The panel's height is already in real pixels and is not scaled.
  if (fMode == TActionSearcherMode::SearchBox)
    resize(ScaledToForm(cSearchBoxWidth), fSearchboxPanel->height() + ScaledToForm(cSearchBoxListHeight));
  fModel->SetItems(pItems, fItemComparer);
  const bool lTyped = !fSearchInputEdit->text().trimmed().isEmpty();
  // The model reset has closed the groups, so they are opened again here. With nothing typed and
  // three groups of which just the last wants to be expanded, the first and the third open; any
  // typed text other than blanks opens all.
  for (int lGroup = 0; lGroup < fModel->rowCount(); ++lGroup)
    if (lGroup == 0 || lTyped || fModel->GroupWantsExpanded(lGroup))
      fResultList->expand(fModel->index(lGroup, 0));
}

void TQivActionSearcherResultsForm::showEvent(QShowEvent* pEvent)
{
  QDialog::showEvent(pEvent);
  ApplyItems(fActionSearcher->GetMatchingItems(QString()));
}

void TQivActionSearcherResultsForm::ExecuteSelected()
{
  // Rows with check boxes are ticked, not run, so Enter and a double click do nothing here and the
  // dialog is left through its buttons.
  if (fShowCheckboxes)
    return;
  const QModelIndexList lSelected = fResultList->selectionModel()->selectedRows();
  const Ref<IActionSearcherItem> lItem =
      lSelected.isEmpty() ? Ref<IActionSearcherItem>() : fModel->ItemAt(lSelected[0]);
  if (!lItem)
    return;
  // The form closes first, so that the action or the navigation to a control does not run
  // underneath an open popup. lItem is a reference of its own and keeps the item alive through the
  // closing.
  accept();
  lItem->Execute();
}

void TQivActionSearcherResultsForm::MoveToEnabledRow(int pStep)
{
  // The rows as the list shows them: each group, then its children while it is expanded.
  QModelIndexList lRows;
  for (int lGroup = 0; lGroup < fModel->rowCount(); ++lGroup) {
    const QModelIndex lGroupIndex = fModel->index(lGroup, 0);
    lRows.append(lGroupIndex);
    if (fResultList->isExpanded(lGroupIndex))
      for (int lRow = 0; lRow < fModel->rowCount(lGroupIndex); ++lRow)
        lRows.append(fModel->index(lRow, 0, lGroupIndex));
  }
  const qsizetype lCurrent = lRows.indexOf(fResultList->currentIndex());
  // Without a current row, or with one inside a closed group, Down starts before the first row and
  // Up behind the last. From b in the rows group, a, b, group, c, Down skips the disabled group
  // and selects c. At either end nothing is selected anew; the search does not wrap around.
  qsizetype lAt = lCurrent < 0 ? (pStep > 0 ? -1 : lRows.size()) : lCurrent;
  for (lAt += pStep; lAt >= 0 && lAt < lRows.size(); lAt += pStep)
    if (fModel->flags(lRows[lAt]).testFlag(Qt::ItemIsEnabled)) {
      fResultList->selectionModel()->setCurrentIndex(lRows[lAt],
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      return;
    }
}

bool TQivActionSearcherResultsForm::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pEvent->type() != QEvent::KeyPress || (pWatched != fSearchInputEdit && pWatched != fResultList))
    return QDialog::eventFilter(pWatched, pEvent);
  const int lKey = static_cast<QKeyEvent*>(pEvent)->key();
  // Enter is consumed even when nothing is selected, so it never reaches the dialog's own handling
  // of the key. Up and Down are taken in the same way and without regard to modifiers: Shift+Down
  // moves by one row and does not extend a selection. Other keys, Escape among them, go their
  // normal way.
  if (lKey == Qt::Key_Return || lKey == Qt::Key_Enter) {
    ExecuteSelected();
    return true;
  }
  if (lKey == Qt::Key_Down || lKey == Qt::Key_Up) {
    MoveToEnabledRow(lKey == Qt::Key_Down ? 1 : -1);
    return true;
  }
  return QDialog::eventFilter(pWatched, pEvent);
}
