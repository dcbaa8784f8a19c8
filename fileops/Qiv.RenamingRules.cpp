/*
 * Fills one flat record per rule kind, starting from the record's default values and setting the
 * fields that kind uses. The fields are shared between kinds, so Position, Length and InsertString
 * can only be read correctly together with RenamingType. Arguments are stored as they come,
 * without a check; a bad value can raise later, when CreateRule turns the record into a working
 * rule.
 */
#include "fileops/Qiv.RenamingRules.h"

TRenamingConfiguration TRenamingConfiguration::CreateReplaceRuleConfiguration(const QString& pReplaceSource,
                                                                              const QString& pReplaceDestination,
                                                                              TRenamingScope pScope, bool pUseRegex,
                                                                              bool pActive)
{
  // Position, Length and Mode keep their default of 0, so records made from the same arguments
  // compare equal under the defaulted operator==, which looks at unused fields too.
  TRenamingConfiguration lResult;
  lResult.RenamingType = ReplaceRule;
  lResult.RemoveString = pReplaceSource;
  lResult.InsertString = pReplaceDestination;
  lResult.Scope = pScope;
  lResult.UseRegex = pUseRegex;
  lResult.Active = pActive;
  return lResult;
}

TRenamingConfiguration TRenamingConfiguration::CreateInsertRuleConfiguration(const QString& pInsertText,
                                                                             int pAtPosition, bool pInsertFromLeft,
                                                                             TRenamingScope pScope, bool pActive)
{
  TRenamingConfiguration lResult;
  lResult.RenamingType = InsertRule;
  lResult.InsertString = pInsertText;
  lResult.Position = pAtPosition;
  lResult.UsePositionFromLeft = pInsertFromLeft;
  lResult.Scope = pScope;
  lResult.Active = pActive;
  return lResult;
}

TRenamingConfiguration TRenamingConfiguration::CreateSequenceRuleConfiguration(int pSequenceStart, int pAtPosition,
                                                                               int pPadLength, bool pInsertFromLeft,
                                                                               TRenamingScope pScope, bool pActive)
{
  TRenamingConfiguration lResult;
  lResult.RenamingType = SequenceRule;
  // The number is kept as plain text and not padded here: start 7 with pad length 3 gives
  // InsertString "7" and Length 3.
  lResult.InsertString = QString::number(pSequenceStart);
  lResult.Position = pAtPosition;
  lResult.Length = pPadLength;
  lResult.UsePositionFromLeft = pInsertFromLeft;
  lResult.Scope = pScope;
  lResult.Active = pActive;
  return lResult;
}

TRenamingConfiguration TRenamingConfiguration::CreateDeletionRuleConfiguration(const QString& pRemoveText,
                                                                               int pStartPosition, int pDeleteLength,
                                                                               bool pDeleteFromLeft,
                                                                               TRenamingScope pScope, bool pUseRegEx,
                                                                               bool pActive)
{
  TRenamingConfiguration lResult;
  lResult.RenamingType = DeleteRule;
  // Text and position values are both stored, whichever delete is meant; an empty RemoveString
  // marks the delete by position.
  lResult.RemoveString = pRemoveText;
  lResult.Position = pStartPosition;
  lResult.Length = pDeleteLength;
  lResult.UsePositionFromLeft = pDeleteFromLeft;
  lResult.Scope = pScope;
  lResult.UseRegex = pUseRegEx;
  lResult.Active = pActive;
  return lResult;
}

TRenamingConfiguration
TRenamingConfiguration::CreateUpperLowercaseRuleConfiguration(TCaseMode pMode, TRenamingScope pScope, bool pActive)
{
  TRenamingConfiguration lResult;
  lResult.RenamingType = UpperLowerCaseRule;
  // FirstLetterToUpper is stored as 2, so reordering TCaseMode would change what stored rules do.
  lResult.Mode = static_cast<int>(pMode);
  lResult.Scope = pScope;
  lResult.Active = pActive;
  return lResult;
}
