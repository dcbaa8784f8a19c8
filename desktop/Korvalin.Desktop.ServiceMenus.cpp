#include "desktop/Korvalin.Desktop.ServiceMenus.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char cMark[] = "X-Korvalin-Command=";
const char cMadeMarker[] = ".korvalin-made";
const char cThunarIdPrefix[] = "korvalin-";
const char cIcon[] = "korvalin";
// What a file of the menus may hold at most when it is read back.
constexpr qint64 cReadLimit = 16 * 1024 * 1024;

QString ErrnoText(int pErrno)
{
  return SysErrorMessage(WindowsErrorFromErrno(pErrno));
}

// One folder below a home, opened one name at a time without following a link.
class TMenuFolder
{
public:
  // pRelative below pHome ("kio/servicemenus"); with pCreate the missing folders are made,
  // each marked as made here. False (pError 0) when a folder is missing and pCreate is
  // false; false with pError set when the walk failed.
  bool Open(const QString& pHome, const QString& pRelative, bool pCreate, QString& pError)
  {
    fPath = pHome + QLatin1Char('/') + pRelative;
    int lHome = -1;
    bool lHomeMade = false;
    if (pCreate) {
      if (const int lError = MakeFolderPath(pHome, 0700, &lHome, &lHomeMade)) {
        pError = QStringLiteral("\"%1\": %2").arg(pHome, ErrnoText(lError));
        return false;
      }
    } else {
      lHome = ::open(EncodeFileName(pHome).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (lHome < 0) {
        if (errno != ENOENT)
          pError = QStringLiteral("\"%1\": %2").arg(pHome, ErrnoText(errno));
        return false;
      }
    }
    fLevels.push_back({std::make_unique<TDescriptor>(lHome), QByteArray(), false});
    if (lHomeMade)
      MarkMade(lHome);
    QString lReached = pHome;
    for (const QString& lName : pRelative.split(QLatin1Char('/'))) {
      lReached += QLatin1Char('/') + lName;
      const QByteArray lEncoded = EncodeFileName(lName);
      const int lParent = fLevels.back().Folder->Get();
      int lFolder = OpenFolderBelowStep(lParent, lEncoded.constData(), false);
      bool lMade = false;
      if (lFolder < 0 && errno == ENOENT && pCreate) {
        if (::mkdirat(lParent, lEncoded.constData(), 0700) == 0)
          lMade = true;
        else if (errno != EEXIST) {
          pError = QStringLiteral("\"%1\": %2").arg(lReached, ErrnoText(errno));
          return false;
        }
        lFolder = OpenFolderBelowStep(lParent, lEncoded.constData(), false);
      }
      if (lFolder < 0) {
        if (errno == ELOOP)
          pError = QStringLiteral("\"%1\": %2").arg(lReached, ResStr("a symbolic link, which is not followed"));
        else if (errno != ENOENT || pCreate)
          pError = QStringLiteral("\"%1\": %2").arg(lReached, ErrnoText(errno));
        return false;
      }
      fLevels.push_back({std::make_unique<TDescriptor>(lFolder), lEncoded, lMade});
      if (lMade)
        MarkMade(lFolder);
    }
    return true;
  }

  int Descriptor() const { return fLevels.back().Folder->Get(); }
  const QString& Path() const { return fPath; }
  QString PathOf(const QString& pName) const { return fPath + QLatin1Char('/') + pName; }
  // The name through which the file layer reaches pName in this very folder.
  QString DescriptorPath(const QString& pName) const
  {
    return QStringLiteral("/proc/self/fd/%1/").arg(Descriptor()) + pName;
  }

  // The folders of the walk that were made for the menus and hold nothing but their mark
  // now, deepest first, go.
  void RemoveMadeAndEmpty()
  {
    for (std::size_t i = fLevels.size(); i-- > 1;) {
      const int lFolder = fLevels[i].Folder->Get();
      bool lMarked = false;
      bool lOther = false;
      ListFolderAt(lFolder, [&](int, const char* pName, unsigned char) {
        if (std::strcmp(pName, cMadeMarker) == 0)
          lMarked = true;
        else
          lOther = true;
        return !lOther;
      });
      if (!lMarked || lOther)
        return;
      ::unlinkat(lFolder, cMadeMarker, 0);
      if (::unlinkat(fLevels[i - 1].Folder->Get(), fLevels[i].Name.constData(), AT_REMOVEDIR) != 0)
        return;
    }
  }

private:
  static void MarkMade(int pFolder)
  {
    const int lFile = ::openat(pFolder, cMadeMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lFile >= 0)
      ::close(lFile);
  }

  struct TLevel
  {
    std::unique_ptr<TDescriptor> Folder;
    QByteArray Name; // in the folder before
    bool Made;
  };
  std::vector<TLevel> fLevels;
  QString fPath;
};

// The content of the regular file pName in pFolder (no link followed); nullopt with pErrno
// when it cannot be read (ENOENT: there is none). pStat receives its status.
std::optional<QByteArray> ReadAt(int pFolder, const QString& pName, int& pErrno, struct stat* pStat = nullptr)
{
  TDescriptor lFile(OpenRegularFileAt(pFolder, EncodeFileName(pName).constData(), pStat, false));
  QByteArray lContent;
  if (lFile.Get() < 0 || !ReadRegularFile(lFile.Get(), cReadLimit, lContent)) {
    pErrno = errno;
    return std::nullopt;
  }
  pErrno = 0;
  return lContent;
}

// Replaces pName in pFolder with pContent (mode pMode for a new file; a replaced one keeps
// its own). Raises EServiceMenuError naming the file.
void WriteAt(const TMenuFolder& pFolder, const QString& pName, const QByteArray& pContent, mode_t pMode, bool pKeepMode)
{
  try {
    TReportFile lFile(pFolder.DescriptorPath(pName), TReportFile::TKind::Replace);
    lFile.Write(pContent.constData(), pContent.size());
    if (!pKeepMode)
      lFile.SetPermissions(pMode);
    lFile.Commit();
  } catch (const Exception& lError) {
    QString lMessage = lError.Message();
    lMessage.replace(pFolder.DescriptorPath(pName), pFolder.PathOf(pName));
    throw EServiceMenuError(lMessage);
  }
}

bool IsOurs(const QByteArray& pContent)
{
  return pContent.startsWith(cMark) || pContent.contains(QByteArray("\n") + cMark) ||
         pContent.contains(QByteArray("\n# ") + cMark);
}

// The bare argument where the shell would take it as it stands, else ShellQuoted.
QString ShellWord(const QString& pArgument)
{
  static const QString cPlain = QStringLiteral("/.-_+=:,@");
  const bool lPlain = !pArgument.isEmpty() && std::all_of(pArgument.cbegin(), pArgument.cend(), [](QChar pChar) {
    return (pChar.unicode() < 128 && pChar.isLetterOrNumber()) || cPlain.contains(pChar);
  });
  return lPlain ? pArgument : ShellQuoted(pArgument);
}

QString ShellCommand(const QString& pExecutable, const QStringList& pArguments)
{
  QStringList lWords{ShellQuoted(pExecutable)};
  for (const QString& lArgument : pArguments)
    lWords.append(ShellWord(lArgument));
  return lWords.join(QLatin1Char(' '));
}

QString DesktopExec(const QString& pExecutable, const QStringList& pArguments)
{
  QStringList lWords{DesktopExecArgument(pExecutable)};
  for (const QString& lArgument : pArguments)
    lWords.append(DesktopExecArgument(lArgument));
  lWords.append(QStringLiteral("%F"));
  return DesktopEntryValue(lWords.join(QLatin1Char(' ')));
}

// ---- The file managers whose menus are files of their own ------------------------------------

struct TFileManager
{
  const char* Folder; // below the data home
  mode_t Mode;        // of a new file
  QString (*FileName)(const TServiceMenuCommand&);
  QByteArray (*Content)(const TServiceMenuCommand&, const QString& pExecutable);
  bool ShellCommandLine; // the command line is split as the shell splits words
};

QString DolphinFileName(const TServiceMenuCommand& pCommand)
{
  return pCommand.Name + QStringLiteral(".desktop");
}

QByteArray DolphinContent(const TServiceMenuCommand& pCommand, const QString& pExecutable)
{
  const QString lExec = DesktopExec(pExecutable, pCommand.Arguments);
  const QString lCaption = DesktopEntryValue(pCommand.Caption);
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=%1\n"
                        "NoDisplay=true\n"
                        "Icon=%2\n"
                        "Exec=%3\n"
                        "MimeType=inode/directory;\n"
                        "Actions=run;\n"
                        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                        "X-KDE-Priority=TopLevel\n"
                        "%4%5\n"
                        "\n"
                        "[Desktop Action run]\n"
                        "Name=%1\n"
                        "Icon=%2\n"
                        "Exec=%3\n")
      .arg(lCaption, QLatin1String(cIcon), lExec, QLatin1String(cMark), pCommand.Name)
      .toUtf8();
}

