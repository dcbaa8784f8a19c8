// The crypt provider as its users see it: encrypt and decrypt short texts with a pass
// phrase. Low layers (the command line) resolve it from the service container; the
// implementation and its format are in core/crypto/Qiv.CryptProvider.h.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>

class ECryptProviderException : public Exception
{
  using Exception::Exception;
};

class ICryptProvider : public virtual IInterface
{
public:
  virtual void Encrypt(const QString& pText, const QString& pPassPhrase, QString& pResult) = 0;
  virtual void Decrypt(const QString& pText, const QString& pPassPhrase, QString& pResult) = 0;
};
