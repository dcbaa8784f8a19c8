#include "core/system/Qiv.Net.Wmi.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/system/Qiv.ShadowCopy.h"
#include "platform/Platform.Volumes.h"

#include <QRegularExpression>
#include <utility>

namespace {

class TWmiObject : public TInterfacedObject, public virtual ISWbemObject
{
public:
  TWmiObject(QString pClassName, QList<std::pair<QString, QVariant>> pProperties)
      : fClassName(std::move(pClassName))
      , fProperties(std::move(pProperties))
  {
  }
  QString GetClassName() override { return fClassName; }
  QStringList GetPropertyNames() override
  {
    QStringList lNames;
    for (const auto& lProperty : fProperties)
      lNames.append(lProperty.first);
    return lNames;
  }
  QVariant GetProperty(const QString& pName) override
  {
    for (const auto& lProperty : fProperties)
      if (lProperty.first.compare(pName, Qt::CaseInsensitive) == 0)
        return lProperty.second;
    return {};
  }

private:
  const QString fClassName;
  const QList<std::pair<QString, QVariant>> fProperties;
};

using TProperties = QList<std::pair<QString, QVariant>>;

// The classes the facade answers, with their property names in order.
const QStringList& VolumeProperties()
{
  static const QStringList sNames{
      QStringLiteral("DeviceID"),  QStringLiteral("Name"),       QStringLiteral("Caption"),
      QStringLiteral("Label"),     QStringLiteral("FileSystem"), QStringLiteral("Capacity"),
      QStringLiteral("FreeSpace"), QStringLiteral("BlockSize"),  QStringLiteral("DriveType")};
  return sNames;
}
const QStringList& ShadowCopyProperties()
{
  static const QStringList sNames{QStringLiteral("ID"), QStringLiteral("DeviceObject"), QStringLiteral("VolumeName"),
                                  QStringLiteral("InstallDate")};
  return sNames;
}
const QString cVolumeClass = QStringLiteral("Win32_Volume");
const QString cShadowCopyClass = QStringLiteral("Win32_ShadowCopy");

// A mount point as the volume's name: with a trailing delimiter, as drive roots are named.
QString VolumeName(const TMountEntry& pMount)
{
  return pMount.MountPoint.endsWith(u'/') ? pMount.MountPoint : pMount.MountPoint + u'/';
}

TProperties VolumeObject(const TMountEntry& pMount)
{
  TVolumeSpace lSpace;
  const bool lHasSpace = GetVolumeSpace(pMount.MountPoint, lSpace) == 0;
  TVolumeProbe lProbe;
  if (pMount.Source.startsWith(QStringLiteral("/dev/")))
    ProbeVolume(pMount.Source, lProbe);
  const QString lName = VolumeName(pMount);
  return {{QStringLiteral("DeviceID"), pMount.Source},
          {QStringLiteral("Name"), lName},
          {QStringLiteral("Caption"), lName},
          {QStringLiteral("Label"), lProbe.Label},
          {QStringLiteral("FileSystem"), pMount.FileSystemType},
          {QStringLiteral("Capacity"), lHasSpace ? QVariant(qint64(lSpace.TotalBytes)) : QVariant()},
          {QStringLiteral("FreeSpace"), lHasSpace ? QVariant(qint64(lSpace.FreeBytes)) : QVariant()},
          {QStringLiteral("BlockSize"), lHasSpace ? QVariant(qint64(lSpace.FragmentSize)) : QVariant()},
          {QStringLiteral("DriveType"), int(GetVolumeKind(pMount))}};
}

struct TCondition
{
  QString Property;
  QString Text;
  bool Number = false;
};

struct TParsedQuery
{
  QStringList Properties; // empty: all
  QString ClassName;
  QList<TCondition> Conditions;
};

bool ParseQuery(const QString& pText, TParsedQuery& pQuery)
{
  static const QRegularExpression sSelect(
      QStringLiteral(
          R"(^\s*SELECT\s+(\*|[A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*)\s+FROM\s+([A-Za-z_]\w*)(?:\s+WHERE\s+(.*\S))?\s*$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression sCondition(
      QStringLiteral(R"re(\s*([A-Za-z_]\w*)\s*=\s*(?:'([^']*)'|"([^"]*)"|(-?\d+))\s*)re"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sAnd(QStringLiteral(R"(AND\b)"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch lMatch = sSelect.match(pText);
  if (!lMatch.hasMatch())
    return false;
  if (lMatch.captured(1) != QStringLiteral("*"))
    for (const QString& lName : lMatch.captured(1).split(u','))
      pQuery.Properties.append(lName.trimmed());
  pQuery.ClassName = lMatch.captured(2);
  const QString lWhere = lMatch.captured(3);
  qsizetype lAt = 0;
  while (lMatch.capturedLength(3) > 0) {
    const QRegularExpressionMatch lCondition =
        sCondition.match(lWhere, lAt, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!lCondition.hasMatch())
      return false;
    TCondition lEntry{lCondition.captured(1), {}, false};
    if (lCondition.capturedStart(4) >= 0) {
      lEntry.Text = lCondition.captured(4);
      lEntry.Number = true;
    } else {
      lEntry.Text = lCondition.capturedStart(2) >= 0 ? lCondition.captured(2) : lCondition.captured(3);
    }
    pQuery.Conditions.append(lEntry);
    lAt = lCondition.capturedEnd(0);
    if (lAt == lWhere.size())
      break;
    const QRegularExpressionMatch lAnd =
        sAnd.match(lWhere, lAt, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!lAnd.hasMatch())
      return false;
    lAt = lAnd.capturedEnd(0);
  }
  return true;
}

bool Matches(const TProperties& pObject, const QList<TCondition>& pConditions)
{
  for (const TCondition& lCondition : pConditions) {
    QVariant lValue;
    for (const auto& lProperty : pObject)
      if (lProperty.first.compare(lCondition.Property, Qt::CaseInsensitive) == 0)
        lValue = lProperty.second;
    if (!lValue.isValid() || lValue.isNull())
      return false;
    const bool lNumeric = lValue.typeId() == QMetaType::LongLong || lValue.typeId() == QMetaType::Int;
    if (lCondition.Number && lNumeric) {
      if (lValue.toLongLong() != lCondition.Text.toLongLong())
        return false;
    } else if (lValue.toString().compare(lCondition.Text, Qt::CaseInsensitive) != 0) {
      return false;
    }
  }
  return true;
}

// pObject with only the selected properties, in the order of the selection.
TProperties Selected(const TProperties& pObject, const QStringList& pProperties)
{
  if (pProperties.isEmpty())
    return pObject;
  TProperties lSelected;
  for (const QString& lName : pProperties)
    for (const auto& lProperty : pObject)
      if (lProperty.first.compare(lName, Qt::CaseInsensitive) == 0)
        lSelected.append(lProperty);
  return lSelected;
}

bool KnowsAll(const QStringList& pKnown, const TParsedQuery& pQuery)
{
  for (const QString& lName : pQuery.Properties)
    if (!pKnown.contains(lName, Qt::CaseInsensitive))
      return false;
  for (const TCondition& lCondition : pQuery.Conditions)
    if (!pKnown.contains(lCondition.Property, Qt::CaseInsensitive))
      return false;
  return true;
}

EWmiError NotSupported()
{
  return EWmiError(QStringLiteral("not supported"), cWmiNotSupported, 0);
}

bool IsThisComputer(const QString& pHost)
{
  return pHost.isEmpty() || pHost == QStringLiteral(".") ||
         pHost.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- connection settings -----------------------------------------------------------------------

void TWmiClass::CheckConnection() const
{
  // Other computers and other accounts would need a management service there is not.
  if (!IsThisComputer(fHost) || !fUsername.isEmpty() ||
      fNamespace.compare(QStringLiteral("root\\CIMV2"), Qt::CaseInsensitive) != 0)
    Fail(NotSupported());
}

void TWmiClass::Fail(const EWmiError& pError) const
{
  TCommonMessageManager::WriteError(WrapperClassName() + QStringLiteral(": ") + QString::fromUtf8(pError.what()));
  throw pError;
}

// ---- queries -----------------------------------------------------------------------------------

void TWmiQuery::Execute(const QString& pWmiQueryString)
{
  fResultList.clear();
  CheckConnection();
  TParsedQuery lQuery;
  if (!ParseQuery(pWmiQueryString, lQuery))
    Fail(EWmiError(QStringLiteral("Invalid query"), cWmiInvalidQuery, 0));
  const bool lVolumes = lQuery.ClassName.compare(cVolumeClass, Qt::CaseInsensitive) == 0;
  const bool lShadowCopies = lQuery.ClassName.compare(cShadowCopyClass, Qt::CaseInsensitive) == 0;
  if (!lVolumes && !lShadowCopies)
    Fail(NotSupported());
  if (!KnowsAll(lVolumes ? VolumeProperties() : ShadowCopyProperties(), lQuery))
    Fail(EWmiError(QStringLiteral("Invalid query"), cWmiInvalidQuery, 0));
  const QString lClassName = lVolumes ? cVolumeClass : cShadowCopyClass;

  // The query's provider, else the container's, else for each drive the factory's for it (a
  // drive no provider takes has no snapshots).
  Ref<IShadowCopyProvider> lProvider = fShadowCopyProvider;
  if (lShadowCopies && !lProvider)
    TQivGlobalContainer::TryResolve(lProvider);
  for (const TMountEntry& lMount : ListDrives()) {
    QList<TProperties> lObjects;
    if (lVolumes) {
      lObjects.append(VolumeObject(lMount));
    } else {
      QList<Ref<IShadowCopy>> lCopies;
      Ref<IShadowCopyProvider> lDriveProvider = lProvider;
      QString lReason;
      if (!lDriveProvider && !TShadowCopyProviderFactory::TryGetShadowCopyProvider(
                                 lMount.MountPoint, TShadowCopyInterface::Provider, lDriveProvider, lReason))
        continue;
      try {
        lCopies = lDriveProvider->GetShadowCopies(lMount.MountPoint);
      } catch (const std::exception& lError) {
        Fail(EWmiError(QString::fromUtf8(lError.what()), cWmiGeneralFailure, 0));
      }
      for (const Ref<IShadowCopy>& lCopy : lCopies)
        if (lCopy)
          lObjects.append(TProperties{{QStringLiteral("ID"), lCopy->GetPath()},
                                      {QStringLiteral("DeviceObject"), lCopy->GetPath()},
                                      {QStringLiteral("VolumeName"), VolumeName(lMount)},
                                      {QStringLiteral("InstallDate"), double(lCopy->GetDateTime())}});
    }
    for (const TProperties& lObject : lObjects)
      if (Matches(lObject, lQuery.Conditions))
        fResultList.append(Ref<ISWbemObject>(Make<TWmiObject>(lClassName, Selected(lObject, lQuery.Properties))));
  }
}

QList<Ref<ISWbemObject>> TWmiQuery::Query(const QString& pWmiQueryString, const QString& pNamespace,
                                          const QString& pHost, const QString& pUsername, const QString& pPassword)
{
  TWmiQuery lQuery;
  lQuery.SetNamespace(pNamespace);
  lQuery.SetHost(pHost);
  lQuery.SetUsername(pUsername);
  lQuery.SetPassword(pPassword);
  lQuery.Execute(pWmiQueryString);
  return lQuery.ResultList();
}

// ---- calls -------------------------------------------------------------------------------------

void TWmiCall::Execute(const QString& pClassname, const QString& pMethod)
{
  fReturnValue = cWmiGeneralFailure;
  fOutputParameters.clear();
  CheckConnection();
  TCommonMessageManager::WriteError(QStringLiteral("TWmiCall: %1.%2: not supported").arg(pClassname, pMethod));
  throw NotSupported();
}

QList<Ref<IShadowCopy>> TNoShadowCopyProvider::GetShadowCopies(const QString&)
{
  return {};
}
