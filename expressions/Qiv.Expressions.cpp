#include "expressions/Qiv.Expressions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/logging/Qiv.Debug.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/time/Qiv.FileTime.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatching.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

QIV_REGISTER_CLASS(TExpressionAnd, "Qiv.Expressions");
QIV_REGISTER_CLASS(TExpressionOr, "Qiv.Expressions");
QIV_REGISTER_CLASS(TStringExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TTimespanExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TAttributeExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TFileTypeGroupExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TFileContentExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TParentFolderNameExpression, "Qiv.Expressions");
QIV_REGISTER_INTERFACE_TYPE(IExpression);
QIV_REGISTER_INTERFACE_TYPE(IMultiExpression);

namespace {

const QString cItem = QStringLiteral("Item");

// The classes an "Item" may name, for the lookup without regard to letter case.
const QList<const QMetaObject*>& PersistentExpressionClasses()
{
  static const QList<const QMetaObject*> sClasses{
    &TExpressionAnd::staticMetaObject,      &TExpressionOr::staticMetaObject,
    &TStringExpression::staticMetaObject,   &TTimespanExpression::staticMetaObject,
    &TAttributeExpression::staticMetaObject, &TFileTypeGroupExpression::staticMetaObject,
    &TFileContentExpression::staticMetaObject, &TParentFolderNameExpression::staticMetaObject};
  return sClasses;
}

const QMetaObject* FindExpressionClass(const QString& pClassName)
{
  const QMetaObject* lClass = TRTTI::FindClass(pClassName);
  if (!lClass)
    for (const QMetaObject* lCandidate : PersistentExpressionClasses())
      if (QString::fromLatin1(lCandidate->className()).compare(pClassName, Qt::CaseInsensitive) == 0)
        lClass = lCandidate;
  return lClass;
}

// "{0}" and "{1}" replaced in one pass, so that an argument holding a placeholder stays.
QString Substitute(const QString& pFormat, const QStringList& pArgs)
{
  QString lResult;
  for (qsizetype i = 0; i < pFormat.size(); ++i) {
    if (pFormat[i] == QLatin1Char('{') && i + 2 < pFormat.size() && pFormat[i + 2] == QLatin1Char('}') &&
        pFormat[i + 1].isDigit()) {
      const int lIndex = pFormat[i + 1].digitValue();
      if (lIndex < pArgs.size()) {
        lResult += pArgs[lIndex];
        i += 2;
        continue;
      }
    }
    lResult += pFormat[i];
  }
  return lResult;
}

QString JsonEscape(const QString& pText)
{
  QString lResult = pText;
  lResult.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  lResult.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return lResult;
}

QString JsonFilter(const QString& pProperty, const QString& pOperator, const QString& pValue)
{
  return Substitute(QStringLiteral("{ \"property\": \"{0}\", \"operator\": \"{1}\", \"value\": \"{2}\" }"),
                    {pProperty, pOperator, JsonEscape(pValue)});
}

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pViewTypes)
{
  for (TViewType lViewType : pViewTypes)
    if (pColumn == Own(lViewType))
      return true;
  return false;
}

bool IsOneOf(TStringOperator pOperator, std::initializer_list<TStringOperator> pOperators)
{
  return std::find(pOperators.begin(), pOperators.end(), pOperator) != pOperators.end();
}

// The cost of testing a column; cheap columns first.
int ColumnCost(const TShellColumnId& pColumn)
{
  if (pColumn == Own(vt_Attributes))
    return 10;
  if (pColumn == Own(vt_Name) || pColumn == PatternColumn(54) || pColumn == PatternColumn(55) ||
      pColumn == PatternColumn(61) || pColumn == PatternColumn(56))
    return 12;
  if (pColumn == PatternColumn(57) || pColumn == PatternColumn(58))
    return 14;
  if (IsOneOf(pColumn, {vt_DisplayPath, vt_DisplayPathWithoutName, vt_FullPath, vt_PathWithoutName}))
    return 16;
  if (pColumn == Own(vt_Owner))
    return 30;
  if (pColumn == PatternColumn(59))
    return 46;
  if (pColumn == PatternColumn(60))
    return 50;
  return 36;
}

// Round half to even, as the cost sums are rounded.
int RoundCost(double pValue)
{
  return static_cast<int>(std::nearbyint(pValue));
}

QString ClassNameOfExpression(IInterface* pExpression)
{
  if (auto lObject = dynamic_cast<QObject*>(pExpression))
    return QString::fromLatin1(lObject->metaObject()->className());
  return QString();
}

// Publishes pNew into pSlot when the slot is empty; answers the object in the slot.
Ref<IMatchResult> PublishOnce(std::atomic<IMatchResult*>& pSlot, const Ref<IMatchResult>& pNew)
{
  IMatchResult* lExpected = nullptr;
  IMatchResult* lNew = pNew.get();
  lNew->AddRef();
  if (!pSlot.compare_exchange_strong(lExpected, lNew, std::memory_order_acq_rel)) {
    lNew->Release();
    return Ref<IMatchResult>(lExpected);
  }
  return pNew;
}

void ReleaseSlot(std::atomic<IMatchResult*>& pSlot)
{
  if (IMatchResult* lOld = pSlot.exchange(nullptr))
    lOld->Release();
}

bool SamePath(const QString& pLeft, const QString& pRight)
{
  auto lStrip = [](const QString& pPath) {
    return pPath.size() > 1 && (pPath.endsWith(QLatin1Char('\\')) || pPath.endsWith(QLatin1Char('/')))
             ? pPath.left(pPath.size() - 1)
             : pPath;
  };
  return lStrip(pLeft).compare(lStrip(pRight), Qt::CaseInsensitive) == 0;
}

bool IsPathDelimiter(QChar pChar)
{
  return pChar == QLatin1Char('\\') || pChar == QLatin1Char('/');
}

// pPath lies below pFolder: it begins with the folder followed by a path delimiter.
bool IsSubPathOf(const QString& pPath, const QString& pFolder)
{
  QString lFolder = pFolder;
  while (!lFolder.isEmpty() && IsPathDelimiter(lFolder.back()))
    lFolder.chop(1);
  return pPath.size() > lFolder.size() && pPath.startsWith(lFolder, Qt::CaseInsensitive) &&
         IsPathDelimiter(pPath[lFolder.size()]);
}

