// The file group editor without widgets: the working list of file type groups the "File
// Groups" page edits, the groups it shows (sorted, the catch-all group hidden), and every
// rule of adding, renaming, describing, removing and resetting groups and of the extension
// patterns a group holds.
//
// The editor works on its own copy: Assign takes a deep copy of the host's groups and the
// host reads them back from FileTypeGroups when it saves. The catch-all group ("*") is never
// shown, but stays in the working list.
//
// The widgets ask the questions (confirmations, the already-associated question) and show
// the messages; the texts are here, so the widgets and the tests use the same ones.
//
// Threads: main thread only, as the settings.
#pragma once

#include "classification/Qiv.FileTypeGroups.h"

#include <QString>
#include <QStringList>
#include <functional>

class QMimeData;

class TFileGroupsEditCore
{
public:
  // What CheckExtensionPattern made of an entered pattern.
  enum class TExtensionCheck : uint8_t {
    Accepted, // normalised into the pattern
    Ignored,  // "*" or "*.*": refused without a message
    Invalid   // forbidden characters: refused with InvalidCharactersText
  };

  TFileGroupsEditCore();

  // The identifier of the stored answer to the already-associated question.
  static QString AlreadyAssociatedQuestionId();
  static QString AlreadyExistsText(const QString& pCaption);
  static QString InvalidCharactersText();
  static QString ConfirmDeleteText(const QString& pCaption);
  static QString ResetTitle();
  static QString ResetText();
  static QString DescriptionPrompt();
  static QString AlreadyAssociatedTitle();
  // pPattern is associated with pOtherGroup; the user adds it to pSelectedGroup.
  static QString AlreadyAssociatedText(const QString& pPattern, const QString& pOtherGroup,
                                       const QString& pSelectedGroup);
  static QString SemicolonHint();

  // Called after any change of a group or its patterns.
  std::function<void()> OnChange;

  // A deep copy of pFileTypeGroups becomes the working list; the selection moves to the
  // shown group at SelectedFileGroup (the first when that index is not below the count).
  void Assign(const Ref<IFileTypeGroups>& pFileTypeGroups);
  // The working list (with the catch-all group).
  const Ref<IFileTypeGroups>& FileTypeGroups() const { return fFileTypeGroups; }
  // The built-in groups.
  const Ref<IFileTypeGroups>& DefaultFileTypeGroups() const { return fDefaultFileTypeGroups; }

  // The captions of the shown groups (every group but the catch-all), sorted.
  QStringList Captions() const;
  // The first group whose caption equals pCaption exactly; nil when none.
  Ref<IFileTypeGroup> FindGroupByCaption(const QString& pCaption) const;

  // The index among Captions() that a rebuild selects.
  int SelectedFileGroup() const { return fSelectedFileGroup; }
  void SetSelectedFileGroup(int pIndex) { fSelectedFileGroup = pIndex; }
  // The selected group's caption; empty when no group is shown.
  const QString& Selected() const { return fSelected; }
  // Selects a shown group (an empty or unknown caption: none).
  void Select(const QString& pCaption);

  // Adds a group named pCaption (description the same, no patterns) and selects it. False
  // with pMessage = AlreadyExistsText when a group has that name in any letter case.
  bool AddGroup(const QString& pCaption, QString& pMessage);
  // Deletes the group; the selection moves to the shown group at the same place (the last
  // when it was the last; none when no group is left).
  void RemoveGroup(const QString& pCaption);
  // Renames the group. False with pMessage = AlreadyExistsText when another group has that
  // name in any letter case; renaming to its own name in other letter case is accepted.
  bool RenameGroup(const QString& pCaption, const QString& pNewCaption, QString& pMessage);
  void SetDescription(const QString& pCaption, const QString& pDescription);
  // The built-in groups replace the working list.
  void ResetToDefault();

  // pInsert normalised ("jpg", ".jpg", "*.jpg" all give "*.jpg"; every "." of the
  // extension is dropped) unless it is refused.
  static TExtensionCheck CheckExtensionPattern(QString& pInsert);
  // The caption of the first group (in list order, other than pExceptCaption) whose
  // patterns hold pPattern; empty when none.
  QString AssociatedGroupOf(const QString& pPattern, const QString& pExceptCaption) const;

  // The patterns the list shows for the group: each stored pattern normalised, those
  // refused left out (pInvalid gets those refused with InvalidCharactersText). Shown
  // patterns that differ from the stored ones are stored in the shown form.
  QStringList LoadPatterns(const QString& pCaption, QStringList* pInvalid = nullptr);
  // The group's patterns become pPatterns (in that order).
  void StorePatterns(const QString& pCaption, const QStringList& pPatterns);
  // Moves one pattern from one group to another: nothing when the source does not hold it
  // or the target already does. True when it moved.
  bool MovePattern(const QString& pSourceCaption, const QString& pTargetCaption, const QString& pPattern);

  // ---- a pattern dragged from the pattern list onto another group of the tree ----
  static constexpr const char* cPatternMimeType = "application/x-korvalin-file-group-pattern";
  // The payload of pPattern of group pSourceCaption; it names this process and this editor,
  // so that only this editor takes it. The caller owns the result.
  QMimeData* PatternDragData(const QString& pSourceCaption, const QString& pPattern) const;
  // Whether a drop of pData on group pTargetCaption would move a pattern: a payload of this
  // editor whose group holds the pattern, and another group that does not hold it yet.
  bool CanDropPattern(const QMimeData* pData, const QString& pTargetCaption) const;
  // Moves the dragged pattern (one, however many were selected); true when it moved.
  bool DropPattern(const QMimeData* pData, const QString& pTargetCaption);

  // The edit text without ";" (group names may not contain one); pCaret is moved back by
  // the semicolons removed in front of it.
  static QString WithoutSemicolons(const QString& pText, int& pCaret);

private:
  // The group and pattern of a payload of this editor; false for any other.
  bool DraggedPattern(const QMimeData* pData, QString& pSourceCaption, QString& pPattern) const;
  void Changed();
  void SelectShown(int pIndex);

  Ref<IFileTypeGroups> fFileTypeGroups;
  Ref<IFileTypeGroups> fDefaultFileTypeGroups;
  int fSelectedFileGroup = 0;
  QString fSelected;
};
