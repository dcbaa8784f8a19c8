#include "windows/renamer/Korvalin.Renamer.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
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
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Renames pOldPath to pNewPath (same folder) through pFolders; 0 or the Windows code. A
// move step for the fault injection of the tests.
uint32_t RenameInFolder(TOpenedFolders& pFolders, const QString& pOldPath, const QString& pNewPath)
{
  uint32_t lCode = 0;
  const int lFolder = pFolders.Get(FolderOf(pOldPath), lCode);
  if (lFolder < 0)
    return lCode;
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Move, pOldPath))
    return lInjected;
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
  // The items each new path would take. A new name that another item of the set gives up
  // in the same run is free by the time it is taken (Execute orders the renames); one that
  // an item keeps, or a file outside the set, fails that item when it is renamed (183).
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
    if (lSharing.size() > 1 && lSharing.first() == i) {
      QStringList lGroup;
      for (const qsizetype j : lSharing)
        lGroup << fPaths[j];
      lOutcome.Collisions.append(lGroup);
      lOutcome.CollisionNames.append(NameOf(lResult.NewPath));
    }
  }
  for (const TRenameResult& lResult : std::as_const(lOutcome.Results))
    if (lResult.Code != 0)
      ++lOutcome.FailedCount;
  return lOutcome;
}

