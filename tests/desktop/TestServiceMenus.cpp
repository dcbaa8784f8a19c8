// The folder menus of the file managers: written and removed without a trace, a user's
// Thunar actions kept byte for byte, every command line split into one argument per folder
// (by the desktop entries' quoting rules, by the shell, and by running the Nautilus script
// with a fake program), the validator's word on the desktop files, a uca.xml that is not XML
// and links planted in the way.
#include "desktop/Korvalin.Desktop.ServiceMenus.h"
#include "tests/core/FileTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

const char cUserUca[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<actions>\n"
                        "<action>\n"
                        "\t<icon>utilities-terminal</icon>\n"
                        "\t<name>Open Terminal Here</name>\n"
                        "\t<unique-id>1588156445128813-1</unique-id>\n"
                        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
                        "\t<description>Example for a custom action</description>\n"
                        "\t<patterns>*</patterns>\n"
                        "\t<startup-notify/>\n"
                        "\t<directories/>\n"
                        "</action>\n"
                        "  <!-- mine: keep the spacing -->\n"
                        "  <action><name>Größe &amp; Zeit</name><unique-id>2</unique-id>"
                        "<command>du -sh %F</command><directories/></action>\n"
                        "<action>\n"
                        "\t<name>Search</name>\n"
                        "\t<unique-id>korvalinfan-3</unique-id>\n"
                        "\t<command>catfish --path=%f</command>\n"
                        "\t<directories/>\n"
                        "</action>\n"
                        "</actions>\n";

// Names that the quoting of a command line must keep whole.
const char* const cHardNames[] = {"two  blanks", "quote\"double", "quote'single", "dollar $HOME", "semi;colon",
                                  "back\\slash", "back`tick",     "percent %F",   "star *",       "-dash"};

class ServiceMenus : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    fPlaces = {PathOf(S("data")), PathOf(S("config"))};
    MakeFolder(fPlaces.DataHome);
    MakeFolder(fPlaces.ConfigHome);
  }

  // Every item below pRoot: its kind, mode and content (a link: its target).
  static QMap<QString, QByteArray> Tree(const QString& pRoot)
  {
    QMap<QString, QByteArray> lTree;
    QDirIterator lItems(pRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (lItems.hasNext()) {
      const QString lPath = lItems.next();
      struct stat lStat;
      if (!LStat(lPath, lStat))
        continue;
      QByteArray lEntry = QByteArray::number(lStat.st_mode, 8) + ' ';
      if (S_ISLNK(lStat.st_mode))
        lEntry += QFile::symLinkTarget(lPath).toUtf8();
      else if (S_ISREG(lStat.st_mode))
        lEntry += ReadFile(lPath);
      lTree.insert(lPath.mid(pRoot.size()), lEntry);
    }
    return lTree;
  }
  QMap<QString, QByteArray> Homes() const { return Tree(fFolder.path()); }

  QString Data(const char* pRelative) const { return fPlaces.DataHome + u'/' + S(pRelative); }
  QString Config(const char* pRelative) const { return fPlaces.ConfigHome + u'/' + S(pRelative); }

  // A fake program that writes each argument and a NUL to the file beside it.
  QString FakeProgram()
  {
    const QString lFolder = PathOf(S("bin with 'quote' and $dollar"));
    if (!ExistsRaw(lFolder))
      MakeFolder(lFolder);
    const QString lProgram = lFolder + S("/fake korvalin");
    WriteFile(lProgram, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\n");
    ::chmod(EncodeFileName(lProgram).constData(), 0755);
    return lProgram;
  }
  static QStringList ArgumentsOf(const QString& pProgram)
  {
    QByteArray lText = ReadFile(pProgram + S(".args"));
    QFile::remove(pProgram + S(".args"));
    QStringList lArguments;
    if (lText.isEmpty())
      return lArguments;
    lText.chop(1);
    for (const QByteArray& lArgument : lText.split('\0'))
      lArguments.append(QString::fromUtf8(lArgument));
    return lArguments;
  }

  QStringList HardFolders()
  {
    QStringList lFolders;
    for (const char* lName : cHardNames) {
      lFolders.append(PathOf(S(lName)));
      MakeFolder(lFolders.back());
    }
    return lFolders;
  }

  TServiceMenuPlaces fPlaces;
};

TEST_F(ServiceMenus, WritingThenRemovingLeavesBothHomesAsTheyWere)
{
  struct TCase
  {
    const char* Name;
    std::function<void()> Fill;
  };
  const TCase lCases[] = {
      {"empty homes", [] {}},
      {"the user's own menus",
       [this] {
         MakeFolder(Config("Thunar"));
         WriteFile(Config("Thunar/uca.xml"), cUserUca);
         ::chmod(EncodeFileName(Config("Thunar/uca.xml")).constData(), 0600);
         MakeFolder(Data("nautilus"));
         MakeFolder(Data("nautilus/scripts"));
         WriteFile(Data("nautilus/scripts/Mine"), "#!/bin/sh\n# X-Korvalin-Command is mentioned here\n");
         MakeFolder(Data("kio"));
         MakeFolder(Data("kio/servicemenus"));
         MakeFolder(Data("nemo"));
       }},
  };
  const QList<TServiceMenuCommand> lAll = ServiceMenuCommands(true, true);
  ASSERT_EQ(lAll.size(), 4);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    QDir(fPlaces.DataHome).removeRecursively();
    QDir(fPlaces.ConfigHome).removeRecursively();
    MakeFolder(fPlaces.DataHome);
    MakeFolder(fPlaces.ConfigHome);
    lCase.Fill();
    const QMap<QString, QByteArray> lBefore = Homes();

    ASSERT_NO_THROW(ApplyServiceMenus(lAll, S("/opt/korvalin/korvalin"), fPlaces));
    for (const char* lFile : {"kio/servicemenus/Korvalin.desktop", "kio/servicemenus/Korvalin_Duplicate.desktop",
                              "nautilus/scripts/Scan with Korvalin", "nautilus/scripts/Basic Search with Korvalin"}) {
      struct stat lStat;
      ASSERT_TRUE(LStat(Data(lFile), lStat)) << lFile;
      EXPECT_TRUE(S_ISREG(lStat.st_mode));
      EXPECT_EQ(lStat.st_mode & 0777, 0755u) << lFile; // KDE and Nautilus run executable files only
    }
    EXPECT_TRUE(ExistsRaw(Data("nemo/actions/Korvalin_fs.nemo_action")));
    const QByteArray lUca = ReadFile(Config("Thunar/uca.xml"));
    EXPECT_EQ(lUca.count("<unique-id>korvalin-"), 4);

    // Written again, and then with the main entry only: the others go.
    const QMap<QString, QByteArray> lWritten = Homes();
    ASSERT_NO_THROW(ApplyServiceMenus(lAll, S("/opt/korvalin/korvalin"), fPlaces));
    EXPECT_EQ(Homes(), lWritten);
    ASSERT_NO_THROW(ApplyServiceMenus(ServiceMenuCommands(true, false), S("/opt/korvalin/korvalin"), fPlaces));
    EXPECT_FALSE(ExistsRaw(Data("kio/servicemenus/Korvalin_fs.desktop")));
    EXPECT_FALSE(ExistsRaw(Data("nautilus/scripts/Basic Search with Korvalin")));
    EXPECT_TRUE(ExistsRaw(Data("nautilus/scripts/Scan with Korvalin")));
    EXPECT_EQ(ReadFile(Config("Thunar/uca.xml")).count("<unique-id>korvalin-"), 1);

    ASSERT_NO_THROW(RemoveServiceMenus(fPlaces));
    EXPECT_EQ(Homes(), lBefore);
    ASSERT_NO_THROW(RemoveServiceMenus(fPlaces)); // nothing left to remove
    EXPECT_EQ(Homes(), lBefore);
  }
}

