/*
 * Keeps single searches and the list of advanced searches, copies them without sharing condition
 * trees, and moves them to and from a settings store. A search's condition passes through the
 * store inside a container: the getter wraps the tree, the base class reads into that container,
 * and ReadProperties unwraps it again through TakeTreeFrom. The list writes one section per search
 * and, when reading, finds or makes the search for a section's key before that search reads itself
 * from the same section.
 */
#include "search/settings/Search.Options.MatchOptions.h"

#include "core/base/Qiv.Exceptions.h"
#include "expressions/Qiv.Expressions.h"

QIV_REGISTER_CLASS(TKRVFileMatchOptions, "Search.Options");
QIV_REGISTER_INTERFACE_TYPE(TKRVFileMatchOptionsList);
QIV_REGISTER_INTERFACE_TYPE(TTemplatesList);

Ref<IExpression> CloneSearchExpression(const Ref<IExpression>& pExpression)
{
  if (!pExpression)
    return nullptr;
  Ref<ICloneable<IExpression>> lCloneable = Supports<ICloneable<IExpression>>(pExpression);
  if (!lCloneable)
    throw EInvalidOperation(QStringLiteral("The search expression cannot be copied"));
  return lCloneable->Clone();
}

// ---- TKRVFileMatchOptions ------------------------------------------------------------------

TKRVFileMatchOptions::TKRVFileMatchOptions()
    : TKRVFileMatchOptions(false)
{
}

TKRVFileMatchOptions::TKRVFileMatchOptions(bool pForgetSettings)
{
  Reset();
  // Reset leaves ForgetSettings alone, so it is set here from the argument.
  ForgetSettings = pForgetSettings;
}

void TKRVFileMatchOptions::Reset()
{
  FilesAndFolders = ffFilesOnly;
  TopmostMatchesOnly = false;
  ExpressionTree = Make<TExpressionAnd>();
  // The root folder stands where the drive of the system would.
  SearchPaths = {QStringLiteral("/")};
  InactiveSearchPaths.clear();
}

void TKRVFileMatchOptions::Assign(const TKRVFileMatchOptions& pSource)
{
  if (&pSource == this)
    return;
  FilesAndFolders = pSource.FilesAndFolders;
  TopmostMatchesOnly = pSource.TopmostMatchesOnly;
  ForgetSettings = pSource.ForgetSettings;
  // The clone keeps later edits of one search out of the other. fPersistedExpressionTree is not
  // copied, because the getter builds it afresh from ExpressionTree.
  ExpressionTree = CloneSearchExpression(pSource.ExpressionTree);
  Title = pSource.Title;
  SearchPaths = pSource.SearchPaths;
  InactiveSearchPaths = pSource.InactiveSearchPaths;
}

bool TKRVFileMatchOptions::IsEmpty() const
{
  if (!ExpressionTree)
    return true;
  // A tree that is one bare condition, like the size condition of the duplicates search, is no
  // group and so not empty. Only the top level is counted: an And-group holding one empty Or-group
  // has a count of 1 and is not empty either.
  const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(ExpressionTree);
  return lGroup && lGroup->Count() == 0;
}

IExpression* TKRVFileMatchOptions::GetPersistedExpressionTree() const
{
  // The member keeps the container alive, as the caller gets a raw pointer. That pointer holds
  // only until the next call or until ReadProperties drops the container.
  fPersistedExpressionTree = Make<TContainerExpression>();
  if (ExpressionTree)
    fPersistedExpressionTree->Add(ExpressionTree);
  return fPersistedExpressionTree.get();
}

void TKRVFileMatchOptions::SetPersistedExpressionTree(IExpression* pValue)
{
  TakeTreeFrom(pValue);
}

void TKRVFileMatchOptions::TakeTreeFrom(IExpression* pContainer)
{
  const Ref<IMultiExpression> lContainer = Supports<IMultiExpression>(Ref<IExpression>(pContainer));
  // Only the first sub-expression is taken, so of a container with two the second is ignored.
  const TExpressions lItems = lContainer ? lContainer->GetSubExpressions() : TExpressions();
  // An empty And-group is not written, so it reads back as an empty container.
  ExpressionTree = lItems.isEmpty() ? Ref<IExpression>(Make<TExpressionAnd>()) : lItems.first();
}

bool TKRVFileMatchOptions::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  const bool lResult = TQIVSerializableObject::ReadProperties(pReader, pPrefix);
  // The walkers read the stored container into the one the getter handed out.
  if (fPersistedExpressionTree)
    TakeTreeFrom(fPersistedExpressionTree.get());
  // Dropped once unwrapped, so that a later read cannot take over a tree left from this one.
  fPersistedExpressionTree.Reset();
  return lResult;
}

// ---- TKRVFileMatchOptionsList --------------------------------------------------------------

Ref<TKRVFileMatchOptions> TKRVFileMatchOptionsList::Find(const TPresenterID& pID) const
{
  for (const auto& [lID, lSearch] : fEntries)
    if (lID == pID)
      return lSearch;
  return nullptr;
}

void TKRVFileMatchOptionsList::AddOrSetValue(const TPresenterID& pID, const Ref<TKRVFileMatchOptions>& pSearch)
{
  for (auto& lEntry : fEntries)
    if (lEntry.first == pID) {
      // Replacing in place keeps the search's position, which is also the order in which searches
      // are written. The list holds pSearch itself, not a copy.
      lEntry.second = pSearch;
      return;
    }
  fEntries.append({pID, pSearch});
}

void TKRVFileMatchOptionsList::Assign(const TKRVFileMatchOptionsList& pSource)
{
  if (&pSource == this)
    return;
  fEntries.clear();
  for (const auto& [lID, lSearch] : pSource.fEntries) {
    Ref<TKRVFileMatchOptions> lCopy = Make<TKRVFileMatchOptions>();
    // The entry is dereferenced, so a list to be copied must hold no nil search.
    lCopy->Assign(*lSearch);
    fEntries.append({lID, lCopy});
  }
}

void TKRVFileMatchOptionsList::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  QivDetail::WriteCollectionSection(pWriter, pPrefix, QStringLiteral("TKRVFileMatchOptionsList"), [&] {
    for (const auto& [lID, lSearch] : std::as_const(fEntries))
      QivDetail::WriteEntrySection(pWriter, [&] {
        pWriter->WriteString(QStringLiteral("Key"), TSerializableGUIDIntegerDictionary::GUIDToString(lID));
        // The empty prefix puts the properties into the entry's own section, beside its key.
        WritePublishedProperties(lSearch.get(), pWriter, QString());
      });
  });
}

bool TKRVFileMatchOptionsList::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  return QivDetail::ReadCollectionSection(pReader, pPrefix, [&] {
    fEntries.clear();
    return QivDetail::ReadEntrySections(pReader, [&] {
      QString lKey;
      const TPresenterID lID = pReader->ReadString(QStringLiteral("Key"), lKey)
                                   ? TPresenterID(TSerializableGUIDIntegerDictionary::StringToGUID(lKey))
                                   : PresenterIDCustomSearch;
      Ref<TKRVFileMatchOptions> lSearch = Find(lID);
      if (!lSearch) {
        lSearch = Make<TKRVFileMatchOptions>();
        // Added before it reads itself, so the search stays in the list even when its section
        // yields no value.
        fEntries.append({lID, lSearch});
      }
      return lSearch->ReadProperties(pReader, QString());
    });
  });
}