// Word delimiters of the whole-word test: NUL, tab, LF, CR, the blank and the ASCII
// punctuation except "+" and "=".
bool IsWordDelimiter(QChar pChar)
{
  const ushort c = pChar.unicode();
  if (c > 255)
    return false;
  return c == 0 || c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 42) || (c >= 44 && c <= 47) ||
         (c >= 58 && c <= 60) || (c >= 62 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

QString WordDelimiterClass()
{
  QString lClass = QStringLiteral("[\\x00\\t\\n\\r");
  for (ushort c = 32; c <= 126; ++c)
    if (IsWordDelimiter(QChar(c)))
      lClass += QLatin1Char('\\') + QChar(c);
  return lClass + QLatin1Char(']');
}

// A wildcard mask ("*", "?") as an anchored regular expression.
QString MaskToRegEx(const QString& pMask)
{
  QString lResult = QRegularExpression::escape(pMask);
  lResult.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
  lResult.replace(QStringLiteral("\\?"), QStringLiteral("."));
  return lResult;
}

QString FileTimeToIso(TQivFileTime pTime)
{
  const QDateTime lUtc = QDateTime::fromMSecsSinceEpoch(
    static_cast<qint64>((pTime.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerMilliSecond), QTimeZone::utc());
  return lUtc.toLocalTime().toOffsetFromUtc(lUtc.toLocalTime().offsetFromUtc()).toString(Qt::ISODateWithMs);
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

Ref<IMatchResult> TMatchResult::NoMatch()
{
  static const Ref<IMatchResult> sNoMatch = Make<TMatchResult>(TMatchResultValue::NoMatch, ResStr("No match"));
  return sNoMatch;
}

Ref<IMatchResult> TMatchResult::NeverMatch()
{
  static const Ref<IMatchResult> sNeverMatch =
    Make<TMatchResult>(TMatchResultValue::NeverMatch, ResStr("No match"));
  return sNeverMatch;
}

TChildMatchReason::TChildMatchReason(const QString& pParentMessage)
  : TMatchResult(ResStr("A parent folder has matched. (%s)").replace(QStringLiteral("%s"), pParentMessage))
{
}

TAndMatchResult::TAndMatchResult(const TMatchResults& pSubMatchResults)
  : TMatchResult(QString())
  , fSubMatchResults(pSubMatchResults)
{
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
  return TMultiExpression::Combine<TExpressionAnd>({Ref<IExpression>(this), Other});
}

Ref<IMultiExpression> TBaseExpression::OrWith(const Ref<IExpression>& Other)
{
  return TMultiExpression::Combine<TExpressionOr>({Ref<IExpression>(this), Other});
}

QString TBaseExpression::ExpressionClassName() const
{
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
    if (WriteSpecialProperty(pWriter, lProperty))
      continue;
    const QString lName = QString::fromLatin1(lProperty.name());
    if (!IsPropertyStored(lProperty)) {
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
      lFound = lFound || lSpecialFound;
      continue;
    }
    QVariant lValue = lProperty.read(this);
    if (ReadRttiValue(pReader, lProperty.metaType(), lProperty, lValue, this, QString::fromLatin1(lProperty.name())))
      lFound = true;
  }
  if (lFound)
    AfterRead();
  return lFound;
}

bool TBaseExpression::WriteSpecialProperty(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty)
{
  if (pProperty.metaType() != QMetaType::fromType<TShellColumnId>())
    return false;
  const TShellColumnId lColumn = pProperty.read(this).value<TShellColumnId>();
  TSectionScope lSection(pWriter, QString::fromLatin1(pProperty.name()), coIfNotExists);
  TSectionScope lColumnSection(pWriter, QStringLiteral("Column"), coIfNotExists);
  pWriter->WriteString(QStringLiteral("fmtid"), lColumn.Column.fmtid.ToString());
  pWriter->WriteInteger(QStringLiteral("pid"), static_cast<int32_t>(lColumn.Column.pid));
  return true;
}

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
  return lAttributes != AttributesUnknown && (lAttributes & 0x1000u) != 0;
}

// ---- TMultiExpression ---------------------------------------------------------------------

Ref<IMultiExpression> TMultiExpression::Combine(const QMetaObject* pClass, const TExpressions& pExpressions)
{
  if (!pClass || !pClass->inherits(&TMultiExpression::staticMetaObject))
    throw EInvalidArgumentValue(QStringLiteral("pClass"), pClass ? QString::fromLatin1(pClass->className()) : QStringLiteral("Null"),
                                QStringLiteral("The class is no multi expression."));
  Ref<TPublishedObject> lObject = TRTTI::CreateInstance(pClass);
  Ref<IMultiExpression> lResult = Supports<IMultiExpression>(static_cast<IInterface*>(lObject.get()));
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
  fSubExpressions.append(Expression);
  if (Expression->GetActive())
    fActiveSubExpressions.append(Expression);
  SubExpressionsChanged();
}

void TMultiExpression::Remove(IExpression* Expression)
{
  IInterface* lIdentity = ObjectIdentity(Expression);
  fSubExpressions.removeIf([lIdentity](const Ref<IExpression>& pItem) { return ObjectIdentity(pItem.get()) == lIdentity; });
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
  fActiveSubExpressions.clear();
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    if (lExpression->GetActive())
      fActiveSubExpressions.append(lExpression);
}

void TMultiExpression::Optimize(bool Sort)
{
  TExpressions lList;
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions)) {
    Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(lExpression);
    if (!lMulti) {
      lList.append(lExpression);
      continue;
    }
    if (lMulti->Count() == 0)
      continue;
    lMulti->Optimize(Sort);
    if (HaveSameType(this, lMulti.get()))
      lList.append(lMulti->GetSubExpressions());
    else
      lList.append(lExpression);
  }
  if (Sort)
    std::stable_sort(lList.begin(), lList.end(),
                     [](const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight) {
                       return pLeft->GetCost() < pRight->GetCost();
                     });
  fSubExpressions = lList;
  RebuildActiveList();
}

Ref<IEnumerator<Ref<IExpression>>> TMultiExpression::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<Ref<IExpression>>>(fSubExpressions);
}

void TMultiExpression::SetActive(bool Value)
{
  if (Value == GetActive())
    return;
  TBaseExpression::SetActive(Value);
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    lExpression->SetActive(Value);
  RebuildActiveList();
}

bool TMultiExpression::IsEmpty()
{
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
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(ExpressionClassName());
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions)) {
    Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(lExpression);
    pWriter->MoveToChildSection(cItem, coAlways);
    try {
      if (lSerializable)
        lSerializable->WriteProperties(pWriter, QString());
    } catch (...) {
      pWriter->MoveToParentSection();
      throw;
    }
    pWriter->MoveToParentSection();
  }
}

bool TMultiExpression::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  Clear();
  if (!pReader->MoveToFirstChild())
    return false;
  bool lAdded = false;
  do {
    if (!pReader->ReadCurrentName().startsWith(cItem))
      continue;
    const QString lClassName = pReader->ReadObjectType();
    const QMetaObject* lClass = FindExpressionClass(lClassName);
    if (!lClass || !lClass->inherits(&TBaseExpression::staticMetaObject)) {
      TDebug::Log(QStringLiteral("TQivGlobalOptions.FindPersitentClass: ") +
                  QStringLiteral("Class \"%1\" is not registered.").arg(lClassName));
      continue;
    }
    Ref<TPublishedObject> lObject = TRTTI::CreateInstance(lClass);
    Ref<IExpression> lExpression = Supports<IExpression>(static_cast<IInterface*>(lObject.get()));
    Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(static_cast<IInterface*>(lObject.get()));
    if (lExpression && lSerializable && lSerializable->ReadProperties(pReader, QString())) {
      Add(lExpression);
      lAdded = true;
    }
  } while (pReader->MoveToNextSibling());
  pReader->MoveToParentSection();
  return lAdded;
}

