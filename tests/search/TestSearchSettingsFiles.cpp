// Saved, loaded and scheduled search settings files: where scheduled files go and with which
// rights, that no link found at a name is followed, what of a ZIP archive is read, the
// window's own file name kept over every load, and the files an unattended run refuses.
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "search/settings/Search.SettingsFiles.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TPresenterID cSettingsFilesSearch{QStringLiteral("{5A1E0C3B-7D24-4E6F-9B81-2C3D4E5F6A70}")};

// Settings that differ from the defaults in every kind of value the file holds.
Ref<TFileSearchOptions> DistinctSearchOptions()
{
  // A new object on each call, so a test can change or save one and compare with another.
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->ActiveSearchIDs = {cSettingsFilesSearch, PresenterIDDuplicatesSearch};
  lOptions->UseExcludeFilterIDs = {PresenterIDBasicSearch};
  // The leading "-" marks an unchecked path and has to survive as part of the text; the path with
  // a blank has to come back as one entry.
  lOptions->ScanPaths = {QStringLiteral("/data"), QStringLiteral("-/old"), QStringLiteral("/with blank")};
  lOptions->FollowReparsePoints = true;
  lOptions->DuplicatesSmallCheckSumSize = 4096;
  lOptions->BasicSearchLastUsed = QStringLiteral("name:*.txt");
  return lOptions;
}

// Compares exactly the values that DistinctSearchOptions sets. A value added there needs a line
// here too, or its loss in the file goes unnoticed.
void ExpectSameSearchOptions(const TFileSearchOptions& pRead, const TFileSearchOptions& pWritten)
{
  EXPECT_EQ(pRead.ActiveSearchIDs, pWritten.ActiveSearchIDs);
  EXPECT_EQ(pRead.UseExcludeFilterIDs, pWritten.UseExcludeFilterIDs);
  EXPECT_EQ(pRead.ScanPaths, pWritten.ScanPaths);
  EXPECT_EQ(pRead.FollowReparsePoints, pWritten.FollowReparsePoints);
  EXPECT_EQ(pRead.DuplicatesSmallCheckSumSize, pWritten.DuplicatesSmallCheckSumSize);
  EXPECT_EQ(pRead.BasicSearchLastUsed, pWritten.BasicSearchLastUsed);
}

// Points the user's configuration folder at pFolder while it lives.
class TSettingsFilesConfigHome
{
public:
  // The environment belongs to the whole process, so the object has to exist before the scheduled
  // folder is asked for. If the variable was unset before, it is left empty afterwards, which the
  // XDG rules treat like unset.
  explicit TSettingsFilesConfigHome(const QString& pFolder)
      : fFormer(qgetenv("XDG_CONFIG_HOME"))
  {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pFolder));
  }
  ~TSettingsFilesConfigHome() { qputenv("XDG_CONFIG_HOME", fFormer); }
  // A copy would write the former value back a second time, at a moment of its own.
  TSettingsFilesConfigHome(const TSettingsFilesConfigHome&) = delete;
  TSettingsFilesConfigHome& operator=(const TSettingsFilesConfigHome&) = delete;

private:
  QByteArray fFormer;
};

// No umask while it lives, so that the rights of a file are only those its writer gives.
class TSettingsFilesNoUmask
{
public:
  // umask returns the former mask while setting the new one, so one call does both. Under a mask
  // of 077, a writer asking for 0666 would still produce 0600 and pass the checks; with 0 the file
  // shows what was really asked for.
  TSettingsFilesNoUmask()
      : fFormer(::umask(0))
  {
  }
  ~TSettingsFilesNoUmask() { ::umask(fFormer); }
  TSettingsFilesNoUmask(const TSettingsFilesNoUmask&) = delete;
  TSettingsFilesNoUmask& operator=(const TSettingsFilesNoUmask&) = delete;

private:
  mode_t fFormer;
};

// Uses lstat, so a link is reported as a link and not as its target. On failure the mode is 0,
// which is neither a regular file, a folder nor a link, so the type checks of the callers fail for
// a missing path.
struct stat SettingsFileLinkStatus(const QString& pPath)
{
  struct stat lStat = {};
  if (::lstat(QFile::encodeName(pPath).constData(), &lStat) != 0)
    lStat.st_mode = 0;
  return lStat;
}

