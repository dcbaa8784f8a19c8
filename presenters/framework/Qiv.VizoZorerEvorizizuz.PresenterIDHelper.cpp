/*
 * Converts presenter ids to and from text by way of one constant table. FindEntry leads from an id
 * to its row, which the title and name conversions read; TryCatalogueName leads from a name to an
 * id, and TryFromName adds the braced GUID form as a second chance. Where a row or one of its
 * texts is absent, ToName falls back to the GUID text while ToDisplayName raises.
 */
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.Generics.Serializable.h"

#include <QRegularExpression>

namespace {

// One catalogue entry. A title is its subject alone, or subject + " " + kind.
struct TPresenterEntry
{
  TPresenterID Id;
  // Read as Latin-1 both when matching input and when producing the name, so it has to stay within
  // that character set.
  const char* Name;    // nullptr: no name
  const char* Subject; // nullptr: no title
  // Looked at only after Subject was found set, so a kind without a subject has no effect.
  const char* Kind;    // nullptr: a title of one text
};

// In the order names are matched.
const TPresenterEntry cPresenters[] = {
    {PresenterIDPieChart, "PieChart", "Folders", "Pie Chart"},
    {PresenterIDBarChart, "BarChart", "Folders", "Bar Chart"},
    {PresenterIDTreemap, "Treemap", "Treemap Chart", nullptr},
    {PresenterIDExtensionsBarChart, "ExtensionsBarChart", "Extensions", "Bar Chart"},
    {PresenterIDExtensionsMap, "ExtensionsMap", "Extensions", "Treemap Chart"},
    {PresenterIDUsersBarChart, "UsersBarChart", "Users", "Bar Chart"},
    {PresenterIDUsersMap, "UsersMap", "Users", "Treemap Chart"},
    {PresenterIDAgeOfFilesChart, "AgeOfFilesChart", "Age of files", "Bar Chart"},
    {PresenterIDHistoryChart, "HistoryChart", "History", "Chart"},
    {PresenterIDExtensionsPieChart, "ExtensionsPieChart", "Extensions", "Pie Chart"},
    {PresenterIDUsersPieChart, "UsersPieChart", "Users", "Pie Chart"},
    {PresenterIDSizeOfFilesChart, "SizeOfFilesChart", "Size of files", "Bar Chart"},
    {PresenterIDTopFilesList, "TopFilesList", "Top files", nullptr},
    {PresenterIDScantree, "Scantree", "Directory tree", nullptr},
    {PresenterIDDetailsList, "DetailsList", "Details", nullptr},
    {PresenterIDExtensionsList, "ExtensionsList", "Extensions", nullptr},
    {PresenterIDUsersList, "UsersList", "Users", nullptr},
    {PresenterIDScansList, "ScansList", "Drive List", nullptr},
    {PresenterIDOverviewPanel, "OverviewPanel", "Scan Overview", nullptr},
    {PresenterIDDupfilesList, "DupfilesList", "Duplicate files", nullptr},
    {PresenterIDSimilarFolders, "SimilarFolders", "Duplicate folders", nullptr},
    {PresenterIDSimilarFoldersTreemap, "SimilarFoldersTreemap", "Duplicate folders", "Treemap Chart"},
    {PresenterIDPermissionChanges, "PermissionChanges", "Permission Changes", nullptr},
    {PresenterIDStatusBar, "StatusBar", "Status Bar", nullptr},
    {PresenterIDShellCombo, "ShellCombo", "Directory Dropdown", nullptr},
    {PresenterIDPreview, nullptr, nullptr, nullptr},
    {PresenterIDFolderContentPreview, nullptr, nullptr, nullptr},
    {PresenterIDJumpList, "JumpList", "Jump List", nullptr},
    {PresenterIDBiggestSearch, "BiggestSearch", "Biggest Files", nullptr},
    {PresenterIDOldestSearch, "OldestSearch", "Oldest Files", nullptr},
    {PresenterIDTemporarySearch, "TemporarySearch", "Temporary Files", nullptr},
    {PresenterIDInternetSearch, "InternetSearch", "Internet Files", nullptr},
    {PresenterIDDuplicatesSearch, "DuplicatesSearch", "Duplicate Search", nullptr},
    {PresenterIDUniqueSearch, "UniqueSearch", "Unique Files", nullptr},
    {PresenterIDBasicSearch, nullptr, "Basic Search", nullptr},
    {PresenterIDCustomSearch, "CustomSearch", "Advanced Search", nullptr},
    {PresenterIDConfigureScans, "ConfigureScans", nullptr, nullptr},
    {PresenterIDResults, nullptr, "Results", nullptr},
};

// A linear search in which the first row with the id wins; a second row for the same id would not
// be reached. Null is an ordinary result, for example for an id made by CreateNew.
const TPresenterEntry* FindEntry(const TPresenterID& pPresenterID)
{
  for (const TPresenterEntry& lEntry : cPresenters)
    if (lEntry.Id == pPresenterID)
      return &lEntry;
  return nullptr;
}

bool SameName(const QString& pName, const char* pCandidate)
{
  // Compares the whole name, so "piechart" matches "PieChart" but "Pie" does not.
  return pName.compare(QLatin1String(pCandidate), Qt::CaseInsensitive) == 0;
}

// The catalogue's names in table order, with the input rules: the age-of-files chart also
// answers to "FileAgesChart" and "AgeOfFiles"; "SimilarFolders" opens the duplicate-folders
// treemap, whose own name is not accepted (so no name reaches the plain duplicate-folders
// list).
bool TryCatalogueName(const QString& pName, TPresenterID& pPresenterID)
{
  for (const TPresenterEntry& lEntry : cPresenters) {
    // Rows without a name must be skipped: QLatin1String of a null pointer is an empty string, so
    // an empty pName would otherwise match such a row.
    if (!lEntry.Name || lEntry.Id == PresenterIDSimilarFoldersTreemap)
      continue;
    bool lMatch = SameName(pName, lEntry.Name);
    if (lEntry.Id == PresenterIDAgeOfFilesChart)
      lMatch = lMatch || SameName(pName, "FileAgesChart") || SameName(pName, "AgeOfFiles");
    if (lMatch) {
      // Name and id are therefore not inverse for this pair: ToName gives "SimilarFolders" for the
      // plain list, and reading that back yields the treemap's id.
      pPresenterID = lEntry.Id == PresenterIDSimilarFolders ? PresenterIDSimilarFoldersTreemap : lEntry.Id;
      return true;
    }
  }
  return false;
}

} // namespace

