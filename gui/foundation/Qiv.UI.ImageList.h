// The named icon collection behind every picture the program draws itself, and the image
// lists derived from it. A collection entry is a name with one or more square source images
// (32-bit with alpha) of different sizes; an image list shows every entry of a collection at
// one size, scaled to a resolution, and rebuilds its pictures when the collection announces a
// change. Changes made inside BeginUpdate/EndUpdate are announced once, at the end of the
// outermost update, so a batch of inserted icons rebuilds the linked lists once.
//
// Main thread only: these are user-interface objects.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyleOptionViewItem>

enum class TOverlayPosition { topLeft, topRight, bottomLeft, bottomRight };

class TQivImageCollection : public QObject
{
  Q_OBJECT

public:
  explicit TQivImageCollection(QObject* pParent = nullptr);

  int Count() const { return static_cast<int>(fEntries.size()); }
  // The entry's name; raises EInvalidArgumentValue for an index outside 0 .. Count() - 1.
  QString Name(int pIndex) const;
  // The entry's source images in the order they were added (raises like Name).
  const QList<QImage>& SourceImages(int pIndex) const;
  // Appends an entry with its sources (no source: an entry that draws nothing); announces a
  // change; returns its index.
  int AddEntry(const QString& pName, const QList<QImage>& pSources);
  // The entry's picture at pSize x pSize: the smallest source at least that large, else the
  // largest, scaled smoothly; a null image when the entry has no source.
  QImage GetImage(int pIndex, int pSize) const;

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const;

  // With -1 appends a new entry named "NewItem_" and its index, else uses entry pIndex; adds
  // a copy of pImage as a further source of that entry; announces a change; returns the
  // entry's index. A null image or an index outside the collection raises
  // EInvalidArgumentValue and changes nothing.
  int InsertImage(const QImage& pImage, int pIndex);
  // A new entry holding a copy of every source of pImageIndex lightened by pFactor
  // (ChangePngLuminance); its index, -1 when the entry has no source.
  int AddDarkModeIcon(int pImageIndex, double pFactor);
  // A new entry whose sources are transparent pictures of the source sizes with a copy of the
  // icon shrunk to Round(size x pFactor) in one corner; its index, -1 when the entry has no
  // source.
  int AddOverlayIcon(int pImageIndex, double pFactor, TOverlayPosition pOverlayPosition);

Q_SIGNALS:
  // The collection changed (outside an update, or at the end of the outermost one).
  void Changed();

private:
  struct TEntry
  {
    QString Name;
    QList<QImage> Sources;
  };
  const TEntry& EntryAt(int pIndex) const;
  void Change();

  QList<TEntry> fEntries;
  Ref<IUpdatable> fUpdatable;
};

// Every entry of a collection at one size (the collection's entries as they are now and as
// they are added later). Size is the logical size in pixels at 96 dpi; PixelSize the size of
// its pictures at the resolution it was made for. The pictures are made on first request and
// kept until the collection changes. The collection must outlive the list.
class TQivVirtualImageList : public QObject
{
  Q_OBJECT

public:
  TQivVirtualImageList(TQivImageCollection* pCollection, int pSize, int pPixelSize, QObject* pOwner);

  TQivImageCollection* Collection() const { return fCollection; }
  int Size() const { return fSize; }
  int PixelSize() const { return fPixelSize; }
  int Count() const { return fCollection->Count(); }
  // The picture of entry pIndex at PixelSize x PixelSize, its device pixel ratio set so that it
  // paints at Size; a null image for an index outside the collection or an entry without a
  // source.
  QImage Image(int pIndex) const;
  // The same picture as an icon; its disabled state is drawn in grey scale by the style.
  QIcon Icon(int pIndex) const;
  // Makes entry pIndex the decoration of pOption, at Size; false (pOption unchanged) for an
  // index outside the collection.
  bool SetAsDecoration(int pIndex, QStyleOptionViewItem& pOption) const;

Q_SIGNALS:
  // The pictures were dropped because the collection changed.
  void Changed();

private:
  TQivImageCollection* fCollection; // not owned
  int fSize;
  int fPixelSize;
  mutable QList<QImage> fImages;
  mutable QList<bool> fMade;
};

// A window that keeps the image lists handed out for it (the base form): the first request
// for the window creates its list, later requests get the same one, and the list dies with
// the window. Lists for any other window are made anew on every request.
class TQivFormImageLists
{
public:
  virtual ~TQivFormImageLists() = default;

  QPointer<TQivVirtualImageList> fImages;      // 16 pixels
  QPointer<TQivVirtualImageList> fLargeImages; // 32 pixels
};

// An image list handed through the layers below the windows as an opaque object (the image
// list of IImageProvider::GetImage). Holds no ownership: the list may go first (nullptr then).
class IQivImageListReference : public virtual IInterface
{
public:
  virtual TQivVirtualImageList* ImageList() const = 0;
};

class TQivImageListReference : public TInterfacedObject, public virtual IQivImageListReference
{
public:
  explicit TQivImageListReference(TQivVirtualImageList* pImageList)
      : fImageList(pImageList)
  {
  }
  TQivVirtualImageList* ImageList() const override { return fImageList; }

private:
  QPointer<TQivVirtualImageList> fImageList;
};