// A short write counts as failure too. The file is closed when lFile goes out of scope, so the
// content has been flushed before the caller reads it back.
bool WriteSettingsTestFile(const QString& pPath, const QByteArray& pContent)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly) && lFile.write(pContent) == pContent.size();
}

// The text for a failed read differs from all contents the tests write, so a missing file fails a
// comparison instead of passing for an empty one.
QByteArray ReadSettingsTestFile(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<unreadable>");
}

// The value that the section writer of these tests puts into the section "GlobalOptions".
QString ViewOptionOf(const QString& pFile)
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(pFile, QStringLiteral("TFileSearchOptions"), false, false, 0, true);
  QString lValue;
  // coNever keeps the lookup from creating the section. If it is missing, the result stays empty
  // and the store has not moved, so there is no way back to take.
  if (lStore->MoveToChildSection(QStringLiteral("GlobalOptions"), coNever)) {
    lStore->ReadString(QStringLiteral("ViewType"), lValue);
    lStore->MoveToParentSection();
  }
  return lValue;
}

// Leaves the store in the section in which it was found; otherwise whatever is written after it
// would end up inside "GlobalOptions".
const TSearchSettingsSectionWriter cWriteViewOption = [](IOptionsReaderWriter& pStore) {
  pStore.MoveToChildSection(QStringLiteral("GlobalOptions"), coIfNotExists);
  pStore.WriteString(QStringLiteral("ViewType"), QStringLiteral("Details"));
  pStore.MoveToParentSection();
};

// The files below pFolder whose name is pName in any letter case.
QStringList SettingsFilesNamed(const QString& pFolder, const QString& pName)
{
  QStringList lFound;
  // Hidden entries and special files are included, so a file that was unpacked under a dot folder
  // is found as well. Links to folders are not entered, which keeps the search inside pFolder.
  QDirIterator lFiles(pFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (lFiles.hasNext()) {
    const QString lPath = lFiles.next();
    if (lFiles.fileName().compare(pName, Qt::CaseInsensitive) == 0)
      lFound.append(lPath);
  }
  return lFound;
}

} // namespace

TEST(SearchSettingsFiles, SchedulingTwiceMakesTwoPrivateFilesInAPrivateFolderThatLoadBack)
{
  QTemporaryDir lConfig;
  ASSERT_TRUE(lConfig.isValid());
  // Declared after the temporary folder and so destroyed before it: the variable no longer points
  // at the folder when that is removed.
  const TSettingsFilesConfigHome lConfigHome(lConfig.path());
  const TSettingsFilesNoUmask lNoUmask;
  const Ref<TFileSearchOptions> lWritten = DistinctSearchOptions();

  const QString lFirst = ScheduleSearchOptions(*lWritten, cWriteViewOption);
  // The same settings again: the first name is taken now, so a second file with the same beginning
  // but another name is expected, and the first one must stay as it is.
  const QString lSecond = ScheduleSearchOptions(*lWritten, cWriteViewOption);

  const QString lFolder = ScheduledSearchOptionsFolder();
  EXPECT_TRUE(lFolder.startsWith(lConfig.path() + QLatin1Char('/'))) << lFolder.toStdString();
  EXPECT_TRUE(lFolder.endsWith(QStringLiteral("/File Search"))) << lFolder.toStdString();
  EXPECT_EQ(lFirst, lFolder + QStringLiteral("/ScheduledFileSearchOptions.xml"));
  EXPECT_NE(lSecond, lFirst);
  EXPECT_EQ(QFileInfo(lSecond).absolutePath(), lFolder);
  EXPECT_TRUE(QFileInfo(lSecond).fileName().startsWith(QStringLiteral("ScheduledFileSearchOptions")));
  // Two files and nothing else, hidden ones included, so no temporary file of the writer has been
  // left behind.
  EXPECT_EQ(QDir(lFolder).entryList(QDir::Files | QDir::Hidden).size(), 2);

  const struct stat lFolderStatus = SettingsFileLinkStatus(lFolder);
  EXPECT_TRUE(S_ISDIR(lFolderStatus.st_mode));
  // 07777 takes off the file type but keeps the setuid, setgid and sticky bits, so the comparison
  // also rules those out.
  EXPECT_EQ(lFolderStatus.st_mode & 07777, 0700u);
  for (const QString& lFile : {lFirst, lSecond}) {
    SCOPED_TRACE(lFile.toStdString());
    const struct stat lStatus = SettingsFileLinkStatus(lFile);
    EXPECT_TRUE(S_ISREG(lStatus.st_mode));
    EXPECT_EQ(lStatus.st_mode & 07777, 0600u);
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    // Read here by the settings' own reader; the second file is loaded once more below through
    // LoadSearchOptionsFromFile, the way an import takes.
    ASSERT_TRUE(lRead->ReadOptions(lFile));
    ExpectSameSearchOptions(*lRead, *lWritten);
    EXPECT_EQ(ViewOptionOf(lFile), QStringLiteral("Details"));
  }
  const Ref<TFileSearchOptions> lLoaded = Make<TFileSearchOptions>();
  LoadSearchOptionsFromFile(lSecond, *lLoaded);
  ExpectSameSearchOptions(*lLoaded, *lWritten);
}