TEST_F(ServiceMenus, TheUsersThunarActionsStayAsTheyAreBesideOurs)
{
  MakeFolder(Config("Thunar"));
  WriteFile(Config("Thunar/uca.xml"), cUserUca);
  ASSERT_NO_THROW(ApplyServiceMenus(ServiceMenuCommands(true, true), S("/usr/bin/korvalin"), fPlaces));
  const QByteArray lMerged = ReadFile(Config("Thunar/uca.xml"));
  // The user's text up to its closing tag is there unchanged, ours follow it.
  const QByteArray lUserHead = QByteArray(cUserUca).chopped(QByteArray("</actions>\n").size());
  EXPECT_TRUE(lMerged.startsWith(lUserHead));
  EXPECT_TRUE(lMerged.endsWith("</action>\n</actions>\n"));
  // Thunar's reading: seven actions, ours with their command lines.
  QXmlStreamReader lReader(lMerged);
  QStringList lIds;
  QStringList lCommands;
  while (!lReader.atEnd()) {
    if (lReader.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (lReader.name() == QLatin1String("unique-id"))
      lIds.append(lReader.readElementText());
    else if (lReader.name() == QLatin1String("command"))
      lCommands.append(lReader.readElementText());
  }
  ASSERT_FALSE(lReader.hasError()) << lReader.errorString().toStdString();
  EXPECT_EQ(lIds,
            (QStringList{S("1588156445128813-1"), S("2"), S("korvalinfan-3"), S("korvalin-Korvalin"),
                         S("korvalin-Korvalin_fs"), S("korvalin-Korvalin_Basic"), S("korvalin-Korvalin_Duplicate")}));
  EXPECT_EQ(lCommands.value(3), S("'/usr/bin/korvalin' /SCAN %F"));
  EXPECT_EQ(lCommands.value(5), S("'/usr/bin/korvalin' /SEARCH /TABS 'Basic Search' /SCAN %F"));
}

TEST_F(ServiceMenus, AUcaXmlThatCannotBeMergedIsLeftUntouchedAndTheErrorSaysWhy)
{
  struct TCase
  {
    QByteArray Content;
    const char* Why;
  };
  const TCase lCases[] = {
      {"<actions><action><name>broken</action></actions>\n", "it is not XML"},
      {"not xml at all", "it is not XML"},
      {"<?xml version=\"1.0\"?>\n<menus><action/></menus>\n", "its root element is not <actions>"},
      {"<actions/>\n", "no closing tag"},
      {"<actions>\xff\xfe</actions>\n", "not UTF-8"},
  };
  MakeFolder(Config("Thunar"));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Content.toStdString());
    WriteFile(Config("Thunar/uca.xml"), lCase.Content);
    try {
      ApplyServiceMenus(ServiceMenuCommands(true, false), S("/usr/bin/korvalin"), fPlaces);
      ADD_FAILURE() << "no error";
    } catch (const EServiceMenuError& lError) {
      EXPECT_TRUE(lError.Message().contains(Config("Thunar/uca.xml"))) << lError.Message().toStdString();
      EXPECT_TRUE(lError.Message().contains(S(lCase.Why))) << lError.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(Config("Thunar/uca.xml")), lCase.Content);
    // The other file managers got their menus all the same.
    EXPECT_TRUE(ExistsRaw(Data("kio/servicemenus/Korvalin.desktop")));
    EXPECT_THROW(RemoveServiceMenus(fPlaces), EServiceMenuError);
    EXPECT_EQ(ReadFile(Config("Thunar/uca.xml")), lCase.Content);
    EXPECT_FALSE(ExistsRaw(Data("kio")));
  }
}

