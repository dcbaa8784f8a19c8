// The bulk renamer's rules as plain configuration records: the rule kinds, scopes and case
// modes, the record TRenamingConfiguration (what a rule is edited, stored in the settings
// and written to rule-set files as) and TRenamingConfigurations, the rules in order of
// application.
//
// Enumeration fields are stored as their ordinals, so the orders below are fixed. Plain
// values: any thread may use them.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>

enum TRenamingType : uint8_t { ReplaceRule, InsertRule, SequenceRule, DeleteRule, UpperLowerCaseRule };
QIV_ENUM_NAMES(TRenamingType, "ReplaceRule", "InsertRule", "SequenceRule", "DeleteRule", "UpperLowerCaseRule");

enum TRenamingScope : uint8_t { FileNameOnly, FileNameAndExtension, ExtensionOnly };
QIV_ENUM_NAMES(TRenamingScope, "FileNameOnly", "FileNameAndExtension", "ExtensionOnly");

enum TCaseMode : uint8_t { ToUpper, ToLower, FirstLetterToUpper };
QIV_ENUM_NAMES(TCaseMode, "ToUpper", "ToLower", "FirstLetterToUpper");

// One rule. Fields a kind does not use carry no meaning for it.
struct TRenamingConfiguration
{
  Q_GADGET
  Q_PROPERTY(TRenamingType RenamingType MEMBER RenamingType)
  Q_PROPERTY(bool Active MEMBER Active)
  Q_PROPERTY(TRenamingScope Scope MEMBER Scope)
  Q_PROPERTY(QString RemoveString MEMBER RemoveString)
  Q_PROPERTY(QString InsertString MEMBER InsertString)
  Q_PROPERTY(int Position MEMBER Position)
  Q_PROPERTY(int Length MEMBER Length)
  Q_PROPERTY(bool UsePositionFromLeft MEMBER UsePositionFromLeft)
  Q_PROPERTY(bool UseRegex MEMBER UseRegex)
  Q_PROPERTY(int Mode MEMBER Mode)

public:
  TRenamingType RenamingType = ReplaceRule;
  bool Active = false;
  TRenamingScope Scope = FileNameOnly;
  // Replace: the search text or pattern; delete: the text or pattern to remove (empty for
  // a delete by position).
  QString RemoveString;
  // Replace: the replacement; insert: the text to insert; sequence: the start number in
  // decimal.
  QString InsertString;
  // Insert and sequence: the insert position; delete: the 1-based start position.
  int Position = 0;
  // Sequence: the pad length (0 = none); delete: the number of characters to remove.
  int Length = 0;
  bool UsePositionFromLeft = false;
  // Replace and delete: RemoveString is a regular expression.
  bool UseRegex = false;
  // Case rule: the ordinal of its TCaseMode.
  int Mode = 0;

  // Each fills the fields its kind uses; the others stay empty.
  static TRenamingConfiguration CreateReplaceRuleConfiguration(const QString& pReplaceSource,
                                                               const QString& pReplaceDestination,
                                                               TRenamingScope pScope, bool pUseRegex, bool pActive);
  static TRenamingConfiguration CreateInsertRuleConfiguration(const QString& pInsertText, int pAtPosition,
                                                              bool pInsertFromLeft, TRenamingScope pScope,
                                                              bool pActive);
  // InsertString is the decimal text of pSequenceStart, Length the pad length.
  static TRenamingConfiguration CreateSequenceRuleConfiguration(int pSequenceStart, int pAtPosition, int pPadLength,
                                                                bool pInsertFromLeft, TRenamingScope pScope,
                                                                bool pActive);
  static TRenamingConfiguration CreateDeletionRuleConfiguration(const QString& pRemoveText, int pStartPosition,
                                                                int pDeleteLength, bool pDeleteFromLeft,
                                                                TRenamingScope pScope, bool pUseRegEx, bool pActive);
  static TRenamingConfiguration CreateUpperLowercaseRuleConfiguration(TCaseMode pMode, TRenamingScope pScope,
                                                                      bool pActive);

  bool operator==(const TRenamingConfiguration&) const = default;
};
Q_DECLARE_METATYPE(TRenamingConfiguration)

// The rules in order of application.
using TRenamingConfigurations = QList<TRenamingConfiguration>;
