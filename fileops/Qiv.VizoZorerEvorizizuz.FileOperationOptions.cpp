/*
 * Translates a file operation request between its record, its command line switches and a line for
 * display. Reading goes from the switch to its raw value, drops a value that is itself a switch,
 * expands a destination and then settles the type; the short forms MOVETO and COPYTO end there and
 * borrow the rest from the last used options. Writing and display share the same small type tests,
 * so they agree on which types show a destination, a collision behaviour and a level. Flags and
 * collision behaviours are walked by ordinal, so the loops depend on enums without gaps.
 */
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"

#include <array>

namespace {

// Must match the number of TFileOperationFlag members, whose ordinals run from 0 to 5 without a
// gap. A further flag would be neither written, read nor captioned by the loops below until this
// is raised.
constexpr int cFlagCount = 6;

// The record's switches, in the order HandlesCmdParameter walks them; DELETE and RECYCLE
// take no value.
struct TSwitch
{
  const char* Key;
  bool TakesValue;
};
// Keys are compared whole, so MOVE and MOVETO cannot be mistaken for each other whatever their
// order. OperationSwitchValue uses the table to tell a following switch from a value, so a switch
// added to the parser belongs here too.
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
  // The leading blank lets callers simply append one switch after another. SwitchText("COPY",
  // "/data/new") gives the key followed by the quoted path; an empty value leaves just " /COPY".
  QString lResult = QStringLiteral(" /") + QString::fromLatin1(pKey);
  if (!pValue.isEmpty())
    lResult += QLatin1Char(' ') + Quote(pValue);
  return lResult;
}

// The switch that names a type, with or without the destination; nullptr for types that
// have none.
const char* TypeSwitch(TFileOperationType pType)
{
  // Mind the two deletes: DeleteOperation, which goes to the recycle bin, is RECYCLE, and DELETE
  // stands for the one without undo. AssignFromCommandLineString maps them back the same way.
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
  // Decides whether Destination is written and displayed. A delete can still hold a destination in
  // its record, since RECYCLE and DELETE leave it in place when read; it is then left out of both
  // texts.
  return pType == MoveOperation || pType == CopyOperation || pType == ZipOperation || pType == ExecOperation;
}

// Move, copy and zip are the types that collide with existing names and keep levels.
bool HasCollisionAndLevel(TFileOperationType pType)
{
  // Execute has a destination but is not among these, so its switch form carries neither IFEXISTS
  // nor PRESERVEDIRLEVEL and reads back as KeepExisting and level -1.
  return pType == MoveOperation || pType == CopyOperation || pType == ZipOperation;
}

// The labels that end in a colon belong to the types for which HasDestinationValue is true,
// because ToHumanReadableString puts the destination right behind them. Keep the two in step.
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

// The word a destination holds for the recycle bin (letter case ignored).
bool IsRecycleBinWord(const QString& pValue)
{
  return pValue.compare(QStringLiteral("Recycle Bin"), Qt::CaseInsensitive) == 0;
}

// The value after the switch pKey on pCommandLine, unquoted once more; empty when the
// switch is missing, last, or followed by another switch that is no number (the record's
// own switches among them).
QString OperationSwitchValue(const char* pKey, const QStringList& pCommandLine)
{
  // With COPY directly followed by /DELETE, the text found may be the next switch, which must not
  // become a destination. HandlesCmdParameter compares whole keys, so "/zip" counts as a switch
  // here while "/zip/new" does not.
  const QString lValue = TQivCommandLineParser::FindPathAfterSwitch(QString::fromLatin1(pKey), pCommandLine);
  TValueExpected lValueExpected = veNo;
  if (TFileOperationOptions::HandlesCmdParameter(lValue, lValueExpected))
    return QString();
  return Unquote(lValue);
}

// A destination value: the recycle bin's word as it stands, else expanded and canonical
// (a relative path taken from the working folder).
QString OperationDestinationValue(const char* pKey, const QStringList& pCommandLine)
{
  const QString lValue = OperationSwitchValue(pKey, pCommandLine);
  // An empty text has to stay empty, as callers read it as "switch not given". The recycle bin's
  // word must not reach MakeCanonic, which would make it a path below the working folder that
  // IsRecycleBinWord no longer recognises.
  if (lValue.isEmpty() || IsRecycleBinWord(lValue))
    return lValue;
  // Variables go first: one at the start may supply an absolute path, which would otherwise be
  // taken as relative and put below the working folder.
  return TPath::MakeCanonic(TSystem::ExpandEnvironmentStrings(lValue));
}