TEST(SearchSettingsFiles, SchedulingFollowsNoPlantedLinkAndRefusesAFolderOthersHold)
{
  struct TCase
  {
    const char* Name;
    // Prepares the folder of scheduled files pFolder and the victim folder; false to skip.
    std::function<bool(const QString& pFolder, const QString& pVictim)> Plant;
    bool Written;
    const char* Reason; // a part of the refusal
  };
  // QFile::link takes the target first and the name of the link second, so the scheduled name
  // leads to target.xml in the victim folder. A writer that opened that name would overwrite
  // "victim".
  const auto lLinkedVictim = [](const QString& pFolder, const QString& pVictim) {
    return QDir().mkpath(pFolder) && WriteSettingsTestFile(pVictim + QStringLiteral("/target.xml"), "victim") &&
           QFile::link(pVictim + QStringLiteral("/target.xml"),
                       pFolder + QStringLiteral("/ScheduledFileSearchOptions.xml"));
  };
  const TCase cCases[] = {
      {"a link at the scheduled name", lLinkedVictim, true, ""},
      {"a dangling link at the scheduled name",
       [](const QString& pFolder, const QString& pVictim) {
         // made.xml does not exist. A writer that followed the link would create it, which the
         // comparison of the victim folder's listing would show.
         return QDir().mkpath(pFolder) && QFile::link(pVictim + QStringLiteral("/made.xml"),
                                                      pFolder + QStringLiteral("/ScheduledFileSearchOptions.xml"));
       },
       true, ""},
      {"the folder is a link",
       [](const QString& pFolder, const QString& pVictim) {
         // Makes only the parent, because the name of the folder itself has to be free for the
         // link.
         return QDir().mkpath(QFileInfo(pFolder).absolutePath()) && QFile::link(pVictim, pFolder);
       },
       false, "is a symbolic link"},
      {"others can write to the folder",
       [](const QString& pFolder, const QString&) {
         // chmod comes after mkpath, since the umask would cut the rights of a folder at its
         // creation but does not touch chmod.
         return QDir().mkpath(pFolder) && ::chmod(QFile::encodeName(pFolder).constData(), 0777) == 0;
       },
       false, "Group or others can write to the folder"},
      {"the folder belongs to another user",
       [](const QString& pFolder, const QString&) {
         // Giving a folder to another user takes root. Without it the first operand is false,
         // nothing is created and the case is skipped.
         return IsRunningAsRoot() && QDir().mkpath(pFolder) &&
                ::chown(QFile::encodeName(pFolder).constData(), 65534, 65534) == 0;
       },
       false, "belongs to another user"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QTemporaryDir lTop;
    ASSERT_TRUE(lTop.isValid());
    const QString lVictim = lTop.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(lVictim));
    const TSettingsFilesConfigHome lConfigHome(lTop.filePath(QStringLiteral("config")));
    const QString lFolder = ScheduledSearchOptionsFolder();
    if (!lCase.Plant(lFolder, lVictim)) {
      // Skipping is accepted only for an ordinary user; as root, each case has to be prepared, so
      // a broken preparation does not go unnoticed.
      EXPECT_FALSE(IsRunningAsRoot()) << "the case could not be prepared";
      continue;
    }
    const QStringList lVictimBefore = QDir(lVictim).entryList(QDir::Files | QDir::Hidden);
    const QStringList lFolderBefore = QDir(lFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const Ref<TFileSearchOptions> lWritten = DistinctSearchOptions();
    if (lCase.Written) {
      const QString lFile = ScheduleSearchOptions(*lWritten);
      // The planted link occupies the usual name, so the writer has to move on to another one. The
      // link itself must still be there as a link: neither followed nor replaced.
      EXPECT_NE(QFileInfo(lFile).fileName(), QStringLiteral("ScheduledFileSearchOptions.xml"));
      EXPECT_TRUE(S_ISREG(SettingsFileLinkStatus(lFile).st_mode));
      EXPECT_TRUE(S_ISLNK(SettingsFileLinkStatus(lFolder + QStringLiteral("/ScheduledFileSearchOptions.xml")).st_mode));
      const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
      ASSERT_TRUE(lRead->ReadOptions(lFile));
      ExpectSameSearchOptions(*lRead, *lWritten);
    } else {
      try {
        ScheduleSearchOptions(*lWritten);
        ADD_FAILURE() << "the folder was used";
      } catch (const ESearchSettingsFileError& E) {
        EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Current search settings could not be written to: \"")))
            << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QString::fromUtf8(lCase.Reason))) << E.Message().toStdString();
      }
      // Where the folder is a link, this lists the victim folder through it, so a file written
      // there would show here as well.
      EXPECT_EQ(QDir(lFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), lFolderBefore);
    }
    // Whatever a link pointed at stays as it was.
    EXPECT_EQ(QDir(lVictim).entryList(QDir::Files | QDir::Hidden), lVictimBefore);
    // Only the first case plants target.xml. For the others the unchanged listing is the whole
    // check.
    if (lVictimBefore.contains(QStringLiteral("target.xml"))) {
      EXPECT_EQ(ReadSettingsTestFile(lVictim + QStringLiteral("/target.xml")), QByteArray("victim"));
    }
  }
}

