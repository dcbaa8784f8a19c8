// TXMLOptionsReaderWriter: the settings store kept as an XML document, in a file or only
// in memory (no file name). Sections are elements, values are child elements whose text is
// the value (TQIVXMLDomElement's text forms), float meta data are attributes of a section,
// and a section's class tag is its attribute "Type".
//
// Files:
// - Loaded when the object is made (and by Assign and a changed XMLFileName); nothing is
//   written until EnsureWriteSettings. Destruction never saves.
// - A file that cannot be read (tests inject that with TFaultPoint::Read) is reported
//   once in the error dialog; so is one that is no regular file (a FIFO, socket or
//   device: ERROR_NOT_SUPPORTED, never opened or waited for) or is larger than
//   TXMLUtils::cMaxSettingsFileSize (ERROR_FILE_TOO_LARGE). One that does not parse, also
//   one nesting elements deeper than TXMLUtils::cMaxElementDepth, keeps the parser's
//   reason in LastXMLParseError. Both leave an empty document, and before the next save the file is
//   kept aside as
//   "<name>.damaged-<yyyyMMdd-hhmmss>" (then "-1", "-2", ... when that name is taken),
//   with a warning to the message manager and the event log naming both files. When it
//   cannot be renamed, nothing is saved and the save reports the error. A file of zero
//   bytes has nothing to keep and is simply replaced.
// - Exclusive usage holds the file open with an exclusive flock from loading until the
//   first save or release. flock belongs to the open file, so a second exclusive store
//   conflicts even in the same process; it raises EFOpenError (code 32) from its
//   constructor. Stores without exclusive usage neither take nor respect the lock. On a
//   file system that cannot lock at all the file is used without a lock.
// - Saving is atomic: the bytes go to a hidden temporary file in the same folder, which
//   is synced and renamed over the target (a symbolic link is followed to its target), so
//   a failed write leaves the old file as it was. The new file keeps the old one's mode
//   (and owner, where the process may set it). A private store (PrivateFile, for files
//   that hold secrets) creates the temporary file 0600 from the start, whatever the
//   umask, and gives the saved file no access for group and others: a new file is 0600,
//   an old one keeps only its owner's bits (0644 becomes 0600).
// - Saved form, byte for byte: "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", LF, the
//   document element, LF; UTF-8 without byte-order mark. Indented (XMLIndent): two blanks
//   per level, LF line ends, an element holding text stays on one line. Not indented: no
//   whitespace between elements. Attributes are written with "Type" first, then the rest
//   ordered by name (the document model does not keep their order). CR in text and tab,
//   LF, CR in attribute values are written as character references; a text of blanks
//   only is written as a CDATA section (a reader drops blank-only text; a CR in such a
//   text reads back as LF); a CDATA section holding CR is written as text; "]]>" splits
//   a CDATA section; an element without content is written as "<Name/>". A document
//   nesting elements deeper than TXMLUtils::cMaxElementDepth is not written: the text
//   forms raise EInvalidOperation, and a save reports the error and leaves the file.
// - Path names go through the file-name codec; the name is compared exactly.
//
// One thread creates, uses and releases an object (the document has no lock).
#pragma once

#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/time/Qiv.FileTime.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <cstdint>
#include <memory>
#include <sys/types.h>

class TXMLOptionsReaderWriter : public TInterfacedObject, public virtual IOptionsReaderWriter
{
public:
  // pRootTagName: the document element's name; empty gives "TXMLOptionsReaderWriter".
  // pRaiseFileReadWriteError: save failures raise instead of going to the event log.
  // UseCDATA starts as the opposite of pXMLIndent. Raises EFOpenError when exclusive
  // usage cannot open or lock an existing file.
  TXMLOptionsReaderWriter(const QString& pXMLFileName, const QString& pRootTagName, bool pExclusiveUsage,
                          bool pRaiseFileReadWriteError, int32_t pNumberOfBackupFiles, bool pXMLIndent);
  ~TXMLOptionsReaderWriter() override;

  // Resets and reloads as the constructor does (the default OnConvertException comes
  // back), then replaces the content by the parsed text (an empty document when it does
  // not parse).
  void Assign(const QString& pXMLString);
  // The XML text of the document element's first child (pTagName empty) or of its child
  // named pTagName; indented when pLineBreak. Empty when there is no such node.
  QString GetXMLString(bool pLineBreak, const QString& pTagName);
  // The bytes a save would write now (EInvalidOperation: see the saved form above).
  QByteArray GetXMLBytes() const;

  const QString& XMLFileName() const { return fXMLFileName; }
  // A name that differs (exactly) creates the new file's folder chain (raises EOSError)
  // and reloads when the file is another one or has changed since it was last loaded
  // through this setter.
  void SetXMLFileName(const QString& pValue);
  bool XMLIndent() const { return fXMLIndent; }
  // True switches UseCDATA off.
  void SetXMLIndent(bool pValue);
  bool UseCDATA() const { return fUseCDATA; }
  // True switches XMLIndent off.
  void SetUseCDATA(bool pValue);
  int32_t NumberOfBackupFiles() const { return fNumberOfBackupFiles; }
  void SetNumberOfBackupFiles(int32_t pValue) { fNumberOfBackupFiles = pValue; }
  // Saves keep the file to its owner (see Files above); false at first. A private store
  // does not read a file that another user owns or that group or others can write: it
  // reports that in the error dialog, starts empty and keeps the file aside before the
  // next save. Switching it on after loading such a file refuses it then.
  bool PrivateFile() const { return fPrivateFile; }
  void SetPrivateFile(bool pValue);
  // The parser's reason for the last failed load; empty after a good one.
  const QString& LastXMLParseError() const { return fLastXMLParseError; }

