// The desktop's icon theme, read directly (freedesktop icon theme specification) so that
// worker threads can find and draw icons: QIcon's theme loader belongs to the main thread
// and makes pixmaps.
//
// A theme is looked up in $XDG_DATA_HOME/icons, ~/.icons and $XDG_DATA_DIRS/icons (default
// /usr/local/share:/usr/share); its index.theme gives the folders and their sizes, and its
// Inherits line the themes asked next; "hicolor" is asked last. Each folder is listed once,
// when it is first asked for, and its names kept; index.theme is read up to 1 MiB, an
// icon file up to 4 MiB; anything larger, unreadable or not a regular file is skipped.
//
// Any thread may call; the folder listings and the found files are cached for the life of
// the object (ResetCaches drops them, for tests that change the folders).
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class TQivIconTheme
{
public:
  // pThemeName: the theme asked first ("Adwaita" when empty).
  explicit TQivIconTheme(QString pThemeName = {});
  ~TQivIconTheme();
  TQivIconTheme(const TQivIconTheme&) = delete;
  TQivIconTheme& operator=(const TQivIconTheme&) = delete;

  // The process-wide theme (the theme named by SetDefaultThemeName, else "Adwaita").
  static TQivIconTheme& Instance();
  // The main thread sets the desktop's theme name once at start-up; later lookups use it.
  static void SetDefaultThemeName(const QString& pThemeName);

  const QString& ThemeName() const { return fThemeName; }
  // The file of the icon pIconName closest to pSize pixels (an exact size first, else the
  // nearest, a scalable drawing counting as every size in its range); "" when no theme of
  // the chain has it.
  QString FindIconFile(const QString& pIconName, int pSize) const;
  // The icon drawn at pSize × pSize (scaled, aspect kept, centred); a null image when the
  // theme has no such icon or its file cannot be read.
  QImage LoadIcon(const QString& pIconName, int pSize) const;
  void ResetCaches();

private:
  struct TThemeData;
  const TThemeData* Theme(const QString& pName) const; // under fLock
  QString FindInTheme(const TThemeData& pTheme, const QString& pIconName, int pSize) const;
  bool FolderHolds(const QString& pFolder, const QString& pFile) const; // under fLock

  const QString fThemeName;
  mutable std::mutex fLock;
  mutable QHash<QString, std::shared_ptr<TThemeData>> fThemes;
  mutable QHash<QString, std::shared_ptr<QStringList>> fFolderNames;
  mutable QHash<QPair<QString, int>, QString> fFound;
};

// Reads an image file of outside origin: a regular file of at most pLimit bytes, decoded
// by QImageReader, scaled down to fit pSize × pSize with its aspect kept (a drawing made
// to fit; 0: its own size). A null
// image when the file is missing, larger or no image. Any thread.
QImage ReadBoundedImage(const QString& pPath, qint64 pLimit, int pSize);
