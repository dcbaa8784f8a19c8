// The search templates of the search window, without widgets: saving the filter of an
// advanced search as a template (asking for a name, and what to do when a template of that
// name exists), and the new advanced search a chosen template becomes.
//
// Templates live in the search settings (TFileSearchOptions::Templates) and are written with
// them. A template and the advanced searches made from it share nothing: saving stores a
// copy of the search, applying hands the new search a copy of the template, so editing one
// never changes the other.
//
// Threads: main thread, as the settings.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.PresenterIDs.h"

#include <QString>
#include <functional>

class TFileSearchOptions;
class TKRVFileMatchOptions;

// The answers of the question asked when a template of the chosen name exists.
enum class TTemplateConflictChoice : int { Replace = 100, ChangeName = 101, Abort = 102 };

struct TTemplateQuestions
{
  // Asks for the template's name, pName the text offered; false when cancelled.
  std::function<bool(QString& pName)> QueryName;
  // Asks what to do about the existing template pName.
  std::function<TTemplateConflictChoice(const QString& pName)> AskConflict;
};

class TSearchTemplates
{
public:
  // The texts of the name query and of the question.
  static QString NameQueryCaption(); // "Name template"
  static QString NameQueryPrompt();  // "Please enter a name for your template:"
  static QString ConflictTitle();    // "Template exists"
  static QString ConflictText(const QString& pName);
  struct TButton
  {
    TTemplateConflictChoice Choice;
    QString Caption;
    QString Note;
  };
  // Replace, Change name, Abort, in this order; Change name is the default.
  static QList<TButton> ConflictButtons();

  // "Save current filters as template": asks for a name (pName offered first); the search
  // takes it as its title, and a copy of it is appended to pOptions' templates. A template
  // of that name (letter case ignored) asks first: Replace removes the first template of
  // that name before the copy is appended, Change name asks for the name again, Abort (or a
  // cancelled query) stores nothing. True when a template was stored; pName is then its name.
  static bool SaveAsTemplate(TFileSearchOptions& pOptions, QString& pName, TKRVFileMatchOptions& pSearch,
                             const TTemplateQuestions& pQuestions);
  // A copy of pTemplate as a new advanced search of pOptions under a new id, enabled;
  // answers the id.
  static TPresenterID ApplyTemplate(TFileSearchOptions& pOptions, const TKRVFileMatchOptions& pTemplate);
};
