/*
 * Wraps the permissions frame in a bordered popup and shows its value as the text of a drop-down
 * field. The frame holds the only copy of the value: the field reads it through Value() and
 * rebuilds its caption after each change. A user's edit travels from the frame's Changed signal to
 * the caption and then to the field's own Changed signal.
 */
#include "gui/foundation/Qiv.UI.PermissionsPopup.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

TPermissionsPopup::TPermissionsPopup(QWidget* pParent)
    : QWidget(pParent)
    , fFrame(new TPermissionsFrame)
{
  setObjectName(QStringLiteral("PermissionsPopup"));
  setAccessibleName(ResStr("Permissions"));
  auto* lLayout = new QVBoxLayout(this);
  // room for the one-pixel border
  lLayout->setContentsMargins(1, 1, 1, 1);
  // Keeps the popup at the frame's size plus the border, also when the frame switches mode and
  // changes its fixed size.
  lLayout->setSizeConstraint(QLayout::SetFixedSize);
  lLayout->addWidget(fFrame);
  fFrame->SetAdvancedMode(false);
}

void TPermissionsPopup::paintEvent(QPaintEvent* pEvent)
{
  QWidget::paintEvent(pEvent);
  QPainter lPainter(this);
  lPainter.setPen(palette().color(QPalette::Mid));
  // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the rectangle
  // is one pixel smaller to stay inside the widget.
  lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TPermissionsPanel::TPermissionsPanel(QWidget* pParent)
    : TQivPopupPanel<TPermissionsPopup>(pParent)
{
  InstallAccessibleFactory(staticMetaObject, &MakeDropDownFieldAccessible);
  setAccessibleName(ResStr("Permissions"));
  setFocusPolicy(Qt::StrongFocus);
  SetApplyWidthToPopup(false);
  CaptionEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetPopup(new TPermissionsPopup(this));
  // The caption is refreshed first, so whoever receives Changed already finds the new text in the
  // field.
  connect(Popup()->PermissionsFrame(), &TPermissionsFrame::Changed, this, [this] {
    RefreshCaption();
    Q_EMIT Changed();
  });
  RefreshCaption();
}

void TPermissionsPanel::SetValue(const TPermissionSetting& pValue)
{
  Popup()->PermissionsFrame()->SetValue(pValue);
  // The frame emits nothing when set by code, so the caption is renewed here; the field's Changed
  // stays silent too.
  RefreshCaption();
}

void TPermissionsPanel::RefreshCaption()
{
  const QString lCaption = QLatin1Char(' ') + Value().ToString();
  SetText(lCaption);
  setToolTip(lCaption);
}
