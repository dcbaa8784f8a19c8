#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"

#include <array>

namespace {

constexpr int cFlagCount = 6;

// The record's switches, in the order HandlesCmdParameter walks them; DELETE and RECYCLE
// take no value.
struct TSwitch
{
  const char* Key;
  bool TakesValue;
};
constexpr std::array<TSwitch, 13> cSwitches{{{"MOVETO", true},
                                             {"COPYTO", true},
                                             {"MOVE", true},
                                             {"COPY", true},
                                             {"DELETE", false},
                                             {"RECYCLE", false},
                                             {"ZIP", true},
                                             {"EXECUTE", true},
                                             {"IFEXISTS", true},
                                             {"PRESERVEDIRLEVEL", true},
                                             {"OPERATIONFLAGS", true},
                                             {"OPERATIONLOG", true},
                                             {"UNDOSCRIPT", true}}};

// " /KEY", then " " + the quoted value when the value is not empty.
QString SwitchText(const char* pKey, const QString& pValue = QString())
{
  QString lResult = QStringLiteral(" /") + QString::fromLatin1(pKey);
  if (!pValue.isEmpty())
    lResult += QLatin1Char(' ') + Quote(pValue);
  return lResult;
}

// The switch that names a type, with or without the destination; nullptr for types that
// have none.
const char* TypeSwitch(TFileOperationType pType)
{
  switch (pType) {
  case MoveOperation: return "MOVE";
  case CopyOperation: return "COPY";
  case ZipOperation: return "ZIP";
  case ExecOperation: return "EXECUTE";
  case DeleteOperation: return "RECYCLE";
  case DeleteNoUndoOperation: return "DELETE";
  default: return nullptr;
  }
}

bool HasDestinationValue(TFileOperationType pType)
{
  return pType == MoveOperation || pType == CopyOperation || pType == ZipOperation || pType == ExecOperation;
}

// Move, copy and zip are the types that collide with existing names and keep levels.
bool HasCollisionAndLevel(TFileOperationType pType)
{
  return pType == MoveOperation || pType == CopyOperation || pType == ZipOperation;
}

QString TypeDisplayText(TFileOperationType pType)
{
  switch (pType) {
  case MoveOperation: return ResStr("Move to:");
  case CopyOperation: return ResStr("Copy to:");
  case DeleteOperation: return ResStr("Move to Recycle Bin");
  case DeleteNoUndoOperation: return ResStr("Delete");
  case ZipOperation: return ResStr("Zip to:");
  case ExecOperation: return ResStr("Execute with:");
  default: return QString();
  }
}

} // namespace

// ---- Flags and collision behaviour ----------------------------------------------------------