QString TPresenterIDHelper::ToDisplayName(const TPresenterID& pPresenterID)
{
  const TPresenterEntry* lEntry = FindEntry(pPresenterID);
  // A row without a subject raises just like an unknown id; PresenterIDConfigureScans is such a
  // case.
  if (!lEntry || !lEntry->Subject)
    throw ENotImplemented(ToString(pPresenterID) + QStringLiteral(" is no known TPresenterID"));
  if (!lEntry->Kind)
    return ResStr(lEntry->Subject);
  // Subject and kind are translated separately, so "Bar Chart" is one resource text shared by
  // several titles, and the order of the two parts is the same in every language.
  return ResStr(lEntry->Subject) + QLatin1Char(' ') + ResStr(lEntry->Kind);
}

QString TPresenterIDHelper::ToName(const TPresenterID& pPresenterID)
{
  const TPresenterEntry* lEntry = FindEntry(pPresenterID);
  // The fallback is the braced form that TryFromName accepts, so an id without a name, such as
  // PresenterIDPreview, can still be written out and read back.
  if (!lEntry || !lEntry->Name)
    return ToString(pPresenterID);
  return QString::fromLatin1(lEntry->Name);
}

QString TPresenterIDHelper::ToString(const TPresenterID& pPresenterID)
{
  // QUuid writes its hex digits in lower case; toUpper changes those and leaves braces and hyphens
  // alone.
  return pPresenterID.toString(QUuid::WithBraces).toUpper();
}

QString TPresenterIDHelper::ToIdentifier(const TPresenterID& pPresenterID)
{
  // An id starting "a1b2c3d4-" becomes "A1B2C3D4_", 36 characters in total.
  return pPresenterID.toString(QUuid::WithoutBraces).toUpper().replace(QLatin1Char('-'), QLatin1Char('_'));
}

bool TPresenterIDHelper::TryFromName(const QString& pName, TPresenterID& pPresenterID)
{
  // Being static, the pattern is built once, on the first call, and C++ makes that initialisation
  // thread-safe. It asks for both braces and groups of 8, 4, 4, 4 and 12 hex digits.
  static const QRegularExpression cBracedGuid(
      QStringLiteral("^\\{[0-9a-fA-F]{8}(\\-[0-9a-fA-F]{4}){3}\\-[0-9a-fA-F]{12}\\}$"));
  // Cleared first because TryCatalogueName writes the id only on a match; whatever the caller
  // passed in cannot survive a failed lookup.
  pPresenterID = TPresenterID();
  // Names are tried first and a match skips the pattern. The pattern stands before FromString
  // because that raises on text of another form.
  if (!TryCatalogueName(pName, pPresenterID) && cBracedGuid.match(pName).hasMatch())
    pPresenterID = FromString(pName);
  // Success is read from the id itself, which is why a well-formed null GUID also gives false.
  return !pPresenterID.isNull();
}

TPresenterID TPresenterIDHelper::FromString(const QString& pText)
{
  return TSerializableGUIDIntegerDictionary::StringToGUID(pText);
}

TPresenterID TPresenterIDHelper::CreateNew()
{
  // A random id has no row in the table, so ToName shows it as GUID text and ToDisplayName raises
  // for it.
  return QUuid::createUuid();
}
