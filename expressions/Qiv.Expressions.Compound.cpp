/*
 * Combines expressions into And and Or trees, matches items against them, and stores, clones and
 * reorders the trees. The base class keeps two lists: all members, used for storing, comparing and
 * cloning, and the active ones in the same order, used for matching and for most texts. Each
 * change of membership must update both lists and then call SubExpressionsChanged, where the And
 * drops its shared match result. That shared result is allowed only while no Or is in the tree.
 * The container at the end merely holds members for storage and refuses to match.
 */
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/logging/Qiv.Debug.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

QIV_REGISTER_CLASS(TExpressionAnd, "Qiv.Expressions");
QIV_REGISTER_CLASS(TExpressionOr, "Qiv.Expressions");

using namespace QivDetail::Expressions;

namespace {

// Section name for each stored member. Reading accepts names that start with it, so changing it
// makes stored expressions unreadable.
const QString cItem = QStringLiteral("Item");

// The classes an "Item" may name, for the lookup without regard to letter case.
const QList<const QMetaObject*>& PersistentExpressionClasses()
{
  // A new storable expression class must be added here too, or a stored name that differs in
  // letter case will not be found by the fallback.
  static const QList<const QMetaObject*> sClasses{
      &TExpressionAnd::staticMetaObject,         &TExpressionOr::staticMetaObject,
      &TStringExpression::staticMetaObject,      &TTimespanExpression::staticMetaObject,
      &TAttributeExpression::staticMetaObject,   &TFileTypeGroupExpression::staticMetaObject,
      &TFileContentExpression::staticMetaObject, &TParentFolderNameExpression::staticMetaObject};
  return sClasses;
}

const QMetaObject* FindExpressionClass(const QString& pClassName)
{
  // The registry is asked first; the list is searched only when that fails, so "texpressionand"
  // still leads to TExpressionAnd.
  const QMetaObject* lClass = TRTTI::FindClass(pClassName);
  if (!lClass)
    for (const QMetaObject* lCandidate : PersistentExpressionClasses())
      if (QString::fromLatin1(lCandidate->className()).compare(pClassName, Qt::CaseInsensitive) == 0)
        lClass = lCandidate;
  return lClass;
}

// Round half to even, as the cost sums are rounded.
int RoundCost(double pValue)
{
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  return static_cast<int>(std::nearbyint(pValue));
}

} // namespace

// ---- TMultiExpression ---------------------------------------------------------------------

Ref<IMultiExpression> TMultiExpression::Combine(const QMetaObject* pClass, const TExpressions& pExpressions)
{
  // Checked before creation, so that a class of another kind raises an error that names it instead
  // of giving a result without the multi expression interface.
  if (!pClass || !pClass->inherits(&TMultiExpression::staticMetaObject))
    throw EInvalidArgumentValue(QStringLiteral("pClass"),
                                pClass ? QString::fromLatin1(pClass->className()) : QStringLiteral("Null"),
                                QStringLiteral("The class is no multi expression."));
  Ref<TPublishedObject> lObject = TRTTI::CreateInstance(pClass);
  Ref<IMultiExpression> lResult = Supports<IMultiExpression>(static_cast<IInterface*>(lObject.get()));
  // Null entries are skipped here because Add raises an error for them.
  for (const Ref<IExpression>& lExpression : pExpressions)
    if (lExpression)
      lResult->Add(lExpression);
  return lResult;
}

void TMultiExpression::Add(const Ref<IExpression>& Expression)
{
  if (!Expression)
    throw EInvalidArgumentValue(QStringLiteral("pExpression"), QStringLiteral("Null"),
                                ResStr("You cannot add null values as subexpression."));
  // Appending to both lists keeps the active list in the order of the full one without a rebuild.
  fSubExpressions.append(Expression);
  if (Expression->GetActive())
    fActiveSubExpressions.append(Expression);
  SubExpressionsChanged();
}

void TMultiExpression::Remove(IExpression* Expression)
{
  // Compares object identities rather than interface pointers, since one object can be reached
  // through different interfaces. If the same object was added twice, both entries go.
  IInterface* lIdentity = ObjectIdentity(Expression);
  fSubExpressions.removeIf(
      [lIdentity](const Ref<IExpression>& pItem) { return ObjectIdentity(pItem.get()) == lIdentity; });
  // The active list must be right before SubExpressionsChanged runs, as derived classes react to
  // the new state there.
  RebuildActiveList();
  SubExpressionsChanged();
}