QString TFileOperationFlagsHelper::ToString(TFileOperationFlags pFlags)
{
  QStringList lNames;
  for (int i = 0; i < cFlagCount; ++i)
    if (pFlags.Contains(static_cast<TFileOperationFlag>(i)))
      lNames.append(EnumValueName(static_cast<TFileOperationFlag>(i)));
  return QLatin1Char('[') + lNames.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TFileOperationFlagsHelper::FromString(const QString& pText, TFileOperationFlags& pFlags)
{
  for (QString lPiece : SplitText(pText, QLatin1Char(','), QLatin1Char('"'))) {
    lPiece.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    lPiece = lPiece.trimmed();
    if (lPiece.isEmpty())
      continue;
    for (int i = 0; i < cFlagCount; ++i) {
      const auto lFlag = static_cast<TFileOperationFlag>(i);
      if (lPiece.compare(EnumValueName(lFlag), Qt::CaseInsensitive) == 0)
        pFlags.Include(lFlag);
    }
  }
}

QString TFileOperationFlagsHelper::GetCaption(TFileOperationFlag pFlag)
{
  switch (pFlag) {
  case PreservePermissions: return ResStr("Preserve Permissions");
  case DeleteEmptyFolders: return ResStr("Delete empty folders");
  case CreateShortCuts: return ResStr("Create shortcuts");
  case CreateLinks: return ResStr("Create links");
  case KeepAfterZip: return ResStr("Keep original files after zip");
  case PreserveTimestamps: return ResStr("Preserve timestamps");
  }
  throw EUnknownEnumException::CreateForValue(pFlag);
}

QString TFileOperationFlagsHelper::GetCaption(TFileOperationFlags pFlags)
{
  QStringList lCaptions;
  for (int i = 0; i < cFlagCount; ++i)
    if (pFlags.Contains(static_cast<TFileOperationFlag>(i)))
      lCaptions.append(GetCaption(static_cast<TFileOperationFlag>(i)));
  return lCaptions.join(QStringLiteral(", "));
}

QString TFileCollisionBehaviorHelper::GetCaption(TFileCollisionBehavior pBehavior)
{
  switch (pBehavior) {
  case KeepExisting: return ResStr("Keep existing files");
  case RenameExisting: return ResStr("Rename existing files");
  case ReplaceExisting: return ResStr("Replace existing files");
  case ReplaceOlderExisting: return ResStr("Replace older existing files");
  case RenameNewIfExisting: return ResStr("Rename existing new files");
  }
  throw EUnknownEnumException::CreateForValue(pBehavior);
}

// ---- TFileOperationOptions ------------------------------------------------------------------

TFileOperationOptions TFileOperationOptions::Create(const QString& pDestination, TFileOperationType pOperationType,
                                                    TFileOperationFlags pFlags,
                                                    TFileCollisionBehavior pCollisionBehaviour, int pPreserveDirLevel)
{
  TFileOperationOptions lResult;
  lResult.Destination = pDestination;
  lResult.OperationType = pOperationType;
  lResult.Flags = pFlags;
  lResult.CollisionBehavior = pCollisionBehaviour;
  lResult.PreserveDirLevel = pPreserveDirLevel;
  return lResult;
}

TFileOperationOptions TFileOperationOptions::NoOperation()
{
  return Create(QString(), TFileOperationType::NoOperation, {}, KeepExisting, 0);
}

bool TFileOperationOptions::HandlesCmdParameter(const QString& pParameter, TValueExpected& pValueExpected)
{
  if (!pParameter.startsWith(QLatin1Char('/')))
    return false;
  const QString lKey = pParameter.mid(1);
  for (const TSwitch& lSwitch : cSwitches)
    if (lKey.compare(QLatin1String(lSwitch.Key), Qt::CaseInsensitive) == 0) {
      pValueExpected = lSwitch.TakesValue ? veYes : veNo;
      return true;
    }
  return false;
}

TLinkType TFileOperationOptions::GetLinkType() const noexcept
{
  if (Flags.Contains(CreateShortCuts))
    return TLinkType::ltShortCut;
  if (Flags.Contains(CreateLinks))
    return TLinkType::ltAuto;
  return TLinkType::ltNone;
}

QString TFileOperationOptions::ToCommandLineString() const
{
  if (OperationType == TFileOperationType::NoOperation)
    return QString();
  QString lResult;
  if (const char* lSwitch = TypeSwitch(OperationType))
    lResult += SwitchText(lSwitch, HasDestinationValue(OperationType) ? Destination : QString());
  if (HasCollisionAndLevel(OperationType)) {
    lResult += SwitchText("IFEXISTS", EnumValueName(CollisionBehavior));
    if (PreserveDirLevel != -1)
      lResult += SwitchText("PRESERVEDIRLEVEL", QString::number(PreserveDirLevel));
  }
  if (!Flags.IsEmpty())
    lResult += SwitchText("OPERATIONFLAGS", TFileOperationFlagsHelper::ToString(Flags));
  if (CreateLogFile)
    lResult += SwitchText("OPERATIONLOG", LogFileName);
  if (CreateUndoScript)
    lResult += SwitchText("UNDOSCRIPT", UndoScriptName);
  return lResult;
}

QString TFileOperationOptions::ToHumanReadableString() const
{
  if (OperationType == TFileOperationType::NoOperation)
    return QString();
  QString lResult = TypeDisplayText(OperationType);
  if (HasDestinationValue(OperationType) && !Destination.isEmpty())
    lResult += QLatin1Char(' ') + Quote(Destination);
  QStringList lParts;
  if (HasCollisionAndLevel(OperationType)) {
    lParts.append(TFileCollisionBehaviorHelper::GetCaption(CollisionBehavior));
    if (PreserveDirLevel != -1)
      lParts.append(ResStr("Directory level:") + QLatin1Char(' ') + Quote(QString::number(PreserveDirLevel)));
  }
  if (!Flags.IsEmpty())
    lParts.append(TFileOperationFlagsHelper::GetCaption(Flags));
  if (CreateLogFile)
    lParts.append(ResStr("Create Log file"));
  if (CreateUndoScript)
    lParts.append(ResStr("Create Undo script"));
  return lResult + QStringLiteral(", [") + lParts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