void TMultiExpression::CloneSubExpressionsInto(TMultiExpression* pTarget)
{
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
  ReleaseSlot(fCachedMatchResult);
}

Ref<IMatchResult> TExpressionAnd::Matches(IMetaDataFormatter* pItem)
{
  TMatchResults lResults;
  for (const Ref<IExpression>& lExpression : std::as_const(fActiveSubExpressions)) {
    if (lExpression->IsEmpty())
      continue;
    Ref<IMatchResult> lResult = lExpression->Matches(pItem);
    if (lResult->Value() != TMatchResultValue::Match)
      return lResult->Value() == TMatchResultValue::NeverMatch ? lResult : TMatchResult::NoMatch();
    lResults.append(lResult);
  }
  if (lResults.isEmpty())
    return TMatchResult::NoMatch();
  if (!fAllowCache)
    return CreateMatchResult(lResults);
  if (IMatchResult* lCached = fCachedMatchResult.load(std::memory_order_acquire))
    return Ref<IMatchResult>(lCached);
  return PublishOnce(fCachedMatchResult, CreateMatchResult(lResults));
}

Ref<IMatchResult> TExpressionAnd::CreateMatchResult(const TMatchResults& SubResults)
{
  return Make<TAndMatchResult>(SubResults);
}

Ref<IMultiExpression> TExpressionAnd::AndWith(const Ref<IExpression>& Other)
{
  if (Other)
    Add(Other);
  return Ref<IMultiExpression>(this);
}

void TExpressionAnd::SubExpressionsChanged()
{
  ReleaseSlot(fCachedMatchResult);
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
    if (lMulti && lMulti->Count() > 0)
      lText = QLatin1Char('(') + lText + QLatin1Char(')');
    lParts.append(lText);
  }
  std::sort(lParts.begin(), lParts.end(),
            [](const QString& pLeft, const QString& pRight) { return AnsiCompareText(pLeft, pRight) < 0; });
  return lParts.join(pSeparator);
}

QString JoinQueries(const TExpressions& pExpressions, const QString& pSeparator)
{
  QStringList lParts;
  for (const Ref<IExpression>& lExpression : pExpressions) {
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
  if (pExpressions.size() == 1)
    return pExpressions.first()->ToJSONFilter();
  QStringList lParts;
  for (const Ref<IExpression>& lExpression : pExpressions) {
    const QString lText = lExpression->ToJSONFilter();
    if (!lText.isEmpty())
      lParts.append(lText);
  }
  const QString lJoined = lParts.join(QLatin1Char(','));
  if (lJoined.isEmpty())
    return QString();
  return QStringLiteral("{ \"") + QLocale().toLower(pWord) + QStringLiteral("\": [ ") + lJoined +
         QStringLiteral(" ] }");
}

template <class TQuestion>
bool AnyAnswers(const TExpressions& pExpressions, TQuestion pQuestion)
{
  for (const Ref<IExpression>& lExpression : pExpressions)
    if (Ref<IExpressionMetaInformation> lInfo = Supports<IExpressionMetaInformation>(lExpression))
      if (pQuestion(lInfo.get()))
        return true;
  return false;
}

template <class TQuestion>
bool AllAnswer(const TExpressions& pExpressions, TQuestion pQuestion)
{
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
    const double lWeight = std::max(0.0, 1.0 - 0.7 * std::log(static_cast<double>(i + 1)));
    lTotal += lExpression->GetCost() * lWeight;
    if (lCanReturnNeverMatch)
      lTotal *= 0.8;
  }
  return RoundCost(lTotal);
}

Ref<IExpression> TExpressionAnd::Clone()
{
  Ref<TExpressionAnd> lClone = Make<TExpressionAnd>();
  lClone->SetActive(GetActive());
  CloneSubExpressionsInto(lClone.get());
  return lClone;
}

bool TExpressionAnd::MatchesFilesOnly()
{
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->MatchesFilesOnly(); });
}

bool TExpressionAnd::RequiresFolderTotals()
{
  if (MatchesFilesOnly())
    return false;
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->RequiresFolderTotals(); });
}

bool TExpressionAnd::RequiresHardLinkTracking()
{
  return AnyAnswers(fActiveSubExpressions,
                    [](IExpressionMetaInformation* p) { return p->RequiresHardLinkTracking(); });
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
    if (lResult->Value() == TMatchResultValue::Match)
      return lResult;
    if (lResult->Value() == TMatchResultValue::NeverMatch)
      ++lNeverMatches;
  }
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
  for (qsizetype i = 0; i < fActiveSubExpressions.size(); ++i)
    lTotal += fActiveSubExpressions[i]->GetCost() * (1.0 - 0.2 * std::log(static_cast<double>(i + 1)));
  return RoundCost(lTotal);
}

Ref<IExpression> TExpressionOr::Clone()
{
  Ref<TExpressionOr> lClone = Make<TExpressionOr>();
  lClone->SetActive(GetActive());
  CloneSubExpressionsInto(lClone.get());
  return lClone;
}

bool TExpressionOr::MatchesFilesOnly()
{
  return AllAnswer(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->MatchesFilesOnly(); });
}

bool TExpressionOr::RequiresFolderTotals()
{
  return AnyAnswers(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->RequiresFolderTotals(); });
}

bool TExpressionOr::RequiresHardLinkTracking()
{
  return AnyAnswers(fActiveSubExpressions,
                    [](IExpressionMetaInformation* p) { return p->RequiresHardLinkTracking(); });
}

bool TExpressionOr::CanReturnNeverMatch()
{
  return AllAnswer(fActiveSubExpressions, [](IExpressionMetaInformation* p) { return p->CanReturnNeverMatch(); });
}

// ---- TContainerExpression -----------------------------------------------------------------

Ref<TContainerExpression> TContainerExpression::CreateFromXML(const QString& pXML)
{
  Ref<TContainerExpression> lResult = Make<TContainerExpression>();
  try {
    auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 0, false);
    lStore->Assign(pXML);
    lResult->ReadProperties(lStore.get(), QStringLiteral("TContainerExpression"));
  } catch (const Exception& lError) {
    TDebug::Log(lError.Message());
  }
  return lResult;
}

Ref<IMatchResult> TContainerExpression::Matches(IMetaDataFormatter*)
{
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
  for (const Ref<IExpression>& lExpression : std::as_const(fSubExpressions))
    lResult += lExpression->GetStringRepresentation();
  return lResult;
}

// ---- TNegatableExpression -----------------------------------------------------------------

TNegatableExpression::TNegatableExpression(bool pNegateCondition)
  : fNegateCondition(pNegateCondition)
{
}

bool TNegatableExpression::Negate()
{
  fNegateCondition = !fNegateCondition;
  return fNegateCondition;
}

