/*
 * Matches items by their attribute bits: the plain form wants every bit of the mask set, the
 * negated form wants none of them set. Matches reads the item's plain attribute value and compares
 * it with the mask, while the text, SharePoint and JSON methods turn the same mask and negation
 * flag into other notations.
 */
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

QIV_REGISTER_CLASS(TAttributeExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

// ---- TAttributeExpression -----------------------------------------------------------------

TAttributeExpression::TAttributeExpression()
    : TMetaDataExpression(Own(vt_Attributes), false)
{
}

TAttributeExpression::TAttributeExpression(TAttributes pAttributes, bool pNegateCondition)
    : TMetaDataExpression(Own(vt_Attributes), pNegateCondition)
    , fAttributes(pAttributes)
{
}

Ref<IExpression> TAttributeExpression::Clone()
{
  // The constructor carries the mask and the negation; the column is set afterwards because the
  // constructor always starts with vt_Attributes.
  Ref<TAttributeExpression> lClone = Make<TAttributeExpression>(fAttributes, GetNegated());
  lClone->SetMetaData(fMetaData);
  CopyStateTo(lClone.get());
  return lClone;
}

bool TAttributeExpression::IsEqualTo(IExpression* Other)
{
  if (!TMetaDataExpression::IsEqualTo(Other))
    return false;
  auto lOther = dynamic_cast<TAttributeExpression*>(Other);
  return lOther && lOther->fAttributes == fAttributes;
}

bool TAttributeExpression::RequiresHardLinkTracking()
{
  // Depends on the mask alone, so the negated form asks for tracking as well.
  return (fAttributes & 0x8000u) != 0;
}

Ref<IMatchResult> TAttributeExpression::Matches(IMetaDataFormatter* pItem)
{
  // Values outside 32 bits are replaced before the cast, which would otherwise cut them down:
  // 0x100000010 would pass as 0x10.
  const int64_t lPlain = pItem->GetPlainValue(Own(vt_Attributes));
  const TAttributes lAttributes = lPlain == NoPlainValue || lPlain < 0 || lPlain > 0xFFFFFFFFll
                                      ? AttributesUnknown
                                      : static_cast<TAttributes>(lPlain);
  // Negation is not the plain opposite. With mask 0x3 and an item value of 0x1, both forms fail:
  // not all bits are set, yet one of them is. With mask 0 both forms match.
  const bool lMatches = GetNegated() ? (lAttributes & fAttributes) == 0 : (lAttributes & fAttributes) == fAttributes;
  return lMatches ? GetMatchedResult() : TMatchResult::NoMatch();
}

QString TAttributeExpression::GetDisplayText()
{
  return Substitute(GetNegated() ? ResStr("Attributes [{0}] not set") : ResStr("Attributes [{0}] set"),
                    {TAttributesHelper::ToLetters(fAttributes)});
}

QString TAttributeExpression::GetStringRepresentation()
{
  // Same wording as GetDisplayText, but from fixed literals instead of resource strings.
  return Substitute(GetNegated() ? QStringLiteral("Attributes [{0}] not set") : QStringLiteral("Attributes [{0}] set"),
                    {TAttributesHelper::ToLetters(fAttributes)});
}

QString TAttributeExpression::ToSharePointQuery()
{
  // Bit 0x10 is the one bit with a query form here. Without it the text is empty, and JoinQueries
  // leaves empty parts out.
  if ((fAttributes & 0x10u) == 0)
    return QString();
  return GetNegated() ? QStringLiteral("(IsContainer=false)") : QStringLiteral("(IsContainer=true)");
}

QString TAttributeExpression::ToJSONFilter()
{
  // The mask is written in decimal, so 0x10 appears as 16.
  return JsonFilter(TMetaDataHelper::GetCanonicalName(Own(vt_Attributes)),
                    GetNegated() ? QStringLiteral("NotLike") : QStringLiteral("Like"), QString::number(fAttributes));
}

QString TAttributeExpression::GetValueCaptions() const
{
  QStringList lCaptions;
  // Bits without a caption are passed over, so the list can be shorter than the number of bits
  // set.
  for (int lBit = 0; lBit < 32; ++lBit)
    if (fAttributes & (1u << lBit)) {
      const QString lCaption = TAttributeHelper::GetCaption(lBit);
      if (!lCaption.isEmpty())
        lCaptions << lCaption;
    }
  return lCaptions.join(QStringLiteral(", "));
}

void TAttributeExpression::SetValueFromLetters(const QString& pText)
{
  fAttributes = TAttributesHelper::FromLetters(pText);
}
