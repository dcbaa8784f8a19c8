/*
 * Wraps a folder combo box in a panel and keeps the two in step. The box does the work and holds
 * the options, to which the panel's accessors forward, while its key presses and selections come
 * out again as signals of the panel. The constructor needs the box before the binder, since the
 * binder takes the box as source and the panel as destination. On a resize the box is fitted
 * first, then the binder applies its sizes and layouts are told of a new height.
 */
#include "gui/shell/QivControls.RoundedFolderCombo.h"

#include "gui/foundation/Qiv.UI.ControlBinder.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/shell/QivControls.FolderCombo.h"

#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>

TQivRoundedFolderCombo::TQivRoundedFolderCombo(TQivItemIdListFactory pFactory, QWidget* pParent)
    : TQivRoundablePanel(pParent)
    , fFolderCombo(new TQivFolderCombo(std::move(pFactory), this))
    , fControlBinder(new TControlBinder(this))
{
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  resize(width(), ScaleValue(this, cDefaultHeight));
  // Placed by hand because a hidden widget gets its resize event only when it is shown.
  fFolderCombo->setGeometry(rect());
  fFolderCombo->SetEditable(true);
  fFolderCombo->SetUseSystemFont(false);
  // Focus given to the panel goes on to the box.
  setFocusProxy(fFolderCombo);
  fFolderCombo->installEventFilter(this);
  // The activated signal comes from the user's choice only, not from an index set in code, and
  // also when the same entry is chosen again.
  connect(fFolderCombo, &QComboBox::activated, this, &TQivRoundedFolderCombo::FolderComboSelect);
  fControlBinder->SetSource(fFolderCombo);
  fControlBinder->AddDestination(this);
  // The base constructor can't reach this class's override, so the first clip is made here, once
  // the box exists.
  UpdateRoundedRegion();
}

TQivRoundedFolderCombo::~TQivRoundedFolderCombo()
{
  // The binder goes first: it must not follow the box while the box goes.
  delete fControlBinder;
  // resizeEvent tests this pointer, so it must not keep the address of the deleted binder.
  fControlBinder = nullptr;
}

bool TQivRoundedFolderCombo::FolderComboIncludeDrives() const
{
  // The panel keeps no copy of the option, so a change made directly on the box is seen here too.
  return fFolderCombo->IncludeDrives();
}

void TQivRoundedFolderCombo::SetFolderComboIncludeDrives(bool pValue)
{
  fFolderCombo->SetIncludeDrives(pValue);
}

bool TQivRoundedFolderCombo::FolderComboIncludeClouds() const
{
  return fFolderCombo->IncludeClouds();
}

void TQivRoundedFolderCombo::SetFolderComboIncludeClouds(bool pValue)
{
  fFolderCombo->SetIncludeClouds(pValue);
}

bool TQivRoundedFolderCombo::FolderComboIncludeMyDocuments() const
{
  return fFolderCombo->IncludeMyDocuments();
}

void TQivRoundedFolderCombo::SetFolderComboIncludeMyDocuments(bool pValue)
{
  fFolderCombo->SetIncludeMyDocuments(pValue);
}

bool TQivRoundedFolderCombo::FolderComboIncludeRemovableDrives() const
{
  return fFolderCombo->IncludeRemovableDrives();
}

void TQivRoundedFolderCombo::SetFolderComboIncludeRemovableDrives(bool pValue)
{
  fFolderCombo->SetIncludeRemovableDrives(pValue);
}

bool TQivRoundedFolderCombo::FolderComboIncludeMobileDevices() const
{
  return fFolderCombo->IncludeMobileDevices();
}

void TQivRoundedFolderCombo::SetFolderComboIncludeMobileDevices(bool pValue)
{
  fFolderCombo->SetIncludeMobileDevices(pValue);
}

int TQivRoundedFolderCombo::DropDownCount() const
{
  return fFolderCombo->maxVisibleItems();
}

void TQivRoundedFolderCombo::SetDropDownCount(int pValue)
{
  fFolderCombo->setMaxVisibleItems(pValue);
}

void TQivRoundedFolderCombo::SetOnFolderComboDropDown(std::function<void()> pHandler)
{
  fFolderCombo->SetOnDropDown(std::move(pHandler));
}

QSize TQivRoundedFolderCombo::sizeHint() const
{
  return {fFolderCombo->sizeHint().width(), height()};
}

QSize TQivRoundedFolderCombo::minimumSizeHint() const
{
  return {fFolderCombo->minimumSizeHint().width(), height()};
}

void TQivRoundedFolderCombo::UpdateRoundedRegion()
{
  TQivRoundablePanel::UpdateRoundedRegion();
  if (!fFolderCombo)
    return;
  if (Style() == TPanelStyle::Rounded) {
    // One pixel inside the panel on every side: the panel's frame stays visible.
    const qreal lRadius = ScaleValue(this, cComboCornerDiameter) / 2.0;
    QPainterPath lPath;
    // A 200 by 23 panel gives a clip of 198 by 21 at (1, 1). The mask is in the box's coordinates,
    // which match the panel's because the box fills it.
    lPath.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), lRadius, lRadius);
    fFolderCombo->setMask(QRegion(lPath.toFillPolygon().toPolygon()));
  } else
    fFolderCombo->clearMask();
  fFolderCombo->update();
}

void TQivRoundedFolderCombo::resizeEvent(QResizeEvent* pEvent)
{
  if (fFolderCombo)
    fFolderCombo->setGeometry(rect());
  // Runs after the box has its new geometry, because the box is the binder's source.
  if (fControlBinder)
    fControlBinder->ApplySizeValues();
  // The size hints return the current height, so layouts must ask again once it has changed.
  if (pEvent->oldSize().height() != height())
    updateGeometry();
  TQivRoundablePanel::resizeEvent(pEvent);
}

bool TQivRoundedFolderCombo::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fFolderCombo && pEvent->type() == QEvent::KeyPress) {
    const auto* lKey = static_cast<const QKeyEvent*>(pEvent);
    Q_EMIT FolderComboKeyDown(lKey->key(), lKey->modifiers());
  }
  // The key is only reported, not consumed here: the base class decides whether the box receives
  // it.
  return TQivRoundablePanel::eventFilter(pWatched, pEvent);
}
