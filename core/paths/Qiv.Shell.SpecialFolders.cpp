#include "core/paths/Qiv.Shell.SpecialFolders.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

// $HOME through the file-name codec, cleaned as QDir cleans paths; "/" when it is unset
// or empty.
QString Home()
{
  const QString lHome = EnvironmentPath("HOME");
  return lHome.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(lHome);
}

// A folder below $HOME; a home of "/" (HOME unset or "/") gives "/name", not "//name".
QString BelowHome(const QString& pName)
{
  const QString lHome = Home();
  return (lHome.endsWith(QLatin1Char('/')) ? lHome.chopped(1) : lHome) + QLatin1Char('/') + pName;
}

// An XDG base directory: the variable when it holds an absolute path, else the default
// below $HOME.
QString XdgBase(const char* pVariable, const char* pDefaultBelowHome)
{
  const QString lValue = EnvironmentPath(pVariable);
  if (lValue.startsWith(QLatin1Char('/')))
    return lValue;
  return BelowHome(QLatin1String(pDefaultBelowHome));
}

// A user directory from $XDG_CONFIG_HOME/user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents").
// A missing entry gives pDefault below $HOME; an entry that is $HOME itself means the folder
// is switched off (""), as xdg-user-dirs defines.
QString XdgUserDir(const QString& pKey, const char* pDefaultBelowHome)
{
  const QByteArray lName = EncodeFileName(XdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/user-dirs.dirs"));
  QByteArray lContent;
  if (const int lHandle = OpenRegularFileAt(AT_FDCWD, lName.constData()); lHandle >= 0) {
    const bool lRead = ReadRegularFile(lHandle, cMaxUserDirsFileSize, lContent);
    ::close(lHandle);
    if (!lRead)
      lContent.clear(); // too long to be the file xdg-user-dirs writes: the defaults apply
  }
  for (const QByteArray& lBytes : lContent.split('\n')) {
    const QString lLine = DecodeFileName(lBytes).trimmed();
    if (!lLine.startsWith(pKey + QLatin1Char('=')))
      continue;
    QString lValue = lLine.mid(pKey.size() + 1).trimmed();
    if (lValue.size() >= 2 && lValue.startsWith(QLatin1Char('"')) && lValue.endsWith(QLatin1Char('"')))
      lValue = lValue.mid(1, lValue.size() - 2);
    if (lValue.startsWith(QStringLiteral("$HOME/")))
      lValue = BelowHome(lValue.mid(6));
    else if (lValue == QStringLiteral("$HOME"))
      lValue = Home();
    if (!lValue.startsWith(QLatin1Char('/')))
      break;
    while (lValue.size() > 1 && lValue.endsWith(QLatin1Char('/')))
      lValue.chop(1);
    return lValue == Home() ? QString() : lValue;
  }
  return BelowHome(QLatin1String(pDefaultBelowHome));
}

} // namespace

QString ShellFolderName(TQivShellFolder pFolder)
{
  if (static_cast<int>(pFolder) >= cShellFolderCount)
    return QString();
  return QString::fromLatin1(TEnumNames<TQivShellFolder>::Names[pFolder]);
}

QString GetSpecialFolderPath(TQivShellFolder pFolder)
{
  switch (pFolder) {
  case SF_APPDATA: return XdgBase("XDG_CONFIG_HOME", ".config");
  case SF_LOCAL_APPDATA: return XdgBase("XDG_DATA_HOME", ".local/share");
  case SF_INTERNET_CACHE: return XdgBase("XDG_CACHE_HOME", ".cache");
  case SF_COMMON_APPDATA: return QStringLiteral("/etc/xdg");
  case SF_PROFILE: return Home();
  case SF_DESKTOP:
  case SF_DESKTOPDIRECTORY: return XdgUserDir(QStringLiteral("XDG_DESKTOP_DIR"), "Desktop");
  case SF_PERSONAL: return XdgUserDir(QStringLiteral("XDG_DOCUMENTS_DIR"), "Documents");
  case SF_MYPICTURES: return XdgUserDir(QStringLiteral("XDG_PICTURES_DIR"), "Pictures");
  case SF_MY_MUSIC: return XdgUserDir(QStringLiteral("XDG_MUSIC_DIR"), "Music");
  case SF_MY_VIDEOS: return XdgUserDir(QStringLiteral("XDG_VIDEOS_DIR"), "Videos");
  case SF_DOWNLOADS: return XdgUserDir(QStringLiteral("XDG_DOWNLOAD_DIR"), "Downloads");
  case SF_TEMPLATES: return XdgUserDir(QStringLiteral("XDG_TEMPLATES_DIR"), "Templates");
  case SF_COMMON_DOCUMENTS: return XdgUserDir(QStringLiteral("XDG_PUBLICSHARE_DIR"), "Public");
  default: return QString();
  }
}
