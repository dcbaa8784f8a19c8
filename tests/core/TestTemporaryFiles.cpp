/*
 * Checks how temporary names, files and folders are chosen, protected and removed. TTemporaryFiles
 * hands out names in a private per-user folder below the system's temporary folder and keeps an
 * exit list that Cleanup deletes; it also makes names and locked files beside a target.
 * TTemporaryFile instead owns its file and deletes it with the last reference. The environment and
 * the exit list belong to the whole process, so tests that run Cleanup, and most that redirect
 * TMPDIR, work in a child process and report a number, 0 for success.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TemporaryFiles, NamesHaveTheSpecifiedFormInAPrivateFolder)
{
  struct TCase
  {
    const char* Extension;
    const char* Pattern;
  };
  // A leading dot in the extension is optional, an empty extension adds no dot, and a double
  // extension is kept whole.
  const TCase cCases[] = {{"txt", "^qiv_\\d+\\.txt$"},
                          {".txt", "^qiv_\\d+\\.txt$"},
                          {"", "^qiv_\\d+$"},
                          {"xml.zip", "^qiv_\\d+\\.xml\\.zip$"}};
  for (const TCase& lCase : cCases) {
    const QString lName = TTemporaryFiles::Get(QString::fromLatin1(lCase.Extension));
    // The + 1 keeps the slash, matching the form of GetUserTempPath. For "/t/qiv_7.txt" the folder
    // is "/t/" and mid(3) leaves "qiv_7.txt" for the pattern.
    const QString lFolder = lName.left(lName.lastIndexOf(u'/') + 1);
    EXPECT_EQ(lFolder, TTemporaryFiles::GetUserTempPath());
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(lCase.Pattern)).match(lName.mid(lFolder.size())).hasMatch())
        << lName.toStdString();
    EXPECT_FALSE(QFile::exists(lName)); // not created
    // The name is listed when it is handed out, before any file exists, so a file the caller
    // creates later is covered without another call.
    EXPECT_TRUE(TTemporaryFiles::ExitList().contains(lName));
  }
  struct stat lStat;
  ASSERT_EQ(::lstat(EncodeFileName(TTemporaryFiles::GetUserTempPath()).constData(), &lStat), 0);
  EXPECT_TRUE(S_ISDIR(lStat.st_mode));
  EXPECT_EQ(lStat.st_mode & 0777, 0700u);
  EXPECT_EQ(lStat.st_uid, ::geteuid());
  // Neither name is turned into a file in between, so looking for existing files would not be
  // enough to keep the two apart.
  EXPECT_NE(TTemporaryFiles::GetNewFileName(QString()), TTemporaryFiles::GetNewFileName(QString()));
}

// The name beside a target fits one folder entry whatever the target's name, keeps the
// recognisable form ("." + the name or its head + "." + hexadecimal + ".tmp"), cuts no
// character in two, and a leftover of that form is still found and removed.
TEST(TemporaryFiles, ANameBesideATargetFitsNameMaxAndItsLeftoverIsFound)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QString lTwoByte(127, QChar(0xE9));
  // Around the name go a dot in front and "." + up to 16 digits + ".tmp" behind, 22 bytes in all,
  // which leaves 255 - 22 = 233 for the name. So 233 letters just fit and 255 are cut. The second
  // name has 127 * 2 + 1 = 255 bytes; 233 is odd, so only 116 of its two-byte characters, 232
  // bytes, can stay.
  const QString cNames[] = {QStringLiteral("f1202"), lTwoByte + QLatin1Char('x'), QString(255, QLatin1Char('n')),
                            QString(233, QLatin1Char('m'))};
  for (const QString& lName : cNames) {
    SCOPED_TRACE(lName.toStdString());
    const QString lTarget = lDir.path() + u'/' + lName;
    const QString lBeside = TTemporaryFiles::NameBeside(lTarget);
    EXPECT_NE(lBeside, TTemporaryFiles::NameBeside(lTarget));
    ASSERT_TRUE(lBeside.startsWith(lDir.path() + u'/'));
    const QByteArray lEntry = EncodeFileName(lBeside.mid(lDir.path().size() + 1));
    EXPECT_LE(lEntry.size(), NAME_MAX);
    // Half a character would decode to the replacement character and encode to other bytes, so the
    // round trip would differ.
    EXPECT_TRUE(QString::fromUtf8(lEntry).toUtf8() == lEntry); // valid UTF-8: no character cut
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\..+\\.[0-9a-f]{1,16}\\.tmp$"))
                    .match(QString::fromUtf8(lEntry))
                    .hasMatch());
    EXPECT_TRUE(lEntry.startsWith('.' + EncodeFileName(lName).left(lEntry.size() - 22)));
    QFile lLeftover(lBeside);
    // Creating the file lets the file system itself confirm that the name is short enough.
    ASSERT_TRUE(lLeftover.open(QIODevice::WriteOnly)) << lEntry.size();
    lLeftover.close();
    // Only the target is passed, so the leftover has to be recognised by its form, even where it
    // holds just the head of the target's name.
    TTemporaryFiles::RemoveStaleBeside(lTarget);
    EXPECT_FALSE(QFile::exists(lBeside));
  }
}

// A file made beside a target through the descriptor of its folder: NameBeside's form,
// locked, and made in that folder even when its path leads elsewhere by now (the folder
// moved away, a link to another one in its place), never through that path.
TEST(TemporaryFiles, AFileMadeInAHeldFolderHasTheNameBesideAndStaysInThatFolder)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lRoot = EncodeFileName(lDir.path());
  ASSERT_EQ(::mkdir((lRoot + "/held").constData(), 0755), 0);
  ASSERT_EQ(::mkdir((lRoot + "/elsewhere").constData(), 0755), 0);
  // Opened before the folder is moved: the descriptor stays with the folder itself through the
  // rename, while the path "held" leads to "elsewhere" from then on.
  TDescriptor lFolder(::open((lRoot + "/held").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(lFolder.Get(), 0);
  ASSERT_EQ(::rename((lRoot + "/held").constData(), (lRoot + "/moved").constData()), 0);
  ASSERT_EQ(::symlink("elsewhere", (lRoot + "/held").constData()), 0);
  for (const QString& lName : {QStringLiteral("f1202"), QString(255, QLatin1Char('n'))}) {
    SCOPED_TRACE(lName.toStdString());
    const QByteArray lTargetName = EncodeFileName(lName);
    QByteArray lMade;
    TDescriptor lFile(TTemporaryFiles::CreateBesideAt(lFolder.Get(), lTargetName,
                                                      lDir.path() + QStringLiteral("/held/") + lName, lMade));
    ASSERT_GE(lFile.Get(), 0);
    EXPECT_LE(lMade.size(), NAME_MAX);
    // 16 digits are always written here, so size - 22 is exactly the length of the kept head: 27 -
    // 22 = 5 for "f1202".
    EXPECT_TRUE(lMade.startsWith('.' + lTargetName.left(lMade.size() - 22)));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\..+\\.[0-9a-f]{16}\\.tmp$")).match(QString::fromUtf8(lMade)).hasMatch());
    // Locked while held: another writer's clean-up keeps it.
    TDescriptor lOther(::openat(lFolder.Get(), lMade.constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(lOther.Get(), 0);
    // A flock lock belongs to one opening of the file, so this second opening conflicts with it
    // even within the same process. LOCK_NB makes the call fail at once instead of waiting for a
    // lock this test itself holds.
    EXPECT_NE(::flock(lOther.Get(), LOCK_EX | LOCK_NB), 0);
    struct stat lStat;
    EXPECT_EQ(::stat((lRoot + "/moved/" + lMade).constData(), &lStat), 0);
    // Hidden entries have to be included, because the names made here begin with a dot.
    EXPECT_TRUE(QDir(lDir.path() + QStringLiteral("/elsewhere"))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }
  // What is no folder takes no file: the error names the target.
  TDescriptor lNoFolder(::open((lRoot + "/moved/" + "plain").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_GE(lNoFolder.Get(), 0);
  QByteArray lMade;
  try {
    TTemporaryFiles::CreateBesideAt(lNoFolder.Get(), "t", QStringLiteral("/named/t"), lMade);
    ADD_FAILURE() << "made below a file";
  } catch (const EOSError& lError) {
    EXPECT_NE(lError.ErrorCode, 0u);
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("/named/t"))) << qPrintable(lError.Message());
  }
  // After a failure the output name stays empty, so no caller can mistake it for a file that was
  // made.
  EXPECT_TRUE(lMade.isEmpty());
}

TEST(TemporaryFiles, DeleteOnRestartNamesAreNotOnTheExitList)
{
  const QString lName = TTemporaryFiles::Get(QStringLiteral("tmp"), uint8_t(TTemporaryFilesOption::DeleteOnRestart));
  // Such a name is still handed out, but the exit cleanup does not know it.
  EXPECT_FALSE(TTemporaryFiles::ExitList().contains(lName));
}

// Fresh folders are new, private, empty and distinct, inside the per-user folder, and left
// to their creator (not on the exit list).
TEST(TemporaryFiles, FreshFoldersAreNewPrivateAndDistinct)
{
  QTemporaryDir lBase;
  ASSERT_TRUE(lBase.isValid());
  const int lResult = RunInChild([&] {
    ::setenv("TMPDIR", EncodeFileName(lBase.path()).constData(), 1);
    const QString lFirst = TTemporaryFiles::CreateFreshFolder();
    const QString lSecond = TTemporaryFiles::CreateFreshFolder();
    if (lFirst == lSecond || !lFirst.endsWith(u'/') || !lFirst.startsWith(TTemporaryFiles::GetUserTempPath()))
      return 1;
    for (const QString& lFolder : {lFirst, lSecond}) {
      struct stat lStat;
      if (::lstat(EncodeFileName(lFolder).constData(), &lStat) != 0 || !S_ISDIR(lStat.st_mode) ||
          (lStat.st_mode & 0777) != 0700 || lStat.st_uid != ::geteuid())
        return 2;
      if (!QDir(lFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return 3;
      // Both spellings are looked up, with and without the closing slash, since the list compares
      // plain text.
      if (TTemporaryFiles::ExitList().contains(lFolder) || TTemporaryFiles::ExitList().contains(lFolder.chopped(1)))
        return 4;
    }
    return 0;
  });
  EXPECT_EQ(lResult, 0);
}

TEST(TemporaryFiles, AFolderOthersControlIsNotUsed)
{
  QTemporaryDir lBase;
  ASSERT_TRUE(lBase.isValid());
  const QString lForeign = lBase.path() + QStringLiteral("/korvalin-") + QString::number(::geteuid());
  ASSERT_EQ(::mkdir(EncodeFileName(lForeign).constData(), 0777), 0);
  // mkdir's mode is reduced by the umask, for example 0777 to 0755 with 022; chmod sets the open
  // mode for certain.
  ASSERT_EQ(::chmod(EncodeFileName(lForeign).constData(), 0777), 0);
  const int lResult = RunInChild([&] {
    ::setenv("TMPDIR", EncodeFileName(lBase.path()).constData(), 1);
    const QString lFolder = TTemporaryFiles::GetUserTempPath();
    struct stat lStat;
    // The replacement keeps the usual name as its beginning but has to be another folder, and the
    // next check wants it private.
    if (lFolder == lForeign + u'/' || !lFolder.startsWith(lForeign))
      return 1;
    if (::lstat(EncodeFileName(lFolder).constData(), &lStat) != 0 || (lStat.st_mode & 0777) != 0700)
      return 2;
    return 0;
  });
  EXPECT_EQ(lResult, 0);
}

TEST(TemporaryFiles, TheFolderIsMadeAtTheExactBytesOfTMPDIR)
{
  QTemporaryDir lBase;
  ASSERT_TRUE(lBase.isValid());
  // A single byte E9 at the end is not valid UTF-8, so a path that passes through plain UTF-8
  // decoding would come back with different bytes.
  const QByteArray lSystemTemp = EncodeFileName(lBase.path()) + "/caf\xE9";
  // Declared after lBase and therefore run before its destructor: the oddly named tree is removed
  // by its exact bytes first.
  const auto lCleanup = qScopeGuard([&] { RemoveTreeAt(lSystemTemp); });
  ASSERT_EQ(::mkdir(lSystemTemp.constData(), 0700), 0);
  const TScopedEnvironmentVariable lTmpDir("TMPDIR", lSystemTemp);

  EXPECT_EQ(EncodeFileName(TTemporaryFiles::GetSysTempPath()), lSystemTemp + '/');
  const QByteArray lExpected = lSystemTemp + "/korvalin-" + QByteArray::number(::geteuid());
  EXPECT_EQ(EncodeFileName(TTemporaryFiles::GetUserTempPath()), lExpected + '/');
  struct stat lStat;
  ASSERT_EQ(::stat(lExpected.constData(), &lStat), 0);
  EXPECT_TRUE(S_ISDIR(lStat.st_mode));
  EXPECT_EQ(lStat.st_mode & 0777, 0700u);
}

TEST(TemporaryFiles, EverythingOnTheExitListIsDeletedByTheExitCleanup)
{
  QTemporaryDir lBase;
  ASSERT_TRUE(lBase.isValid());
  // The child's memory is gone when it ends, so the names reach the parent through this file.
  const QString lRecord = lBase.path() + QStringLiteral("/names");
  const int lResult = RunInChild([&] {
    ::setenv("TMPDIR", EncodeFileName(lBase.path()).constData(), 1);
    const QString lFile = TTemporaryFiles::Get(QStringLiteral("txt"));
    const QString lReport = TTemporaryFiles::Get(QStringLiteral("xml"), QStringLiteral("Report"), true);
    const QString lSecond = TTemporaryFiles::Get(QStringLiteral("xml"), QStringLiteral("Report"), false);
    QFile lList(lRecord);
    if (!lList.open(QIODevice::WriteOnly))
      return 1;
    // The files are really created, as a name that never existed would pass the final check
    // without any deletion.
    for (const QString& lName : {lFile, lReport, lSecond}) {
      QFile lMade(lName);
      if (!lMade.open(QIODevice::WriteOnly))
        return 2;
      lList.write(lName.toUtf8() + '\n');
    }
    // The folder of lReport is recorded as the fourth entry, because Cleanup has to remove it
    // along with the file.
    lList.write(lReport.left(lReport.lastIndexOf(u'/')).toUtf8() + '\n');
    const QString lThird = TTemporaryFiles::Get(QStringLiteral("xml"), QStringLiteral("Report"), false);
    // The same prefix while the first file exists gives another name.
    if (lThird == lSecond || !lReport.endsWith(QStringLiteral("/Report.xml")))
      return 3;
    // What the exit handler runs (the child leaves through _exit, which runs none).
    TTemporaryFiles::Cleanup();
    return 0;
  });
  ASSERT_EQ(lResult, 0);
  QFile lList(lRecord);
  ASSERT_TRUE(lList.open(QIODevice::ReadOnly));
  // Without trimmed() the last newline would produce a fifth, empty entry.
  const QList<QByteArray> lNames = lList.readAll().trimmed().split('\n');
  ASSERT_EQ(lNames.size(), 4);
  for (const QByteArray& lName : lNames)
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(lName))) << lName.constData();
}

TEST(TemporaryFiles, ATemporaryFileIsDeletedWhenDisposedAfterStreaming)
{
  Ref<ITemporaryFile> lFile = TTemporaryFile::Construct(QStringLiteral("bin"));
  const QString lPath = lFile->GetFilePath();
  // The object removes the file itself, so the exit list is not involved.
  EXPECT_FALSE(TTemporaryFiles::ExitList().contains(lPath));
  {
    QFile lCreate(lPath);
    // The file has to exist before the object writes to it; the last check below shows that the
    // object does not create one on reading. The block closes this handle first.
    ASSERT_TRUE(lCreate.open(QIODevice::WriteOnly));
  }
  auto* lObject = dynamic_cast<TTemporaryFile*>(lFile.get());
  ASSERT_NE(lObject, nullptr);
  EXPECT_EQ(lObject->Write("abc", 3), 3);
  EXPECT_EQ(lObject->Size(), 3);
  // Drops the only reference, which destroys the object and deletes the file. lObject is a plain
  // pointer and must not be used after this.
  lFile = nullptr;
  EXPECT_FALSE(QFileInfo::exists(lPath));

  Ref<ITemporaryFile> lMissing = TTemporaryFile::Construct(QStringLiteral("bin"));
  char lBuffer[1];
  EXPECT_THROW(dynamic_cast<TTemporaryFile*>(lMissing.get())->Read(lBuffer, 1), EOSError);
}

} // namespace
