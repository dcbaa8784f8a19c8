// One search of the file search and the lists that hold searches in the settings file.
//
// - TKRVFileMatchOptions: a title, the condition (expression tree), files, folders or both,
//   whether only topmost matches count, the paths to search. The basic search, the
//   duplicates search, every advanced search and every template is one. Its published
//   properties are its stored form; the tree is stored inside a TContainerExpression
//   ("PersistedExpressionTree").
// - TKRVFileMatchOptionsList: the advanced searches keyed by their ids, in insertion order;
//   stored as one "Item" section per search with its id under "Key".
// - TTemplatesList: the ready-made searches offered to the user, in list order.
//
// Threads: main thread only; a search run reads its own copy.
#pragma once

#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Search.Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Clones an expression tree; nil stays nil. Raises EInvalidOperation for an expression that
// cannot be copied.
Ref<IExpression> CloneSearchExpression(const Ref<IExpression>& pExpression);

class TKRVFileMatchOptions : public TQIVSerializableObject
{
  Q_OBJECT
  Q_PROPERTY(TFilesFolders FilesAndFolders MEMBER FilesAndFolders)
  Q_PROPERTY(QString Title MEMBER Title)
  Q_PROPERTY(IExpression* PersistedExpressionTree READ GetPersistedExpressionTree WRITE SetPersistedExpressionTree)
  Q_PROPERTY(bool TopmostMatchesOnly MEMBER TopmostMatchesOnly)
  Q_PROPERTY(bool ForgetSettings MEMBER ForgetSettings)
  Q_PROPERTY(QStringList SearchPaths MEMBER SearchPaths)

public:
  // Reset values, no title, ForgetSettings off.
  Q_INVOKABLE TKRVFileMatchOptions();
  explicit TKRVFileMatchOptions(bool pForgetSettings);

  QString Title;
  // The condition of the search; an empty And-group unless set. A search read from a file
  // without a stored condition gets an empty And-group too.
  Ref<IExpression> ExpressionTree;
  TFilesFolders FilesAndFolders = ffFilesOnly;
  bool TopmostMatchesOnly = false;
  // Set by callers that hand over a one-off search; kept and stored with the search.
  bool ForgetSettings = false;
  // The paths this search looks in; the root folder unless set.
  QStringList SearchPaths;
  // Paths listed but switched off; not stored.
  QStringList InactiveSearchPaths;

  // Files only, no topmost restriction, an empty And-group, the root folder as the one
  // path and no inactive paths. Title and ForgetSettings stay.
  void Reset();
  // Copies every value; the expression tree is cloned, so the two objects share nothing.
  void Assign(const TKRVFileMatchOptions& pSource);
  // True when the tree is nil or a group without sub-expressions.
  bool IsEmpty() const;

  // The stored form of the tree: a container holding ExpressionTree, made anew on every
  // read (the walkers read the file's container into it in place; ReadProperties then
  // takes the tree out). Setting it takes the container's first sub-expression.
  IExpression* GetPersistedExpressionTree() const;
  void SetPersistedExpressionTree(IExpression* pValue);

  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

private:
  void TakeTreeFrom(IExpression* pContainer);

  // Only the carrier of the stored form; ExpressionTree is the search's condition.
  mutable Ref<TContainerExpression> fPersistedExpressionTree;
};

using TKRVFileMatchOptionsEntry = std::pair<TPresenterID, Ref<TKRVFileMatchOptions>>;

// The advanced searches by id, in insertion order. Main thread only.
class TKRVFileMatchOptionsList : public TInterfacedObject, public virtual IQIVSerializable
{
public:
  const QList<TKRVFileMatchOptionsEntry>& Entries() const { return fEntries; }
  QList<TKRVFileMatchOptionsEntry>& Entries() { return fEntries; }
  int Count() const { return static_cast<int>(fEntries.size()); }
  // The search under pID, nil when there is none.
  Ref<TKRVFileMatchOptions> Find(const TPresenterID& pID) const;
  // Replaces the search under an existing id in its place, else appends.
  void AddOrSetValue(const TPresenterID& pID, const Ref<TKRVFileMatchOptions>& pSearch);
  void Clear() { fEntries.clear(); }
  // Empties this list and adds a copy of each of pSource's searches under its id, in order.
  void Assign(const TKRVFileMatchOptionsList& pSource);

  // Erases the section, tags it "TKRVFileMatchOptionsList" and writes one new "Item"
  // section per search: "Key" (the id in braces) and the search's published properties.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // A missing pPrefix section: false, the list unchanged. Otherwise the list is emptied and
  // every child section is read into the search under its "Key" (PresenterIDCustomSearch
  // without one; a later section of the same key reads into the same search); true when any
  // section was read. A "Key" that is no GUID raises EConvertError.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

private:
  QList<TKRVFileMatchOptionsEntry> fEntries;
};

// The templates in list order; reading makes a new TKRVFileMatchOptions per section.
class TTemplatesList : public TSerializableList<Ref<TKRVFileMatchOptions>>
{
protected:
  Ref<TKRVFileMatchOptions> CreateItem() override { return Make<TKRVFileMatchOptions>(); }
  QString GetStoredClassName() const override { return QStringLiteral("TTemplatesList"); }
};
