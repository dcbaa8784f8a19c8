/*
 * Builds match results, stores and reloads conditions property by property, and answers questions
 * about whole condition trees. Saving runs from ToXMLString through WriteProperties, which walks
 * the published properties of the actual class and offers each one to WriteSpecialProperty before
 * the generic rules; ReadProperties takes the same walk back and ends in AfterRead. Both
 * directions must agree on names and nesting, or stored values are not found again. Two of the
 * tree helpers rest on one recursive visitor, which recognises compounds by their IMultiExpression
 * interface.
 */
#include "expressions/Qiv.Expressions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "model/Qiv.Enumerators.Interfaces.h"

QIV_REGISTER_INTERFACE_TYPE(IExpression);
QIV_REGISTER_INTERFACE_TYPE(IMultiExpression);

using namespace QivDetail::Expressions;

namespace {

QString ClassNameOfExpression(IInterface* pExpression)
{
  // A cross-cast from the interface side of the object to its QObject side; nil gives null and so
  // an empty name.
  if (auto lObject = dynamic_cast<QObject*>(pExpression))
    return QString::fromLatin1(lObject->metaObject()->className());
  return QString();
}

} // namespace

// ---- Match results ------------------------------------------------------------------------

TMatchResult::TMatchResult(const QString& pMessage)
    : TMatchResult(TMatchResultValue::Match, pMessage)
{
}

TMatchResult::TMatchResult(TMatchResultValue pValue, const QString& pMessage)
    : fValue(pValue)
    , fMessage(pMessage)
{
}

namespace {

// A failure result that lives as long as the process. It is not counted: nearly every item
// a search looks at gets one, and the threads of a search would all count the same object
// up and down.
class TProcessWideMatchResult final : public TMatchResult
{
public:
  using TMatchResult::TMatchResult;
  void AddRef() noexcept override {}
  // With Release empty, dropping the last Ref deletes nothing, so the raw static pointers below
  // stay valid.
  void Release() noexcept override {}
};

} // namespace

Ref<IMatchResult> TMatchResult::NoMatch()
{
  // Made once, by the first caller, even when several threads arrive together. The text is fetched
  // at that moment and does not follow a later change of language.
  static IMatchResult* const sNoMatch =
      CreateObject<TProcessWideMatchResult>(TMatchResultValue::NoMatch, ResStr("No match"));
  return Ref<IMatchResult>(sNoMatch);
}

Ref<IMatchResult> TMatchResult::NeverMatch()
{
  // The text is the same as that of NoMatch, so callers must tell the two apart by Value().
  static IMatchResult* const sNeverMatch =
      CreateObject<TProcessWideMatchResult>(TMatchResultValue::NeverMatch, ResStr("No match"));
  return Ref<IMatchResult>(sNeverMatch);
}

// The reason "x" gives "A parent folder has matched. (x)". A "%s" inside the parent's message
// survives, because only the template is searched.
TChildMatchReason::TChildMatchReason(const QString& pParentMessage)
    : TMatchResult(ResStr("A parent folder has matched. (%s)").replace(QStringLiteral("%s"), pParentMessage))
{
}

TAndMatchResult::TAndMatchResult(const TMatchResults& pSubMatchResults)
    : TMatchResult(QString())
    , fSubMatchResults(pSubMatchResults)
{
  // Reasons a, b and c grow as "a", "a AND b", "a AND b AND c". No sub-results leave the text
  // empty; a nil entry is not allowed.
  for (qsizetype i = 0; i < fSubMatchResults.size(); ++i)
    fMessage = i == 0 ? fSubMatchResults[i]->ToString()
                      : Substitute(ResStr("{0} AND {1}"), {fMessage, fSubMatchResults[i]->ToString()});
}

// ---- TBaseExpression ----------------------------------------------------------------------

TBaseExpression::TBaseExpression() = default;

void TBaseExpression::SetActive(bool Value)
{
  fActive = Value;
}

