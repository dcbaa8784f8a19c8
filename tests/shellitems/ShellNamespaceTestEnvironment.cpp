// Sets up the test icon theme before the first test and ends the worker pools after the
// last one.
#include "core/threading/Qiv.Threading.h"
#include "shellitems/Qiv.Shell.IconTheme.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Null until SetUp runs and again after TearDown. The path helpers below dereference it, so they
// may be called only in between.
std::unique_ptr<QTemporaryDir> gRoot;

void WriteIcon(const QString& pPath, const QColor& pColor, int pEdge)
{
  // Drops the last path section to get the folder: "/t/places/folder.png" gives "/t/places".
  // WriteBytes does not create folders, so this has to come first.
  QDir().mkpath(pPath.section(u'/', 0, -2));
  WriteBytes(pPath, PngBytes(FilledImage(QSize(pEdge, pEdge), pColor)));
}

void WriteSvgIcon(const QString& pPath, const QColor& pColor)
{
  QDir().mkpath(pPath.section(u'/', 0, -2));
  // QColor::name gives "#rrggbb", so Qt::red becomes fill="#ff0000".
  WriteBytes(pPath, QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                      "<rect width=\"16\" height=\"16\" fill=\"") +
                        pColor.name().toLatin1() + QByteArrayLiteral("\"/></svg>"));
}

class TShellNamespaceTestEnvironment : public ::testing::Environment
{
public:
  // The order matters: the temporary folder must exist before any path is built from it, and the
  // data home and both themes are in place before the default theme is named.
  void SetUp() override
  {
    gRoot = std::make_unique<QTemporaryDir>();
    // readable by the unprivileged children of the tests too
    QFile::setPermissions(gRoot->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup);
    qputenv("XDG_DATA_HOME", QFile::encodeName(TestDataHome()));
    const QString lTheme = TestThemeRoot();
    QDir().mkpath(lTheme);
    // Only folders listed under Directories belong to the theme, so an icon written to a new
    // folder needs an entry there and a section of its own.
    WriteBytes(lTheme + QStringLiteral("/index.theme"),
               "[Icon Theme]\nName=KorvalinTest\nInherits=KorvalinBase\n"
               "Directories=16x16/places,16x16/emblems,48x48/mimetypes,scalable/places\n\n"
               "[16x16/places]\nSize=16\nType=Fixed\n\n[16x16/emblems]\nSize=16\nType=Fixed\n\n"
               "[48x48/mimetypes]\nSize=48\nType=Fixed\n\n"
               "[scalable/places]\nSize=16\nMinSize=16\nMaxSize=256\nType=Scalable\n");
    WriteIcon(lTheme + QStringLiteral("/16x16/places/folder.png"), Qt::red, 16);
    WriteSvgIcon(lTheme + QStringLiteral("/scalable/places/folder.svg"), Qt::red);
    WriteIcon(lTheme + QStringLiteral("/48x48/mimetypes/text-x-generic.png"), Qt::blue, 48);
    WriteIcon(lTheme + QStringLiteral("/16x16/emblems/emblem-unreadable.png"), Qt::green, 16);
    const QString lBase = TestDataHome() + QStringLiteral("/icons/KorvalinBase");
    QDir().mkpath(lBase);
    // The two themes inherit each other, so a lookup that follows Inherits meets a loop and has to
    // end all the same.
    WriteBytes(lBase + QStringLiteral("/index.theme"),
               "[Icon Theme]\nName=KorvalinBase\nInherits=KorvalinTest\nDirectories=32x32/mimetypes\n\n"
               "[32x32/mimetypes]\nSize=32\nType=Threshold\n");
    WriteIcon(lBase + QStringLiteral("/32x32/mimetypes/image-x-generic.png"), Qt::yellow, 32);
    TQivIconTheme::SetDefaultThemeName(QStringLiteral("KorvalinTest"));
  }
  void TearDown() override
  {
    // The pools end before the folder is deleted, so that their work does not outlast the files it
    // may use.
    TWorkerPool::Finalize();
    gRoot.reset();
  }
};

// Registered during static initialisation, before the tests are run. GoogleTest owns the
// environment and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gShellNamespaceTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new TShellNamespaceTestEnvironment);

} // namespace

QString TestDataHome()
{
  return gRoot->path() + QStringLiteral("/data-home");
}

QString TestThemeRoot()
{
  return TestDataHome() + QStringLiteral("/icons/KorvalinTest");
}

QImage FilledImage(const QSize& pSize, const QColor& pColor)
{
  // A new QImage has uninitialised pixels, so the fill is needed; the format keeps the alpha of
  // pColor.
  QImage lImage(pSize, QImage::Format_ARGB32);
  lImage.fill(pColor);
  return lImage;
}

QColor CentreColor(const QImage& pImage)
{
  // Integer division: a 16 by 16 picture is read at (8, 8). An empty picture has no such pixel.
  return pImage.pixelColor(pImage.width() / 2, pImage.height() / 2);
}

bool WriteBytes(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  // A failed open ends the test before anything is written, and a short write also counts as
  // failure. The parent folder must exist.
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

QByteArray PngBytes(const QImage& pImage, const QList<QPair<QString, QString>>& pTexts)
{
  // The texts go into a copy, so the caller's picture stays as it was. If a key occurs twice, the
  // later value replaces the earlier one.
  QImage lImage = pImage;
  for (const auto& [lKey, lValue] : pTexts)
    lImage.setText(lKey, lValue);
  QByteArray lBytes;
  QBuffer lBuffer(&lBytes);
  lBuffer.open(QIODevice::WriteOnly);
  QImageWriter(&lBuffer, "png").write(lImage);
  return lBytes;
}
