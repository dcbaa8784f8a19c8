#include "windows/renamer/Korvalin.Renamer.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "fileops/Qiv.RenamingRules.Wrapper.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString cRuleSetElement = QStringLiteral("RenamingConfigurations");
constexpr qint64 cMaxRuleSetFileSize = 16 * 1024 * 1024;
// Renames whose undo lines are written together, before the first of them is made.
constexpr qsizetype cUndoBatch = 256;

QString WithoutTrailingSlash(const QString& pPath)
{
  QString lPath = pPath;
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  return lPath;
}

qsizetype LastSlash(const QString& pPath)
{
  return pPath.lastIndexOf(u'/');
}

QString NameOf(const QString& pPath)
{
  return pPath.mid(LastSlash(pPath) + 1);
}

// The folder of pPath as the name is joined to it ("" for a name alone, "/" at the root).
QString FolderOf(const QString& pPath)
{
  const qsizetype lSlash = LastSlash(pPath);
  if (lSlash < 0)
    return QString();
  return lSlash == 0 ? QStringLiteral("/") : pPath.left(lSlash);
}

QString Joined(const QString& pFolder, const QString& pName)
{
  if (pFolder.isEmpty())
    return pName;
  return pFolder.endsWith(u'/') ? pFolder + pName : pFolder + u'/' + pName;
}

// The folders of a run, each opened once without following a link at its own name and
// checked to be a folder: the descriptors the renames are made relative to.
class TOpenedFolders
{
public:
  TOpenedFolders() = default;
  TOpenedFolders(const TOpenedFolders&) = delete;
  TOpenedFolders& operator=(const TOpenedFolders&) = delete;
  ~TOpenedFolders()
  {
    for (const int lHandle : std::as_const(fHandles))
      if (lHandle >= 0)
        ::close(lHandle);
  }

  // The descriptor of pFolder, or -1 with pCode the Windows code.
  int Get(const QString& pFolder, uint32_t& pCode)
  {
    if (const auto lFound = fHandles.constFind(pFolder); lFound != fHandles.constEnd()) {
      pCode = fCodes.value(pFolder);
      return lFound.value();
    }
    int lHandle = -1;
    int lErrno = 0;
    if (pFolder.isEmpty())
      lHandle = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    else {
      const TAtPath lAt(pFolder);
      if (lAt.Error() != 0)
        lErrno = lAt.Error();
      else
        lHandle = OpenFolderBelowStep(lAt.Dir(), lAt.Name(), false);
    }
    if (lHandle < 0 && lErrno == 0)
      lErrno = errno;
    struct stat lStat;
    if (lHandle >= 0 && (::fstat(lHandle, &lStat) != 0 || !S_ISDIR(lStat.st_mode))) {
      lErrno = ENOTDIR;
      ::close(lHandle);
      lHandle = -1;
    }
    pCode = lHandle >= 0 ? 0 : WindowsErrorFromErrno(lErrno, TErrnoContext::Directory);
    fHandles.insert(pFolder, lHandle);
    fCodes.insert(pFolder, pCode);
    return lHandle;
  }

private:
  QHash<QString, int> fHandles;
  QHash<QString, uint32_t> fCodes;
};

// Renames pOldPath to pNewPath (same folder) through pFolders; 0 or the Windows code.
uint32_t RenameInFolder(TOpenedFolders& pFolders, const QString& pOldPath, const QString& pNewPath)
{
  uint32_t lCode = 0;
  const int lFolder = pFolders.Get(FolderOf(pOldPath), lCode);
  if (lFolder < 0)
    return lCode;
  return RenameAtWithoutReplacing(lFolder, EncodeFileName(NameOf(pOldPath)).constData(), lFolder,
                                  EncodeFileName(NameOf(pNewPath)).constData());
}

// A store in memory with the root section "Settings", values written as plain text.
Ref<TXMLOptionsReaderWriter> RuleSetStore()
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Settings"), false, false, 0, true);
  lStore->SetUseCDATA(false);
  return lStore;
}

} // namespace

QString TRenameOutcome::CollisionMessage() const
{
  QStringList lLines;
  for (qsizetype i = 0; i < Collisions.size(); ++i) {
    QStringList lQuoted;
    for (const QString& lPath : Collisions[i])
      lQuoted << u'"' + lPath + u'"';
    lLines << Format(ResStr("These items would get the same name \"%s\": %s"),
                     {CollisionNames.value(i), lQuoted.join(QStringLiteral(", "))});
  }
  return ResStr("Nothing was renamed.") + u'\n' + lLines.join(u'\n');
}

void TRenamerCore::LoadPaths(const QStringList& pPaths)
{
  QSet<QString> lKeys(fPaths.cbegin(), fPaths.cend());
  for (const QString& lPath : pPaths) {
    if (lPath.isEmpty())
      continue;
    const QString lKey = WithoutTrailingSlash(lPath);
    if (!lKeys.contains(lKey)) {
      lKeys.insert(lKey);
      fPaths.append(lKey);
    }
  }
}