QString NautilusFileName(const TServiceMenuCommand& pCommand)
{
  QString lName = pCommand.Caption;
  lName.replace(QLatin1Char('/'), QLatin1Char('-'));
  return lName;
}

QByteArray NautilusContent(const TServiceMenuCommand& pCommand, const QString& pExecutable)
{
  return QStringLiteral("#!/bin/sh\n"
                        "# %1%2\n"
                        "# Nautilus lists the selected items one a line and passes them as arguments too. A\n"
                        "# name holding a line break cannot be told apart in the list, so a list that does\n"
                        "# not match the arguments item for item is refused; no item is ever run as code.\n"
                        "refuse() {\n"
                        "  echo \"%3\" >&2\n"
                        "  exit 1\n"
                        "}\n"
                        "nl='\n"
                        "'\n"
                        "count=$#\n"
                        "list=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS%\"$nl\"}\n"
                        "set --\n"
                        "if [ -n \"$list\" ]; then\n"
                        "  while :; do\n"
                        "    case $list in\n"
                        "      *\"$nl\"*) item=${list%%\"$nl\"*}; list=${list#*\"$nl\"}; more=1 ;;\n"
                        "      *) item=$list; more=0 ;;\n"
                        "    esac\n"
                        "    case $item in\n"
                        "      /*) [ -e \"$item\" ] || refuse ;;\n"
                        "      *) refuse ;;\n"
                        "    esac\n"
                        "    set -- \"$@\" \"$item\"\n"
                        "    [ \"$more\" = 1 ] || break\n"
                        "  done\n"
                        "fi\n"
                        "[ \"$#\" -eq \"$count\" ] || refuse\n"
                        "[ \"$#\" -gt 0 ] || exit 0\n"
                        "exec %4 \"$@\"\n")
      .arg(QLatin1String(cMark), pCommand.Name,
           ResStr("The selection holds a name that is not a local path or holds a line break."),
           ShellCommand(pExecutable, pCommand.Arguments))
      .toUtf8();
}

