// TFileOperationOptions: the value record that describes one file operation request (what
// is done with a selection, where to, what happens on a name collision, how many source
// levels are kept, which extras are produced). The move dialog, the settings (the last
// used options), the scheduler and the search window fill it; the file operation engine
// carries it out.
//
// A plain value: copying copies the strings and the DestinationRoot reference. It
// persists as a record (one value per published field, in field order); DestinationRoot
// is a run-time reference to a live scan root and is not published, so settings never
// write a root nor read stored values into one.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

enum TFileOperationFlag : uint8_t {
  PreservePermissions, // keep owner and access list on the target
  DeleteEmptyFolders,  // delete source folders that a move left empty
  CreateShortCuts,     // leave a shortcut at the old place
  CreateLinks,         // leave a link at the old place
  KeepAfterZip,        // keep the source files after zipping
  PreserveTimestamps   // keep the time stamps on the target
};
QIV_ENUM_NAMES(TFileOperationFlag, "PreservePermissions", "DeleteEmptyFolders", "CreateShortCuts", "CreateLinks",
               "KeepAfterZip", "PreserveTimestamps");
// Stored as a mask, bit n for ordinal n; registered as a set wherever this header is
// included, so every record or object that holds it stores it.
using TFileOperationFlags = TEnumSet<TFileOperationFlag, 6>;
inline const bool gFileOperationFlagsRegistered = QivDetail::RegisterSetType<TFileOperationFlags>();

enum TFileCollisionBehavior : uint8_t {
  KeepExisting,
  RenameExisting,
  ReplaceExisting,
  ReplaceOlderExisting,
  RenameNewIfExisting
};
QIV_ENUM_NAMES(TFileCollisionBehavior, "KeepExisting", "RenameExisting", "ReplaceExisting", "ReplaceOlderExisting",
               "RenameNewIfExisting");

struct TFileOperationFlagsHelper
{
  // "[" + the names of the members in ordinal order joined by "," + "]".
  static QString ToString(TFileOperationFlags pFlags);
  // Adds every member named in pText (split at commas outside double quotes, "[" and "]"
  // removed, blanks trimmed, names compared without regard to case); unknown names and
  // empty pieces are skipped, members already in pFlags stay.
  static void FromString(const QString& pText, TFileOperationFlags& pFlags);
  // The captions of the members in ordinal order joined by ", ".
  static QString GetCaption(TFileOperationFlags pFlags);
  static QString GetCaption(TFileOperationFlag pFlag);
};

struct TFileCollisionBehaviorHelper
{
  static QString GetCaption(TFileCollisionBehavior pBehavior);
  // The behaviour whose value name is pName, letter case ignored, into pBehavior; false
  // (pBehavior untouched) when pName names none.
  static bool FromName(const QString& pName, TFileCollisionBehavior& pBehavior);
  // The value names in ordinal order: the values IFEXISTS takes.
  static QStringList Names();
};

struct TFileOperationOptions
{
  Q_GADGET
  Q_PROPERTY(QString Destination MEMBER Destination)
  Q_PROPERTY(TFileOperationType OperationType MEMBER OperationType)
  Q_PROPERTY(TFileOperationFlags Flags MEMBER Flags)
  Q_PROPERTY(bool ExtendedProtocols MEMBER ExtendedProtocols)
  Q_PROPERTY(TFileCollisionBehavior CollisionBehavior MEMBER CollisionBehavior)
  Q_PROPERTY(int PreserveDirLevel MEMBER PreserveDirLevel)
  Q_PROPERTY(bool CreateLogFile MEMBER CreateLogFile)
  Q_PROPERTY(bool CreateUndoScript MEMBER CreateUndoScript)
  Q_PROPERTY(QString LogFileName MEMBER LogFileName)
  Q_PROPERTY(QString UndoScriptName MEMBER UndoScriptName)
  Q_PROPERTY(QString OriginalDestination MEMBER OriginalDestination)

public:
  // Target folder, ZIP file or program, or the word "Recycle Bin".
  QString Destination;
  // The scan root that holds the destination; set by the engine, nil otherwise.
  Ref<IHierarchicalRoot> DestinationRoot;
  TFileOperationType OperationType = MoveOperation;
  TFileOperationFlags Flags;
  // Carried for callers; nothing here reads or sets it.
  bool ExtendedProtocols = false;
  TFileCollisionBehavior CollisionBehavior = KeepExisting;
  // Levels of the source path kept below the destination; -1 = not given.
  int PreserveDirLevel = 0;
  bool CreateLogFile = false;
  bool CreateUndoScript = false;
  QString LogFileName;
  QString UndoScriptName;
  // Carried for callers; nothing here reads or sets it.
  QString OriginalDestination;

