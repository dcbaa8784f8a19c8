/*
 * Holds the search window's settings, the process-wide reference to them, and their way to and
 * from a file or a section of another store. Reading goes through a temporary copy that is taken
 * over only after a complete read, so a failure leaves the current values alone; the public read
 * methods turn failures into a false answer with a reason, while writing lets exceptions through.
 * The check and lock conditions each sit in a container that holds one expression or none.
 */
#include "search/settings/Search.Options.GlobalSearch.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.h"
#include "search/settings/Search.Options.h"

#include <mutex>

namespace {

// Guards the reference only, not the fields of the object it refers to.
std::mutex gGlobalSearchOptionsLock;
Ref<TGlobalSearchOptions> gGlobalSearchOptions; // guarded by gGlobalSearchOptionsLock

// A new container holding pExpression; raises EInvalidArgumentValue for nil.
Ref<IMultiExpression> MatchingExpressionContainer(const Ref<IExpression>& pExpression)
{
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // Raises before the container is returned, so a setter given nil never reaches its assignment
  // and the old condition stays.
  lContainer->Add(pExpression);
  return lContainer;
}

Ref<IExpression> FirstMatchingExpression(const Ref<IMultiExpression>& pContainer)
{
  // A missing container counts as an empty one; of several expressions only the first is used.
  const TExpressions lItems = pContainer ? pContainer->GetSubExpressions() : TExpressions();
  return lItems.isEmpty() ? nullptr : lItems.first();
}

} // namespace

// Read from older files only; writing deletes it.
QIV_PROPERTY_ATTRIBUTES(TGlobalSearchOptions, "UseSizeOnStorage", TQIVDeprecatedAttribute());
QIV_REGISTER_CLASS(TGlobalSearchOptions, "Search.Options");

Ref<TGlobalSearchOptions> GlobalSearchOptions()
{
  std::lock_guard lGuard(gGlobalSearchOptionsLock);
  return gGlobalSearchOptions;
}

void SetGlobalSearchOptions(const Ref<TGlobalSearchOptions>& pOptions)
{
  std::lock_guard lGuard(gGlobalSearchOptionsLock);
  gGlobalSearchOptions = pOptions;
}

TGlobalSearchOptions::TGlobalSearchOptions()
{
  InitializeDefaults();
}

void TGlobalSearchOptions::InitializeDefaults()
{
  EmailCheckedItemsOnly = false;
  EmailExportAllLists = false;
  EmailIfResultsFound = false;
  UseSizeOnStorage = false;
  DriveListExcludes.clear();
  ImportExcludeNonExistingPaths = true;
  LoadViewOptionsFromXML = true;
  RunSearchAgain = false;
  ViewExpandable = false;
  // New containers rather than emptied ones: a raw pointer taken earlier from
  // GetPersistedCheckAllMatchingExpression must not be used after this. A reset drops the lock
  // condition as well as the check condition.
  fPersistedCheckAllMatchingExpression = Make<TContainerExpression>();
  fPersistedLockAllMatchingExpression = Make<TContainerExpression>();
  AllowMultipleSearches = false;
  FileOperationsCurrentSearchOnly = true;
  CheckImportedPaths = true;
  SortBy = TShellColumnId();
  ViewType = 0;
  ExportTitle.clear();
}

void TGlobalSearchOptions::ResetToFactorySettings()
{
  InitializeDefaults();
}

void TGlobalSearchOptions::Assign(const TGlobalSearchOptions& pSource)
{
  // Without this test, assigning an object to itself would replace its check condition with an
  // empty container before the condition is read.
  if (&pSource == this)
    return;
  // The plain values; the container is no plain value and is cloned below.
  AssignPublishedProperties(this, const_cast<TGlobalSearchOptions*>(&pSource), false);
  fPersistedCheckAllMatchingExpression = Make<TContainerExpression>();
  // Cloned so that the two objects do not share one expression; without a condition in pSource the
  // new container stays empty.
  if (const Ref<IExpression> lCondition = pSource.CheckAllMatchingExpression())
    fPersistedCheckAllMatchingExpression->Add(CloneSearchExpression(lCondition));
  // These two are not published properties, so the property copy above does not reach them.
  RunSearchAgain = pSource.RunSearchAgain;
  SortBy = pSource.SortBy;
}