void TMultiExpression::Clear()
{
  fSubExpressions.clear();
  fActiveSubExpressions.clear();
  SubExpressionsChanged();
}

void TMultiExpression::RebuildActiveList()
{
  // Takes the active flags as they are at this moment and keeps the order of the full list.
  fActiveSubExpressions.clear();
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    if (lExpression->GetActive())
      fActiveSubExpressions.append(lExpression);
}

int TExpressionComparer::Compare(const Ref<IExpression>& Left, const Ref<IExpression>& Right)
{
  // Compared rather than subtracted, so that large costs cannot overflow.
  const int lLeft = Left->GetCost();
  const int lRight = Right->GetCost();
  return lLeft < lRight ? -1 : (lLeft > lRight ? 1 : 0);
}

void TMultiExpression::Optimize(bool Sort)
{
  TExpressions lList;
  // Builds the new list aside: plain members are kept, empty combinations dropped, and nested ones
  // of the same type dissolved into this one. And(A, And(B, C)) becomes And(A, B, C), while And(A,
  // Or(B, C)) keeps its Or.
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions)) {
    Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(lExpression);
    if (!lMulti) {
      lList.append(lExpression);
      continue;
    }
    if (lMulti->Count() == 0)
      continue;
    // The nested combination is optimized first, so its own nested members of the same type have
    // already moved up when its list is taken over.
    lMulti->Optimize(Sort);
    if (HaveSameType(this, lMulti.get()))
      lList.append(lMulti->GetSubExpressions());
    else
      lList.append(lExpression);
  }
  if (Sort) {
    const Ref<TExpressionComparer> lComparer = Make<TExpressionComparer>();
    // Cheap members come first, so that Matches can often decide before it reaches costly ones.
    // The stable sort leaves members of equal cost in their former order.
    std::stable_sort(lList.begin(), lList.end(),
                     [&lComparer](const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight) {
                       return lComparer->Compare(pLeft, pRight) < 0;
                     });
  }
  fSubExpressions = lList;
  RebuildActiveList();
}

Ref<IEnumerator<Ref<IExpression>>> TMultiExpression::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<Ref<IExpression>>>(fSubExpressions);
}

void TMultiExpression::SetActive(bool Value)
{
  // Without a change the members keep their own flags; a real change overwrites the flag of each
  // member, including those that were set individually.
  if (Value == GetActive())
    return;
  TBaseExpression::SetActive(Value);
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    lExpression->SetActive(Value);
  RebuildActiveList();
}

bool TMultiExpression::IsEmpty()
{
  // One empty member makes the whole combination count as empty, and an enclosing And or Or then
  // passes over it. A combination without members is not empty in this sense.
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    if (lExpression->IsEmpty())
      return true;
  return false;
}

bool TMultiExpression::IsEqualTo(IExpression* Other)
{
  if (!TBaseExpression::IsEqualTo(Other))
    return false;
  Ref<IMultiExpression> lOther = Supports<IMultiExpression>(static_cast<IInterface*>(Other));
  if (!lOther || lOther->Count() != Count())
    return false;
  // Members are compared by position and inactive ones count as well, so And(A, B) does not equal
  // And(B, A).
  const TExpressions lOtherItems = lOther->GetSubExpressions();
  for (qsizetype i = 0; i < fSubExpressions.size(); ++i)
    if (!fSubExpressions[i]->IsEqualTo(lOtherItems[i].get()))
      return false;
  return true;
}

void TMultiExpression::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  // Members of an earlier, longer list would otherwise stay in the section and come back on the
  // next read.
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(ExpressionClassName());
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions)) {
    Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(lExpression);
    // Each member gets a section of its own, even one that cannot be serialized; that section then
    // stays without a class name and is skipped on reading.
    TSectionScope lItem(pWriter, cItem, coAlways);
    if (lSerializable)
      lSerializable->WriteProperties(pWriter, QString());
  }
}