TEST(SearchSettingsFiles, ASavedFileIsPrivateAndReplacesWhatIsAtItsNameWithoutFollowingALink)
{
  struct TCase
  {
    const char* Name;
    std::function<bool(const QString& pTarget, const QString& pVictim)> Prepare;
    bool Saved;
  };
  const TCase cCases[] = {
      {"a new file", [](const QString&, const QString&) { return true; }, true},
      {"a file others can read",
       [](const QString& pTarget, const QString&) {
         // The former file has 0666, and 0600 is expected after saving, so the new file must not
         // take over the rights of the one it replaces.
         return WriteSettingsTestFile(pTarget, "former") && ::chmod(QFile::encodeName(pTarget).constData(), 0666) == 0;
       },
       true},
      {"a link to another file",
       [](const QString& pTarget, const QString& pVictim) { return QFile::link(pVictim, pTarget); }, true},
      {"a folder", [](const QString& pTarget, const QString&) { return QDir().mkpath(pTarget); }, false},
  };
  const TSettingsFilesNoUmask lNoUmask;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // A new folder for each case, since the listing at the end expects exactly the target and the
    // victim.
    QTemporaryDir lFolder;
    ASSERT_TRUE(lFolder.isValid());
    const QString lTarget = lFolder.filePath(QStringLiteral("saved.xml"));
    const QString lVictim = lFolder.filePath(QStringLiteral("victim.xml"));
    ASSERT_TRUE(WriteSettingsTestFile(lVictim, "victim"));
    ASSERT_TRUE(lCase.Prepare(lTarget, lVictim));
    const Ref<TFileSearchOptions> lWritten = DistinctSearchOptions();
    if (lCase.Saved) {
      SaveSearchOptionsToFile(*lWritten, lTarget, cWriteViewOption);
      const struct stat lStatus = SettingsFileLinkStatus(lTarget);
      EXPECT_TRUE(S_ISREG(lStatus.st_mode));
      EXPECT_EQ(lStatus.st_mode & 07777, 0600u);
      const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
      ASSERT_TRUE(lRead->ReadOptions(lTarget));
      ExpectSameSearchOptions(*lRead, *lWritten);
      EXPECT_EQ(ViewOptionOf(lTarget), QStringLiteral("Details"));
    } else {
      // A folder at the target's name cannot be replaced by a file, so saving has to fail with the
      // system's error, leave the folder standing and clear away anything it wrote beside it.
      EXPECT_THROW(SaveSearchOptionsToFile(*lWritten, lTarget), EOSError);
      EXPECT_TRUE(S_ISDIR(SettingsFileLinkStatus(lTarget).st_mode));
    }
    EXPECT_EQ(ReadSettingsTestFile(lVictim), QByteArray("victim"));
    // Nothing is left beside the target.
    EXPECT_EQ(QDir(lFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("saved.xml"), QStringLiteral("victim.xml")}));
  }
}