bool TNegatableExpression::IsEqualTo(IExpression* Other)
{
  if (!TBaseExpression::IsEqualTo(Other))
    return false;
  Ref<INegatable> lOther = Supports<INegatable>(static_cast<IInterface*>(Other));
  return lOther && lOther->GetNegated() == GetNegated();
}

// ---- TMetaDataExpression ------------------------------------------------------------------

TMetaDataExpression::TMetaDataExpression(const TShellColumnId& pMetaData, bool pNegateCondition)
  : TNegatableExpression(pNegateCondition)
  , fMetaData(pMetaData)
{
}

TMetaDataExpression::~TMetaDataExpression()
{
  ReleaseSlot(fMatchResult);
}

bool TMetaDataExpression::IsEqualTo(IExpression* Other)
{
  if (!TNegatableExpression::IsEqualTo(Other))
    return false;
  Ref<IMetaDataExpression> lOther = Supports<IMetaDataExpression>(static_cast<IInterface*>(Other));
  return lOther && lOther->GetMetaData() == fMetaData;
}

int TMetaDataExpression::GetCost()
{
  return ColumnCost(fMetaData);
}

bool TMetaDataExpression::RequiresFolderTotals()
{
  return IsOneOf(fMetaData, {vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_LastAccess, vt_CreationDate, vt_LastChange});
}

bool TMetaDataExpression::RequiresHardLinkTracking()
{
  return fMetaData == Own(vt_Hardlinks);
}

Ref<IMatchResult> TMetaDataExpression::GetMatchedResult()
{
  if (IMatchResult* lResult = fMatchResult.load(std::memory_order_acquire))
    return Ref<IMatchResult>(lResult);
  return PublishOnce(fMatchResult, Make<TMatchResult>(GetDisplayText()));
}

void TMetaDataExpression::CopyStateTo(TMetaDataExpression* pTarget)
{
  pTarget->SetActive(GetActive());
}

// ---- TStringExpressionParameters ----------------------------------------------------------

TStringExpressionParameters TStringExpressionParameters::Create(const QString& pValue, TStringOperator pOperator,
                                                                const TShellColumnId& pMetaData,
                                                                bool pNegateCondition, bool pWholeWordOnly,
                                                                bool pCaseSensitive)
{
  TStringExpressionParameters lResult;
  lResult.Value = pValue;
  lResult.Operator = pOperator;
  lResult.MetaData = pMetaData;
  lResult.NegateCondition = pNegateCondition;
  lResult.CaseSensitive = pCaseSensitive;
  lResult.WholeWordOnly = pWholeWordOnly;
  return lResult;
}

TStringExpressionParameters TStringExpressionParameters::CreateForFileContent(const QString& pValue,
                                                                              TStringOperator pOperator,
                                                                              TStringOperatorOptions pOperatorOptions,
                                                                              bool pNegateCondition)
{
  const bool lCaseSensitive = pOperatorOptions.Contains(TStringOperatorOption::CaseSensitive);
  return Create(pValue, pOperator, PatternColumn(lCaseSensitive ? 59 : 60), pNegateCondition,
                pOperatorOptions.Contains(TStringOperatorOption::WholeWord), lCaseSensitive);
}

// ---- TStringExpression --------------------------------------------------------------------

namespace {
std::atomic<int> gSubFolderPathCheckMode{1};
}

int GetSubFolderPathCheckMode() noexcept
{
  return gSubFolderPathCheckMode.load(std::memory_order_relaxed);
}

void SetSubFolderPathCheckMode(int pValue) noexcept
{
  gSubFolderPathCheckMode.store(pValue, std::memory_order_relaxed);
}

TStringExpression::TStringExpression(const TStringExpressionParameters& pParameters)
  : TMetaDataExpression(pParameters.MetaData, pParameters.NegateCondition)
  , fValue(pParameters.Value)
  , fOperator(pParameters.Operator)
  , fWholeWordOnly(pParameters.WholeWordOnly)
  , fCaseSensitive(pParameters.CaseSensitive)
{
  const int lMode = GetSubFolderPathCheckMode();
  fCheckSubFolderFullPaths = lMode == 1 || lMode == 2;
  fCheckUnwantedFolderMatches = lMode == 2;
  Prepare();
}

void TStringExpression::SetOperator(TStringOperator pValue)
{
  // A stored ordinal outside the enumeration is refused; the operator stays as it was.
  if (static_cast<int>(pValue) < StringOperatorCount)
    fOperator = pValue;
}

TStringOperatorOptions TStringExpression::GetOptions() const
{
  TStringOperatorOptions lResult;
  if (fWholeWordOnly)
    lResult.Include(TStringOperatorOption::WholeWord);
  if (fCaseSensitive)
    lResult.Include(TStringOperatorOption::CaseSensitive);
  return lResult;
}

bool TStringExpression::Negate()
{
  fOperator = TStringOperatorHelper::Negate(fOperator);
  return GetNegated();
}

Ref<IExpression> TStringExpression::Clone()
{
  Ref<TStringExpression> lClone = Make<TStringExpression>(TStringExpressionParameters::Create(
    fValue, fOperator, fMetaData, GetNegated(), fWholeWordOnly, fCaseSensitive));
  CopyStateTo(lClone.get());
  return lClone;
}

bool TStringExpression::IsEqualTo(IExpression* Other)
{
  if (!TMetaDataExpression::IsEqualTo(Other))
    return false;
  Ref<IStringExpression> lOther = Supports<IStringExpression>(static_cast<IInterface*>(Other));
  return lOther && lOther->GetValue() == fValue && lOther->GetOperator() == fOperator;
}

int TStringExpression::GetCost()
{
  return CanReturnNeverMatch() ? 5 : TMetaDataExpression::GetCost();
}

bool TStringExpression::CanReturnNeverMatch()
{
  return fCheckSubFolderFullPaths || fCheckUnwantedFolderMatches || fMetaData == PatternColumn(58);
}

TStringOperator TStringExpression::EffectiveOperator() const
{
  return GetNegated() ? TStringOperatorHelper::Negate(fOperator) : fOperator;
}

void TStringExpression::Prepare()
{
  using enum TStringOperator;
  fValueForMatching = fValue;
  if (TMetaDataHelper::IsViewType(fMetaData) &&
      IsOneOf(fOperator, {StartsWith, Contains, EndsWith, NotStartsWith, NotContains, NotEndsWith})) {
    fValueForMatching.remove(QLatin1Char('*'));
    fValueForMatching.remove(QLatin1Char('?'));
  }
  if (fMetaData == Own(vt_Extension) && IsOneOf(fOperator, {Equals, StartsWith, NotEquals, NotStartsWith}) &&
      !fValueForMatching.isEmpty() && !fValueForMatching.startsWith(QLatin1Char('.')))
    fValueForMatching.prepend(QLatin1Char('.'));
  if (fCheckSubFolderFullPaths)
    fCheckSubFolderFullPaths =
      IsOneOf(fMetaData, {vt_FullPath, vt_DisplayPath}) &&
      IsOneOf(fOperator, {StartsWith, NotStartsWith, Contains, NotContains, Matches, MatchesRegEx, NotMatches,
                          NotMatchesRegEx});
}