Ref<IMultiExpression> TBaseExpression::AndWith(const Ref<IExpression>& Other)
{
  // Combine skips a nil Other, so the new compound is then given this expression alone.
  return TMultiExpression::Combine<TExpressionAnd>({Ref<IExpression>(this), Other});
}

Ref<IMultiExpression> TBaseExpression::OrWith(const Ref<IExpression>& Other)
{
  return TMultiExpression::Combine<TExpressionOr>({Ref<IExpression>(this), Other});
}

QString TBaseExpression::ExpressionClassName() const
{
  // metaObject() is virtual, so this names the most derived class that carries Q_OBJECT; a
  // descendant without it would be stored under its base's name.
  return QString::fromLatin1(metaObject()->className());
}

QString TBaseExpression::ToXMLString()
{
  const QString lName = ExpressionClassName();
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 0, true);
  WriteProperties(lStore.get(), lName);
  return lStore->GetXMLString(true, lName);
}

bool TBaseExpression::IsEqualTo(IExpression* Other)
{
  // Compares class and Active only; descendants with more state have to add their own comparison.
  return Other && HaveSameType(this, Other) && Other->GetActive() == GetActive();
}

bool TBaseExpression::HaveSameType(IExpression* pExpression1, IExpression* pExpression2)
{
  if (!pExpression1 || !pExpression2)
    return false;
  return ClassNameOfExpression(pExpression1) == ClassNameOfExpression(pExpression2);
}

void TBaseExpression::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->WriteObjectType(ExpressionClassName());
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(metaObject())) {
    // Special properties come first and skip the IsPropertyStored test, so a column is written
    // whatever its value.
    if (WriteSpecialProperty(pWriter, lProperty))
      continue;
    const QString lName = QString::fromLatin1(lProperty.name());
    if (!IsPropertyStored(lProperty)) {
      // Removes a value left by an earlier save, which the next read would otherwise bring back.
      pWriter->DeleteOption(lName);
      continue;
    }
    WriteRttiValue(pWriter, lProperty, lProperty.metaType(), lProperty.read(this), this, lName);
  }
}

bool TBaseExpression::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lFound = false;
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(metaObject())) {
    if (!lProperty.isWritable())
      continue;
    bool lSpecialFound = false;
    if (ReadSpecialProperty(pReader, lProperty, lSpecialFound)) {
      // Handled and found are separate: a column property missing from the store skips the generic
      // rules yet does not count as read.
      lFound = lFound || lSpecialFound;
      continue;
    }
    QVariant lValue = lProperty.read(this);
    if (ReadRttiValue(pReader, lProperty.metaType(), lProperty, lValue, this, QString::fromLatin1(lProperty.name())))
      lFound = true;
  }
  // Runs once, after the whole loop, because derived state may depend on several properties, such
  // as a text condition's value and operator.
  if (lFound)
    AfterRead();
  return lFound;
}

bool TBaseExpression::WriteSpecialProperty(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty)
{
  if (pProperty.metaType() != QMetaType::fromType<TShellColumnId>())
    return false;
  const TShellColumnId lColumn = pProperty.read(this).value<TShellColumnId>();
  // Nests property, "Column", then the two values: MetaData/Column/fmtid and MetaData/Column/pid.
  // ReadSpecialProperty expects exactly this layout.
  TSectionScope lSection(pWriter, QString::fromLatin1(pProperty.name()), coIfNotExists);
  TSectionScope lColumnSection(pWriter, QStringLiteral("Column"), coIfNotExists);
  pWriter->WriteString(QStringLiteral("fmtid"), lColumn.Column.fmtid.ToString());
  // Stored as signed: 4294967295 is written as -1, and the cast back to unsigned on reading
  // restores it.
  pWriter->WriteInteger(QStringLiteral("pid"), static_cast<int32_t>(lColumn.Column.pid));
  return true;
}