QString NemoFileName(const TServiceMenuCommand& pCommand)
{
  return pCommand.Name + QStringLiteral(".nemo_action");
}

QByteArray NemoContent(const TServiceMenuCommand& pCommand, const QString& pExecutable)
{
  // Quote=single: each path of %F arrives in single quotes, a quote in it as '\''.
  return QStringLiteral("[Nemo Action]\n"
                        "Name=%1\n"
                        "Comment=%1\n"
                        "Exec=%2 %F\n"
                        "Icon-Name=%3\n"
                        "Selection=notnone\n"
                        "Extensions=dir;\n"
                        "Quote=single\n"
                        "%4%5\n")
      .arg(DesktopEntryValue(pCommand.Caption), DesktopEntryValue(ShellCommand(pExecutable, pCommand.Arguments)),
           QLatin1String(cIcon), QLatin1String(cMark), pCommand.Name)
      .toUtf8();
}

const TFileManager cFileManagers[] = {
    {"kio/servicemenus", 0755, &DolphinFileName, &DolphinContent, false},
    {"nautilus/scripts", 0755, &NautilusFileName, &NautilusContent, false},
    {"nemo/actions", 0644, &NemoFileName, &NemoContent, true},
};

// Writes the commands of one file manager and removes its others; the error, or empty.
QString ApplyFileManager(const TFileManager& pManager, const QList<TServiceMenuCommand>& pCommands,
                         const QString& pExecutable, const TServiceMenuPlaces& pPlaces)
{
  TMenuFolder lFolder;
  QString lError;
  if (!lFolder.Open(pPlaces.DataHome, QString::fromLatin1(pManager.Folder), !pCommands.isEmpty(), lError))
    return lError;
  QStringList lErrors;
  if (pManager.ShellCommandLine && (pExecutable.contains(QLatin1Char('%')) || pExecutable.contains(QLatin1Char('\n'))))
    lErrors.append(
        QStringLiteral("\"%1\": %2").arg(lFolder.Path(), ResStr("the program's path holds '%' or a line break")));
  QSet<QString> lWritten;
  for (const TServiceMenuCommand& lCommand : pCommands) {
    if (!lErrors.isEmpty())
      break;
    const QString lName = pManager.FileName(lCommand);
    int lErrno = 0;
    struct stat lStat;
    const std::optional<QByteArray> lFormer = ReadAt(lFolder.Descriptor(), lName, lErrno, &lStat);
    if (lFormer && !IsOurs(*lFormer)) {
      lErrors.append(QStringLiteral("\"%1\": %2").arg(lFolder.PathOf(lName), ResStr("a file of another program")));
      continue;
    }
    if (lFormer && lStat.st_uid != ::geteuid()) {
      lErrors.append(QStringLiteral("\"%1\": %2").arg(lFolder.PathOf(lName), ResStr("a file of another user")));
      continue;
    }
    // A link or other item at the name is replaced by the file; a folder is not.
    if (!lFormer && lErrno != ENOENT && lErrno != ELOOP && lErrno != EOPNOTSUPP) {
      lErrors.append(QStringLiteral("\"%1\": %2").arg(lFolder.PathOf(lName), ErrnoText(lErrno)));
      continue;
    }
    const QByteArray lContent = pManager.Content(lCommand, pExecutable);
    if (lFormer && *lFormer == lContent && (lStat.st_mode & 07777) == pManager.Mode) {
      lWritten.insert(lName); // as it should be: a start that reads the settings writes nothing
      continue;
    }
    try {
      WriteAt(lFolder, lName, lContent, pManager.Mode, false);
      lWritten.insert(lName);
    } catch (const EServiceMenuError& lWriteError) {
      lErrors.append(lWriteError.Message());
    }
  }
  // The program's files not written now: former commands, or captions of another language.
  QStringList lStale;
  ListFolderAt(lFolder.Descriptor(), [&](int, const char* pName, unsigned char) {
    const QString lName = DecodeFileName(QByteArray(pName));
    if (!lWritten.contains(lName) && lName != QLatin1String(cMadeMarker))
      lStale.append(lName);
    return true;
  });
  for (const QString& lName : lStale) {
    int lErrno = 0;
    struct stat lStat;
    const std::optional<QByteArray> lContent = ReadAt(lFolder.Descriptor(), lName, lErrno, &lStat);
    if (lContent && IsOurs(*lContent) && lStat.st_uid == ::geteuid() &&
        ::unlinkat(lFolder.Descriptor(), EncodeFileName(lName).constData(), 0) != 0)
      lErrors.append(QStringLiteral("\"%1\": %2").arg(lFolder.PathOf(lName), ErrnoText(errno)));
  }
  if (pCommands.isEmpty())
    lFolder.RemoveMadeAndEmpty();
  return lErrors.join(QLatin1Char('\n'));
}

