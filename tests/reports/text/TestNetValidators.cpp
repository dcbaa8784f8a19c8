/*
 * Runs tables of texts through the validators for IP, mail, server and web addresses and compares
 * verdict, error text and, for IPv4, the cleaned value. Every row builds a new validator from
 * options that start with Required, so nothing carries over from one row to the next. The options
 * have to be complete before the validator is made; then the value is set, IsValid is asked, and
 * the error text or the cleaned value is read last.
 */
#include "reports/text/Qiv.Validators.Net.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using TFactory = std::function<Ref<IValueValidator<QString>>(const TValidatorOptions&)>;

// Turns a validator class into a function that creates it, so one table column can hold different
// classes. The return type is spelled out because Make gives a Ref to the concrete class, which is
// converted to the shared interface here.
template <class T>
TFactory Factory()
{
  return [](const TValidatorOptions& pOptions) -> Ref<IValueValidator<QString>> { return Make<T>(pOptions); };
}

// The fixed message lets the tests compare the error text exactly. A test that needs more changes
// the returned copy.
TValidatorOptions Required()
{
  TValidatorOptions lOptions;
  lOptions.NotEmpty = true;
  lOptions.DefaultErrorMessage = QStringLiteral("Invalid");
  return lOptions;
}

TEST(NetValidators, EachValidatorChecksItsKindOfAddress)
{
  struct TCase
  {
    const char* Validator;
    TFactory Make;
    QString Value;
    bool Valid;
  };
  // Some values appear under two validators to show where they part: "::1" is no server name but
  // passes as server or IP, and http and https each refuse the other's scheme. 256 is too large
  // for a part of an IPv4 address. The drive letter in "C:\Reports" looks like a scheme but makes
  // no URL. Two mail addresses fail because the options do not ask for multiple values.
  const TCase lCases[] = {
      {"IPv4", Factory<TIPV4Validator>(), QStringLiteral("10.0.0.1"), true},
      {"IPv4", Factory<TIPV4Validator>(), QStringLiteral("256.1.1.1"), false},
      {"IPv4", Factory<TIPV4Validator>(), QStringLiteral("server"), false},
      {"IPv6", Factory<TIPV6Validator>(), QStringLiteral("fe80::1%eth0"), true},
      {"IPv6", Factory<TIPV6Validator>(), QStringLiteral("::ffff:10.0.0.1"), true},
      {"IPv6", Factory<TIPV6Validator>(), QStringLiteral("10.0.0.1"), false},
      {"mail", Factory<TMailValidator>(), QStringLiteral("jane.doe@example.com"), true},
      {"mail", Factory<TMailValidator>(), QStringLiteral("jane.doe@example.com;joe@example.com"), false},
      {"mail", Factory<TMailValidator>(), QStringLiteral("jane.doe"), false},
      {"server", Factory<TServerNameValidator>(), QStringLiteral("files-01.example.com"), true},
      {"server", Factory<TServerNameValidator>(), QStringLiteral("nas"), true},
      {"server", Factory<TServerNameValidator>(), QStringLiteral("::1"), false}, // addresses are no names
      {"server", Factory<TServerNameValidator>(), QStringLiteral("bad host"), false},
      {"server or IP", Factory<TServerNameOrIpAddressValidator>(), QStringLiteral("::1"), true},
      {"server or IP", Factory<TServerNameOrIpAddressValidator>(), QStringLiteral("nas"), true},
      {"server or IP", Factory<TServerNameOrIpAddressValidator>(), QStringLiteral("bad host"), false},
      {"URL", Factory<TUrlValidator>(), QStringLiteral("sftp://host/path"), true},
      {"URL", Factory<TUrlValidator>(), QStringLiteral("C:\\Reports"), false},
      {"ftp", Factory<TftpAddressValidator>(), QStringLiteral("ftp://host/"), true},
      {"ftp", Factory<TftpAddressValidator>(), QStringLiteral("FTP://host/"), false}, // letter case counts
      {"ftp", Factory<TftpAddressValidator>(), QStringLiteral("http://host/"), false},
      {"http", Factory<ThttpAddressValidator>(), QStringLiteral("http://host/"), true},
      {"http", Factory<ThttpAddressValidator>(), QStringLiteral("https://host/"), false},
      {"http", Factory<ThttpAddressValidator>(), QStringLiteral("http:"), false}, // a scheme alone
      {"https", Factory<ThttpsAddressValidator>(), QStringLiteral("https://host/"), true},
      {"https", Factory<ThttpsAddressValidator>(), QStringLiteral("http://host/"), false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Validator) + ": " + lCase.Value.toStdString());
    const Ref<IValueValidator<QString>> lValidator = lCase.Make(Required());
    lValidator->SetValue(lCase.Value);
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid);
    // A valid value leaves no error text, and an invalid one gives the message from the options.
    EXPECT_EQ(lValidator->ErrorMessage(), lCase.Valid ? QString() : QStringLiteral("Invalid"));
  }
}

TEST(NetValidators, SanitisingAnIPv4AddressDropsWhatIsNoPartOfIt)
{
  struct TCase
  {
    bool Sanitize;
    bool Multiple;
    QString Separator;
    QString Value;
    QString Cleaned;
    bool Valid;
  };
  const TCase lCases[] = {
      {true, false, QStringLiteral(","), QStringLiteral("192.168.0.1x"), QStringLiteral("192.168.0.1"), true},
      {false, false, QStringLiteral(","), QStringLiteral("192.168.0.1x"), QStringLiteral("192.168.0.1x"), false},
      // A list keeps its one-character separator...
      {true, true, QStringLiteral(";"), QStringLiteral("10.0.0.1a;10.0.0.2"), QStringLiteral("10.0.0.1;10.0.0.2"),
       true},
      // ... outside a list it goes like any other character,
      {true, false, QStringLiteral(";"), QStringLiteral("10.0.0.1;10.0.0.2"), QStringLiteral("10.0.0.110.0.0.2"),
       false},
      // ... and a longer separator cannot survive.
      {true, true, QStringLiteral("; "), QStringLiteral("10.0.0.1; 10.0.0.2"), QStringLiteral("10.0.0.110.0.0.2"),
       false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Value.toStdString());
    TValidatorOptions lOptions = Required();
    lOptions.SanitizeBeforeValidation = lCase.Sanitize;
    lOptions.MultipleValues = lCase.Multiple;
    lOptions.MultipleValuesSeparator = lCase.Separator;
    auto lValidator = Make<TIPV4Validator>(lOptions);
    lValidator->SetValue(lCase.Value);
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid);
    // The validator gives back the cleaned text, not the one passed to SetValue; with sanitising
    // off both are the same.
    EXPECT_EQ(lValidator->GetValue(), lCase.Cleaned);
  }
}

} // namespace