namespace {

bool WholeWordAt(const QString& pText, qsizetype pPosition, qsizetype pLength)
{
  const bool lStartOk = pPosition == 0 || IsWordDelimiter(pText[pPosition - 1]);
  const bool lEndOk = pPosition + pLength >= pText.size() || IsWordDelimiter(pText[pPosition + pLength]);
  return lStartOk && lEndOk;
}

bool WholeWordCheck(const QString& pText, const QString& pValue, TStringOperator pOperator)
{
  const qsizetype L = pText.size();
  const qsizetype N = pValue.size();
  switch (pOperator) {
  case TStringOperator::StartsWith:
    return L == N || (N < L && IsWordDelimiter(pText[N]));
  case TStringOperator::EndsWith:
    return L == N || (N < L && IsWordDelimiter(pText[L - N - 1]));
  case TStringOperator::Contains:
    if (L == N)
      return true;
    for (qsizetype p = 0; p + N <= L; ++p)
      if (QStringView(pText).mid(p, N).compare(pValue, Qt::CaseInsensitive) == 0 && WholeWordAt(pText, p, N))
        return true;
    return false;
  case TStringOperator::Matches: {
    QString lExpression = QRegularExpression::escape(pValue);
    lExpression.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
    lExpression.replace(QStringLiteral("\\?"), QStringLiteral("."));
    const QString lDelimiters = WordDelimiterClass();
    const QRegularExpression lRegEx(QStringLiteral("(") + lDelimiters + QStringLiteral("|^)(") + lExpression +
                                      QStringLiteral(")(") + lDelimiters + QStringLiteral("|$)"),
                                    QRegularExpression::CaseInsensitiveOption);
    return lRegEx.match(pText).hasMatch();
  }
  default:
    return true;
  }
}

} // namespace

bool TStringExpression::Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator)
{
  using enum TStringOperator;
  if (TStringOperatorHelper::IsNegated(pOperator))
    return !Evaluate(pItem, TStringOperatorHelper::Negate(pOperator));
  const QString T = pItem->GetFormattedString(fMetaData);
  const QString& V = fValueForMatching;
  bool lResult = false;
  switch (pOperator) {
  case Equals:
    lResult = IsOneOf(fMetaData, {vt_DisplayPath, vt_FullPath, vt_DisplayPathWithoutName, vt_PathWithoutName})
                ? SamePath(T, V)
                : T.compare(V, Qt::CaseInsensitive) == 0;
    break;
  case StartsWith:
    lResult = T.startsWith(V, Qt::CaseInsensitive);
    break;
  case Contains:
    lResult = V.isEmpty() || T.contains(V, Qt::CaseInsensitive);
    break;
  case EndsWith:
    lResult = T.endsWith(V, Qt::CaseInsensitive);
    break;
  case Matches:
    lResult = QRegularExpression(QRegularExpression::anchoredPattern(MaskToRegEx(V)),
                                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption)
                .match(T)
                .hasMatch();
    break;
  case MatchesRegEx:
    lResult = QRegularExpression(V, QRegularExpression::CaseInsensitiveOption).match(T).hasMatch();
    break;
  default:
    return false;
  }
  if (lResult && fWholeWordOnly && IsOneOf(pOperator, {StartsWith, Contains, EndsWith, Matches}))
    lResult = WholeWordCheck(T, V, pOperator);
  return lResult;
}

Ref<IMatchResult> TStringExpression::Matches(IMetaDataFormatter* pItem)
{
  if (Evaluate(pItem, EffectiveOperator()))
    return GetMatchedResult();
  if (IsNeverMatch(pItem))
    return TMatchResult::NeverMatch();
  return TMatchResult::NoMatch();
}

bool TStringExpression::IsNeverMatch(IMetaDataFormatter* pItem)
{
  using enum TStringOperator;
  const bool lPositive = !TStringOperatorHelper::IsNegated(EffectiveOperator());
  if (!fCheckSubFolderFullPaths) {
    if (fMetaData == PatternColumn(58) && !lPositive)
      return true;
    if (fCheckUnwantedFolderMatches && !lPositive)
      return IsFolder(pItem);
    return false;
  }
  switch (fOperator) {
  case Matches:
  case MatchesRegEx:
  case NotMatches:
  case NotMatchesRegEx:
    if (fOperator == NotMatches &&
        (fValueForMatching.endsWith(QLatin1Char('*')) || !ContainsAnyChar(fValueForMatching, QStringLiteral("*?"))))
      return true;
    if (fOperator == NotMatchesRegEx && !fValueForMatching.endsWith(QLatin1Char('$')))
      return true;
    // Whether a pattern can still be reached below the folder is not decided here: no
    // pruning, which costs time but never loses an item.
    return false;
  case StartsWith:
  case NotStartsWith:
    if (lPositive)
      return !IsSubPathOf(fValueForMatching, pItem->GetFormattedString(Own(vt_FullPath)));
    return true;
  case Contains:
  case NotContains:
    return !lPositive;
  default:
    return false;
  }
}

QString TStringExpression::QuotedValue() const
{
  if (fValue.isEmpty())
    return QString();
  if (fValue.size() >= 3 && fValue.startsWith(QLatin1Char('"')) && fValue.endsWith(QLatin1Char('"')))
    return fValue;
  return QLatin1Char('"') + fValue + QLatin1Char('"');
}

QString TStringExpression::GetDisplayText()
{
  return TMetaDataHelper::GetCaption(fMetaData) + QLatin1Char(' ') +
         TStringOperatorHelper::GetCaption(EffectiveOperator()) + QLatin1Char(' ') + QuotedValue();
}

QString TStringExpression::GetStringRepresentation()
{
  return TMetaDataHelper::GetCanonicalName(fMetaData) + QLatin1Char(' ') +
         TStringOperatorHelper::GetText(EffectiveOperator()) + QLatin1Char(' ') + QuotedValue();
}

QString TStringExpression::ToSharePointQuery()
{
  if (fValue.isEmpty() || fValue == QStringLiteral("*"))
    return QString();
  QString lText = fValue;
  lText.replace(QLatin1Char('?'), QLatin1Char('*'));
  lText.replace(QLatin1Char('.'), QLatin1Char('*'));
  while (lText.startsWith(QLatin1Char('*')))
    lText.remove(0, 1);
  const qsizetype lStar = lText.indexOf(QLatin1Char('*'), 1);
  if (lStar >= 0)
    lText.truncate(lStar + 1);
  lText = QLatin1Char('"') + lText + QLatin1Char('"');
  if (fMetaData != Own(vt_Name) && fMetaData != PatternColumn(61))
    lText = TMetaDataHelper::GetSearchPropertyName(fMetaData) + QLatin1Char(':') + lText;
  if (TStringOperatorHelper::IsNegated(EffectiveOperator()))
    lText = QStringLiteral("NOT (") + lText + QLatin1Char(')');
  return lText;
}

