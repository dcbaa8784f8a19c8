/*
 * Keeps a header view in a fixed strip above a scrolled panel and sizes that panel from its
 * children, the header's sections and the viewport. Changes come in as events caught by the filter
 * on the panel and its children, as section resizes and as resizes of the box, and they meet in
 * UpdateScrollRanges. The base class derives the scroll bars from the panel's size, and horizontal
 * scrolling feeds back into the header's offset.
 */
#include "gui/foundation/Qiv.UI.ScrollBox.h"

#include "core/base/Qiv.Exceptions.h"

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

QWidget* ScrollBoxParentOf(QObject* pOwner)
{
  auto* lWidget = qobject_cast<QWidget*>(pOwner);
  if (!lWidget)
    throw EInvalidArgumentValue(QStringLiteral("AOwner"),
                                pOwner ? QString::fromLatin1(pOwner->metaObject()->className()) : QString(),
                                QStringLiteral("AOwner must be TWinControl, use other constructor."));
  return lWidget;
}

} // namespace

// The owner is checked while the arguments are evaluated, so a null owner or one that is no widget
// throws before the base class is constructed.
THeaderScrollBox::THeaderScrollBox(QObject* pOwner)
    : THeaderScrollBox(pOwner, ScrollBoxParentOf(pOwner))
{
}

THeaderScrollBox::THeaderScrollBox(QObject*, QWidget* pParent)
    : QScrollArea(pParent)
{
  setFrameShape(QFrame::NoFrame);
  // The panel's size is set in UpdateScrollRanges; a resizable widget would be fitted to the
  // viewport by QScrollArea instead.
  setWidgetResizable(false);
  // Frees the strip the header stands in; without it the header would cover the top 20 pixels of
  // the content.
  setViewportMargins(0, cHeaderHeight, 0, 0);
  CreateHeaderControls();
  // The header is shifted before the signal goes out, so a receiver of HorzScrolled finds it
  // aligned with the content.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int pValue) {
    UpdateHeaderPosition();
    Q_EMIT HorzScrolled(pValue);
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &THeaderScrollBox::VertScrolled);
  connect(this, &QObject::objectNameChanged, this, &THeaderScrollBox::NameChildren);
}

void THeaderScrollBox::CreateHeaderControls()
{
  fHeaderModel = new QStandardItemModel(0, 0, this);
  fHeaderControl = new QHeaderView(Qt::Horizontal, this);
  fHeaderControl->setModel(fHeaderModel);
  fHeaderControl->setSectionsClickable(false);
  fHeaderControl->setDefaultAlignment(Qt::AlignCenter);
  fHeaderControl->setSectionResizeMode(QHeaderView::Interactive);
  fHeaderControl->setStretchLastSection(false);
  fHeaderControl->installEventFilter(this);
  connect(fHeaderControl, &QHeaderView::sectionResized, this, [this](int pSection) {
    UpdateScrollRanges();
    Q_EMIT HeaderSectionResized(pSection);
  });
  // Created without a parent because setWidget takes ownership. The filter goes on while the panel
  // is still empty, so that children added later are noticed.
  fBackgroundPanel = new QWidget;
  fBackgroundPanel->setAutoFillBackground(false);
  fBackgroundPanel->installEventFilter(this);
  setWidget(fBackgroundPanel);
  NameChildren();
  UpdateHeaderPosition();
}

void THeaderScrollBox::NameChildren()
{
  fHeaderControl->setObjectName(objectName() + QStringLiteral("_HeaderControl"));
  fBackgroundPanel->setObjectName(objectName() + QStringLiteral("_BackgroundPanel"));
}

void THeaderScrollBox::AddHeaderSection(const QString& pCaption, int pWidth)
{
  const int lSection = fHeaderModel->columnCount();
  fHeaderModel->insertColumn(lSection);
  fHeaderModel->setHeaderData(lSection, Qt::Horizontal, pCaption);
  fHeaderControl->resizeSection(lSection, pWidth);
  // resizeSection signals nothing when the section already has this width, so the ranges are
  // updated here too.
  UpdateScrollRanges();
}