namespace {

// The renames of one run in the order they are made: each chain (an item taking the name the
// next one gives up) from its end, each ring through a temporary name, the items of deeper
// folders first, so that every path is the item's real place when it is renamed.
struct TRenamePlan
{
  QList<TRenamerCore::TRenameGroup> Groups;
  QList<bool> Rings; // per group
};

qsizetype Depth(const QString& pPath)
{
  return pPath.count(u'/');
}

// A name in pFolderPath that is free now and that no rename of the run takes: the temporary
// name of a ring's first item (".korvalin-ring-" and hex digits, well within NAME_MAX).
QString RingTemporaryPath(int pFolder, const QString& pFolderPath, const QSet<QString>& pTaken, int pRing)
{
  for (;;) {
    const QString lName = QStringLiteral(".korvalin-ring-%1-%2")
                              .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'))
                              .arg(pRing);
    const QString lPath = Joined(pFolderPath, lName);
    if (pTaken.contains(lPath))
      continue;
    // A name that cannot be looked at is returned too: RENAME_NOREPLACE still guards it.
    struct statx lStat;
    if (pFolder < 0 || StatAt(pFolder, EncodeFileName(lName).constData(), TFollowLinks::No, STATX_TYPE, lStat) != 0)
      return lPath;
  }
}

TRenamePlan PlanRenames(const TRenameOutcome& pOutcome, TOpenedFolders& pFolders)
{
  const QList<TRenameResult>& lResults = pOutcome.Results;
  const qsizetype lCount = lResults.size();
  const auto Changes = [&lResults](qsizetype i) { return lResults[i].Code == 0 && !lResults[i].NewPath.isEmpty(); };
  // No two items take one name (the check refuses such a run), so each item has at most one
  // item that takes its name and takes at most one item's name: chains and rings.
  QHash<QString, qsizetype> lByOld;
  QSet<QString> lTaken;
  for (qsizetype i = 0; i < lCount; ++i)
    if (Changes(i)) {
      lByOld.insert(lResults[i].OldPath, i);
      lTaken.insert(lResults[i].NewPath);
    }
  std::vector<qsizetype> lNext(size_t(lCount), -1);
  std::vector<qsizetype> lPrevious(size_t(lCount), -1);
  for (qsizetype i = 0; i < lCount; ++i)
    if (Changes(i))
      if (const qsizetype j = lByOld.value(lResults[i].NewPath, -1); j >= 0) {
        lNext[i] = j;
        lPrevious[j] = i;
      }
  TRenamePlan lPlan;
  std::vector<bool> lPlanned(size_t(lCount), false);
  for (qsizetype i = 0; i < lCount; ++i) {
    if (!Changes(i) || lNext[i] >= 0)
      continue;
    TRenamerCore::TRenameGroup lChain;
    for (qsizetype k = i; k >= 0; k = lPrevious[k]) {
      lChain.append({lResults[k].OldPath, lResults[k].NewPath, k, true});
      lPlanned[k] = true;
    }
    lPlan.Groups.append(lChain);
    lPlan.Rings.append(false);
  }
  int lRing = 0;
  for (qsizetype i = 0; i < lCount; ++i) {
    if (!Changes(i) || lPlanned[i])
      continue;
    const QString lFolder = FolderOf(lResults[i].OldPath);
    uint32_t lCode = 0;
    const QString lTemporary = RingTemporaryPath(pFolders.Get(lFolder, lCode), lFolder, lTaken, ++lRing);
    lTaken.insert(lTemporary);
    TRenamerCore::TRenameGroup lSteps{{lResults[i].OldPath, lTemporary, i, false}};
    lPlanned[i] = true;
    for (qsizetype k = lPrevious[i]; k != i; k = lPrevious[k]) {
      lSteps.append({lResults[k].OldPath, lResults[k].NewPath, k, true});
      lPlanned[k] = true;
    }
    lSteps.append({lTemporary, lResults[i].NewPath, i, true});
    lPlan.Groups.append(lSteps);
    lPlan.Rings.append(true);
  }
  // Deeper folders first; otherwise the order of the set.
  QList<qsizetype> lOrder(lPlan.Groups.size());
  std::iota(lOrder.begin(), lOrder.end(), 0);
  std::stable_sort(lOrder.begin(), lOrder.end(), [&lPlan](qsizetype a, qsizetype b) {
    return Depth(lPlan.Groups[a].first().From) > Depth(lPlan.Groups[b].first().From);
  });
  TRenamePlan lSorted;
  for (const qsizetype i : lOrder) {
    lSorted.Groups.append(lPlan.Groups[i]);
    lSorted.Rings.append(lPlan.Rings[i]);
  }
  return lSorted;
}

// The undo lines of the whole plan, before its first rename, in the reverse order of the
// renames: a name is given back only after the item that took it over has given it up, and
// an item of a folder only once that folder has its old name again.
void WriteUndoAhead(IUndoStreamWriter& pUndo, const TRenamePlan& pPlan, const TRenameOutcome& pOutcome)
{
  QList<QPair<QString, QString>> lBatch;
  const auto Flush = [&] {
    if (!lBatch.isEmpty())
      pUndo.WriteMovesAhead(lBatch);
    lBatch.clear();
  };
  for (qsizetype g = pPlan.Groups.size() - 1; g >= 0; --g) {
    const TRenamerCore::TRenameGroup& lGroup = pPlan.Groups[g];
    if (pPlan.Rings[g]) {
      Flush();
      for (qsizetype s = lGroup.size() - 1; s >= 0; --s)
        pUndo.WriteRingRenameAhead(lGroup[s].From, lGroup[s].To, pOutcome.Results[lGroup[s].Item].OldPath);
      continue;
    }
    for (qsizetype s = lGroup.size() - 1; s >= 0; --s) {
      lBatch.append({lGroup[s].From, lGroup[s].To});
      if (lBatch.size() >= cUndoBatch)
        Flush();
    }
  }
  Flush();
}

// Every proper folder above the paths of pPaths.
QSet<QString> FoldersAbove(const QStringList& pPaths)
{
  QSet<QString> lFolders;
  for (const QString& lPath : pPaths)
    for (QString lFolder = FolderOf(lPath); !lFolder.isEmpty() && !lFolders.contains(lFolder);
         lFolder = lFolder == u"/" ? QString() : FolderOf(lFolder))
      lFolders.insert(lFolder);
  return lFolders;
}

// The items of pPaths below a folder of pMoved (its old path → its new one) get the new
// path; the folders of pMoved all stand in pFolder. pResults, when given, follow.
void MoveDescendants(QStringList& pPaths, const QString& pFolder, const QHash<QString, QString>& pMoved,
                     QList<TRenameResult>* pResults)
{
  if (pMoved.isEmpty())
    return;
  const QString lPrefix = pFolder.isEmpty() || pFolder.endsWith(u'/') ? pFolder : pFolder + u'/';
  for (qsizetype j = 0; j < pPaths.size(); ++j) {
    QString& lPath = pPaths[j];
    if (!lPath.startsWith(lPrefix))
      continue;
    const qsizetype lSlash = lPath.indexOf(u'/', lPrefix.size());
    if (lSlash < 0)
      continue;
    const auto lFound = pMoved.constFind(lPath.left(lSlash));
    if (lFound == pMoved.constEnd())
      continue;
    lPath = lFound.value() + lPath.mid(lSlash);
    if (pResults && (*pResults)[j].Renamed)
      (*pResults)[j].NewPath = lPath;
  }
}

} // namespace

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
  const TRenamePlan lPlan = PlanRenames(lOutcome, lFolders);
  // Every line is in the script before the first rename, so that a killed run is undone too
  // (a line does nothing for an item still at its old name).
  if (lUndo)
    WriteUndoAhead(*lUndo, lPlan, lOutcome);
  const QSet<QString> lFoldersAbove = FoldersAbove(fPaths);
  const auto Logged = [&](const TRenameResult& pResult) {
    if (lLog)
      lLog->WriteEntry(true, lOperation, pResult.OldPath, pResult.Renamed ? pResult.NewPath : QString(),
                       pResult.Renamed ? ResStr("Success.") : ResStr("Error: ") + pResult.Message);
  };
  const auto Failed = [&](qsizetype pItem, uint32_t pCode, const QString& pMessage) {
    TRenameResult& lResult = lOutcome.Results[pItem];
    lResult.Code = pCode;
    lResult.Message = pMessage;
    ++lOutcome.FailedCount;
    Logged(lResult);
    lResult.NewPath.clear();
  };
  for (qsizetype g = 0; g < lPlan.Groups.size(); ++g) {
    const TRenameGroup& lGroup = lPlan.Groups[g];
    TRenameGroup lMade;
    QHash<QString, QString> lMoved; // items of this group that have descendants in the set
    const auto Arrived = [&](qsizetype pItem, const QString& pPath) {
      if (lFoldersAbove.contains(lOutcome.Results[pItem].OldPath))
        lMoved.insert(lOutcome.Results[pItem].OldPath, pPath);
      fPaths[pItem] = pPath;
    };
    if (!lPlan.Rings[g]) {
      // Once a rename of a chain fails, the items before it keep their names: each would
      // take the name of an item that still has it.
      uint32_t lFailure = 0;
      QString lFailedPath;
      for (const TRenameStep& lStep : lGroup) {
        if (lFailure != 0) {
          Failed(lStep.Item, lFailure,
                 Format(ResStr("Not renamed, because \"%s\" could not be renamed: %s"),
                        {lFailedPath, SystemErrorText(lFailure)}));
          continue;
        }
        const uint32_t lCode = RenameInFolder(lFolders, lStep.From, lStep.To);
        if (lCode == 0) {
          lMade.append(lStep);
          TRenameResult& lResult = lOutcome.Results[lStep.Item];
          lResult.Renamed = true;
          ++lOutcome.RenamedCount;
          Logged(lResult);
          Arrived(lStep.Item, lStep.To);
        } else {
          if (lUndo)
            lUndo->WriteMoveNotMade(lStep.From, lStep.To);
          Failed(lStep.Item, lCode, SystemErrorText(lCode));
          lFailure = lCode;
          lFailedPath = lStep.From;
        }
      }
    } else {
      // A ring: its first item steps aside to a temporary name. When a rename fails, the
      // renames made are taken back, newest first, so that the ring keeps its names.
      uint32_t lFailure = 0;
      QString lFailedPath;
      for (const TRenameStep& lStep : lGroup) {
        const uint32_t lCode = RenameInFolder(lFolders, lStep.From, lStep.To);
        if (lCode != 0) {
          lFailure = lCode;
          lFailedPath = lOutcome.Results[lStep.Item].OldPath;
          break;
        }
        lMade.append(lStep);
      }
      while (lFailure != 0 && !lMade.isEmpty() && RenameInFolder(lFolders, lMade.last().To, lMade.last().From) == 0)
        lMade.removeLast();
      // Each item of the ring is where its last rename made left it.
      QHash<qsizetype, QString> lPlace;
      for (const TRenameStep& lStep : std::as_const(lMade))
        lPlace.insert(lStep.Item, lStep.To);
      for (const TRenameStep& lStep : lGroup) {
        if (!lStep.Last)
          continue;
        TRenameResult& lResult = lOutcome.Results[lStep.Item];
        const QString lAt = lPlace.value(lStep.Item);
        if (lAt == lResult.NewPath) {
          lResult.Renamed = true;
          ++lOutcome.RenamedCount;
          Logged(lResult);
          Arrived(lStep.Item, lAt);
          continue;
        }
        if (!lAt.isEmpty())
          Arrived(lStep.Item, lAt);
        const QString lWhy = lFailedPath == lResult.OldPath
                                 ? SystemErrorText(lFailure)
                                 : Format(ResStr("Not renamed, because \"%s\" could not be renamed: %s"),
                                          {lFailedPath, SystemErrorText(lFailure)});
        Failed(lStep.Item, lFailure,
               lAt.isEmpty() ? lWhy
                             : Format(ResStr("%s It is now named \"%s\"; the undo names it back."), {lWhy, lAt}));
      }
    }
    for (const TRenameStep& lStep : std::as_const(lGroup))
      if (lOutcome.Results[lStep.Item].Renamed)
        lOutcome.Results[lStep.Item].NewPath = fPaths[lStep.Item];
    MoveDescendants(fPaths, FolderOf(lGroup.first().From), lMoved, &lOutcome.Results);
    if (!lMade.isEmpty())
      fLastRun.append(lMade);
  }
  if (lUndo)
    lUndo->Finish();
  if (lLog)
    lLog->Finish(false, QString(), lOutcome.RenamedCount, lOutcome.FailedCount);
  return lOutcome;
}