TEST(SearchSettingsFiles, OfAZipArchiveOnlyTheSettingsEntryIsReadAndNoArchiveNameMakesAFile)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TFileSearchOptions> lWritten = DistinctSearchOptions();
  const QString lDocumentFile = lFolder.filePath(QStringLiteral("document.xml"));
  SaveSearchOptionsToFile(*lWritten, lDocumentFile);
  // The bytes of a file really saved serve as the content of the entries, so a case that does not
  // load fails because of the entry's name or kind and not because of its content.
  const QByteArray lDocument = ReadSettingsTestFile(lDocumentFile);
  const QString lNoEntry =
      QStringLiteral("No matching file named \"FileSearchOptions.xml\" found in the given zip archive.");
  struct TCase
  {
    const char* Name;
    QList<TRawZipEntry> Entries;
    bool Loads;
  };
  // The last part of an entry's name decides, in any letter case, and a backslash separates as
  // well for host 0. The folders before it only help to find the entry and never become a path, so
  // ../../ and /tmp/ load like the others. The name has to match to its end, which leaves out the
  // .bak entry. 0120777 is the Unix mode of a symbolic link, whose content would be a target and
  // not a document.
  const TCase cCases[] = {
      {"the entry in a subfolder",
       {{"notes.txt", "notes"}, {"export/settings/FileSearchOptions.xml", lDocument}},
       true},
      {"another letter case from a Windows host", {{"Saved\\fileSEARCHoptions.XML", lDocument, 0}}, true},
      {"a name that climbs out of the destination", {{"../../FileSearchOptions.xml", lDocument}}, true},
      {"a rooted name", {{"/tmp/FileSearchOptions.xml", lDocument}}, true},
      {"no such entry", {{"other.xml", lDocument}, {"FileSearchOptions.xml.bak", lDocument}}, false},
      {"only a link of that name", {{"FileSearchOptions.xml", "../../etc/passwd", 3, 0120777}}, false},
  };
  const QString lUserTemp = TTemporaryFiles::GetUserTempPath();
  // The search for stray files covers the whole temporary folder of the tests if TMPDIR is set,
  // and otherwise only the folder of this test.
  const QString lTestTemp = QFile::decodeName(qgetenv("TMPDIR"));
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // Two levels down on purpose: ../../FileSearchOptions.xml, taken from the archive's folder,
    // would land directly in lFolder, where the search for stray files looks.
    const QString lZip = lFolder.filePath(QStringLiteral("deep/down/settings.zip"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lZip).absolutePath()));
    ASSERT_TRUE(WriteSettingsTestFile(lZip, BuildRawZip(lCase.Entries)));
    // Taken just before the load, so a difference afterwards comes from the load alone.
    const QStringList lTempBefore = QDir(lUserTemp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Ref<TFileSearchOptions> lLoaded = Make<TFileSearchOptions>();
    // A marker: a load has to replace it, and a refused archive has to leave it untouched.
    lLoaded->ScanPaths = {QStringLiteral("/kept")};
    if (lCase.Loads) {
      LoadSearchOptionsFromFile(lZip, *lLoaded);
      ExpectSameSearchOptions(*lLoaded, *lWritten);
    } else {
      try {
        LoadSearchOptionsFromFile(lZip, *lLoaded);
        ADD_FAILURE() << "loaded";
      } catch (const ESearchSettingsFileError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Import search options from file \"") + lZip +
                                   QStringLiteral("\" failed. ") + lNoEntry);
      }
      EXPECT_EQ(lLoaded->ScanPaths, QStringList{QStringLiteral("/kept")});
    }
    // The private copy is gone again, and no entry became a file anywhere.
    EXPECT_EQ(QDir(lUserTemp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), lTempBefore);
    EXPECT_EQ(
        SettingsFilesNamed(lTestTemp.isEmpty() ? lFolder.path() : lTestTemp, QStringLiteral("FileSearchOptions.xml")),
        QStringList());
    ASSERT_TRUE(QFile::remove(lZip));
  }
}