int THeaderScrollBox::SectionsWidth() const
{
  int lWidth = 0;
  for (int i = 0; i < fHeaderControl->count(); ++i)
    lWidth += fHeaderControl->sectionSize(i);
  return lWidth;
}

// isVisibleTo also counts children of a window that is not shown yet. A child at x 10 with width
// 50 gives 60.
int THeaderScrollBox::ContentWidth() const
{
  int lRight = 0;
  for (const QWidget* lChild : fBackgroundPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (lChild->isVisibleTo(fBackgroundPanel))
      lRight = std::max(lRight, lChild->x() + lChild->width());
  return lRight;
}

int THeaderScrollBox::ContentHeight() const
{
  int lBottom = 0;
  for (const QWidget* lChild : fBackgroundPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (lChild->isVisibleTo(fBackgroundPanel))
      lBottom = std::max(lBottom, lChild->y() + lChild->height());
  return lBottom;
}

int THeaderScrollBox::LogicalWidth() const
{
  return std::max(viewport()->width(), fBackgroundPanel->width());
}

int THeaderScrollBox::LogicalHeight() const
{
  return std::max(viewport()->height(), fBackgroundPanel->height());
}

void THeaderScrollBox::UpdateScrollRanges()
{
  // Resizing the panel can change the viewport or move children, and their events lead back here;
  // the flag ends such nested calls.
  if (fIsUpdatingRanges)
    return;
  fIsUpdatingRanges = true;
  // Sections of 300, content of 250 and a viewport of 200 give 300, so 100 pixels can be scrolled;
  // a viewport of 400 gives 400.
  const int lWidth = std::max({ContentWidth(), SectionsWidth(), viewport()->width()});
  const int lHeight = std::max(ContentHeight(), viewport()->height());
  if (fBackgroundPanel->size() != QSize(lWidth, lHeight))
    fBackgroundPanel->resize(lWidth, lHeight);
  UpdateHeaderPosition();
  fIsUpdatingRanges = false;
}

void THeaderScrollBox::UpdateHeaderPosition()
{
  // Above the viewport, as wide as it, shifted with the content.
  const QRect lViewport = viewport()->geometry();
  fHeaderControl->setGeometry(lViewport.left(), lViewport.top() - cHeaderHeight, lViewport.width(), cHeaderHeight);
  // With the scroll bar at 100, a section that starts at 150 is drawn at 50, like the content
  // below it.
  fHeaderControl->setOffset(horizontalScrollBar()->value());
  fHeaderControl->raise();
}

void THeaderScrollBox::resizeEvent(QResizeEvent* pEvent)
{
  QScrollArea::resizeEvent(pEvent);
  UpdateScrollRanges();
}

bool THeaderScrollBox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fHeaderControl && pEvent->type() == QEvent::Resize)
    Q_EMIT HeaderControlResized();
  if (pWatched == fBackgroundPanel) {
    switch (pEvent->type()) {
    case QEvent::ChildAdded:
      if (auto* lChild = qobject_cast<QWidget*>(static_cast<QChildEvent*>(pEvent)->child()))
        lChild->installEventFilter(this);
      break;
    // The child has already left the panel, so the remaining ones are measured. The filter stays
    // on it, but the parent test below ignores its later events.
    case QEvent::ChildRemoved: UpdateScrollRanges(); break;
    default: break;
    }
  } else if (pWatched->parent() == fBackgroundPanel) {
    switch (pEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: UpdateScrollRanges(); break;
    default: break;
    }
  }
  // QScrollArea watches the panel here as well, to adjust its scroll bars when the panel is
  // resized.
  return QScrollArea::eventFilter(pWatched, pEvent);
}
