/*
 * Turns the filter of a search into a stored template and a stored template back into a search,
 * copying the filter object in both directions. SaveAsTemplate drives a dialogue through the
 * callbacks it is given, looping until a name is accepted or the user gives up, and changes the
 * template list only after that. The remaining functions supply the texts and buttons for this
 * dialogue.
 */
#include "windows/search/Search.UI.Main.Templates.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "search/settings/Search.Options.h"

#include <QUuid>

QString TSearchTemplates::NameQueryCaption()
{
  return ResStr("Name template");
}

QString TSearchTemplates::NameQueryPrompt()
{
  return ResStr("Please enter a name for your template:");
}

QString TSearchTemplates::ConflictTitle()
{
  return ResStr("Template exists");
}

QString TSearchTemplates::ConflictText(const QString& pName)
{
  return Format(ResStr("A template with the name \"%s\" already exists."), {pName});
}

QList<TSearchTemplates::TButton> TSearchTemplates::ConflictButtons()
{
  return {{TTemplateConflictChoice::Replace, ResStr("Replace"), ResStr("Replace the existing template")},
          {TTemplateConflictChoice::ChangeName, ResStr("Change name"), ResStr("Enter a new name for your template")},
          {TTemplateConflictChoice::Abort, ResStr("Abort"), ResStr("Abort the current operation")}};
}

bool TSearchTemplates::SaveAsTemplate(TFileSearchOptions& pOptions, QString& pName, TKRVFileMatchOptions& pSearch,
                                      const TTemplateQuestions& pQuestions)
{
  // Asked again after each "Change name", starting from the name entered last.
  for (;;) {
    // pName goes in as the suggestion and comes back as the entered text. Without a QueryName
    // callback the call ends as if cancelled.
    if (!pQuestions.QueryName || !pQuestions.QueryName(pName))
      return false;
    pSearch.Title = pName;
    if (pOptions.TemplateExists(pName)) {
      // Without a callback to ask, an existing template is kept and nothing is stored.
      const TTemplateConflictChoice lChoice =
          pQuestions.AskConflict ? pQuestions.AskConflict(pName) : TTemplateConflictChoice::Abort;
      if (lChoice == TTemplateConflictChoice::ChangeName)
        continue;
      if (lChoice != TTemplateConflictChoice::Replace)
        return false;
      // Reached only for Replace; removing the old template first keeps the name from appearing
      // twice.
      pOptions.DeleteTemplate(pName);
    }
    const Ref<TKRVFileMatchOptions> lTemplate = Make<TKRVFileMatchOptions>();
    lTemplate->Assign(pSearch);
    pOptions.Templates()->Add(lTemplate);
    return true;
  }
}

TPresenterID TSearchTemplates::ApplyTemplate(TFileSearchOptions& pOptions, const TKRVFileMatchOptions& pTemplate)
{
  const TPresenterID lID = QUuid::createUuid();
  const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->Assign(pTemplate);
  pOptions.AddCustomSearch(lID, lSearch);
  // The check keeps the id from being listed twice if it is already active at this point.
  if (!pOptions.ActiveSearchIDs.contains(lID))
    pOptions.ActiveSearchIDs.append(lID);
  return lID;
}