TEST(SearchSettingsFiles, LoadingKeepsTheWindowsOwnFileNameAndRefusesFilesWithoutSearchSettings)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lSettings = lFolder.filePath(QStringLiteral("saved.xml"));
  SaveSearchOptionsToFile(*DistinctSearchOptions(), lSettings);
  const QString lOther = lFolder.filePath(QStringLiteral("other.xml"));
  // Well-formed XML with another root element. It holds a ScanPaths of its own, so a loader that
  // ignored the root would replace the marker /kept with "x".
  ASSERT_TRUE(WriteSettingsTestFile(lOther, "<Other><ScanPaths>x</ScanPaths></Other>"));
  const QString lMissing = lFolder.filePath(QStringLiteral("missing.xml"));
  const QString lNoSettings = QStringLiteral("Import options from file \"") + lOther +
                              QStringLiteral("\" failed.\r\nThe given file contains no ") +
                              TProductInfo::ProductName() + QStringLiteral(" options.");

  // The window's reader points the settings at the file it reads, as its own reading does.
  TFileSearchOptions* lTarget = nullptr;
  // The outer function fixes the result that the reader reports, the inner one is the reader. It
  // takes lTarget by reference, because the settings object is made anew in each case and the
  // pointer is set only then.
  const auto lWindowReader = [&lTarget](bool pResult) {
    return [&lTarget, pResult](const QString& pXMLFileName) {
      lTarget->XMLFileName = pXMLFileName;
      return pResult;
    };
  };
  struct TCase
  {
    const char* Name;
    QString File;
    TSearchSettingsFileReader Reader;
    QString Refusal; // empty: loads
  };
  const TCase cCases[] = {
      {"settings, read by the window", lSettings, lWindowReader(true), {}},
      {"settings, read without a window", lSettings, {}, {}},
      {"no settings, read by the window", lOther, lWindowReader(false), lNoSettings},
      {"no settings, read without a window", lOther, {}, lNoSettings},
      {"a missing file", lMissing, lWindowReader(true), QStringLiteral("missing.xml")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    lTarget = lOptions.get();
    lOptions->XMLFileName = QStringLiteral("FileSearchOptions.xml");
    lOptions->ScanPaths = {QStringLiteral("/kept")};
    if (lCase.Refusal.isEmpty()) {
      LoadSearchOptionsFromFile(lCase.File, *lOptions, lCase.Reader);
      // The window's reader of this test sets only the file name and reads no settings, so the
      // paths can be compared only when the loader read the file itself.
      if (!lCase.Reader) {
        EXPECT_EQ(lOptions->ScanPaths, DistinctSearchOptions()->ScanPaths);
      }
    } else {
      try {
        LoadSearchOptionsFromFile(lCase.File, *lOptions, lCase.Reader);
        ADD_FAILURE() << "loaded";
      } catch (const EOSError& E) {
        // Only the missing file ends here: the system's "file not found" code is 2, and the
        // refusal is just a part of the message. The other refusals are compared as a whole.
        EXPECT_EQ(E.ErrorCode, 2u);
        EXPECT_TRUE(E.Message().contains(lCase.Refusal)) << E.Message().toStdString();
      } catch (const ESearchSettingsFileError& E) {
        EXPECT_EQ(E.Message(), lCase.Refusal);
      }
      EXPECT_EQ(lOptions->ScanPaths, QStringList{QStringLiteral("/kept")});
    }
    // Checked after loads and refusals alike. The reader has set XMLFileName to the imported file
    // by now, so the loader has to put the former name back, or later saving would go to the wrong
    // file.
    EXPECT_EQ(lOptions->XMLFileName, QStringLiteral("FileSearchOptions.xml"));
  }
}