// ---- Thunar's custom actions ----------------------------------------------------------------

const char cThunarEmpty[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

QString ThunarAction(const TServiceMenuCommand& pCommand, const QString& pExecutable)
{
  return QStringLiteral("<action>\n"
                        "\t<icon>%1</icon>\n"
                        "\t<name>%2</name>\n"
                        "\t<submenu></submenu>\n"
                        "\t<unique-id>%3%4</unique-id>\n"
                        "\t<command>%5 %F</command>\n"
                        "\t<description>%2</description>\n"
                        "\t<range>*</range>\n"
                        "\t<patterns>*</patterns>\n"
                        "\t<directories/>\n"
                        "</action>\n")
      .arg(QLatin1String(cIcon), pCommand.Caption.toHtmlEscaped(), QLatin1String(cThunarIdPrefix),
           pCommand.Name.toHtmlEscaped(), ShellCommand(pExecutable, pCommand.Arguments).toHtmlEscaped());
}

// pText without the program's actions and with pActions before its closing </actions>; an
// error text (why the file is left alone) instead when it cannot be merged.
std::optional<QString> MergeThunarActions(const QString& pText, const QString& pActions, QString& pError)
{
  struct TRange
  {
    qsizetype Begin;
    qsizetype End;
  };
  QList<TRange> lOurs;
  qsizetype lClosing = -1;
  QXmlStreamReader lReader(pText);
  // The reader's offset is the end of the token just read; a tag begins at the last '<'
  // before it (no '<' stands inside a tag).
  const auto lTagBegin = [&lReader, &pText] { return pText.lastIndexOf(u'<', lReader.characterOffset() - 1); };
  qsizetype lAction = -1;
  QString lId;
  int lDepth = 0;
  while (!lReader.atEnd()) {
    const QXmlStreamReader::TokenType lToken = lReader.readNext();
    if (lReader.hasError())
      break;
    if (lToken == QXmlStreamReader::StartElement) {
      ++lDepth;
      if (lDepth == 1 && lReader.name() != QLatin1String("actions")) {
        pError = ResStr("its root element is not <actions>");
        return std::nullopt;
      }
      if (lDepth == 2 && lReader.name() == QLatin1String("action")) {
        lAction = lTagBegin();
        lId.clear();
      } else if (lDepth == 3 && lAction >= 0 && lReader.name() == QLatin1String("unique-id")) {
        lId = lReader.readElementText();
        if (lReader.hasError())
          break;
        --lDepth;
      }
    } else if (lToken == QXmlStreamReader::EndElement) {
      if (lDepth == 2 && lAction >= 0) {
        if (lId.startsWith(QLatin1String(cThunarIdPrefix)))
          lOurs.append({lAction, lReader.characterOffset()});
        lAction = -1;
      } else if (lDepth == 1) {
        lClosing = lTagBegin();
        if (lClosing < 0 || !QStringView(pText).mid(lClosing).startsWith(u"</")) {
          pError = ResStr("its <actions> element has no closing tag to add to");
          return std::nullopt;
        }
      }
      --lDepth;
    }
  }
  if (lReader.hasError()) {
    pError = ResStr("it is not XML (%1, line %2, column %3)")
                 .arg(lReader.errorString())
                 .arg(lReader.lineNumber())
                 .arg(lReader.columnNumber());
    return std::nullopt;
  }
  if (lClosing < 0) {
    pError = ResStr("it holds no <actions> element");
    return std::nullopt;
  }
  QString lHead = pText.left(lClosing);
  for (qsizetype i = lOurs.size(); i-- > 0;) {
    qsizetype lEnd = lOurs[i].End;
    if (lEnd < lHead.size() && lHead.at(lEnd) == QLatin1Char('\n'))
      ++lEnd;
    lHead.remove(lOurs[i].Begin, lEnd - lOurs[i].Begin);
  }
  return lHead + pActions + pText.mid(lClosing);
}

QString ApplyThunar(const QList<TServiceMenuCommand>& pCommands, const QString& pExecutable,
                    const TServiceMenuPlaces& pPlaces)
{
  TMenuFolder lFolder;
  QString lError;
  if (!lFolder.Open(pPlaces.ConfigHome, QStringLiteral("Thunar"), !pCommands.isEmpty(), lError))
    return lError;
  const QString lName = QStringLiteral("uca.xml");
  const auto lFail = [&](const QString& pWhy) { return QStringLiteral("\"%1\": %2").arg(lFolder.PathOf(lName), pWhy); };
  if (pExecutable.contains(QLatin1Char('%')) || pExecutable.contains(QLatin1Char('\n')))
    return lFail(ResStr("the program's path holds '%' or a line break"));
  int lErrno = 0;
  struct stat lStat;
  const std::optional<QByteArray> lFormer = ReadAt(lFolder.Descriptor(), lName, lErrno, &lStat);
  if (!lFormer && lErrno != ENOENT)
    return lFail(lErrno == ELOOP ? ResStr("a symbolic link, which is not followed") : ErrnoText(lErrno));
  if (!lFormer && pCommands.isEmpty()) {
    lFolder.RemoveMadeAndEmpty();
    return QString();
  }
  if (lFormer && lStat.st_uid != ::geteuid())
    return lFail(ResStr("a file of another user"));
  const QByteArray lBytes = lFormer ? *lFormer : QByteArray(cThunarEmpty);
  const QString lText = QString::fromUtf8(lBytes);
  if (lText.toUtf8() != lBytes)
    return lFail(ResStr("it is not UTF-8 text"));
  QString lActions;
  for (const TServiceMenuCommand& lCommand : pCommands)
    lActions += ThunarAction(lCommand, pExecutable);
  const std::optional<QString> lMerged = MergeThunarActions(lText, lActions, lError);
  if (!lMerged)
    return lFail(lError);
  const QByteArray lResult = lMerged->toUtf8();
  if (lFormer && lResult == *lFormer)
    return QString();
  if (lFormer && pCommands.isEmpty() && lResult == cThunarEmpty) {
    // The file was made for the program's actions alone.
    if (::unlinkat(lFolder.Descriptor(), EncodeFileName(lName).constData(), 0) != 0)
      return lFail(ErrnoText(errno));
    lFolder.RemoveMadeAndEmpty();
    return QString();
  }
  try {
    WriteAt(lFolder, lName, lResult, 0644, lFormer.has_value());
  } catch (const EServiceMenuError& lWriteError) {
    return lWriteError.Message();
  }
  return QString();
}

} // namespace

