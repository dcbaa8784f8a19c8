#include "core/paths/Qiv.Shell.SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "platform/Platform.FileNames.h"

#include <fcntl.h>

namespace {

const char* const cNames[cShellFolderCount] = {
  "SF_FILESYSTEMFOLDER", "SF_BITBUCKET", "SF_CONTROLS", "SF_DESKTOP", "SF_DESKTOPDIRECTORY", "SF_DRIVES",
  "SF_FONTS", "SF_NETHOOD", "SF_NETWORK", "SF_PERSONAL", "SF_PRINTERS", "SF_PROGRAMS", "SF_RECENT", "SF_SENDTO",
  "SF_STARTMENU", "SF_STARTUP", "SF_TEMPLATES", "SF_FAVORITES", "SF_COMMON_STARTMENU", "SF_COMMON_STARTUP",
  "SF_COMMON_DESKTOPDIRECTORY", "SF_APPDATA", "SF_PRINTHOOD", "SF_COMMON_FAVORITES", "SF_INTERNET_CACHE",
  "SF_COOKIES", "SF_HISTORY", "SF_COMMON_PROGRAMS", "SF_ALTSTARTUP", "SF_COMMON_APPDATA",
  "SF_COMMON_DOCUMENTS", "SF_INTERNET", "SF_LOCAL_APPDATA", "SF_MYPICTURES", "SF_PROGRAM_FILES", "SF_SYSTEM",
  "SF_PROGRAM_FILES_COMMON", "SF_WINDOWS", "SF_PROGRAM_FILESX86", "SF_PROGRAM_FILES_COMMONX86",
  "SF_SYSTEMX86", "SF_MY_MUSIC", "SF_MY_VIDEOS", "SF_LIBRARIES", "SF_LIBRARY_DOCUMENTS",
  "SF_LIBRARY_PICTURES", "SF_LIBRARY_MUSIC", "SF_LIBRARY_VIDEOS", "SF_LIBRARY_PUBLIC", "SF_PROFILE",
  "SF_HOME_GROUP", "SF_LINKS", "SF_QUICKACCESS", "SF_DOWNLOADS", "SF_ONEDRIVE", "SF_QUICKLAUNCH", "SF_UNKNOWN",
  "SF_INVALID"};

QString Home()
{
  return QDir::homePath();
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
  const QString lValue = qEnvironmentVariable(pVariable);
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
  const int lHandle = ::open(lName.constData(), O_RDONLY | O_CLOEXEC);
  QFile lFile;
  if (lHandle >= 0 && lFile.open(lHandle, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
  {
    QTextStream lStream(&lFile);
    while (!lStream.atEnd())
    {
      const QString lLine = lStream.readLine().trimmed();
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
  }
  return BelowHome(QLatin1String(pDefaultBelowHome));
}

} // namespace

QString ShellFolderName(TQivShellFolder pFolder)
{
  if (static_cast<int>(pFolder) >= cShellFolderCount)
    return QString();
  return QString::fromLatin1(cNames[pFolder]);
}

QString GetSpecialFolderPath(TQivShellFolder pFolder)
{
  switch (pFolder)
  {
  case SF_APPDATA:
    return XdgBase("XDG_CONFIG_HOME", ".config");
  case SF_LOCAL_APPDATA:
    return XdgBase("XDG_DATA_HOME", ".local/share");
  case SF_INTERNET_CACHE:
    return XdgBase("XDG_CACHE_HOME", ".cache");
  case SF_COMMON_APPDATA:
    return QStringLiteral("/etc/xdg");
  case SF_PROFILE:
    return Home();
  case SF_DESKTOP:
  case SF_DESKTOPDIRECTORY:
    return XdgUserDir(QStringLiteral("XDG_DESKTOP_DIR"), "Desktop");
  case SF_PERSONAL:
    return XdgUserDir(QStringLiteral("XDG_DOCUMENTS_DIR"), "Documents");
  case SF_MYPICTURES:
    return XdgUserDir(QStringLiteral("XDG_PICTURES_DIR"), "Pictures");
  case SF_MY_MUSIC:
    return XdgUserDir(QStringLiteral("XDG_MUSIC_DIR"), "Music");
  case SF_MY_VIDEOS:
    return XdgUserDir(QStringLiteral("XDG_VIDEOS_DIR"), "Videos");
  case SF_DOWNLOADS:
    return XdgUserDir(QStringLiteral("XDG_DOWNLOAD_DIR"), "Downloads");
  case SF_TEMPLATES:
    return XdgUserDir(QStringLiteral("XDG_TEMPLATES_DIR"), "Templates");
  case SF_COMMON_DOCUMENTS:
    return XdgUserDir(QStringLiteral("XDG_PUBLICSHARE_DIR"), "Public");
  default:
    return QString();
  }
}