bool TMultiExpression::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  // Reached only when the section exists, so a missing section leaves the present members
  // untouched. From here on the former members are gone, even if nothing can be read.
  Clear();
  TSectionScope lItems = TSectionScope::FirstChild(pReader);
  if (!lItems.Entered())
    return false;
  bool lAdded = false;
  do {
    // In this do-while loop, continue goes to the condition below, so the reader still moves on to
    // the next sibling.
    if (!pReader->ReadCurrentName().startsWith(cItem))
      continue;
    const QString lClassName = pReader->ReadObjectType();
    const QMetaObject* lClass = FindExpressionClass(lClassName);
    // An unknown class costs only its own entry: it is logged and the remaining members are still
    // read.
    if (!lClass || !lClass->inherits(&TBaseExpression::staticMetaObject)) {
      TDebug::Log(QStringLiteral("TQivGlobalOptions.FindPersitentClass: ") +
                  QStringLiteral("Class \"%1\" is not registered.").arg(lClassName));
      continue;
    }
    Ref<TPublishedObject> lObject = TRTTI::CreateInstance(lClass);
    Ref<IExpression> lExpression = Supports<IExpression>(static_cast<IInterface*>(lObject.get()));
    Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(static_cast<IInterface*>(lObject.get()));
    // The empty prefix makes the new object read from the current item section. A nested
    // combination comes back through this method, and if none of its members can be read it
    // returns false and is not added.
    if (lExpression && lSerializable && lSerializable->ReadProperties(pReader, QString())) {
      Add(lExpression);
      lAdded = true;
    }
  } while (pReader->MoveToNextSibling());
  // True only if at least one member was added.
  return lAdded;
}

void TMultiExpression::CloneSubExpressionsInto(TMultiExpression* pTarget)
{
  // A deep copy that includes inactive members. Adding them through the target's own Add also
  // brings the cache flag of an And up to date.
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions)) {
    Ref<ICloneable<IExpression>> lCloneable = Supports<ICloneable<IExpression>>(lExpression);
    if (!lCloneable)
      throw EInvalidCast(QStringLiteral("Interface not supported"));
    pTarget->Add(lCloneable->Clone());
  }
}

// ---- TExpressionAnd -----------------------------------------------------------------------

TExpressionAnd::~TExpressionAnd()
{
  // The slot holds a reference of its own to the shared result, which must be given back here.
  ReleaseSlot(fCachedMatchResult);
}

Ref<IMatchResult> TExpressionAnd::Matches(IMetaDataFormatter* pItem)
{
  // Most items fail a condition: the sub-results wait on the stack, and once the shared
  // result is made they are not kept at all.
  IMatchResult* const lCached = fAllowCache ? fCachedMatchResult.load(std::memory_order_acquire) : nullptr;
  QVarLengthArray<Ref<IMatchResult>, 8> lResults;
  bool lMatched = false;
  for (const Ref<IExpression>& lExpression : std::as_const(fActiveSubExpressions)) {
    // An empty condition neither matches nor fails; it simply has no say.
    if (lExpression->IsEmpty())
      continue;
    Ref<IMatchResult> lResult = lExpression->Matches(pItem);
    const TMatchResultValue lValue = lResult->Value();
    // The first failure decides. NeverMatch is handed on as it is, because one member that can
    // never match rules out the whole And; other failures become NoMatch.
    if (lValue != TMatchResultValue::Match)
      return lValue == TMatchResultValue::NeverMatch ? lResult : TMatchResult::NoMatch();
    lMatched = true;
    if (!lCached)
      lResults.append(std::move(lResult));
  }
  // With no members, or only inactive or empty ones, the And matches nothing rather than
  // everything.
  if (!lMatched)
    return TMatchResult::NoMatch();
  // The slot's reference keeps this pointer alive. SubExpressionsChanged releases it, so members
  // must not be changed while a match is running.
  if (lCached)
    return Ref<IMatchResult>(lCached);
  const TMatchResults lSubResults(lResults.begin(), lResults.end());
  // An Or returns the result of whichever member matched, which can differ from item to item. A
  // shared result would then report the wrong branch, so a new one is made for each match.
  if (!fAllowCache)
    return CreateMatchResult(lSubResults);
  return PublishOnce(fCachedMatchResult, CreateMatchResult(lSubResults));
}

Ref<IMatchResult> TExpressionAnd::CreateMatchResult(const TMatchResults& SubResults)
{
  return Make<TAndMatchResult>(SubResults);
}

Ref<IMultiExpression> TExpressionAnd::AndWith(const Ref<IExpression>& Other)
{
  // Extends this object instead of creating a new And; null is ignored.
  if (Other)
    Add(Other);
  return Ref<IMultiExpression>(this);
}