QString TStringExpression::ToJSONFilter()
{
  using enum TStringOperator;
  QString lProperty;
  if (fMetaData == PatternColumn(58) || fMetaData == Own(vt_DisplayPath))
    lProperty = TMetaDataHelper::GetCanonicalName(Own(vt_PathWithoutName));
  else if (fMetaData == PatternColumn(59) || fMetaData == PatternColumn(60))
    lProperty = TMetaDataHelper::GetCanonicalName(PatternColumn(60));
  else
    lProperty = TMetaDataHelper::GetCanonicalName(fMetaData);
  const TStringOperator lOperator = EffectiveOperator();
  QString lName;
  switch (lOperator) {
  case Equals:
    lName = QStringLiteral("Equal");
    break;
  case StartsWith:
    lName = QStringLiteral("StartWith");
    break;
  case Contains:
  case Matches:
    lName = fWholeWordOnly ? QStringLiteral("Equal") : QStringLiteral("Like");
    break;
  case EndsWith:
    lName = QStringLiteral("EndWith");
    break;
  case MatchesRegEx:
    lName = QStringLiteral("Match");
    break;
  case NotEquals:
  case NotMatches:
    lName = QStringLiteral("NotLike");
    break;
  case NotStartsWith:
    lName = QStringLiteral("NotStartWith");
    break;
  case NotContains:
    lName = QStringLiteral("NotEqual");
    break;
  case NotEndsWith:
    lName = QStringLiteral("NotEndWith");
    break;
  case NotMatchesRegEx:
    lName = QStringLiteral("NotMatch");
    break;
  default:
    throw EUnknownEnumException::CreateForValue(lOperator);
  }
  return JsonFilter(lProperty, lName, fValue);
}

// ---- TFileTypeGroupExpression -------------------------------------------------------------

TFileTypeGroupExpression::TFileTypeGroupExpression(const QString& pValue, TStringOperator pOperator, bool pNegate)
  : TStringExpression(TStringExpressionParameters::Create(pValue, pOperator, PatternColumn(56), pNegate, false, false))
{
  Prepare();
}

TFileTypeGroupExpression::~TFileTypeGroupExpression() = default;

void TFileTypeGroupExpression::Prepare()
{
  TStringExpression::Prepare();
  std::lock_guard lGuard(fGroupLock);
  fGroupResolved = false;
  fIsFallbackGroup = false;
  fGroupFound = false;
  fGroupMasks.clear();
}

void TFileTypeGroupExpression::ResolveGroup()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  Ref<IFileTypeGroups> lGroups;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    lGroups = lProvider->GetFileTypeGroups();
  if (!lGroups)
    lGroups = Make<TStandardFileTypes>();
  Ref<IFileTypeGroup> lGroup = lGroups->GetGroupByCaption(fValue);
  if (!lGroup) {
    fGroupMasks = fValue;
    return;
  }
  fGroupFound = true;
  if (!lGroup->IsFallbackGroup()) {
    fGroupMasks = lGroup->GetPatterns()->Items().join(QLatin1Char(';'));
    return;
  }
  fIsFallbackGroup = true;
  QStringList lMasks;
  for (int i = 0; i < lGroups->GetCount(); ++i) {
    Ref<IFileTypeGroup> lOther = lGroups->GetItem(i);
    if (!lOther->IsFallbackGroup())
      lMasks.append(lOther->GetPatterns()->Items());
  }
  fGroupMasks = lMasks.join(QLatin1Char(';'));
}

void TFileTypeGroupExpression::GetGroupState(QString& pMasks, bool& pFallback, bool& pFound)
{
  std::lock_guard lGuard(fGroupLock);
  if (!fGroupResolved) {
    ResolveGroup();
    fGroupResolved = true;
  }
  pMasks = fGroupMasks;
  pFallback = fIsFallbackGroup;
  pFound = fGroupFound;
}

bool TFileTypeGroupExpression::MatchesGroup(IMetaDataFormatter* pItem)
{
  QString lMasks;
  bool lFallback = false;
  bool lFound = false;
  GetGroupState(lMasks, lFallback, lFound);
  QString lExtension = pItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Extension));
  if (lExtension.isEmpty())
    lExtension = QStringLiteral(".");
  const bool lMatches = MatchesSpecMultiple(lExtension, lMasks);
  return lFallback ? !lMatches : lMatches;
}

namespace {

// "*.jpg" -> "jpg", "?" -> "*".
QString QueryMask(const QString& pMask, bool pReplaceQuestionMarks)
{
  QString lMask = pMask;
  if (lMask.startsWith(QLatin1Char('*')))
    lMask.remove(0, 1);
  if (lMask.startsWith(QLatin1Char('.')))
    lMask.remove(0, 1);
  if (pReplaceQuestionMarks)
    lMask.replace(QLatin1Char('?'), QLatin1Char('*'));
  return lMask;
}

QStringList UsableMasks(const QString& pMasks)
{
  QStringList lResult;
  for (const QString& lMask : pMasks.split(QLatin1Char(';'))) {
    const QString lTrimmed = lMask.trimmed();
    if (!lTrimmed.isEmpty() && lTrimmed != QStringLiteral("*"))
      lResult.append(lTrimmed);
  }
  return lResult;
}

} // namespace

QString TFileTypeGroupExpression::ToSharePointQuery()
{
  QString lMasks;
  bool lFallback = false;
  bool lFound = false;
  GetGroupState(lMasks, lFallback, lFound);
  QStringList lParts;
  for (const QString& lMask : UsableMasks(lMasks))
    lParts.append(TMetaDataHelper::GetSearchPropertyName(fMetaData) + QStringLiteral(":\"") +
                  QueryMask(lMask, true) + QLatin1Char('"'));
  if (lParts.isEmpty())
    return QString();
  const QString lQuery = QLatin1Char('(') + lParts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  return TStringOperatorHelper::IsNegated(EffectiveOperator()) ? QStringLiteral("NOT (") + lQuery + QLatin1Char(')')
                                                                : lQuery;
}

QString TFileTypeGroupExpression::ToJSONFilter()
{
  QString lMasks;
  bool lFallback = false;
  bool lFound = false;
  GetGroupState(lMasks, lFallback, lFound);
  const QStringList lSource = lFound && !lFallback ? UsableMasks(lMasks) : QStringList{fValue};
  const bool lNegative = EffectiveOperator() == TStringOperator::NotEquals;
  QStringList lItems;
  for (const QString& lMask : lSource) {
    const QString lValue = QueryMask(lMask, false);
    const bool lWildcard = lValue.contains(QLatin1Char('*')) || lValue.contains(QLatin1Char('?'));
    const QString lOperator = lNegative ? (lWildcard ? QStringLiteral("NotLike") : QStringLiteral("NotEqual"))
                                        : (lWildcard ? QStringLiteral("Like") : QStringLiteral("Equal"));
    lItems.append(JsonFilter(TMetaDataHelper::GetCanonicalName(fMetaData), lOperator, lValue));
  }
  const QString lJoined = lItems.join(QLatin1Char(','));
  return lItems.size() > 1 ? QStringLiteral("{ \"or\": [ ") + lJoined + QStringLiteral(" ] }") : lJoined;
}

