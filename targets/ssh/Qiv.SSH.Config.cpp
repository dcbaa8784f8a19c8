#include "targets/ssh/Qiv.SSH.Config.h"

QIV_REGISTER_CLASS(TSSHLoginInformation, "Qiv.SSH.Config");

TSSHLoginInformation::TSSHLoginInformation(const TSSHLoginInformation& pValue, bool pIgnorePassword)
{
  Assign(pValue, pIgnorePassword);
}

void TSSHLoginInformation::Assign(const TSSHLoginInformation& pValue, bool pIgnorePassword)
{
  fServerName = pValue.fServerName;
  fPort = pValue.fPort;
  fUserName = pValue.fUserName;
  if (!pIgnorePassword)
    fPassword = pValue.fPassword;
}

void TSSHLoginInformation::Assign(const TURL& pUrl, bool pIgnorePassword)
{
  fServerName = pUrl.Host;
  fPort = PortOf(pUrl);
  fUserName = pUrl.Username;
  if (!pIgnorePassword)
    fPassword = pUrl.Password;
}

void TSSHLoginInformation::Assign(TPersistent* Source)
{
  if (const auto* lSource = dynamic_cast<const TSSHLoginInformation*>(Source)) {
    Assign(*lSource, false);
    return;
  }
  TPublishedObject::Assign(Source);
}

bool TSSHLoginInformation::IsEmpty() const
{
  return fServerName.isEmpty() && fUserName.isEmpty() && fPassword.isEmpty() && fPort == cDefaultPort;
}

bool TSSHLoginInformation::Equals(const TURL& pValue) const
{
  return fServerName.compare(pValue.Host, Qt::CaseInsensitive) == 0 && fPort == PortOf(pValue) &&
         fUserName.compare(pValue.Username, Qt::CaseInsensitive) == 0 && fPassword == pValue.Password;
}
