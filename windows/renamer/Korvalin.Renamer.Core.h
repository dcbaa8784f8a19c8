// The bulk renamer's core without widgets, which its window and the renamer front end
// drive: the rename set (local paths, in preview and numbering order), the rules, the
// preview, the check before renaming, the renaming itself with its log and undo script,
// the undo of the last run, and the rule-set files.
//
// - Preview: one numbering pass over copies of the rules (CreateRule of each
//   configuration), in the order of the set; Execute renames to exactly these names.
// - Check (Check, and Execute before anything is renamed): a new name that no item can carry
//   (RenameTargetNameError: "/", empty, ".", "..", more than 255 bytes) refuses that item
//   (123) and the others go on. Two items that would get one name in one folder refuse the
//   whole run: nothing is renamed, and both are named. A new name that another item of the
//   set gives up in the same run is no refusal: the run orders its renames.
// - Renaming: the renames form chains (a takes b's name, b takes c's) and rings (a swap, a
//   cycle). A chain is renamed from its end; a ring's first item steps aside to a temporary
//   name in its folder that nothing has (".korvalin-ring-" and hex digits), the others follow,
//   and the first item takes its name last; when a rename of a ring fails, the renames made
//   are taken back. Items of deeper folders go first, so that every path is the item's real
//   place when it is renamed, and the set follows a renamed folder's items. Each folder is
//   opened once (O_PATH, a link at the folder's own name not followed) and checked by
//   fstat; every item is renamed relative to it by RenameAtWithoutReplacing
//   (RENAME_NOREPLACE; a link is renamed, never followed). A taken name fails that item
//   (183), and with it the items of its chain that wait for its name. The undo script gets
//   every line before the first rename is made (so that a killed run is undone too), in the
//   reverse order of the renames: a chain's lines do nothing for an item still at its old
//   name (WriteMovesAhead) and WriteMoveNotMade follows a failed rename; a ring's lines move
//   an item back only while it is the item renamed (device and inode,
//   WriteRingRenameAhead). The log has one entry per item. Names are bytes throughout (the
//   file-name codec), so names that are not UTF-8, with newlines, quotes or "$" come back
//   exactly.
// - Rule-set files: one element "RenamingConfigurations" as the settings serialiser writes
//   the rules (TRuleConfigurationWrapper's one property), UTF-8 with a byte-order mark; a
//   text without that element holds no rules. A file is read
//   only when it is a regular file (a final link not followed) of this user that group and
//   others cannot write.
//
// One thread uses an object; Preview builds its own rule copies, so a worker may preview
// while nothing else touches the object.
#pragma once

#include "fileops/Qiv.RenamingRules.Rules.h"
#include "fileops/Qiv.RenamingRules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// What became of one item in a run.
struct TRenameResult
{
  QString OldPath;
  QString NewPath; // empty when the item kept its name or was refused
  // 0 renamed or unchanged, else the Windows code (123 a name no item can carry, 183 taken).
  uint32_t Code = 0;
  QString Message; // why it failed; empty for 0
  bool Renamed = false;
};

// The outcome of a run or a check.
struct TRenameOutcome
{
  QList<TRenameResult> Results; // one per item, in the order of the set
  // Paths of items that would get one name, in groups: a run with any did nothing.
  QList<QStringList> Collisions;
  QStringList CollisionNames; // the name each group would get
  int RenamedCount = 0;
  int FailedCount = 0;
  bool Refused() const { return !Collisions.isEmpty(); }
  // The message of a refused run, naming the items of each group.
  QString CollisionMessage() const;
};

// Where a run writes its log and its undo script; empty names write none.
struct TRenameOptions
{
  QString LogFile;
  QString UndoScript;
  bool ReplaceUndoScript = true;
};

class TRenamerCore
{
public:
  // The rename set.
  // Adds paths not yet in the set (keys without a trailing "/"); empty ones are ignored.
  void LoadPaths(const QStringList& pPaths);
  // Takes pPath out of the set; false when it was not there.
  bool RemovePath(const QString& pPath);
  void ClearPaths() { fPaths.clear(); }
  const QStringList& Paths() const { return fPaths; }

  // The rules, in order of application.
  void SetRules(const TRenamingConfigurations& pRules) { fRules = pRules; }
  const TRenamingConfigurations& Rules() const { return fRules; }
  // Whether a run would do anything: an active rule and an item.
  bool CanExecute() const;

  // The new name of every item, in the order of the set. Raises what CreateRule raises.
  QStringList Preview() const;
  // The check of a run with pNewNames (one per item): refusals and collisions, nothing
  // renamed.
  TRenameOutcome Check(const QStringList& pNewNames) const;
  // Renames every item to its previewed name; the set then holds the new paths. A refused
  // run (collisions) changes nothing, writes no log and no undo script. Raises EOSError
  // when the log or the undo script cannot be opened (before anything is renamed).
  TRenameOutcome Execute(const TRenameOptions& pOptions = {});
  // Renames the items of the last run back to their old names, the renames in reverse order;
  // the set holds the old paths again. The count of items that could not be named back.
  int Undo();
  bool CanUndo() const { return !fLastRun.isEmpty(); }

  // Rule-set files and texts.
  static QString RulesToXML(const TRenamingConfigurations& pRules);
  // The rules of pXML; none when it holds no "RenamingConfigurations".
  static TRenamingConfigurations RulesFromXML(const QString& pXML);
  // Writes pRules to pFileName (replacing it, never through a link); raises EOSError.
  static void WriteRuleSetFile(const QString& pFileName, const TRenamingConfigurations& pRules);
  // The rules of the rule-set file pFileName. Raises EOSError when it cannot be read, and
  // when it is no regular file of this user or group or others can write it.
  static TRenamingConfigurations ReadRuleSetFile(const QString& pFileName);

  // One rename of a run: the item (its index in the set) from one path to another; Last
  // marks the rename that gives the item its new name (a ring's first item is renamed twice).
  struct TRenameStep
  {
    QString From;
    QString To;
    qsizetype Item = -1;
    bool Last = true;
  };
  // A chain or a ring of renames, in the order made.
  using TRenameGroup = QList<TRenameStep>;

private:
  QStringList fPaths; // keys without a trailing "/"
  TRenamingConfigurations fRules;
  // The renames of the last run that were made, group by group in the order made.
  QList<TRenameGroup> fLastRun;
};