void TExpressionAnd::Add(const Ref<IExpression>& Expression)
{
  // The base Add calls SubExpressionsChanged, which would walk the whole tree for each new member.
  // The flag suppresses that walk, and the code below looks at the new member alone.
  fAppending = true;
  try {
    TMultiExpression::Add(Expression);
  } catch (...) {
    // If the flag stayed set, later removals would no longer recheck the tree.
    fAppending = false;
    throw;
  }
  fAppending = false;
  if (!fAllowCache)
    return; // an Or is in the tree already
  if (dynamic_cast<TExpressionOr*>(Expression.get())) {
    fAllowCache = false; // no need to look further down
    return;
  }
  // Finds an Or nested deeper in the new member. This can only switch the cache off;
  // CheckIfCacheAllowed is what switches it on again.
  TExpressionHelper::ForEachExpression(Expression, [this](const Ref<IExpression>& pExpression) {
    if (dynamic_cast<TExpressionOr*>(pExpression.get()))
      fAllowCache = false;
  });
}

void TExpressionAnd::SubExpressionsChanged()
{
  // The shared result was built from the sub-results of the former members and no longer fits.
  ReleaseSlot(fCachedMatchResult);
  if (!fAppending) // Add looks at the new member alone
    CheckIfCacheAllowed();
}

void TExpressionAnd::Optimize(bool Sort)
{
  TMultiExpression::Optimize(Sort);
  if (Sort)
    CheckIfCacheAllowed();
}

void TExpressionAnd::CheckIfCacheAllowed()
{
  // Starts from true each time, so the cache becomes available again once the last Or has been
  // removed.
  bool lAllowed = true;
  TExpressionHelper::ForEachExpression(Ref<IExpression>(this), [&lAllowed](const Ref<IExpression>& pExpression) {
    if (dynamic_cast<TExpressionOr*>(pExpression.get()))
      lAllowed = false;
  });
  fAllowCache = lAllowed;
}

QString TExpressionAnd::ToString()
{
  QStringList lParts;
  // Shows active members only, in their present order, joined by the upper-case form of the
  // resource word.
  for (const Ref<IExpression>& lExpression : std::as_const(fActiveSubExpressions))
    lParts.append(lExpression->ToString());
  return lParts.join(QLatin1Char(' ') + QLocale().toUpper(ResStr("And")) + QLatin1Char(' '));
}

namespace {

QString JoinRepresentations(const TExpressions& pExpressions, const QString& pSeparator)
{
  QStringList lParts;
  for (const Ref<IExpression>& lExpression : pExpressions) {
    QString lText = lExpression->GetStringRepresentation();
    Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(lExpression);
    // Brackets keep the grouping readable when And and Or are nested.
    if (lMulti && lMulti->Count() > 0)
      lText = QLatin1Char('(') + lText + QLatin1Char(')');
    lParts.append(lText);
  }
  // Sorting makes the text independent of member order, so it stays the same after Optimize has
  // rearranged the members by cost.
  std::sort(lParts.begin(), lParts.end(),
            [](const QString& pLeft, const QString& pRight) { return AnsiCompareText(pLeft, pRight) < 0; });
  return lParts.join(pSeparator);
}

QString JoinQueries(const TExpressions& pExpressions, const QString& pSeparator)
{
  QStringList lParts;
  for (const Ref<IExpression>& lExpression : pExpressions) {
    // Members without a query form return an empty text and are left out; if none remains, the
    // result is empty, without brackets.
    const QString lText = lExpression->ToSharePointQuery();
    if (!lText.isEmpty())
      lParts.append(lText);
  }
  return lParts.isEmpty() ? QString() : QLatin1Char('(') + lParts.join(pSeparator) + QLatin1Char(')');
}

QString JoinJsonFilters(const TExpressions& pExpressions, const QString& pWord)
{
  if (pExpressions.isEmpty())
    return QString();
  // A single member needs no surrounding "and" or "or" object.
  if (pExpressions.size() == 1)
    return pExpressions.first()->ToJSONFilter();
  QStringList lParts;
  for (const Ref<IExpression>& lExpression : pExpressions) {
    const QString lText = lExpression->ToJSONFilter();
    if (!lText.isEmpty())
      lParts.append(lText);
  }
  const QString lJoined = lParts.join(QLatin1Char(','));
  // Several members may all lack a filter; an empty text is returned then instead of an object
  // with an empty array.
  if (lJoined.isEmpty())
    return QString();
  return QStringLiteral("{ \"") + QLocale().toLower(pWord) + QStringLiteral("\": [ ") + lJoined +
         QStringLiteral(" ] }");
}

template <class TQuestion>
bool AnyAnswers(const TExpressions& pExpressions, TQuestion pQuestion)
{
  // Members without the meta information interface are passed over, and an empty list gives false.
  for (const Ref<IExpression>& lExpression : pExpressions)
    if (Ref<IExpressionMetaInformation> lInfo = Supports<IExpressionMetaInformation>(lExpression))
      if (pQuestion(lInfo.get()))
        return true;
  return false;
}

template <class TQuestion>
bool AllAnswer(const TExpressions& pExpressions, TQuestion pQuestion)
{
  // Stricter than AnyAnswers: a member without the interface counts as a no. An empty list gives
  // true.
  for (const Ref<IExpression>& lExpression : pExpressions) {
    Ref<IExpressionMetaInformation> lInfo = Supports<IExpressionMetaInformation>(lExpression);
    if (!lInfo || !pQuestion(lInfo.get()))
      return false;
  }
  return true;
}

} // namespace