Ref<IExpression> TFileTypeGroupExpression::Clone()
{
  Ref<TFileTypeGroupExpression> lClone = Make<TFileTypeGroupExpression>(fValue, fOperator, GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

bool TFileTypeGroupExpression::Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator)
{
  if (pOperator == TStringOperator::NotEquals)
    return !Evaluate(pItem, TStringOperator::Equals);
  if (pOperator != TStringOperator::Equals)
    throw EInvalidArgumentValue(
      ResStr("This type of expression can only be executed for operators \"Equals\" and \"Not Equals\""));
  return MatchesGroup(pItem);
}

// ---- TParentFolderNameExpression ----------------------------------------------------------

TParentFolderNameExpression::TParentFolderNameExpression(const QString& pValue, TStringOperator pOperator,
                                                         bool pAnyParent, bool pNegateCondition)
  : TStringExpression(TStringExpressionParameters::Create(pValue, pOperator, PatternColumn(pAnyParent ? 58 : 57),
                                                          pNegateCondition, false, false))
{
}

Ref<IExpression> TParentFolderNameExpression::Clone()
{
  Ref<TParentFolderNameExpression> lClone =
    Make<TParentFolderNameExpression>(fValue, fOperator, fMetaData == PatternColumn(58), GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

// ---- TFileContentExpression ---------------------------------------------------------------

TFileContentExpression::TFileContentExpression(const TStringExpressionParameters& pParameters)
  : TStringExpression(pParameters)
{
}

Ref<IExpression> TFileContentExpression::Clone()
{
  Ref<TFileContentExpression> lClone = Make<TFileContentExpression>(TStringExpressionParameters::Create(
    fValue, fOperator, fMetaData, GetNegated(), fWholeWordOnly, fCaseSensitive));
  CopyStateTo(lClone.get());
  return lClone;
}

Ref<IMatchResult> TFileContentExpression::Matches(IMetaDataFormatter*)
{
  throw ENotImplemented(QStringLiteral("The content search is not available in this build."));
}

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
  return (fAttributes & 0x8000u) != 0;
}

Ref<IMatchResult> TAttributeExpression::Matches(IMetaDataFormatter* pItem)
{
  const int64_t lPlain = pItem->GetPlainValue(Own(vt_Attributes));
  const TAttributes lAttributes =
    lPlain == NoPlainValue || lPlain < 0 || lPlain > 0xFFFFFFFFll ? AttributesUnknown : static_cast<TAttributes>(lPlain);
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
  return Substitute(GetNegated() ? QStringLiteral("Attributes [{0}] not set") : QStringLiteral("Attributes [{0}] set"),
                    {TAttributesHelper::ToLetters(fAttributes)});
}

QString TAttributeExpression::ToSharePointQuery()
{
  if ((fAttributes & 0x10u) == 0)
    return QString();
  return GetNegated() ? QStringLiteral("(IsContainer=false)") : QStringLiteral("(IsContainer=true)");
}

QString TAttributeExpression::ToJSONFilter()
{
  return JsonFilter(TMetaDataHelper::GetCanonicalName(Own(vt_Attributes)),
                    GetNegated() ? QStringLiteral("NotLike") : QStringLiteral("Like"), QString::number(fAttributes));
}

// ---- TTimespanExpression ------------------------------------------------------------------

TTimespanExpression::TTimespanExpression(const TTimespan& pTimespan, const TShellColumnId& pMetaData,
                                         bool pNegateCondition)
  : TMetaDataExpression(pMetaData, pNegateCondition)
  , fTimespan(pTimespan)
{
}

TTimespan TTimespanExpression::GetValue() const
{
  std::lock_guard lGuard(fTimespanLock);
  return fTimespan;
}

void TTimespanExpression::SetValue(const TTimespan& pValue)
{
  std::lock_guard lGuard(fTimespanLock);
  fTimespan = pValue;
}

Ref<IExpression> TTimespanExpression::Clone()
{
  Ref<TTimespanExpression> lClone = Make<TTimespanExpression>(GetValue(), fMetaData, GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

bool TTimespanExpression::IsEqualTo(IExpression* Other)
{
  if (!TMetaDataExpression::IsEqualTo(Other))
    return false;
  auto lOther = dynamic_cast<TTimespanExpression*>(Other);
  return lOther && lOther->GetValue().Equals(GetValue());
}

Ref<IMatchResult> TTimespanExpression::Matches(IMetaDataFormatter* pItem)
{
  const int64_t lPlain = pItem->GetPlainValue(fMetaData);
  if (lPlain == NoPlainValue)
    return TMatchResult::NoMatch();
  bool lContained = false;
  {
    std::lock_guard lGuard(fTimespanLock);
    lContained = fTimespan.ContainsDate(TQivFileTime(static_cast<uint64_t>(lPlain)));
  }
  return lContained != GetNegated() ? GetMatchedResult() : TMatchResult::NoMatch();
}

QString TTimespanExpression::GetDisplayText()
{
  QString lPrefix;
  if (!GetNegated())
    lPrefix = TMetaDataHelper::GetCaption(fMetaData);
  else if (fMetaData == Own(vt_CreationDate))
    lPrefix = ResStr("Not created");
  else if (fMetaData == Own(vt_LastAccess))
    lPrefix = ResStr("Not accessed");
  else if (fMetaData == Own(vt_LastChange))
    lPrefix = ResStr("Not changed");
  else
    lPrefix = TMetaDataHelper::GetCaption(fMetaData) + QLatin1Char(' ') + QLocale().toLower(ResStr("Is not"));
  TTimespan lSpan = GetValue();
  return lPrefix + QStringLiteral(": ") + lSpan.ToString();
}

QString TTimespanExpression::GetStringRepresentation()
{
  QString lPrefix;
  if (!GetNegated())
    lPrefix = TMetaDataHelper::GetCanonicalName(fMetaData);
  else if (fMetaData == Own(vt_CreationDate))
    lPrefix = QStringLiteral("Not created");
  else if (fMetaData == Own(vt_LastAccess))
    lPrefix = QStringLiteral("Not accessed");
  else if (fMetaData == Own(vt_LastChange))
    lPrefix = QStringLiteral("Not changed");
  else
    throw EInvalidArgumentValue(QStringLiteral(
      "Date match reason is only valid for TMetaData values [vtCreationDate, vtLastAccess, vtLastChange]."));
  TTimespan lSpan = GetValue();
  return lPrefix + QStringLiteral(": ") + lSpan.ToSerializableString();
}

QString TTimespanExpression::ToSharePointQuery()
{
  TTimespan lSpan = GetValue();
  QString lText = TMetaDataHelper::GetSearchPropertyName(fMetaData) + QStringLiteral(":\"") +
                  FileTimeToIso(lSpan.GetTimespanStart()) + QStringLiteral("..") +
                  FileTimeToIso(lSpan.GetTimespanEnd()) + QLatin1Char('"');
  return GetNegated() ? QStringLiteral("NOT (") + lText + QLatin1Char(')') : lText;
}

QString TTimespanExpression::ToJSONFilter()
{
  TTimespan lSpan = GetValue();
  const QString lRange = TDateUtils::ToSQLString(lSpan.GetTimespanStart().ToUTCDateTime()) + QStringLiteral("..") +
                         TDateUtils::ToSQLString(lSpan.GetTimespanEnd().ToUTCDateTime());
  return JsonFilter(TMetaDataHelper::GetCanonicalName(fMetaData),
                    GetNegated() ? QStringLiteral("NotBetween") : QStringLiteral("Between"), lRange);
}

namespace {

void WriteOptionalFileTime(IOptionsReaderWriter* pWriter, const QString& pName, const TOptionalFileTime& pValue)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  const TQivFileTime lTime = pValue.value_or(TQivFileTime());
  {
    TSectionScope lValue(pWriter, QStringLiteral("fValue"), coIfNotExists);
    pWriter->WriteInteger(QStringLiteral("dwLowDateTime"), static_cast<int32_t>(lTime.dwLowDateTime()));
    pWriter->WriteInteger(QStringLiteral("dwHighDateTime"), static_cast<int32_t>(lTime.dwHighDateTime()));
    pWriter->WriteInt64(QStringLiteral("Date"), static_cast<int64_t>(lTime.Date));
  }
  pWriter->WriteString(QStringLiteral("fHasValue"), pValue.has_value() ? QStringLiteral("True") : QString());
}

bool ReadOptionalFileTime(IOptionsReaderWriter* pReader, const QString& pName, TOptionalFileTime& pValue)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  TQivFileTime lTime = pValue.value_or(TQivFileTime());
  {
    TSectionScope lValue(pReader, QStringLiteral("fValue"), coNever);
    if (lValue.Entered()) {
      int32_t lLow = 0;
      int32_t lHigh = 0;
      int64_t lDate = 0;
      if (pReader->ReadInteger(QStringLiteral("dwLowDateTime"), lLow) &&
          pReader->ReadInteger(QStringLiteral("dwHighDateTime"), lHigh))
        lTime.Date = (uint64_t(uint32_t(lHigh)) << 32) | uint32_t(lLow);
      if (pReader->ReadInt64(QStringLiteral("Date"), lDate))
        lTime.Date = static_cast<uint64_t>(lDate);
    }
  }
  QString lHasValue;
  pReader->ReadString(QStringLiteral("fHasValue"), lHasValue);
  if (lHasValue.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || lHasValue == QStringLiteral("-1") ||
      lHasValue == QStringLiteral("1"))
    pValue = lTime;
  else
    pValue.reset();
  return true;
}

} // namespace

bool TTimespanExpression::WriteSpecialProperty(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty)
{
  if (pProperty.metaType() != QMetaType::fromType<TTimespan>())
    return TMetaDataExpression::WriteSpecialProperty(pWriter, pProperty);
  const TTimespan lSpan = GetValue();
  TSectionScope lSection(pWriter, QString::fromLatin1(pProperty.name()), coIfNotExists);
  pWriter->WriteBool(QStringLiteral("fRelative"), lSpan.fRelative);
  pWriter->WriteFloat(QStringLiteral("fDateFrom"), lSpan.fDateFrom, false);
  pWriter->WriteFloat(QStringLiteral("fDateTo"), lSpan.fDateTo, false);
  WriteOptionalFileTime(pWriter, QStringLiteral("fTimespanStart"), lSpan.fTimespanStart);
  WriteOptionalFileTime(pWriter, QStringLiteral("fTimespanEnd"), lSpan.fTimespanEnd);
  pWriter->WriteInteger(QStringLiteral("fIntervalUnit"), static_cast<int32_t>(lSpan.fIntervalUnit));
  pWriter->WriteInteger(QStringLiteral("fOffsetFromToday"), lSpan.fOffsetFromToday);
  pWriter->WriteInteger(QStringLiteral("fIntervalLength"), lSpan.fIntervalLength);
  pWriter->WriteBool(QStringLiteral("fUseExactInterval"), lSpan.fUseExactInterval);
  return true;
}

bool TTimespanExpression::ReadSpecialProperty(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty,
                                              bool& pFound)
{
  if (pProperty.metaType() != QMetaType::fromType<TTimespan>())
    return TMetaDataExpression::ReadSpecialProperty(pReader, pProperty, pFound);
  TSectionScope lSection(pReader, QString::fromLatin1(pProperty.name()), coNever);
  if (!lSection.Entered())
    return true;
  TTimespan lSpan = GetValue();
  bool lBool = false;
  double lFloat = 0;
  int32_t lInt = 0;
  if (pReader->ReadBool(QStringLiteral("fRelative"), lBool))
    lSpan.fRelative = lBool, pFound = true;
  if (pReader->ReadFloat(QStringLiteral("fDateFrom"), lFloat, false))
    lSpan.fDateFrom = lFloat, pFound = true;
  if (pReader->ReadFloat(QStringLiteral("fDateTo"), lFloat, false))
    lSpan.fDateTo = lFloat, pFound = true;
  pFound = ReadOptionalFileTime(pReader, QStringLiteral("fTimespanStart"), lSpan.fTimespanStart) || pFound;
  pFound = ReadOptionalFileTime(pReader, QStringLiteral("fTimespanEnd"), lSpan.fTimespanEnd) || pFound;
  if (pReader->ReadInteger(QStringLiteral("fIntervalUnit"), lInt) && lInt >= dvDays && lInt <= dvYears)
    lSpan.fIntervalUnit = static_cast<TDateValue>(lInt), pFound = true;
  if (pReader->ReadInteger(QStringLiteral("fOffsetFromToday"), lInt))
    lSpan.fOffsetFromToday = lInt, pFound = true;
  if (pReader->ReadInteger(QStringLiteral("fIntervalLength"), lInt))
    lSpan.fIntervalLength = lInt, pFound = true;
  if (pReader->ReadBool(QStringLiteral("fUseExactInterval"), lBool))
    lSpan.fUseExactInterval = lBool, pFound = true;
  // Bounds a relative span cached on the day it was written would hold it to that day:
  // they are computed afresh on first use.
  if (lSpan.fRelative) {
    lSpan.fTimespanStart.reset();
    lSpan.fTimespanEnd.reset();
  }
  SetValue(lSpan);
  return true;
}

// ---- TExpressionHelper --------------------------------------------------------------------

void TExpressionHelper::ForEachExpression(const Ref<IExpression>& pExpression,
                                          const std::function<void(const Ref<IExpression>&)>& pVisit)
{
  if (!pExpression)
    return;
  pVisit(pExpression);
  if (Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(pExpression))
    for (const Ref<IExpression>& lChild : lMulti->GetSubExpressions())
      ForEachExpression(lChild, pVisit);
}

bool TExpressionHelper::IsFileContentSearchActive(const Ref<IExpression>& pExpression)
{
  bool lResult = false;
  ForEachExpression(pExpression, [&lResult](const Ref<IExpression>& pNode) {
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
  return pExpression->GetActive();
}
