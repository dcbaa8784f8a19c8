/*
 * Stores icons as sets of source images and derives scaled pictures and new icons from them.
 * Changes to a collection end in Change, which is silent during an update and otherwise emits
 * Changed; a TQivVirtualImageList answers that signal by dropping its cached pictures and passing
 * it on. Pictures are then made again one at a time, on request, through GetImage.
 */
#include "gui/foundation/Qiv.UI.ImageList.h"

#include "core/base/Qiv.Exceptions.h"
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"

#include <QPixmap>
#include <cmath>

TQivImageCollection::TQivImageCollection(QObject* pParent)
    : QObject(pParent)
{
  fUpdatable = Make<TUpdatable>([this](TObject*) { Change(); });
}

const TQivImageCollection::TEntry& TQivImageCollection::EntryAt(int pIndex) const
{
  if (pIndex < 0 || pIndex >= Count())
    throw EInvalidArgumentValue(QStringLiteral("pIndex"), QString::number(pIndex), QStringLiteral("Index not valid."));
  return fEntries[pIndex];
}

QString TQivImageCollection::Name(int pIndex) const
{
  return EntryAt(pIndex).Name;
}

const QList<QImage>& TQivImageCollection::SourceImages(int pIndex) const
{
  return EntryAt(pIndex).Sources;
}

int TQivImageCollection::AddEntry(const QString& pName, const QList<QImage>& pSources)
{
  fEntries.append({pName, pSources});
  Change();
  return Count() - 1;
}

QImage TQivImageCollection::GetImage(int pIndex, int pSize) const
{
  const QList<QImage>& lSources = EntryAt(pIndex).Sources;
  const QImage* lBest = nullptr;
  // Moves up while the best source is too small, then down towards pSize: from 16, 32 and 48 a
  // request for 20 gives 32, one for 64 gives 48. Of equal widths the first stays.
  for (const QImage& lSource : lSources) {
    if (!lBest)
      lBest = &lSource;
    else if (lBest->width() < pSize ? lSource.width() > lBest->width()
                                    : lSource.width() >= pSize && lSource.width() < lBest->width())
      lBest = &lSource;
  }
  if (!lBest)
    return {};
  if (lBest->width() == pSize && lBest->height() == pSize)
    return *lBest;
  return lBest->scaled(pSize, pSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TQivImageCollection::BeginUpdate()
{
  fUpdatable->BeginUpdate();
}

void TQivImageCollection::EndUpdate()
{
  fUpdatable->EndUpdate();
}

bool TQivImageCollection::IsUpdating() const
{
  return fUpdatable->IsUpdating();
}

void TQivImageCollection::Change()
{
  if (!IsUpdating())
    Q_EMIT Changed();
}

int TQivImageCollection::InsertImage(const QImage& pImage, int pIndex)
{
  if (pImage.isNull())
    throw EInvalidArgumentValue(QStringLiteral("pImage"), QString(), QStringLiteral("The image is empty."));
  // With 5 entries, -1 becomes index 5 and the name NewItem_5. Otherwise EntryAt is called just
  // for its range check, before anything is altered.
  if (pIndex == -1) {
    pIndex = Count();
    fEntries.append({QStringLiteral("NewItem_") + QString::number(pIndex), {}});
  } else
    EntryAt(pIndex);
  fEntries[pIndex].Sources.append(pImage.convertToFormat(QImage::Format_ARGB32));
  Change();
  return pIndex;
}

int TQivImageCollection::AddDarkModeIcon(int pImageIndex, double pFactor)
{
  // A copy of the list, not a reference: InsertImage appends to fEntries, which may move the
  // entries in memory.
  const QList<QImage> lSources = SourceImages(pImageIndex);
  if (lSources.isEmpty())
    return -1;
  int lResult = -1;
  BeginUpdate();
  try {
    // The first pass hands in -1 and gets the new entry's index back; later passes add to that
    // same entry.
    for (const QImage& lSource : lSources)
      lResult = InsertImage(ChangePngLuminance(lSource, pFactor), lResult);
  } catch (...) {
    // The update must end on an error too, or the collection would stay silent from then on.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return lResult;
}

int TQivImageCollection::AddOverlayIcon(int pImageIndex, double pFactor, TOverlayPosition pOverlayPosition)
{
  const QList<QImage> lSources = SourceImages(pImageIndex);
  if (lSources.isEmpty())
    return -1;
  int lResult = -1;
  BeginUpdate();
  try {
    for (const QImage& lSource : lSources) {
      const int lWidth = lSource.width();
      // Round: ties go to the even neighbour (the default rounding mode).
      const int lSize = static_cast<int>(std::nearbyint(lWidth * pFactor));
      // Taken from the entry's best source for lSize, not necessarily from lSource. A width of 32
      // and a factor of 0.5 give lSize 16 and lFar 16, so bottomRight places the icon at 16, 16.
      const QImage lShrunk = GetImage(pImageIndex, lSize);
      const int lFar = lWidth - lSize;
      const bool lRight =
          pOverlayPosition == TOverlayPosition::topRight || pOverlayPosition == TOverlayPosition::bottomRight;
      const bool lBottom =
          pOverlayPosition == TOverlayPosition::bottomLeft || pOverlayPosition == TOverlayPosition::bottomRight;
      lResult = InsertImage(PlacePngInFrame(lShrunk, lRight ? lFar : 0, lBottom ? lFar : 0, lWidth, lWidth), lResult);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return lResult;
}

TQivVirtualImageList::TQivVirtualImageList(TQivImageCollection* pCollection, int pSize, int pPixelSize, QObject* pOwner)
    : QObject(pOwner)
    , fCollection(pCollection)
    , fSize(pSize)
    , fPixelSize(pPixelSize)
{
  connect(pCollection, &TQivImageCollection::Changed, this, [this] {
    fImages.clear();
    fMade.clear();
    Q_EMIT Changed();
  });
}

QImage TQivVirtualImageList::Image(int pIndex) const
{
  if (pIndex < 0 || pIndex >= Count())
    return {};
  // Entries added during an update count before Changed arrives, so the caches may have to grow
  // here; pictures already made are kept.
  if (fMade.size() < Count()) {
    fMade.resize(Count(), false);
    fImages.resize(Count());
  }
  // A separate flag, since a null image is a valid result and would otherwise be asked for at
  // every call.
  if (!fMade[pIndex]) {
    QImage lImage = fCollection->GetImage(pIndex, fPixelSize);
    // A picture of 24 pixels for size 16 gets the ratio 1.5 and so paints 16 wide.
    if (!lImage.isNull())
      lImage.setDevicePixelRatio(static_cast<qreal>(fPixelSize) / fSize);
    fImages[pIndex] = lImage;
    fMade[pIndex] = true;
  }
  return fImages[pIndex];
}

QIcon TQivVirtualImageList::Icon(int pIndex) const
{
  const QImage lImage = Image(pIndex);
  if (lImage.isNull())
    return {};
  return QIcon(QPixmap::fromImage(lImage));
}

bool TQivVirtualImageList::SetAsDecoration(int pIndex, QStyleOptionViewItem& pOption) const
{
  if (pIndex < 0 || pIndex >= Count())
    return false;
  pOption.icon = Icon(pIndex);
  pOption.features |= QStyleOptionViewItem::HasDecoration;
  pOption.decorationSize = QSize(fSize, fSize);
  return true;
}