TEST(SearchSettingsFiles, AnUnattendedRunRefusesAFileOthersOwnOrCanWrite)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const uid_t lMe = ::geteuid();
  struct TCase
  {
    const char* Name;
    // Set before Prepare runs, so a rename carries these rights along to the new name.
    mode_t Mode;
    std::function<bool(const QString& pFile)> Prepare; // after the file is written
    uid_t User;
    const char* Reason; // empty: accepted
  };
  const auto lNothing = [](const QString&) { return true; };
  // The write bits of group and others decide, 022 together: 0644 has none of them and passes,
  // 0620 has 020 and 0602 has 002. Reading by others is accepted.
  const TCase cCases[] = {
      {"own and private", 0600, lNothing, lMe, ""},
      {"own, others may read", 0644, lNothing, lMe, ""},
      {"the group may write", 0620, lNothing, lMe, "group or others can write to it."},
      {"others may write", 0602, lNothing, lMe, "group or others can write to it."},
      {"another user's (as that user sees it)", 0600, lNothing, lMe + 1, "it belongs to another user."},
      {"another user's", 0600,
       [](const QString& pFile) {
         return IsRunningAsRoot() && ::chown(QFile::encodeName(pFile).constData(), 65534, 65534) == 0;
       },
       lMe, "it belongs to another user."},
      {"an own link to an own file", 0600,
       [](const QString& pFile) {
         // The real file moves aside and a link takes its name, so the check meets a link first.
         // It is the file behind the link that counts: with 0600 the link is accepted, with 0666
         // it is refused.
         return QFile::rename(pFile, pFile + QStringLiteral(".real")) &&
                QFile::link(pFile + QStringLiteral(".real"), pFile);
       },
       lMe, ""},
      {"an own link to a file others may write", 0666,
       [](const QString& pFile) {
         return QFile::rename(pFile, pFile + QStringLiteral(".real")) &&
                QFile::link(pFile + QStringLiteral(".real"), pFile);
       },
       lMe, "group or others can write to it."},
      {"a FIFO", 0600,
       [](const QString& pFile) {
         // Opening a FIFO for reading blocks until a writer comes, so the check has to find out
         // the kind of file without waiting on it, or this test would hang.
         return QFile::remove(pFile) && ::mkfifo(QFile::encodeName(pFile).constData(), 0600) == 0;
       },
       lMe, "it is no regular file."},
      {"missing", 0600, [](const QString& pFile) { return QFile::remove(pFile); }, lMe,
       "The system cannot find the file specified."},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // A number for each case, so that links and .real files of earlier cases do not get in the way
    // of later ones.
    const QString lFile = lFolder.filePath(QStringLiteral("options%1.xml").arg(++lNumber));
    SaveSearchOptionsToFile(*DistinctSearchOptions(), lFile);
    // Saving gives the file 0600; chmod then sets the rights of the case exactly, as the umask has
    // no effect on it.
    ASSERT_EQ(::chmod(QFile::encodeName(lFile).constData(), lCase.Mode), 0);
    if (!lCase.Prepare(lFile)) {
      EXPECT_FALSE(IsRunningAsRoot()) << "the case could not be prepared";
      continue;
    }
    // Compares the first character, since an empty reason is a pointer to an empty text and not a
    // null pointer.
    if (*lCase.Reason == '\0') {
      EXPECT_NO_THROW(CheckUnattendedOptionsFile(lFile, lCase.User));
      continue;
    }
    try {
      // The user is passed in, so the case of another user's file can be tested without root: the
      // file stays with lMe while the check is made for lMe + 1.
      CheckUnattendedOptionsFile(lFile, lCase.User);
      ADD_FAILURE() << "accepted";
    } catch (const ESearchSettingsFileError& E) {
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The search settings file \"") + lFile + QLatin1Char('"')))
          << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QString::fromUtf8(lCase.Reason))) << E.Message().toStdString();
    }
  }
}
