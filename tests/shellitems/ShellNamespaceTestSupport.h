// Shell items of a given special-folder kind for the namespace tests.
#pragma once

#include "tests/sizetree/HierarchicalDataTestSupport.h"

// A test item that reports itself as the special folder pFolder; a special folder other than a
// plain one is valid without a path (as Computer is).
class TSpecialTestItem : public TTestItemIdList
{
public:
  TSpecialTestItem(QString pPath, TQivShellFolder pFolder)
      : TTestItemIdList(std::move(pPath))
      , fFolder(pFolder)
  {
  }
  TQivShellFolder SpecialFolder() override { return fFolder; }
  bool IsSpecialFolder(TQivShellFolder pFolder) override { return pFolder == fFolder; }
  bool IsInvalid() override { return fFolder == SF_FILESYSTEMFOLDER && TTestItemIdList::IsInvalid(); }

private:
  const TQivShellFolder fFolder;
};

inline Ref<IItemIdList> TestItem(const QString& pPath, TQivShellFolder pFolder = SF_FILESYSTEMFOLDER)
{
  return Make<TSpecialTestItem>(pPath, pFolder);
}

// Shared fixtures of the shell namespace tests: a private icon theme and data folders set
// up once for the whole program (the icon theme is process-wide), pictures of one colour,
// and files written from bytes.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// The test theme every test of the program sees ("KorvalinTest", in a temporary
// XDG_DATA_HOME; the system's folders hold only "hicolor" of its chain, which has none of
// these names):
//   folder            red, 16x16/places (Fixed) and scalable/places (16..256)
//   text-x-generic    blue, 48x48/mimetypes (Fixed)
//   emblem-unreadable green, 16x16/emblems
// It inherits "KorvalinBase", which has image-x-generic (yellow, 32x32/mimetypes).
QString TestDataHome();
QString TestThemeRoot();

// A picture of pSize filled with pColor.
QImage FilledImage(const QSize& pSize, const QColor& pColor);
// The colour at the centre of pImage.
QColor CentreColor(const QImage& pImage);
// Writes pBytes to pPath (replacing it); false when that fails.
bool WriteBytes(const QString& pPath, const QByteArray& pBytes);
// pImage as PNG bytes with the text keys given as key, value pairs.
QByteArray PngBytes(const QImage& pImage, const QList<QPair<QString, QString>>& pTexts = {});