  // The five given values; DestinationRoot nil, no log, no undo script, the other strings
  // empty, ExtendedProtocols false. Without arguments: the "empty" request the settings
  // start from (empty destination, MoveOperation, no flags, KeepExisting, level 0).
  static TFileOperationOptions Create(const QString& pDestination = QString(),
                                      TFileOperationType pOperationType = MoveOperation,
                                      TFileOperationFlags pFlags = {},
                                      TFileCollisionBehavior pCollisionBehaviour = KeepExisting,
                                      int pPreserveDirLevel = 0);
  // Empty destination, NoOperation, no flags, KeepExisting, level 0.
  static TFileOperationOptions NoOperation();

  // True when pParameter is "/" followed by one of the record's switch keys (MOVETO,
  // COPYTO, MOVE, COPY, DELETE, RECYCLE, ZIP, EXECUTE, IFEXISTS, PRESERVEDIRLEVEL,
  // OPERATIONFLAGS, OPERATIONLOG, UNDOSCRIPT; letter case ignored); pValueExpected is then
  // veNo for DELETE and RECYCLE, veYes for the others, and is left alone otherwise.
  static bool HandlesCmdParameter(const QString& pParameter, TValueExpected& pValueExpected);

  // CreateShortCuts gives ltShortCut, else CreateLinks ltAuto, else ltNone.
  TLinkType GetLinkType() const noexcept;
  // The switch form (" /KEY" and, for a non-empty value, " " + the quoted value); empty
  // for NoOperation. Never writes DATE, ExtendedProtocols, DestinationRoot or
  // OriginalDestination.
  QString ToCommandLineString() const;
  // The one-line display form; empty for NoOperation.
  QString ToHumanReadableString() const;
  // Replaces the whole record by what the command line pCommandLine (index 0 the program)
  // asks for. MOVETO and COPYTO (MOVETO winning) take pLastUsed, the last used options of
  // the settings, with their type and destination, and read no other switch. Otherwise
  // MOVE, COPY, EXECUTE and ZIP in this order (the last one given wins), then RECYCLE and
  // DELETE over them (DELETE winning; the destination stays), IFEXISTS (a name that is no
  // collision behaviour keeps KeepExisting), PRESERVEDIRLEVEL (-1 when missing or no
  // number), OPERATIONFLAGS, OPERATIONLOG and UNDOSCRIPT (taken as they stand). A
  // destination other than the word "Recycle Bin" gets its variables expanded and its
  // relative parts resolved against the working folder; a ZIP file gets the date and time
  // before its extension when the program itself was started with DATE.
  void AssignFromCommandLineString(const QStringList& pCommandLine, const TFileOperationOptions& pLastUsed);
  // The value of IFEXISTS in pCommandLine as AssignFromCommandLineString reads it (unquoted);
  // empty when the switch or its value is missing.
  static QString CollisionBehaviorValue(const QStringList& pCommandLine);
  // Whether the type acts on a destination: move, copy, zip, execute and paste.
  static bool NeedsDestination(TFileOperationType pType) noexcept;

  bool operator==(const TFileOperationOptions&) const = default;
};
Q_DECLARE_METATYPE(TFileOperationOptions)
