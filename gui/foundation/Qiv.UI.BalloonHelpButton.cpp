/*
 * Wraps, measures, places and paints a help balloon, and lets a button switch it on and off. A
 * click copies the button's settings into the balloon and then hides it or calls ShowHint, which
 * fills fShownText, sizes and places the window and starts the hide timer. TextSize and paintEvent
 * split that text at CR LF and use the same padding and line spacing, so they must change
 * together. Timeout, second click and CloseBalloonHelp all end in hideEvent.
 */
#include "gui/foundation/Qiv.UI.BalloonHelpButton.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Resources.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Space between the balloon's edge and its text.
constexpr int cBalloonPadding = 8;

} // namespace

// ---- TQivBalloonHint ------------------------------------------------------------------------

TQivBalloonHint::TQivBalloonHint(QWidget* pControl)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    , fControl(pControl)
{
  // The balloon must not activate its window, or the keyboard focus would leave the one the user
  // works in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAccessibleName(ResStr("Help"));
  fHideTimer.setSingleShot(true);
  connect(&fHideTimer, &QTimer::timeout, this, &QWidget::hide);
}

QString TQivBalloonHint::WrapText(const QString& pText, int pMaxColumns)
{
  if (pMaxColumns <= 0)
    return pText;
  QStringList lResult;
  // CR LF stands first in the pattern so that it counts as one break; otherwise it would add an
  // empty line.
  for (const QString& lParagraph : pText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    // The pieces a line may break after: words at blanks and tabs, and after hyphens.
    struct TPiece
    {
      QString Text;
      bool Joined; // follows the piece before without a blank (after a hyphen)
    };
    QList<TPiece> lPieces;
    for (const QString& lWord : lParagraph.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts)) {
      qsizetype lStart = 0;
      // "well-known" becomes "well-" and a joined "known". A hyphen at the word's end does not
      // split, as nothing would follow it.
      for (qsizetype i = 0; i < lWord.size(); ++i)
        if (lWord.at(i) == QLatin1Char('-') && i + 1 < lWord.size()) {
          lPieces.append({lWord.mid(lStart, i + 1 - lStart), lStart > 0});
          lStart = i + 1;
        }
      lPieces.append({lWord.mid(lStart), lStart > 0});
    }
    QString lLine;
    for (const TPiece& lPiece : std::as_const(lPieces)) {
      // The length with this piece, plus one for a blank where needed. With 10 columns, "a
      // well-known fact" gives "a well-" (7; "known" would make 12) and then "known fact" (exactly
      // 10).
      const qsizetype lWith = lLine.size() + (lPiece.Joined || lLine.isEmpty() ? 0 : 1) + lPiece.Text.size();
      // An empty line takes its piece whatever the length, so an overlong word does not leave an
      // empty line before it.
      if (!lLine.isEmpty() && lWith > pMaxColumns) {
        lResult.append(lLine);
        lLine = lPiece.Text;
      } else {
        if (!lLine.isEmpty() && !lPiece.Joined)
          lLine += QLatin1Char(' ');
        lLine += lPiece.Text;
      }
    }
    // Runs for a paragraph without words too, which keeps blank lines.
    lResult.append(lLine);
  }
  return lResult.join(QStringLiteral("\r\n"));
}

QRect TQivBalloonHint::PlaceBalloon(const QRect& pControl, const QSize& pSize, THintPosition pPosition, int pMargin,
                                    const QRect& pWorkArea)
{
  QRect lBalloon(QPoint(pControl.left(), pControl.top()), pSize);
  // Only one axis moves; the other stays aligned with the control's left or top. QRect's right()
  // and bottom() are the last pixels inside, hence the + 1: a control at left 100, 20 wide, with
  // margin 3 puts a Right balloon at 123.
  switch (pPosition) {
  case THintPosition::Above: lBalloon.moveTop(pControl.top() - pSize.height() - pMargin); break;
  case THintPosition::Below: lBalloon.moveTop(pControl.bottom() + 1 + pMargin); break;
  case THintPosition::Left: lBalloon.moveLeft(pControl.left() - pSize.width() - pMargin); break;
  case THintPosition::Right: lBalloon.moveLeft(pControl.right() + 1 + pMargin); break;
  }
  if (!pWorkArea.isValid())
    return lBalloon;
  // Crossing the right edge: to the left of the control, and at least left of the edge.
  if (lBalloon.right() > pWorkArea.right()) {
    // With a control at 900, a balloon 200 wide, margin 3 and an area ending at 999, Right would
    // end at 1122; it moves to 697 and ends at 896. Above and Below take this way too.
    lBalloon.moveLeft(pControl.left() - pSize.width() - pMargin);
    if (lBalloon.right() > pWorkArea.right())
      lBalloon.moveRight(pWorkArea.right());
  }
  // The left edge is settled before the width is cut, since setWidth keeps the left edge.
  if (lBalloon.left() < pWorkArea.left())
    lBalloon.moveLeft(pWorkArea.left());
  if (lBalloon.width() > pWorkArea.width())
    lBalloon.setWidth(pWorkArea.width());
  // Bottom before top: a balloon taller than the area ends at the area's top, and the height is
  // cut last.
  if (lBalloon.bottom() > pWorkArea.bottom())
    lBalloon.moveBottom(pWorkArea.bottom());
  if (lBalloon.top() < pWorkArea.top())
    lBalloon.moveTop(pWorkArea.top());
  if (lBalloon.height() > pWorkArea.height())
    lBalloon.setHeight(pWorkArea.height());
  return lBalloon;
}