// The ZIP file pDestination with the current date and time before its extension when the
// program was started with DATE.
QString ZipDestinationWithDate(const QString& pDestination)
{
  if (!TQivCommandLineParser::FindSwitch(QStringLiteral("DATE")))
    return pDestination;
  const QString lExtension = TPath::ExtractFileExtension(pDestination, TPath::cMaxExtensionLength);
  // "/b/data.zip" becomes "/b/data", then the date and time text, then ".zip". The extension
  // removed is the very one put back, so its letter case survives.
  return TPath::RemoveFileExtension(pDestination, lExtension) + TDateUtils::GetPrefixByDateTime(Now()) + lExtension;
}

} // namespace

// ---- Flags and collision behaviour ----------------------------------------------------------

QString TFileOperationFlagsHelper::ToString(TFileOperationFlags pFlags)
{
  // The order of inclusion does not matter: CreateLinks added before DeleteEmptyFolders still
  // gives "[DeleteEmptyFolders,CreateLinks]". An empty set gives "[]", which FromString reads as
  // no flags.
  QStringList lNames;
  for (int i = 0; i < cFlagCount; ++i)
    if (pFlags.Contains(static_cast<TFileOperationFlag>(i)))
      lNames.append(EnumValueName(static_cast<TFileOperationFlag>(i)));
  return QLatin1Char('[') + lNames.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TFileOperationFlagsHelper::FromString(const QString& pText, TFileOperationFlags& pFlags)
{
  // "[DeleteEmptyFolders, CreateLinks]" splits into "[DeleteEmptyFolders" and " CreateLinks]";
  // stripping brackets and blanks from each piece leaves the bare names. Since flags are only
  // added, a caller who wants exactly the named ones must pass in an empty set.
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
  // Reached only by a value outside the enum, such as a number cast to it. The switch has no
  // default, so a new member without a caption ends here as well.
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
  // A stored or cast number beyond the last behaviour raises here instead of showing an empty
  // caption.
  throw EUnknownEnumException::CreateForValue(pBehavior);
}

bool TFileCollisionBehaviorHelper::FromName(const QString& pName, TFileCollisionBehavior& pBehavior)
{
  // The bound is the last enumerator, here and in Names. A behaviour added after
  // RenameNewIfExisting is unknown to both loops until they name the new last one.
  for (int i = 0; i <= int(RenameNewIfExisting); ++i)
    if (pName.compare(EnumValueName(static_cast<TFileCollisionBehavior>(i)), Qt::CaseInsensitive) == 0) {
      pBehavior = static_cast<TFileCollisionBehavior>(i);
      return true;
    }
  return false;
}

QStringList TFileCollisionBehaviorHelper::Names()
{
  QStringList lNames;
  for (int i = 0; i <= int(RenameNewIfExisting); ++i)
    lNames.append(EnumValueName(static_cast<TFileCollisionBehavior>(i)));
  return lNames;
}

// ---- TFileOperationOptions ------------------------------------------------------------------

TFileOperationOptions TFileOperationOptions::Create(const QString& pDestination, TFileOperationType pOperationType,
                                                    TFileOperationFlags pFlags,
                                                    TFileCollisionBehavior pCollisionBehaviour, int pPreserveDirLevel)
{
  // Fields not set below keep their initialisers from the declaration. AssignFromCommandLineString
  // counts on this to clear the log and undo script settings of the record it replaces.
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
  // The type has to be qualified: inside this struct the plain name NoOperation finds this
  // function, not the enumerator. The same holds in the other methods.
  return Create(QString(), TFileOperationType::NoOperation, {}, KeepExisting, 0);
}

bool TFileOperationOptions::HandlesCmdParameter(const QString& pParameter, TValueExpected& pValueExpected)
{
  // Without the slash the text is a plain value, and pValueExpected keeps what the caller put in.
  // "/MoveTo" passes, loses its slash and matches MOVETO.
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
  // A copy to "/data/new" with KeepExisting, level 0 and no flags gives COPY with the path,
  // IFEXISTS with "KeepExisting" and PRESERVEDIRLEVEL with "0", in this order. Types without a
  // switch contribute nothing here.
  if (const char* lSwitch = TypeSwitch(OperationType))
    lResult += SwitchText(lSwitch, HasDestinationValue(OperationType) ? Destination : QString());
  if (HasCollisionAndLevel(OperationType)) {
    lResult += SwitchText("IFEXISTS", EnumValueName(CollisionBehavior));
    // -1 means that no level was given. It is left out because a missing switch is read back as
    // -1, whereas 0 is a real level and must be written.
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
  // The brackets are there even with nothing inside: a plain recycle bin delete reads "Move to
  // Recycle Bin, []", and a zip lists at least its collision caption.
  return lResult + QStringLiteral(", [") + lParts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool TFileOperationOptions::NeedsDestination(TFileOperationType pType) noexcept
{
  // Paste is added only here: it acts on a target folder but has no switch and no display label of
  // its own.
  return HasDestinationValue(pType) || pType == PasteOperation;
}

QString TFileOperationOptions::CollisionBehaviorValue(const QStringList& pCommandLine)
{
  return OperationSwitchValue("IFEXISTS", pCommandLine);
}

void TFileOperationOptions::AssignFromCommandLineString(const QStringList& pCommandLine,
                                                        const TFileOperationOptions& pLastUsed)
{
  // NoOperation serves as the mark for "no short form found". It decides below whether the last
  // used options apply or the full set of switches is read.
  TFileOperationType lType = TFileOperationType::NoOperation;
  QString lDestination;
  if (const QString lValue = OperationDestinationValue("COPYTO", pCommandLine); !lValue.isEmpty()) {
    lDestination = lValue;
    lType = CopyOperation;
  }
  // Read after COPYTO so that it overwrites type and destination when both are given. Only MOVETO
  // derives its type from the value; COPYTO stays a copy even for a name ending in .zip.
  if (const QString lValue = OperationDestinationValue("MOVETO", pCommandLine); !lValue.isEmpty()) {
    lDestination = lValue;
    if (IsRecycleBinWord(lValue)) {
      lType = DeleteOperation;
    } else if (TPath::ExtractFileExtension(lValue).compare(QStringLiteral(".zip"), Qt::CaseInsensitive) == 0) {
      // The .zip test comes before the existence test. The other way round, an archive that is
      // already there would be taken for a program to execute. "/b/new.zip" zips, an existing file
      // "/b/tool" executes, and "/b/new" moves.
      lType = ZipOperation;
      lDestination = ZipDestinationWithDate(lValue);
    } else if (TFile::Exists(lValue)) {
      lType = ExecOperation;
    } else {
      lType = MoveOperation;
    }
  }
  if (lType != TFileOperationType::NoOperation) {
    *this = pLastUsed;
    // These two follow the copy of pLastUsed because that copy overwrites the whole record, its
    // old type and destination included.
    OperationType = lType;
    Destination = lDestination;
    return;
  }

  constexpr std::pair<const char*, TFileOperationType> cDestinationSwitches[] = {
      {"MOVE", MoveOperation}, {"COPY", CopyOperation}, {"EXECUTE", ExecOperation}, {"ZIP", ZipOperation}};
  // The order of the table counts, not that of the command line: with both MOVE and ZIP given, ZIP
  // and its file remain. A switch without a value is passed over and does not undo an earlier one.
  for (const auto& [lKey, lSwitchType] : cDestinationSwitches)
    if (const QString lValue = OperationDestinationValue(lKey, pCommandLine); !lValue.isEmpty()) {
      lDestination = lSwitchType == ZipOperation ? ZipDestinationWithDate(lValue) : lValue;
      lType = lSwitchType;
    }
  // These two take no value, so their presence is enough. When neither they nor a destination
  // switch is found, the type stays NoOperation, though the remaining switches are still read into
  // the record.
  if (TQivCommandLineParser::FindSwitch(QStringLiteral("RECYCLE"), pCommandLine))
    lType = DeleteOperation;
  if (TQivCommandLineParser::FindSwitch(QStringLiteral("DELETE"), pCommandLine))
    lType = DeleteNoUndoOperation;

  TFileOperationFlags lFlags;
  if (const QString lValue = OperationSwitchValue("OPERATIONFLAGS", pCommandLine); !lValue.isEmpty())
    TFileOperationFlagsHelper::FromString(lValue, lFlags);
  TFileCollisionBehavior lCollision = KeepExisting;
  // The result can be ignored because FromName writes only on a match, so the default set above
  // survives a missing or unknown name.
  TFileCollisionBehaviorHelper::FromName(CollisionBehaviorValue(pCommandLine), lCollision);
  bool lIsNumber = false;
  // toInt gives 0 on failure, and 0 is a valid level, so lIsNumber has to tell them apart: "0"
  // stays 0, while "abc" or a missing switch becomes -1.
  int lLevel = OperationSwitchValue("PRESERVEDIRLEVEL", pCommandLine).toInt(&lIsNumber);
  if (!lIsNumber)
    lLevel = -1;

  // No switch carries this field and Create resets it to false, so the value already in the record
  // is kept aside and put back.
  const bool lExtendedProtocols = ExtendedProtocols;
  *this = Create(lDestination, lType, lFlags, lCollision, lLevel);
  ExtendedProtocols = lExtendedProtocols;
  // A value both switches the log on and names it. Create has just turned it off, so without the
  // switch no log remains from before; UNDOSCRIPT below works alike.
  if (const QString lValue = OperationSwitchValue("OPERATIONLOG", pCommandLine); !lValue.isEmpty()) {
    CreateLogFile = true;
    LogFileName = lValue;
  }
  if (const QString lValue = OperationSwitchValue("UNDOSCRIPT", pCommandLine); !lValue.isEmpty()) {
    CreateUndoScript = true;
    UndoScriptName = lValue;
  }
}
