/*
 * Drives a pair of checkable buttons of which at most one is down. A click and SetMode both end in
 * Press, which sets the state of both buttons; a click then also goes out as a signal, while
 * SetMode reports nothing. ApplyImages fills the pictures at construction and again after a change
 * of appearance, palette, style or parent.
 */
#include "gui/foundation/Qiv.UI.VizoZorerEvorizizuz.Controls.h"

#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Thumbnails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

TQivThumbnailToggleButton::TQivThumbnailToggleButton(QWidget* pParent)
    : QWidget(pParent)
    , fLeftButton(new QToolButton(this))
    , fRightButton(new QToolButton(this))
{
  setAccessibleName(QStringLiteral("List or thumbnails"));
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  const struct
  {
    QToolButton* Button;
    const char* Name;
  } cButtons[] = {{fLeftButton, "Details"}, {fRightButton, "Large thumbnails"}};
  for (const auto& lButton : cButtons) {
    // Checkable each on its own: the pair lets both be up, which an exclusive group does not.
    lButton.Button->setCheckable(true);
    lButton.Button->setAutoRaise(true);
    lButton.Button->setToolTip(QString::fromLatin1(lButton.Name));
    lButton.Button->setAccessibleName(QString::fromLatin1(lButton.Name));
    lLayout->addWidget(lButton.Button);
  }
  // Qt toggles a checkable button before it emits clicked, so a click on a button that is already
  // down would leave it up. Press puts it down again before the signal goes out.
  connect(fLeftButton, &QToolButton::clicked, this, [this] {
    Press(fLeftButton);
    Q_EMIT LeftButtonClicked(fLeftButton);
  });
  connect(fRightButton, &QToolButton::clicked, this, [this] {
    Press(fRightButton);
    Q_EMIT RightButtonClicked(fRightButton);
  });
  // The program's change of light and dark style.
  connect(&TUIAppearanceNotifier::Instance(), &TUIAppearanceNotifier::Applied, this, [this] { ApplyImages(); });
  ApplyImages();
  adjustSize();
}

void TQivThumbnailToggleButton::SetMode(TThumbnailMode pMode)
{
  // A null pointer matches neither button, which is how any third mode leaves both up.
  Press(pMode == TThumbnailMode::disabled ? fLeftButton : pMode == TThumbnailMode::large ? fRightButton : nullptr);
}

void TQivThumbnailToggleButton::Press(QToolButton* pDown)
{
  // setChecked does not emit clicked, so setting the state here cannot raise the click signals
  // again.
  fLeftButton->setChecked(pDown == fLeftButton);
  fRightButton->setChecked(pDown == fRightButton);
}

void TQivThumbnailToggleButton::ApplyImages()
{
  fLeftImageIndex = TShowThumbnailsAction::GetImageIndexForThumbnailMode(TThumbnailMode::disabled);
  fRightImageIndex = TShowThumbnailsAction::GetImageIndexForThumbnailMode(TThumbnailMode::large);
  // The module's 16-pixel list: one list for every pair, however often the palette changes.
  TQivVirtualImageList* lImages = TQivResources::Instance().GetImageListForSize(16);
  fLeftButton->setIcon(lImages->Icon(fLeftImageIndex));
  fRightButton->setIcon(lImages->Icon(fRightImageIndex));
}

void TQivThumbnailToggleButton::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::ApplicationPaletteChange ||
      pEvent->type() == QEvent::StyleChange)
    ApplyImages();
}

bool TQivThumbnailToggleButton::event(QEvent* pEvent)
{
  // The base class handles the event first and its answer is returned unchanged. changeEvent above
  // does not test for ParentChange, hence the test here.
  const bool lResult = QWidget::event(pEvent);
  if (pEvent->type() == QEvent::ParentChange)
    ApplyImages();
  return lResult;
}