bool TRenamerCore::RemovePath(const QString& pPath)
{
  return fPaths.removeOne(WithoutTrailingSlash(pPath));
}

bool TRenamerCore::CanExecute() const
{
  if (fPaths.isEmpty())
    return false;
  for (const TRenamingConfiguration& lRule : fRules)
    if (lRule.Active)
      return true;
  return false;
}

QStringList TRenamerCore::Preview() const
{
  const TRenamingRules lRules = CreateRules(fRules);
  const TRenamingPass lPass(lRules);
  QStringList lNames;
  lNames.reserve(fPaths.size());
  for (const QString& lPath : fPaths)
    lNames.append(ApplyRules(lRules, NameOf(lPath)));
  return lNames;
}

TRenameOutcome TRenamerCore::Check(const QStringList& pNewNames) const
{
  TRenameOutcome lOutcome;
  lOutcome.Results.reserve(fPaths.size());
  // The current paths of the items that change, and the items each new path would take.
  QSet<QString> lChanging;
  QHash<QString, QList<qsizetype>> lTargets;
  for (qsizetype i = 0; i < fPaths.size(); ++i) {
    TRenameResult lResult;
    lResult.OldPath = fPaths[i];
    const QString lNewName = pNewNames.value(i);
    if (lNewName != NameOf(fPaths[i])) {
      if (const QString lError = RenameTargetNameError(lNewName); !lError.isEmpty()) {
        lResult.Code = ERROR_INVALID_NAME;
        lResult.Message = Format(ResStr("\"%s\" cannot be a name: %s"), {lNewName, lError});
      } else {
        lResult.NewPath = Joined(FolderOf(fPaths[i]), lNewName);
        lChanging.insert(fPaths[i]);
        lTargets[lResult.NewPath].append(i);
      }
    }
    lOutcome.Results.append(lResult);
  }
  for (qsizetype i = 0; i < lOutcome.Results.size(); ++i) {
    TRenameResult& lResult = lOutcome.Results[i];
    if (lResult.NewPath.isEmpty())
      continue;
    const QList<qsizetype>& lSharing = lTargets[lResult.NewPath];
    if (lSharing.size() > 1) {
      if (lSharing.first() == i) {
        QStringList lGroup;
        for (const qsizetype j : lSharing)
          lGroup << fPaths[j];
        lOutcome.Collisions.append(lGroup);
        lOutcome.CollisionNames.append(NameOf(lResult.NewPath));
      }
    } else if (lChanging.contains(lResult.NewPath)) {
      lResult.Code = ERROR_ALREADY_EXISTS;
      lResult.Message =
          Format(ResStr("\"%s\" is the name of another item of the list, which is renamed too."), {lResult.NewPath});
      lResult.NewPath.clear();
    }
  }
  for (const TRenameResult& lResult : std::as_const(lOutcome.Results))
    if (lResult.Code != 0)
      ++lOutcome.FailedCount;
  return lOutcome;
}

TRenameOutcome TRenamerCore::Execute(const TRenameOptions& pOptions)
{
  TRenameOutcome lOutcome = Check(Preview());
  if (lOutcome.Refused())
    return lOutcome;
  Ref<IFileOperationLogFile> lLog;
  Ref<IUndoStreamWriter> lUndo;
  if (!pOptions.LogFile.isEmpty()) {
    lLog = TTextLog::Open(pOptions.LogFile);
    lLog->WriteHeader(TFileOperationOptions());
    lLog->WriteColumnHeader();
  }
  if (!pOptions.UndoScript.isEmpty())
    lUndo = TFileOperationsUndoStreamWriter::Open(pOptions.UndoScript, pOptions.ReplaceUndoScript);
  const QString lOperation = ResStr("Rename");
  fLastRun.clear();
  TOpenedFolders lFolders;
  QList<QPair<QString, QString>> lBatch;
  for (qsizetype lFirst = 0; lFirst < lOutcome.Results.size(); lFirst += cUndoBatch) {
    const qsizetype lEnd = std::min(lOutcome.Results.size(), lFirst + cUndoBatch);
    // The undo script's lines of a batch are written before its first rename.
    if (lUndo) {
      lBatch.clear();
      for (qsizetype i = lFirst; i < lEnd; ++i)
        if (lOutcome.Results[i].Code == 0 && !lOutcome.Results[i].NewPath.isEmpty())
          lBatch.append({lOutcome.Results[i].OldPath, lOutcome.Results[i].NewPath});
      lUndo->WriteMovesAhead(lBatch);
    }
    for (qsizetype i = lFirst; i < lEnd; ++i) {
      TRenameResult& lResult = lOutcome.Results[i];
      if (lResult.Code == 0 && !lResult.NewPath.isEmpty()) {
        lResult.Code = RenameInFolder(lFolders, lResult.OldPath, lResult.NewPath);
        if (lResult.Code == 0) {
          lResult.Renamed = true;
          ++lOutcome.RenamedCount;
          fLastRun.append({lResult.OldPath, lResult.NewPath});
        } else {
          if (lUndo)
            lUndo->WriteMoveNotMade(lResult.OldPath, lResult.NewPath);
          lResult.Message = SystemErrorText(lResult.Code);
          ++lOutcome.FailedCount;
        }
      }
      if (lLog && (lResult.Renamed || lResult.Code != 0))
        lLog->WriteEntry(true, lOperation, lResult.OldPath, lResult.Renamed ? lResult.NewPath : QString(),
                         lResult.Renamed ? ResStr("Success.") : ResStr("Error: ") + lResult.Message);
      if (!lResult.Renamed)
        lResult.NewPath.clear();
    }
  }
  if (lUndo)
    lUndo->Finish();
  if (lLog)
    lLog->Finish(false, QString(), lOutcome.RenamedCount, lOutcome.FailedCount);
  for (qsizetype i = 0; i < fPaths.size(); ++i)
    if (lOutcome.Results[i].Renamed)
      fPaths[i] = lOutcome.Results[i].NewPath;
  return lOutcome;
}

