// A pattern whose text is the caption of a file type group: it matches the extension of a
// path (or the extension column of an item) against the group's masks. The group is
// looked up in the groups in force (IFileTypeGroupsProvider from the service container)
// at every rebuild; a caption that no group has leaves the pattern invalid, matching its
// caption as a mask.
//
// Threads: as every pattern (matching from any thread, setters on the owner's thread).
// IsValid answers the rebuild's lookup and changes nothing, so a list may sanitise its
// patterns while other threads match them.
#pragma once

#include "classification/Qiv.PatternMatchingEx.h"

class TFileGroupPattern : public TWildcardPattern, public virtual IValidate
{
  Q_OBJECT

public:
  Q_INVOKABLE TFileGroupPattern();
  TFileGroupPattern(const QString& pPattern, TPatternType pPatternType);

  // IValidate: whether the last rebuild found the group.
  bool IsValid() override { return fValid; }
  QString ErrorMessage() override { return fLastValidationErrorMessage; }

protected:
  void UpdateMembers() override;
  void InitDefaults() override;

private:
  // Looks the group up; found, its masks become the converted text.
  bool ResolveGroup();

  QString fLastValidationErrorMessage;
  bool fValid = false;
};