int TRenamerCore::Undo()
{
  // The groups in the reverse order of the run (folders before what is in them), each
  // group's renames backwards.
  TOpenedFolders lFolders;
  const QSet<QString> lFoldersAbove = FoldersAbove(fPaths);
  QHash<QString, qsizetype> lIndex;
  for (qsizetype i = 0; i < fPaths.size(); ++i)
    lIndex.insert(fPaths[i], i);
  QSet<qsizetype> lFailedItems;
  for (qsizetype g = fLastRun.size() - 1; g >= 0; --g) {
    const TRenameGroup& lGroup = fLastRun[g];
    QHash<QString, QString> lMoved;
    for (qsizetype s = lGroup.size() - 1; s >= 0; --s) {
      const TRenameStep& lStep = lGroup[s];
      if (RenameInFolder(lFolders, lStep.To, lStep.From) != 0) {
        lFailedItems.insert(lStep.Item);
        continue;
      }
      // A ring's item passes through a temporary name: its folders' contents follow it on.
      bool lOnward = false;
      for (auto lEntry = lMoved.begin(); lEntry != lMoved.end(); ++lEntry)
        if (lEntry.value() == lStep.To) {
          lEntry.value() = lStep.From;
          lOnward = true;
        }
      if (!lOnward && lFoldersAbove.contains(lStep.To))
        lMoved.insert(lStep.To, lStep.From);
      if (const auto lFound = lIndex.constFind(lStep.To); lFound != lIndex.constEnd()) {
        const qsizetype i = lFound.value();
        lIndex.erase(lFound);
        fPaths[i] = lStep.From;
        lIndex.insert(lStep.From, i);
      }
    }
    if (!lMoved.isEmpty()) {
      MoveDescendants(fPaths, FolderOf(lGroup.first().From), lMoved, nullptr);
      lIndex.clear();
      for (qsizetype i = 0; i < fPaths.size(); ++i)
        lIndex.insert(fPaths[i], i);
    }
  }
  fLastRun.clear();
  return int(lFailedItems.size());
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