TEST_F(ServiceMenus, LinksAndOtherFilesInTheWayAreNeverFollowedNorTaken)
{
  const QString lOutside = PathOf(S("outside"));
  MakeFolder(lOutside);
  WriteFile(lOutside + S("/victim"), "keep me\n");
  // A link at a file's name is replaced by the file; its target stays as it was.
  MakeFolder(Data("kio"));
  MakeFolder(Data("kio/servicemenus"));
  ASSERT_EQ(::symlink(EncodeFileName(lOutside + S("/victim")).constData(),
                      EncodeFileName(Data("kio/servicemenus/Korvalin.desktop")).constData()),
            0);
  // A link in place of a folder is not walked through.
  ASSERT_EQ(::symlink(EncodeFileName(lOutside).constData(), EncodeFileName(Data("nemo")).constData()), 0);
  // A link at uca.xml is neither read nor replaced.
  MakeFolder(Config("Thunar"));
  ASSERT_EQ(::symlink(EncodeFileName(lOutside + S("/victim")).constData(),
                      EncodeFileName(Config("Thunar/uca.xml")).constData()),
            0);
  // A file of another program at one of the names stays.
  MakeFolder(Data("nautilus"));
  MakeFolder(Data("nautilus/scripts"));
  WriteFile(Data("nautilus/scripts/Scan with Korvalin"), "#!/bin/sh\necho mine\n");

  QString lMessage;
  try {
    ApplyServiceMenus(ServiceMenuCommands(true, false), S("/usr/bin/korvalin"), fPlaces);
  } catch (const EServiceMenuError& lError) {
    lMessage = lError.Message();
  }
  EXPECT_TRUE(lMessage.contains(Data("nemo") + S("\": a symbolic link"))) << lMessage.toStdString();
  EXPECT_TRUE(lMessage.contains(Config("Thunar/uca.xml") + S("\": a symbolic link"))) << lMessage.toStdString();
  EXPECT_TRUE(lMessage.contains(Data("nautilus/scripts/Scan with Korvalin") + S("\": a file of another program")))
      << lMessage.toStdString();
  EXPECT_EQ(ReadFile(lOutside + S("/victim")), "keep me\n");
  EXPECT_EQ(QDir(lOutside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{S("victim")});
  struct stat lStat;
  ASSERT_TRUE(LStat(Data("kio/servicemenus/Korvalin.desktop"), lStat));
  EXPECT_TRUE(S_ISREG(lStat.st_mode));
  EXPECT_EQ(ReadFile(Data("nautilus/scripts/Scan with Korvalin")), "#!/bin/sh\necho mine\n");
  ASSERT_TRUE(LStat(Config("Thunar/uca.xml"), lStat));
  EXPECT_TRUE(S_ISLNK(lStat.st_mode));
}

// The Exec value of a desktop entry's key turned into the program's arguments for pFiles,
// as the desktop entry specification says: the string value's escapes first, then the
// words with their double quotes and backslashes, then the field codes.
QStringList ExpandExec(const QString& pValue, const QStringList& pFiles)
{
  QString lExec;
  for (qsizetype i = 0; i < pValue.size(); ++i) {
    if (pValue.at(i) != u'\\' || i + 1 == pValue.size()) {
      lExec += pValue.at(i);
      continue;
    }
    const QChar lNext = pValue.at(++i);
    lExec += lNext == u's'   ? QChar(u' ')
             : lNext == u'n' ? QChar(u'\n')
             : lNext == u't' ? QChar(u'\t')
             : lNext == u'r' ? QChar(u'\r')
                             : lNext;
  }
  QStringList lArguments;
  QString lWord;
  bool lInWord = false;
  for (qsizetype i = 0; i < lExec.size(); ++i) {
    const QChar lChar = lExec.at(i);
    if (lChar == u' ') {
      if (lInWord)
        lArguments.append(lWord);
      lWord.clear();
      lInWord = false;
    } else if (lChar == u'"') {
      lInWord = true;
      for (++i; i < lExec.size() && lExec.at(i) != u'"'; ++i) {
        if (lExec.at(i) == u'\\' && i + 1 < lExec.size() && QStringLiteral("\"`$\\").contains(lExec.at(i + 1)))
          ++i;
        lWord += lExec.at(i);
      }
    } else {
      lInWord = true;
      lWord += lChar;
    }
  }
  if (lInWord)
    lArguments.append(lWord);
  QStringList lExpanded;
  for (const QString& lArgument : lArguments) {
    if (lArgument == u"%F") {
      lExpanded += pFiles;
      continue;
    }
    QString lText = lArgument;
    lExpanded.append(lText.replace(S("%%"), S("%")));
  }
  return lExpanded;
}

QStringList ExecValues(const QByteArray& pDesktopFile)
{
  QStringList lValues;
  for (const QByteArray& lLine : pDesktopFile.split('\n'))
    if (lLine.startsWith("Exec="))
      lValues.append(QString::fromUtf8(lLine.mid(5)));
  return lValues;
}

TEST_F(ServiceMenus, EveryCommandLineGivesOneArgumentPerFolder)
{
  const QStringList lFolders = HardFolders();
  const QString lProgram = FakeProgram();
  const QList<TServiceMenuCommand> lCommands = ServiceMenuCommands(true, true);
  ASSERT_NO_THROW(ApplyServiceMenus(lCommands, lProgram, fPlaces));
  for (const TServiceMenuCommand& lCommand : lCommands) {
    SCOPED_TRACE(lCommand.Name.toStdString());
    const QStringList lExpected = QStringList{lProgram} + lCommand.Arguments + lFolders;
    const QStringList lArgumentsOnly = lCommand.Arguments + lFolders;

    // Dolphin: the desktop entry's rules.
    const QStringList lExec = ExecValues(ReadFile(Data("kio/servicemenus/") + lCommand.Name + S(".desktop")));
    ASSERT_EQ(lExec.size(), 2);
    for (const QString& lValue : lExec)
      EXPECT_EQ(ExpandExec(lValue, lFolders), lExpected);

    // Nemo (each path in single quotes, Quote=single) and Thunar (each path quoted for the
    // shell): the line split as the shell splits it, then run.
    QStringList lQuoted;
    for (const QString& lFolder : lFolders)
      lQuoted.append(ShellQuoted(lFolder));
    const QStringList lNemoExec = ExecValues(ReadFile(Data("nemo/actions/") + lCommand.Name + S(".nemo_action")));
    ASSERT_EQ(lNemoExec.size(), 1);
    QXmlStreamReader lUca(ReadFile(Config("Thunar/uca.xml")));
    QString lThunarCommand;
    QString lId;
    while (!lUca.atEnd())
      if (lUca.readNext() == QXmlStreamReader::StartElement && lUca.name() == QLatin1String("unique-id"))
        lId = lUca.readElementText();
      else if (lUca.isStartElement() && lUca.name() == QLatin1String("command") &&
               lId == S("korvalin-") + lCommand.Name)
        lThunarCommand = lUca.readElementText();
    // The key file's escapes of Nemo's value first (its backslashes are doubled).
    QString lNemoLine = lNemoExec.front();
    lNemoLine.replace(S("\\\\"), S("\\"));
    for (QString lLine : {lNemoLine, lThunarCommand}) {
      ASSERT_TRUE(lLine.endsWith(S(" %F"))) << lLine.toStdString();
      lLine.replace(S("%F"), lQuoted.join(u' '));
      const TProgramRun lRun = RunProgram(S("/bin/sh"), {S("-c"), S("exec ") + lLine});
      ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
      EXPECT_EQ(ArgumentsOf(lProgram), lArgumentsOnly) << lLine.toStdString();
    }

    // Nautilus: the script run as Nautilus runs it, the selection listed a path a line
    // (with the line break after the last) and passed as arguments.
    const QString lScript = Data("nautilus/scripts/") + lCommand.Caption;
    TProgramOptions lOptions;
    lOptions.Environment.emplace_back("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS",
                                      EncodeFileName(lFolders.join(u'\n') + u'\n'));
    const TProgramRun lRun = RunProgram(lScript, lFolders, lOptions);
    ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    EXPECT_EQ(ArgumentsOf(lProgram), lArgumentsOnly);
  }
}

TEST_F(ServiceMenus, TheNautilusScriptRefusesAListItCannotSplitSafely)
{
  const QString lProgram = FakeProgram();
  ASSERT_NO_THROW(ApplyServiceMenus(ServiceMenuCommands(true, false), lProgram, fPlaces));
  const QString lScript = Data("nautilus/scripts/Scan with Korvalin");
  const QString lA = PathOf(S("a"));
  const QString lB = PathOf(S("b"));
  // A folder named "a" and a line break, holding the folders of the path of b: its list
  // splits into two lines that both name folders that exist.
  const QString lBroken = PathOf(S("a\n")) + lB;
  MakeFolder(lA);
  MakeFolder(lB);
  ASSERT_TRUE(QDir().mkpath(lBroken));
  struct TCase
  {
    QString List;
    QStringList Arguments;
    QStringList Expected; // empty: refused, the program not started
  };
  const TCase lCases[] = {
      {lA + u'\n' + lB + u'\n', {lA, lB}, {S("/SCAN"), lA, lB}},
      {lA + u'\n', {lA}, {S("/SCAN"), lA}},
      {lBroken + u'\n', {lBroken}, {}},       // two lines, one item
      {lA + S("\n\n"), {lA}, {}},             // an empty line
      {S("relative\n"), {S("relative")}, {}}, // no local path
      {QString(), {S("sftp://host/x")}, {}},  // a remote item has no path
      {lA + u'\n' + lB + u'\n', {lA}, {}},    // more lines than items
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.List.toStdString());
    TProgramOptions lOptions;
    lOptions.Environment.emplace_back("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", EncodeFileName(lCase.List));
    const TProgramRun lRun = RunProgram(lScript, lCase.Arguments, lOptions);
    EXPECT_EQ(lRun.ExitCode, lCase.Expected.isEmpty() ? 1 : 0) << lRun.Errors.toStdString();
    EXPECT_EQ(ArgumentsOf(lProgram), lCase.Expected);
  }
}