// pFound is only ever set to true here, so the caller must pass it in as false.
bool TBaseExpression::ReadSpecialProperty(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty, bool& pFound)
{
  if (pProperty.metaType() != QMetaType::fromType<TShellColumnId>())
    return false;
  TSectionScope lSection(pReader, QString::fromLatin1(pProperty.name()), coNever);
  if (!lSection.Entered())
    return true;
  TSectionScope lColumnSection(pReader, QStringLiteral("Column"), coNever);
  if (!lColumnSection.Entered())
    return true;
  // Starts from the current column, so when just one half is stored, or fmtid cannot be parsed,
  // the other half or the old format stays.
  TShellColumnId lColumn = pProperty.read(this).value<TShellColumnId>();
  QString lText;
  if (pReader->ReadString(QStringLiteral("fmtid"), lText)) {
    if (const std::optional<TFormatId> lFormat = TFormatId::FromString(lText)) {
      lColumn.Column.fmtid = *lFormat;
      pFound = true;
    }
  }
  int32_t lPid = 0;
  if (pReader->ReadInteger(QStringLiteral("pid"), lPid)) {
    lColumn.Column.pid = static_cast<uint32_t>(lPid);
    pFound = true;
  }
  if (pFound)
    pProperty.write(this, QVariant::fromValue(lColumn));
  return true;
}

bool TBaseExpression::IsFolder(IMetaDataFormatter* pItem)
{
  // Items that do not offer IHierarchicalBase count as files.
  Ref<IHierarchicalBase> lItem = Supports<IHierarchicalBase>(static_cast<IInterface*>(pItem));
  return lItem && lItem->IsFolder();
}

TAttributes TBaseExpression::GetItemAttributes(IMetaDataFormatter* pItem)
{
  Ref<IHierarchicalBase> lItem = Supports<IHierarchicalBase>(static_cast<IInterface*>(pItem));
  return lItem ? lItem->GetAttributes() : AttributesUnknown;
}

bool TBaseExpression::IsOffline(IMetaDataFormatter* pItem)
{
  const TAttributes lAttributes = GetItemAttributes(pItem);
  // The unknown marker is ruled out first, so that its own bits are not taken for attributes.
  return lAttributes != AttributesUnknown && (lAttributes & 0x1000u) != 0;
}

// ---- TExpressionHelper --------------------------------------------------------------------

void TExpressionHelper::ForEachExpression(const Ref<IExpression>& pExpression,
                                          const std::function<void(const Ref<IExpression>&)>& pVisit)
{
  if (!pExpression)
    return;
  // The visit comes before the children are fetched, so changes the visitor makes to this node's
  // members are seen. The list is returned by value, so later changes do not disturb the loop.
  pVisit(pExpression);
  if (Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(pExpression))
    for (const Ref<IExpression>& lChild : lMulti->GetSubExpressions())
      ForEachExpression(lChild, pVisit);
}

bool TExpressionHelper::IsFileContentSearchActive(const Ref<IExpression>& pExpression)
{
  bool lResult = false;
  ForEachExpression(pExpression, [&lResult](const Ref<IExpression>& pNode) {
    // Leaves this node only; the walk still enters an inactive compound, so an active content
    // condition inside it gives true.
    if (!pNode->GetActive())
      return;
    if (Ref<IMetaDataExpression> lMeta = Supports<IMetaDataExpression>(pNode))
      if (lMeta->GetMetaData() == PatternColumn(59) || lMeta->GetMetaData() == PatternColumn(60))
        lResult = true;
  });
  return lResult;
}

int TExpressionHelper::CountExpressions(const Ref<IExpression>& pExpression)
{
  int lCount = 0;
  ForEachExpression(pExpression, [&lCount](const Ref<IExpression>& pNode) {
    // Parents are not consulted: an inactive And with two active, non-empty leaves counts 2.
    if (!Supports<IMultiExpression>(pNode) && pNode->GetActive() && !pNode->IsEmpty())
      ++lCount;
  });
  return lCount;
}

bool TExpressionHelper::IsEffective(const Ref<IExpression>& pExpression)
{
  if (!pExpression)
    return false;
  if (Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(pExpression))
    return lMulti->GetActive() && lMulti->ActiveCount() > 0;
  // Emptiness plays no part here: an active text condition without a value is effective, although
  // CountExpressions leaves it out.
  return pExpression->GetActive();
}