QList<TServiceMenuCommand> ServiceMenuCommands(bool pMain, bool pFileSearch)
{
  QList<TServiceMenuCommand> lCommands;
  const QString lScan = QStringLiteral("/SCAN");
  if (pMain)
    lCommands.append({QStringLiteral("Korvalin"), ResStr("Scan with Korvalin"), {lScan}});
  if (pFileSearch) {
    const QString lSearch = QStringLiteral("/SEARCH");
    const QString lTabs = QStringLiteral("/TABS");
    lCommands.append({QStringLiteral("Korvalin_fs"),
                      ResStr("Search with Korvalin"),
                      {lSearch, lTabs, QStringLiteral("CustomSearch"), lScan}});
    lCommands.append({QStringLiteral("Korvalin_Basic"),
                      ResStr("Basic Search with Korvalin"),
                      {lSearch, lTabs, QStringLiteral("Basic Search"), lScan}});
    lCommands.append({QStringLiteral("Korvalin_Duplicate"),
                      ResStr("Find Duplicates with Korvalin"),
                      {QStringLiteral("/SEARCH:Start"), lTabs, QStringLiteral("Duplicate Search"), lScan}});
  }
  return lCommands;
}

TServiceMenuPlaces TServiceMenuPlaces::OfUser()
{
  return {DataHomeFolder(), ConfigHomeFolder()};
}