TEST_F(ServiceMenus, TheDolphinMenusPassTheDesktopEntryValidator)
{
  const QString lValidator = QStandardPaths::findExecutable(S("desktop-file-validate"));
  if (lValidator.isEmpty())
    GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
  ASSERT_NO_THROW(ApplyServiceMenus(ServiceMenuCommands(true, true), FakeProgram(), fPlaces));
  int lChecked = 0;
  for (const QString& lName : QDir(Data("kio/servicemenus")).entryList({S("*.desktop")}, QDir::Files)) {
    const TProgramRun lRun = RunProgram(lValidator, {Data("kio/servicemenus/") + lName});
    EXPECT_TRUE(lRun.Succeeded()) << lName.toStdString() << ": " << lRun.Output.toStdString()
                                  << lRun.Errors.toStdString();
    EXPECT_TRUE(lRun.Output.isEmpty()) << lRun.Output.toStdString(); // no warning nor hint either
    ++lChecked;
  }
  EXPECT_EQ(lChecked, 4);
}

// The launcher the installation puts in place: the validators' word on it and on the
// metainfo, and what its command lines start.
TEST(Launcher, TheLauncherAndTheMetainfoPassTheirValidators)
{
  const QString lLauncher = ProjectPath(S("desktop/data/example.korvalin.Korvalin.desktop"));
  const QString lMetainfo = ProjectPath(S("desktop/data/example.korvalin.Korvalin.metainfo.xml"));
  ASSERT_TRUE(QFile::exists(lLauncher));
  ASSERT_TRUE(QFile::exists(lMetainfo));
  const QString lDesktopValidator = QStandardPaths::findExecutable(S("desktop-file-validate"));
  const QString lAppStream = QStandardPaths::findExecutable(S("appstreamcli"));
  if (lDesktopValidator.isEmpty() || lAppStream.isEmpty())
    GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed (Debian packages desktop-file-utils, "
                    "appstream)";
  TProgramRun lRun = RunProgram(lDesktopValidator, {lLauncher});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Output.toStdString() << lRun.Errors.toStdString();
  EXPECT_TRUE(lRun.Output.isEmpty()) << lRun.Output.toStdString();
  lRun = RunProgram(lAppStream, {S("validate"), S("--no-net"), lMetainfo});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Output.toStdString() << lRun.Errors.toStdString();
  // The metainfo names the launcher by its file name.
  QFile lFile(lMetainfo);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(lFile.readAll().contains("<launchable type=\"desktop-id\">example.korvalin.Korvalin.desktop<"));
}

TEST(Launcher, ItsCommandsScanTheFoldersGivenAndStartTheSearches)
{
  QFile lFile(ProjectPath(S("desktop/data/example.korvalin.Korvalin.desktop")));
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QStringList lExec = ExecValues(lFile.readAll());
  const QStringList lFolders{S("/home/me/two  blanks"), S("/tmp/quote\"d $x;y")};
  const QList<QStringList> lExpected{
      {S("korvalin"), S("/SCAN"), lFolders[0], lFolders[1]},
      {S("korvalin"), S("/SEARCH")},
      {S("korvalin"), S("/SEARCH"), S("/TABS"), S("DuplicatesSearch")},
      {S("korvalin"), S("/SEARCH"), S("/TABS"), S("Basic Search")},
      {S("korvalin"), S("/SEARCH"), S("/TABS"), S("CustomSearch")},
  };
  ASSERT_EQ(lExec.size(), lExpected.size());
  for (qsizetype i = 0; i < lExec.size(); ++i)
    EXPECT_EQ(ExpandExec(lExec[i], lFolders), lExpected[i]) << lExec[i].toStdString();
}

TEST(ServiceMenuQuoting, ArgumentsAreQuotedOnlyWhereTheRulesAsk)
{
  const std::pair<const char*, const char*> cDesktop[] = {
      {"/SCAN", "/SCAN"},
      {"Basic Search", "\"Basic Search\""},
      {"a\"b$c`d\\e", "\"a\\\"b\\$c\\`d\\\\e\""},
      {"50%", "50%%"},
      {"", "\"\""},
      {"semi;colon", "\"semi;colon\""},
  };
  for (const auto& [lArgument, lQuoted] : cDesktop)
    EXPECT_EQ(DesktopExecArgument(S(lArgument)), S(lQuoted)) << lArgument;
  EXPECT_EQ(DesktopEntryValue(S(" a\\b\nc")), S("\\sa\\\\b\\nc"));
  EXPECT_EQ(ShellQuoted(S("it's")), S("'it'\\''s'"));
}

} // namespace