QString TExpressionAnd::GetStringRepresentation()
{
  return JoinRepresentations(fActiveSubExpressions, QStringLiteral(" AND "));
}

QString TExpressionAnd::ToSharePointQuery()
{
  return JoinQueries(fActiveSubExpressions, QStringLiteral(" AND "));
}

QString TExpressionAnd::ToJSONFilter()
{
  return JoinJsonFilters(fActiveSubExpressions, QStringLiteral("and"));
}

int TExpressionAnd::GetCost()
{
  const bool lCanReturnNeverMatch = CanReturnNeverMatch();
  double lTotal = 0;
  for (qsizetype i = 0; i < fSubExpressions.size(); ++i) {
    const Ref<IExpression>& lExpression = fSubExpressions[i];
    if (!lExpression->GetActive())
      continue;
    // Later members are reached less often and weigh less: 1, about 0.51, 0.23 and 0.03, then 0
    // from the fifth on, where max stops the weight from turning negative. The position counts
    // inactive members too.
    const double lWeight = std::max(0.0, 1.0 - 0.7 * std::log(static_cast<double>(i + 1)));
    lTotal += lExpression->GetCost() * lWeight;
    // Applied to the running total at each step, so earlier costs shrink repeatedly. Two members
    // of cost 10 give (10 * 0.8 + 5.15) * 0.8, rounded to 11, against 15 without this discount.
    if (lCanReturnNeverMatch)
      lTotal *= 0.8;
  }
  return RoundCost(lTotal);
}

Ref<IExpression> TExpressionAnd::Clone()
{
  Ref<TExpressionAnd> lClone = Make<TExpressionAnd>();
  // Set while the clone has no members yet; afterwards SetActive would overwrite the flags of the
  // members.
  lClone->SetActive(GetActive());
  CloneSubExpressionsInto(lClone.get());
  return lClone;
}

bool TExpressionAnd::MatchesFilesOnly()
{
  // One member that accepts only files is enough, since all members must match.
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->MatchesFilesOnly(); });
}

bool TExpressionAnd::RequiresFolderTotals()
{
  // If only files can match, totals of folders cannot affect the outcome, whatever the other
  // members ask for.
  if (MatchesFilesOnly())
    return false;
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->RequiresFolderTotals(); });
}

bool TExpressionAnd::RequiresHardLinkTracking()
{
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->RequiresHardLinkTracking(); });
}

bool TExpressionAnd::CanReturnNeverMatch()
{
  return AnyAnswers(fSubExpressions, [](IExpressionMetaInformation* p) { return p->CanReturnNeverMatch(); });
}

// ---- TExpressionOr ------------------------------------------------------------------------

Ref<IMatchResult> TExpressionOr::Matches(IMetaDataFormatter* pItem)
{
  int lNeverMatches = 0;
  for (const Ref<IExpression>& lExpression : std::as_const(fActiveSubExpressions)) {
    if (lExpression->IsEmpty())
      continue;
    Ref<IMatchResult> lResult = lExpression->Matches(pItem);
    // Hands back the member's own result, so the caller can tell which alternative matched. Later
    // members are not asked.
    if (lResult->Value() == TMatchResultValue::Match)
      return lResult;
    if (lResult->Value() == TMatchResultValue::NeverMatch)
      ++lNeverMatches;
  }
  // NeverMatch needs that answer from every member. If two of three say so, the result is NoMatch,
  // because the third may still match another item.
  return lNeverMatches == Count() ? TMatchResult::NeverMatch() : TMatchResult::NoMatch();
}

