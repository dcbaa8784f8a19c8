// Temporary file and folder names, and the list of what is deleted when the program ends.
//
// Names keep the form "qiv_" + thread id + tick count + random number (+ extension) and
// the files are not created here; they live in a per-user folder "korvalin-<uid>" inside
// the system temporary folder ($TMPDIR or /tmp), created with mode 0700 and checked to be
// a real folder owned by this user, so nobody else can pre-create or read the names.
// Files that will be executed go into the application-data folder instead.
//
// Get may be called from any thread: the exit list is guarded by one lock. Cleanup runs at
// process exit (registered with atexit on first registration) and may also be called by
// the composition root; it runs once.
#pragma once

#include "core/base/Qiv.Core.h"
#include "platform/Platform.Files.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class TTemporaryFilesOption : uint8_t { DeleteOnRestart = 1, ForExecution = 2 };
using TTemporaryFilesOptions = uint8_t; // a set of TTemporaryFilesOption bits

class TTemporaryFiles
{
public:
  TTemporaryFiles() = delete;

  // A new unique name (not created); on the exit list unless DeleteOnRestart is set.
  static QString Get(const QString& pFileExtension, TTemporaryFilesOptions pOptions = 0);
  // A readable name: folder + pFilenamePrefix + "." + pDefaultExtension, made unique, on
  // the exit list; with pUseUniqueFolder inside a new "qiv_..." folder (created, and
  // deleted with its content at exit).
  static QString Get(const QString& pDefaultExtension, const QString& pFilenamePrefix, bool pUseUniqueFolder);
  // The system temporary folder, with a trailing "/".
  static QString GetSysTempPath();
  // The per-user folder inside it (created on demand, mode 0700), with a trailing "/".
  // Raises EOSError when no safe folder can be made.
  static QString GetUserTempPath();
  // A new folder inside the per-user folder, made by mkdtemp (so nothing was there before
  // it, and only this user may enter it: mode 0700), with a trailing "/". Not on the exit
  // list: its creator removes it. Raises EOSError when it cannot be made.
  static QString CreateFreshFolder();
  static QString GetNewFileName(const QString& pFileExtension, TTemporaryFilesOptions pOptions = 0);
  // A name beside pTarget that nobody else uses: "." + the target's name + "." + a random
  // part in 16 hexadecimal digits + ".tmp", within NAME_MAX (a long name gives only its head); for a
  // file that is renamed over the target when it is complete.
  static QString NameBeside(const QString& pTarget);
  // Creates a file named by NameBeside (O_EXCL, so never through a link; mode 0666 under
  // the umask) and answers its descriptor, read and write, in pPath its name. The file is
  // locked (flock) for as long as that descriptor is open: that is how a later writer of
  // pTarget tells a file still being written from one that a killed run left, which
  // RemoveStaleBeside removes here first (unless pRemoveStale is false: the caller has
  // cleaned the folder already, RemoveStaleInFolder). Raises EOSError naming pTarget.
  static int CreateBeside(const QString& pTarget, QString& pPath, bool pRemoveStale = true);
  // CreateBeside (without looking for leftovers) in the folder open at pFolder (an O_PATH
  // descriptor will do) beside its entry pTargetName (encoded): nothing but the folder held
  // is walked. pName receives the file's name there (encoded); pTarget names the target
  // in the error raised.
  static int CreateBesideAt(int pFolder, const QByteArray& pTargetName, const QString& pTarget, QByteArray& pName);
  // The temporary name beside pTarget for a copy of pSource: for a regular file, one that
  // CreateBeside made (without looking for leftovers) and pHold holds locked until the copy
  // is in place, so that the copy is written into it (not O_EXCL); for anything else (a
  // link, a special file) a fresh name that the copy creates, pHold left closed. Raises
  // EOSError naming pTarget.
  static QString HoldBeside(const QString& pSource, const QString& pTarget, TDescriptor& pHold);
  // Removes the files of NameBeside's form beside pTarget that belong to this user, have
  // no other name and that no open descriptor locks any more (never a link, a folder or
  // another user's file); errors are ignored.
  static void RemoveStaleBeside(const QString& pTarget);
  // The same for the temporaries of every target in pFolder (their random part of full
  // width): what killed runs left there, for an operation that writes into pFolder.
  static void RemoveStaleInFolder(const QString& pFolder);

  // A copy of the exit list (tests).
  static QStringList ExitList();
  // Deletes every entry of the exit list (folders with their content) and empties it;
  // errors are ignored.
  static void Cleanup();
};

// A local file that holds an item's content.
class ITemporaryFile : public virtual IInterface
{
public:
  virtual QString GetFilePath() = 0;
};

// A temporary file that deletes its file when disposed. Its name is not on the exit list
// and the file is not created: its owner creates it. The stream opens the file (read and
// write) on first use. One holder at a time.
class TTemporaryFile : public TDisposableObject, public virtual ITemporaryFile
{
public:
  explicit TTemporaryFile(const QString& pFilePath);
  static Ref<ITemporaryFile> Construct(const QString& pFileExtension);

  QString GetFilePath() override { return fFilePath; }
  void Dispose() override;

  // The stream operations; a missing file raises EOSError.
  qint64 Read(char* pBuffer, qint64 pCount);
  qint64 Write(const char* pBuffer, qint64 pCount);
  qint64 Seek(qint64 pPosition);
  void SetSize(qint64 pSize);
  qint64 Size();

private:
  QFile& Stream();

  QString fFilePath;
  TDescriptorFile fStream;
};
