#include "startup/Qiv.CommandLineParser.GlobalOptions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QPointer>
#include <algorithm>

namespace {

// The published, writable property of pOptions named pName (ASCII case ignored, as switch
// names are compared); an invalid one when there is none.
QMetaProperty WritableSetting(const QObject* pOptions, const QString& pName)
{
  if (!pOptions || pName.isEmpty())
    return QMetaProperty();
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pOptions->metaObject())) {
    if (lProperty.isWritable() && SameText(QString::fromLatin1(lProperty.name()), pName))
      return lProperty;
  }
  return QMetaProperty();
}

// A password (or any encrypted setting) of pOptions or of an object below it: no switch
// sets it, since a command line is visible to other users of the machine.
bool IsSecretSetting(TQivGlobalOptions* pOptions, const QString& pPath)
{
  QObject* lTarget = nullptr;
  try {
    const QMetaProperty lProperty = pOptions->PropertyOfPath(pPath, lTarget);
    return SameText(QString::fromLatin1(lProperty.name()), QStringLiteral("Password")) ||
           TRTTI::HasAttribute<TQIVEncryptAttribute>(lProperty);
  } catch (const EPropertyError&) {
    return false;
  }
}

} // namespace

int TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(const QString& pParam,
                                                                        const QString& pParamValue,
                                                                        TQivGlobalOptions* pGlobalOptions)
{
  if (!TQivCommandLineParser::StartsWithSwitchIndicator(pParam))
    return 0;
  // Internal switches of the program's own restarts are passed over with their value.
  if (QStringView(pParam).mid(1).startsWith(u"QIV_"))
    return TQivCommandLineParser::IsValue(pParamValue) ? 2 : 1;
  TQivGlobalOptions* lOptions = pGlobalOptions ? pGlobalOptions : TQivGlobalOptions::Instance();
  QString lName;
  if (pParam.startsWith(QLatin1Char('/'))) {
    lName = pParam;
    while (lName.startsWith(QLatin1Char('/')))
      lName.remove(0, 1);
    // "/NAME" is a path unless NAME is a published setting and nothing exists there.
    if (!WritableSetting(lOptions, lName).isValid() || PathExists(pParam, TItemKind::Any, TFollowLinks::No))
      return 0;
  } else {
    lName = pParam.mid(1);
  }
  if (!lOptions)
    return 0;
  if (IsSecretSetting(lOptions, lName)) {
    // The value is taken with the switch (never read as a path) and never shown.
    TDialog::ShowError(QString(), ResStr("The setting \"%1\" cannot be given on the command line.").arg(lName));
    TRunMode::SetExitCode(1);
    return TQivCommandLineParser::IsValue(pParamValue) ? 2 : 1;
  }
  const bool lHasValue = TQivCommandLineParser::IsValue(pParamValue);
  if (lHasValue && lOptions->TrySetPropertyValue(lName, pParamValue, false))
    return 2;
  if (lHasValue && WritableSetting(lOptions, lName).isValid()) {
    // A value that does not fit switches the setting on (the value is then an argument of
    // its own); where "True" does not fit either, the error names the value that was given
    // ("True" told the user nothing), a secret one by its name.
    if (lOptions->TrySetPropertyValue(lName, QStringLiteral("True"), false))
      return 1;
    const QString lShown = TLogRedaction::IsSecretSwitch(lName) ? lName : pParamValue;
    TDialog::ShowError(QString(),
                       ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".").arg(lShown, lName));
    TRunMode::SetExitCode(ERROR_BAD_ARGUMENTS);
    return 0;
  }
  // Without a value the setting is switched on; the error dialogs name the switch.
  if (lOptions->TrySetPropertyValue(lName, QStringLiteral("True"), true))
    return 1;
  TRunMode::SetExitCode(1);
  return 0;
}