  // IOptionsReaderWriter
  bool GetClearCollectionsOnReading() override { return fClearCollectionsOnReading; }
  void SetClearCollectionsOnReading(bool pValue) override { fClearCollectionsOnReading = pValue; }
  // True when the file name's server part ("//server/..." or "\\server\...") is not this
  // computer's host name (letter case ignored); a local path is never remote.
  bool IsRemote() override;
  double GetLastReadAppVersion() override { return fLastReadAppVersion; }
  TConvertExceptionEvent GetOnConvertException() override { return fOnConvertException; }
  void SetOnConvertException(TConvertExceptionEvent pValue) override { fOnConvertException = std::move(pValue); }
  void SetNumberOfBackups(int32_t pValue) override { fNumberOfBackupFiles = pValue; }
  void EnsureWriteSettings(bool pBackUpIfNeeded) override;

  bool MoveToFirstChild() override;
  bool MoveToNextSibling() override;
  bool MoveToChildSection(const QString& pSectionName, TCreationOption pCreationOptions) override;
  void MoveToParentSection() noexcept override;
  void MoveToFirstLevelSection() override;
  bool SectionExists(const QString& pSectionName) override;
  void EraseCurrentSection() override;
  void DeleteOption(const QString& pVarName) override;

  bool ReadBool(const QString& pVarName, bool& pValue) override;
  bool ReadInteger(const QString& pVarName, int32_t& pValue) override;
  bool ReadInt64(const QString& pVarName, int64_t& pValue) override;
  bool ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData) override;
  bool ReadString(const QString& pVarName, QString& pValue) override;
  bool ReadStrings(QStringList& pStrings) override;

  void WriteBool(const QString& pVarName, bool pValue) override;
  void WriteInteger(const QString& pVarName, int32_t pValue) override;
  void WriteInt64(const QString& pVarName, int64_t pValue) override;
  void WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData) override;
  // Characters the file cannot carry (the unsafe-character table, and those XML 1.0 does
  // not allow) become "?". The value replaces the element's content, as CDATA when
  // UseCDATA. An empty pVarName writes the text of the current section itself.
  void WriteString(const QString& pVarName, const QString& pValue) override;
  void WriteStrings(const QStringList& pStrings) override;

  void WriteObjectType(const QString& pType) override;
  QString ReadObjectType() override;
  QString ReadCurrentName() override;

  // The safe write that saves use, for other files of the program: pBytes go to a new
  // temporary file beside pTarget, which is synced and renamed over pTarget (a link at
  // pTarget is replaced, never written through). Raises EOSError; on failure pTarget is as
  // it was. pPrivate: the file is never open to group or others.
  static void SaveFileAtomically(const QString& pTarget, const QByteArray& pBytes, bool pPrivate = false);

  // The handler a new store starts with: writes the failed conversion to the event log
  // as an error.
  static void DefaultConvertExceptionHandler(TObject* pSender, const QString& pPropertyName,
                                             const EConvertError& pException);

private:
  // What identifies the loaded file's content: last change and inode.
  struct TFileStamp
  {
    TQivFileTime LastChange;
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFileStamp&) const = default;
  };
  class TFileLock;

  void Reset();
  void Load();
  void ReleaseDocument();
  bool ReadFileBytes(QByteArray& pBytes);
  void RefuseForeignFile();
  void ParseFileBytes(const QByteArray& pBytes);
  TFileStamp CurrentFileStamp() const;

  QDomElement RootNode();
  QDomNode Current();
  template <typename T, typename TRead>
  bool ReadConverted(const QString& pVarName, T& pValue, TRead pRead);

  QByteArray DocumentBytes(bool pIndent) const;
  bool KeepDamagedFileAside();
  void SaveToFile(const QByteArray& pBytes);
  void ReportWriteError(const QString& pMessage, uint32_t pErrorCode);

  QString fXMLFileName;
  QString fRootTagName;
  QDomDocument fXMLDOMDocument;
  QDomElement fXMLRootNode;      // cached document element; null until first use
  QDomNode fCurrentXMLNode;      // null stands for the document element
  TFileStamp fXMLFileLastChange; // of the file last loaded through SetXMLFileName
  QString fLastXMLParseError;
  bool fXMLIndent;
  bool fUseCDATA;
  int32_t fNumberOfBackupFiles;
  bool fExclusiveUsage;
  std::unique_ptr<TFileLock> fXMLStream; // the locked file in exclusive usage; owned
  bool fRaiseFileWriteError;
  bool fClearCollectionsOnReading = false;
  bool fKeepDamagedFile = false; // the loaded file existed but gave no document
  bool fPrivateFile = false;
  bool fLoadedFileForeign = false; // the loaded file is another user's or others can write it
  TConvertExceptionEvent fOnConvertException;
  double fLastReadAppVersion = 0;
};
