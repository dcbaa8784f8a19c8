// The network validators: IPv4 and IPv6 addresses, mail addresses, server names (with or
// without IP addresses), addresses in general and those of the ftp, http and https
// schemes. Each checks one element; the base (core/base/Qiv.Validators.h) handles lists,
// blanks and messages.
#pragma once

#include "core/base/Qiv.Validators.h"

// A dotted quad of numbers 0 to 255. Sanitising keeps only digits, dots and (for a list)
// a one-character separator, so a letter typed by mistake is dropped.
class TIPV4Validator : public TStringValueValidatorBase, public virtual ISanitize
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;

  void Sanitize() override;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// An IPv6 address in full, compressed or IPv4-embedded form.
class TIPV6Validator : public TStringValueValidatorBase
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// One mail address by the extended (RFC 5322) check.
class TMailValidator : public TStringValueValidatorBase
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// A host name; an IP address is no server name here.
class TServerNameValidator : public TStringValueValidatorBase
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// A host name or an IP address.
class TServerNameOrIpAddressValidator : public TStringValueValidatorBase
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// An address with a scheme (TURL::IsURL).
class TUrlValidator : public TStringValueValidatorBase
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// An address that starts with "ftp:" (letter case counts).
class TftpAddressValidator : public TUrlValidator
{
public:
  using TUrlValidator::TUrlValidator;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// An address that starts with "http:" (letter case counts; "https:" is not one).
class ThttpAddressValidator : public TUrlValidator
{
public:
  using TUrlValidator::TUrlValidator;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};

// An address that starts with "https:" (letter case counts).
class ThttpsAddressValidator : public TUrlValidator
{
public:
  using TUrlValidator::TUrlValidator;

protected:
  bool ValidateSingleElement(const QString& pElement) override;
};