int TRenamerCore::Undo()
{
  int lFailed = 0;
  TOpenedFolders lFolders;
  QHash<QString, QString> lBack;
  for (qsizetype i = fLastRun.size() - 1; i >= 0; --i) {
    const auto& [lOld, lNew] = fLastRun[i];
    if (RenameInFolder(lFolders, lNew, lOld) == 0)
      lBack.insert(lNew, lOld);
    else
      ++lFailed;
  }
  for (QString& lPath : fPaths)
    if (const auto lFound = lBack.constFind(lPath); lFound != lBack.constEnd())
      lPath = lFound.value();
  fLastRun.clear();
  return lFailed;
}

QString TRenamerCore::RulesToXML(const TRenamingConfigurations& pRules)
{
  const Ref<TRuleConfigurationWrapper> lWrapper = Make<TRuleConfigurationWrapper>(pRules);
  const Ref<TXMLOptionsReaderWriter> lStore = RuleSetStore();
  WritePublishedProperties(lWrapper.get(), lStore.get(), QString());
  return lStore->GetXMLString(true, cRuleSetElement);
}

TRenamingConfigurations TRenamerCore::RulesFromXML(const QString& pXML)
{
  // The element is read as the one property of the wrapper, inside a settings document.
  QString lElement = pXML.trimmed();
  if (lElement.startsWith(QLatin1String("<?xml"))) {
    const qsizetype lEnd = lElement.indexOf(QLatin1String("?>"));
    lElement = lEnd < 0 ? QString() : lElement.mid(lEnd + 2).trimmed();
  }
  if (!lElement.startsWith(u'<' + cRuleSetElement))
    return {};
  const Ref<TXMLOptionsReaderWriter> lStore = RuleSetStore();
  lStore->Assign(QStringLiteral("<Settings>") + lElement + QStringLiteral("</Settings>"));
  const Ref<TRuleConfigurationWrapper> lWrapper = Make<TRuleConfigurationWrapper>();
  if (!ReadPublishedProperties(lWrapper.get(), lStore.get(), QString()))
    return {};
  return lWrapper->RenamingConfigurations();
}

void TRenamerCore::WriteRuleSetFile(const QString& pFileName, const TRenamingConfigurations& pRules)
{
  const QByteArray lBytes = QByteArrayLiteral("\xEF\xBB\xBF") + RulesToXML(pRules).toUtf8();
  TReportFile lFile(pFileName, TReportFile::TKind::Replace);
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
}

TRenamingConfigurations TRenamerCore::ReadRuleSetFile(const QString& pFileName)
{
  const auto lRefusal = [&pFileName](const QString& pReason, uint32_t pCode) {
    return EOSError(Format(ResStr("The rule set \"%s\" is not read: %s"), {pFileName, pReason}), pCode);
  };
  const TAtPath lAt(pFileName);
  if (lAt.Error() != 0)
    throw lRefusal(SystemErrorText(WindowsErrorFromErrno(lAt.Error())), WindowsErrorFromErrno(lAt.Error()));
  struct stat lStat;
  const TDescriptor lFile(OpenRegularFileAt(lAt.Dir(), lAt.Name(), &lStat, false));
  if (lFile.Get() < 0) {
    const uint32_t lCode = WindowsErrorFromErrno(errno);
    throw lRefusal(errno == ELOOP ? ResStr("it is a symbolic link.") : SystemErrorText(lCode), lCode);
  }
  // The descriptor read is the one judged.
  if (lStat.st_uid != ::geteuid())
    throw lRefusal(ResStr("it belongs to another user."), ERROR_ACCESS_DENIED);
  if (lStat.st_mode & (S_IWGRP | S_IWOTH))
    throw lRefusal(ResStr("group or others can write to it."), ERROR_ACCESS_DENIED);
  QByteArray lBytes = TFile::ReadAllBytesByHandle(lFile.Get(), pFileName, cMaxRuleSetFileSize);
  if (lBytes.startsWith("\xEF\xBB\xBF"))
    lBytes.remove(0, 3);
  return RulesFromXML(QString::fromUtf8(lBytes));
}