QSize TQivBalloonHint::TextSize() const
{
  const QFontMetrics lMetrics = fontMetrics();
  int lWidth = 0;
  const QStringList lLines = fShownText.split(QStringLiteral("\r\n"));
  for (const QString& lLine : lLines)
    lWidth = std::max(lWidth, lMetrics.horizontalAdvance(lLine));
  return QSize(lWidth, int(lLines.size()) * lMetrics.lineSpacing());
}

void TQivBalloonHint::ShowHint(QWidget* pControl)
{
  fControl = pControl;
  fShownText = WrapText(fDescription, fMaxColumnSize);
  const QSize lSize = TextSize() + QSize(2 * cBalloonPadding, 2 * cBalloonPadding);
  QRect lControl;
  QRect lWorkArea;
  // Without a control both rectangles stay null, and PlaceBalloon then skips the work area limits.
  if (fControl) {
    lControl = QRect(fControl->mapToGlobal(QPoint(0, 0)), fControl->size());
    if (const QScreen* lScreen = fControl->screen())
      lWorkArea = lScreen->availableGeometry();
  }
  setGeometry(PlaceBalloon(lControl, lSize, fPosition, fMargin, lWorkArea));
  show();
  // A balloon already visible may keep its geometry, so the new text needs a repaint of its own.
  update();
  // Starting a running timer restarts it, so showing the balloon again gives the full time.
  if (fHideAfter > 0)
    fHideTimer.start(fHideAfter);
}

void TQivBalloonHint::paintEvent(QPaintEvent*)
{
  // Square: a window without a compositor has no see-through corners.
  QPainter lPainter(this);
  lPainter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  lPainter.setPen(palette().color(QPalette::Mid));
  lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
  lPainter.setPen(palette().color(QPalette::ToolTipText));
  const int lLineSpacing = fontMetrics().lineSpacing();
  int lTop = cBalloonPadding;
  for (const QString& lLine : fShownText.split(QStringLiteral("\r\n"))) {
    lPainter.drawText(QRect(cBalloonPadding, lTop, width() - 2 * cBalloonPadding, lLineSpacing),
                      Qt::AlignLeft | Qt::AlignVCenter, lLine);
    lTop += lLineSpacing;
  }
}

void TQivBalloonHint::hideEvent(QHideEvent* pEvent)
{
  // Stopped so that an old timeout cannot close a balloon shown again soon after.
  fHideTimer.stop();
  QWidget::hideEvent(pEvent);
  Q_EMIT Hidden();
}

// ---- TQivBalloonHelpButton ------------------------------------------------------------------

TQivBalloonHelpButton::TQivBalloonHelpButton(QWidget* pParent)
    : TQivSpeedButton(pParent)
    , fHelpHint(std::make_unique<TQivBalloonHint>(this))
{
  fHelpHint->SetPosition(THintPosition::Right);
  fHelpHint->hide();
  SetFlat(true);
  setToolTip(ResStr("Click here for more information."));
  setAccessibleName(ResStr("Help"));
  setAccessibleDescription(toolTip());
  // Reached by the Tab key, but a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QToolButton::clicked, this, &TQivBalloonHelpButton::Clicked);
}

// The balloon has the button as its control, not as its Qt parent, so fHelpHint alone deletes it.
TQivBalloonHelpButton::~TQivBalloonHelpButton() = default;

void TQivBalloonHelpButton::showEvent(QShowEvent* pEvent)
{
  // The picture from the list of the window the button is shown in, at its resolution.
  if (!pEvent->spontaneous()) {
    TQivVirtualImageList* lImages = TQivResources::GetVirtualImageList(this);
    setIcon(lImages->Icon(TQivResources::cBalloonHelpIndex));
    setIconSize(QSize(lImages->Size(), lImages->Size()));
  }
  TQivSpeedButton::showEvent(pEvent);
}

void TQivBalloonHelpButton::Clicked()
{
  // Called before the settings are copied, so the callback can still set the text or position for
  // this click.
  if (BeforeOnClick)
    BeforeOnClick();
  fHelpHint->SetHideAfter(fHintDuration);
  fHelpHint->SetDescription(fHelpText);
  // A margin of 4 at 144 PPI gives 6 pixels. Under the default rounding mode halves go to the even
  // number: 3 gives 4.5 and so 4.
  fHelpHint->SetMargin(int(std::nearbyint(fHelpMargin * TQivResources::CurrentPPI(this) / 96.0)));
  fHelpHint->SetPosition(fHintPosition);
  fHelpHint->SetMaxColumnSize(fMaxColumnSize);
  if (fHelpHint->isVisible())
    fHelpHint->hide();
  else
    fHelpHint->ShowHint(this);
}

void TQivBalloonHelpButton::CloseBalloonHelp()
{
  fHelpHint->hide();
}