QStringList TCommandLineGlobalOptions::StartUpSwitches()
{
  return {QStringLiteral("NOGUI"),        QStringLiteral("EMBEDDING"),       QStringLiteral("NOSPLASH"),
          QStringLiteral("INSTALL"),      QStringLiteral("UNINSTALL"),       QStringLiteral("SEARCH"),
          QStringLiteral("Search:Start"), QStringLiteral("Search:Internet"), QStringLiteral("RENAMER")};
}

bool TCommandLineGlobalOptions::ApplyUnknownSwitches(const TQivCommandLineParser& pParser,
                                                     const QStringList& pHandledElsewhere,
                                                     TQivGlobalOptions* pGlobalOptions)
{
  const QStringList& lParams = pParser.Params();
  bool lAllApplied = true;
  int i = 1;
  while (i < lParams.size()) {
    const QString& lArgument = lParams.at(i);
    const bool lOffered =
        TQivCommandLineParser::StartsWithSwitchIndicator(lArgument) && !pParser.IsKnownSwitch(lArgument) &&
        !TQivCommandLineParser::IsValue(lArgument) &&
        !std::any_of(pHandledElsewhere.cbegin(), pHandledElsewhere.cend(),
                     [&lArgument](const QString& pName) { return SameText(QStringView(lArgument).mid(1), pName); });
    if (!lOffered) {
      // The value of a known switch is passed over with it, whatever it looks like.
      i += pParser.TakesNextArgument(i) ? 2 : 1;
      continue;
    }
    const int lResult = TryApplyCommandLineOptionToGlobalOptions(lArgument, lParams.value(i + 1), pGlobalOptions);
    if (lResult == 0 && lArgument.startsWith(QLatin1Char('-')))
      lAllApplied = false;
    i += lResult == 2 ? 2 : 1;
  }
  return lAllApplied;
}

void TCommandLineGlobalOptions::RegisterGlobalOptionsProperties(TQivGlobalOptions* pGlobalOptions,
                                                                TQivCommandLineParser& pParser)
{
  if (!pGlobalOptions)
    return;
  // The commands run later (tmCreate); a settings object gone by then is not touched.
  const QPointer<TQivGlobalOptions> lOptions(pGlobalOptions);
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pGlobalOptions->metaObject())) {
    if (!lProperty.isWritable())
      continue;
    const QString lName = QString::fromLatin1(lProperty.name());
    if (pParser.IsKnownSwitch(QLatin1Char('-') + lName))
      continue;
    // The value of a secret setting is never put into a message: its name stands there.
    const bool lSecret = TLogRedaction::IsSecretSwitch(lName) || TRTTI::HasAttribute<TQIVEncryptAttribute>(lProperty);
    pParser.RegisterCmdLineSwitch(
        lName,
        [lOptions, lName, lSecret](const Ref<ICommandLineItem>& pItem) {
          if (!lOptions)
            return;
          try {
            lOptions->SetPropertyValue(lName, pItem->GetValue());
          } catch (const EPropertyConvertError&) {
            throw EUnknownValueException(ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".")
                                             .arg(lSecret ? lName : pItem->GetValue(), lName));
          } catch (const EPropertyError&) {
            throw EUnknownValueException(ResStr("The given property \"%1\" does not exist").arg(lName));
          }
        },
        {tmCreate}, veYes, true, {}, true);
  }
}

bool TCommandLineGlobalOptions::IsPublishedSetting(const QString& pName)
{
  return WritableSetting(TQivGlobalOptions::Instance(), pName).isValid();
}

void TCommandLineGlobalOptions::Install()
{
  TQivCommandLineParser::SetPublishedSettingTest(&IsPublishedSetting);
  TQivCommandLineParser::SetGlobalOptionsBridge([](const QString& pParam, const QString& pParamValue) {
    return TryApplyCommandLineOptionToGlobalOptions(pParam, pParamValue);
  });
}

void TCommandLineGlobalOptions::Uninstall()
{
  TQivCommandLineParser::SetPublishedSettingTest(nullptr);
  TQivCommandLineParser::SetGlobalOptionsBridge(nullptr);
}
