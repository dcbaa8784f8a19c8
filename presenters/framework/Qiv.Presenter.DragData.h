// The data of a drag between views and the desktop: file URIs only. A selection becomes
// QMimeData with "text/uri-list" (RFC 2483, CR LF between lines) and
// "x-special/gnome-copied-files" (first line "copy" or "cut", the cut marker the file
// managers read, then the same URIs); dropped data is read back into local paths.
//
// Names are bytes on Linux: a path is encoded through the file-name codec and every byte
// outside the unreserved characters and "/" is percent-encoded, so a name that is no
// valid UTF-8 comes back as the same bytes. A URI that is not "file:" (or names another
// host) is never fetched: the data counts as foreign and drops refuse it.
//
// Threads: plain functions and a value object; main thread in practice (the drag events).
#pragma once

#include "presenters/framework/QivControls.DropFiles.h"

#include <QByteArray>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace TDragData {

inline constexpr char cUriListFormat[] = "text/uri-list";
inline constexpr char cCopiedFilesFormat[] = "x-special/gnome-copied-files";

// The local path of a "file:" URI ("file:///p", "file://localhost/p" or "file:/p"); false
// for any other scheme, another host, a relative or empty path, or a NUL byte.
bool PathOfFileUri(const QByteArray& pUri, QString& pPath);

// The mime data of a drag of pPaths (absolute local paths; others are left out), marked
// as cut when pCut. Owned by the caller (QDrag takes it).
std::unique_ptr<QMimeData> CreateMimeData(const QStringList& pPaths, bool pCut);

// What a drop carries.
struct TDroppedFiles
{
  QStringList Paths;    // the local paths, in their order
  bool Cut = false;     // the data was marked as cut
  bool Foreign = false; // at least one URI is no local file: the data is refused
};
// Reads "text/uri-list", else the URIs of "x-special/gnome-copied-files"; the cut marker
// from the latter. Lines beginning with "#" are comments. A format over cMaxDropBytes or
// more than cMaxClipboardEntries URIs counts as foreign: nothing of it is taken.
TDroppedFiles ReadMimeData(const QMimeData& pMimeData);

// What a drag offers as the contents of one item without a file of its own (a picture out
// of a browser, a file out of an archive): the item's name and the format that carries
// its contents. Format is empty when the drag carries none.
struct TVirtualItem
{
  QString Name;
  QString Format;
};
// The format is the first offered one that names a type of file ("type/subtype"), leaving
// out the URI lists, the programs' private formats (x-special/, application/x-qt-,
// application/x-moz-, text/x-moz-, text/_moz_, application/x-kde-, chromium/) and text
// formats unless the source names the file. The name is the one the source suggests
// ("application/x-kde-suggestedfilename"), else the last segment of the path of the first
// URI of "text/uri-list", else TQivDropFiles::cDefaultFileName; without an extension it
// gets the format's usual one. Reads each format it looks at within cMaxDropBytes.
TVirtualItem FindVirtualItem(const QMimeData& pMimeData);

} // namespace TDragData

// A drag's data as the drag manager and the drop targets see it: the dropped files read
// once from the window system's mime data (the mime data itself is not kept).
class TMimeDataObject : public TInterfacedObject, public virtual IFileNamesDataObject
{
public:
  explicit TMimeDataObject(const QMimeData& pMimeData);
  explicit TMimeDataObject(TDragData::TDroppedFiles pFiles);

  // The local paths; empty when the data is foreign (nothing of it may be dropped).
  QStringList GetFileNames() override;
  const TDragData::TDroppedFiles& Files() const { return fFiles; }

private:
  TDragData::TDroppedFiles fFiles;
};

// A drag's virtual item: its name, and its contents read from the mime data when the drop
// asks for them. The mime data belongs to the drag event, which makes one of these per
// event; once it is gone the contents are no longer to be had.
class TVirtualItemDataObject : public TInterfacedObject,
                               public virtual IFileNamesDataObject,
                               public virtual IFileContentsDataObject
{
public:
  TVirtualItemDataObject(const QMimeData& pMimeData, TDragData::TVirtualItem pItem);

  QStringList GetFileNames() override { return {fItem.Name}; }
  bool GetFileContents(int pIndex, int64_t pMaxBytes, QByteArray& pContents) override;

private:
  const QPointer<const QMimeData> fMimeData;
  const TDragData::TVirtualItem fItem;
};
