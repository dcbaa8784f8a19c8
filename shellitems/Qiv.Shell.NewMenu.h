// The New menu of a folder's background: New Folder, then one entry per file of the user's
// templates folder (XDG_TEMPLATES_DIR, the special folder SF_TEMPLATES). A new file is the
// template's copy under the template's name, or that name with " (1)" to " (4)" when it is
// taken; an existing file is never replaced.
//
// The templates folder is the user's own, but its files are still read as outside input:
// regular files only (links are not followed), at most cMaxTemplates of them, each copied
// up to cMaxTemplateBytes. Stateless; any thread.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

constexpr int cMaxTemplates = 1000;
constexpr int64_t cMaxTemplateBytes = int64_t(64) << 20;

struct TQivNewFileTemplate
{
  // The caption: the template's name without its extension.
  QString Name;
  // With its dot; empty for a name without one.
  QString Extension;
  // The template file.
  QString Template;
};

class TQivNewMenu
{
public:
  TQivNewMenu() = delete;

  // The templates of pTemplatesFolder (empty: the user's templates folder), sorted by name.
  static QList<TQivNewFileTemplate> Templates(const QString& pTemplatesFolder = QString());
  // Creates the new file in pFolder and answers its path. Raises EOSError 80 "File already
  // exists" when the name and its four numbered forms are taken, the system's error when
  // the template cannot be read or the file written (a partly written file is removed).
  static QString CreateNewFile(const QString& pFolder, const TQivNewFileTemplate& pTemplate);
};