void ApplyServiceMenus(const QList<TServiceMenuCommand>& pCommands, const QString& pExecutable,
                       const TServiceMenuPlaces& pPlaces)
{
  QStringList lErrors;
  for (const TFileManager& lManager : cFileManagers)
    if (const QString lError = ApplyFileManager(lManager, pCommands, pExecutable, pPlaces); !lError.isEmpty())
      lErrors.append(lError);
  if (const QString lError = ApplyThunar(pCommands, pExecutable, pPlaces); !lError.isEmpty())
    lErrors.append(lError);
  if (!lErrors.isEmpty())
    throw EServiceMenuError(lErrors.join(QLatin1Char('\n')));
}

void RemoveServiceMenus(const TServiceMenuPlaces& pPlaces)
{
  ApplyServiceMenus({}, QString(), pPlaces);
}

QString DesktopExecArgument(const QString& pArgument)
{
  static const QString cReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString lArgument = pArgument;
  lArgument.replace(QLatin1Char('%'), QStringLiteral("%%"));
  const bool lQuote = pArgument.isEmpty() ||
                      std::any_of(pArgument.cbegin(), pArgument.cend(), [](QChar c) { return cReserved.contains(c); });
  if (!lQuote)
    return lArgument;
  QString lQuoted = QStringLiteral("\"");
  for (const QChar lChar : lArgument) {
    if (lChar == QLatin1Char('"') || lChar == QLatin1Char('`') || lChar == QLatin1Char('$') ||
        lChar == QLatin1Char('\\'))
      lQuoted += QLatin1Char('\\');
    lQuoted += lChar;
  }
  return lQuoted + QLatin1Char('"');
}

QString DesktopEntryValue(const QString& pValue)
{
  QString lValue;
  for (qsizetype i = 0; i < pValue.size(); ++i) {
    const QChar lChar = pValue.at(i);
    if (lChar == QLatin1Char('\\'))
      lValue += QStringLiteral("\\\\");
    else if (lChar == QLatin1Char('\n'))
      lValue += QStringLiteral("\\n");
    else if (lChar == QLatin1Char('\t'))
      lValue += QStringLiteral("\\t");
    else if (lChar == QLatin1Char('\r'))
      lValue += QStringLiteral("\\r");
    else if (lChar == QLatin1Char(' ') && i == 0)
      lValue += QStringLiteral("\\s");
    else
      lValue += lChar;
  }
  return lValue;
}

QString ShellQuoted(const QString& pArgument)
{
  QString lQuoted = pArgument;
  lQuoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + lQuoted + QLatin1Char('\'');
}