bool TGlobalSearchOptions::IsRescanRequired(const TGlobalSearchOptions& pOther) const
{
  // The direction matters: going from expandable to not expandable answers true, the reverse and
  // equal values answer false.
  return ViewExpandable && !pOther.ViewExpandable;
}

Ref<IExpression> TGlobalSearchOptions::CheckAllMatchingExpression() const
{
  return FirstMatchingExpression(fPersistedCheckAllMatchingExpression);
}

void TGlobalSearchOptions::SetCheckAllMatchingExpression(const Ref<IExpression>& pExpression)
{
  fPersistedCheckAllMatchingExpression = MatchingExpressionContainer(pExpression);
}

Ref<IExpression> TGlobalSearchOptions::LockAllMatchingExpression() const
{
  return FirstMatchingExpression(fPersistedLockAllMatchingExpression);
}

void TGlobalSearchOptions::SetLockAllMatchingExpression(const Ref<IExpression>& pExpression)
{
  fPersistedLockAllMatchingExpression = MatchingExpressionContainer(pExpression);
}

bool TGlobalSearchOptions::ReadWhole(IOptionsReaderWriter* pStore, const QString& pSection)
{
  // The copy starts from the current values, so a setting the read does not touch keeps its value.
  // A false answer or an exception drops the copy and leaves this object unchanged.
  const Ref<TGlobalSearchOptions> lRead = Make<TGlobalSearchOptions>();
  lRead->Assign(*this);
  // Assign leaves this value out, so it is carried over by hand in both directions. If it is true
  // here and the store does not mention it, the copy would otherwise hold the default false, and
  // the last step would clear it.
  lRead->UseSizeOnStorage = UseSizeOnStorage;
  if (!ReadPublishedProperties(lRead.get(), pStore, pSection))
    return false;
  Assign(*lRead);
  // Of older files only, and so not copied by Assign, but what was read counts.
  UseSizeOnStorage = lRead->UseSizeOnStorage;
  return true;
}

bool TGlobalSearchOptions::ReadOptions(const QString& pXMLFileName, QString* pError)
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      OpenSearchSettingsFile(pXMLFileName, QStringLiteral("TGlobalSearchOptions"), pError);
  // pError was already passed to the opening call, so no reason is added here.
  if (!lStore)
    return false;
  // ReadWhole can fail in two ways, by answering false or by raising; both end as a refusal with a
  // reason, and no Exception leaves this method.
  try {
    if (!ReadWhole(lStore.get(), QString()))
      return RefuseSearchSettingsFile(NoSearchSettingsFileReason(pXMLFileName), pError);
  } catch (const Exception& lError) {
    return RefuseSearchSettingsFile(UnreadableSearchSettingsFileReason(pXMLFileName, lError.Message()), pError);
  }
  return true;
}

void TGlobalSearchOptions::WriteOptions(const QString& pXMLFileName)
{
  // Comes first, so that a symbolic link is refused before a store for the path exists and
  // anything is written.
  RefuseLinkedSearchSettingsFile(pXMLFileName);
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(pXMLFileName, QStringLiteral("TGlobalSearchOptions"), false, true, 0, true);
  // Only its owner may change what the next start reads.
  lStore->SetPrivateFile(true);
  WritePublishedProperties(this, lStore.get(), QString());
  // Errors are not caught here; unlike in ReadOptions, the caller has to handle them.
  lStore->EnsureWriteSettings(false);
}

bool TGlobalSearchOptions::ReadOptions(IOptionsReaderWriter* pStore, const QString& pSection, QString* pError)
{
  try {
    // Same read as for a settings file, but the caller owns the store and names the section, so
    // only the outcome of the read is handled here.
    if (ReadWhole(pStore, pSection))
      return true;
    return RefuseSearchSettingsFile(Format(ResStr("The section %s holds no settings of the search window"), {pSection}),
                                    pError);
  } catch (const Exception& lError) {
    return RefuseSearchSettingsFile(lError.Message(), pError);
  }
}

void TGlobalSearchOptions::WriteOptions(IOptionsReaderWriter* pStore, const QString& pSection)
{
  // Only hands the values to the store; getting the store written out is left to its owner,
  // whereas the file variant above does that itself.
  WritePublishedProperties(this, pStore, pSection);
}
