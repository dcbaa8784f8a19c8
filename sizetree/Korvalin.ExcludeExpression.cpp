#include "sizetree/Korvalin.ExcludeExpression.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.h"

#include <QRegularExpression>

namespace {

QString ColumnText(IHierarchicalObject* pObject, TViewType pViewType)
{
  return pObject->GetFormattedString(TViewTypeHelper::ToMetaData(pViewType));
}

// The node's path delimiter; "/" (local) when the node does not name one.
QString PathDelimiter(IHierarchicalObject* pObject)
{
  const QString lDelimiter = ColumnText(pObject, vt_PathDelimiter);
  return lDelimiter.isEmpty() ? QStringLiteral("/") : lDelimiter;
}

Ref<IExpression> DisplayPathCondition(const QString& pValue, TStringOperator pOperator)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      pValue, pOperator, TViewTypeHelper::ToMetaData(vt_DisplayPath), false, false, false));
}

} // namespace

Ref<IExpression> CreateExcludeExpression(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject)
    return nullptr;
  switch (pObject->GetHierarchicalObjectType()) {
  case htFolder:
  case htFile: {
    const QString lDelimiter = PathDelimiter(pObject.get());
    QString lPath = ColumnText(pObject.get(), vt_DisplayPath);
    // A path that is nothing but the delimiter (the root "/") keeps it: an empty value
    // would be an empty condition.
    if (lPath.size() > lDelimiter.size() && lPath.endsWith(lDelimiter, Qt::CaseInsensitive))
      lPath.chop(lDelimiter.size());
    return DisplayPathCondition(lPath, TStringOperator::Equals);
  }
  case htFileCollection: {
    const QString lDelimiter = PathDelimiter(pObject.get());
    QString lFolder = pObject->GetFullPath();
    if (!lFolder.endsWith(lDelimiter))
      lFolder += lDelimiter;
    const QString lNotDelimiter = QStringLiteral("[^") + QRegularExpression::escape(lDelimiter) + QLatin1Char(']');
    // Anchored at the start: the folder's files only, not those of a folder whose path ends
    // like it. On local targets paths are told apart by letter case too ("(?-i)": the text
    // conditions ignore case), so the files of /data/Docs are not those of /data/docs.
    const QString lPrefix = lDelimiter == QStringLiteral("/") ? QStringLiteral("(?-i)^") : QStringLiteral("^");
    const QString lPattern = lPrefix + QRegularExpression::escape(lFolder) + lNotDelimiter + QStringLiteral("*\\.") +
                             lNotDelimiter + QStringLiteral("*$");
    return DisplayPathCondition(lPattern, TStringOperator::MatchesRegEx);
  }
  }
  return nullptr;
}