Ref<IMultiExpression> TExpressionOr::OrWith(const Ref<IExpression>& Other)
{
  if (Other)
    Add(Other);
  return Ref<IMultiExpression>(this);
}

QString TExpressionOr::ToString()
{
  QStringList lParts;
  for (const Ref<IExpression>& lExpression : std::as_const(fActiveSubExpressions))
    lParts.append(lExpression->ToString());
  return lParts.join(QLatin1Char(' ') + QLocale().toUpper(ResStr("Or")) + QLatin1Char(' '));
}

QString TExpressionOr::GetStringRepresentation()
{
  return JoinRepresentations(fActiveSubExpressions, QStringLiteral(" OR "));
}

QString TExpressionOr::ToSharePointQuery()
{
  return JoinQueries(fActiveSubExpressions, QStringLiteral(" OR "));
}

QString TExpressionOr::ToJSONFilter()
{
  return JoinJsonFilters(fActiveSubExpressions, QStringLiteral("or"));
}

int TExpressionOr::GetCost()
{
  double lTotal = 0;
  // The weight falls more slowly than in the And, because an Or goes on until a member matches.
  // Two members of cost 10 give 10 + 8.61, rounded to 19. Here the position counts active members
  // only.
  for (qsizetype i = 0; i < fActiveSubExpressions.size(); ++i)
    lTotal += fActiveSubExpressions[i]->GetCost() * (1.0 - 0.2 * std::log(static_cast<double>(i + 1)));
  return RoundCost(lTotal);
}

Ref<IExpression> TExpressionOr::Clone()
{
  Ref<TExpressionOr> lClone = Make<TExpressionOr>();
  // As in the And, the flag is set before members exist, so that their own flags survive.
  lClone->SetActive(GetActive());
  CloneSubExpressionsInto(lClone.get());
  return lClone;
}

bool TExpressionOr::MatchesFilesOnly()
{
  // All alternatives must be limited to files; a single one that accepts folders lets folders
  // through.
  return AllAnswer(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->MatchesFilesOnly(); });
}

bool TExpressionOr::RequiresFolderTotals()
{
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->RequiresFolderTotals(); });
}

bool TExpressionOr::RequiresHardLinkTracking()
{
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->RequiresHardLinkTracking(); });
}

bool TExpressionOr::CanReturnNeverMatch()
{
  // While one alternative can never answer NeverMatch, the Or as a whole cannot either.
  return AllAnswer(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->CanReturnNeverMatch(); });
}

// ---- TContainerExpression -----------------------------------------------------------------

Ref<TContainerExpression> TContainerExpression::CreateFromXML(const QString& pXML)
{
  Ref<TContainerExpression> lResult = Make<TContainerExpression>();
  try {
    auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 0, false);
    lStore->Assign(pXML);
    // The return value is not needed: without readable members the container simply stays empty.
    lResult->ReadProperties(lStore.get(), QStringLiteral("TContainerExpression"));
  } catch (const Exception& lError) {
    // A read error is logged and not passed on. The caller gets a container in any case, holding
    // the members added before the error.
    TDebug::Log(lError.Message());
  }
  return lResult;
}

Ref<IMatchResult> TContainerExpression::Matches(IMetaDataFormatter*)
{
  // Matching needs an And or an Or to say how members relate, and this class defines no such
  // relation.
  throw EInvalidOperation(QStringLiteral("This expression must only be used for persisting sub expressions. It must "
                                         "never be used for actual expression matching."));
}

QString TContainerExpression::ToSharePointQuery()
{
  throw EInvalidOperation(QStringLiteral("This expression must only be used for persisting sub expressions."));
}

QString TContainerExpression::ToJSONFilter()
{
  throw EInvalidOperation(QStringLiteral("This expression must only be used for persisting sub expressions."));
}

QString TContainerExpression::GetStringRepresentation()
{
  QString lResult;
  // Joined without a separator, and inactive members are included, unlike in the And and Or.
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    lResult += lExpression->GetStringRepresentation();
  return lResult;
}
