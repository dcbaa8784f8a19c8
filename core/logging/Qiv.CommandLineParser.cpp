/*
 * Registers command-line switches with their commands, runs them at program moments, and answers
 * stateless queries on argument lists. FireMoment walks the arguments twice: the first pass turns
 * each switch found into an occurrence (a copy of its registration with position, value and
 * children) and checks it, the second runs the commands and the handlers of free arguments.
 * Registering a switch whose moment has passed evaluates it at once. Hooks, the decryption key and
 * the names known to the program-wide parser sit in one locked shared state, which the static
 * queries use to tell "/NAME" from a path.
 */
#include "core/logging/Qiv.CommandLineParser.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QLocale>
#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace {

// Suffix that marks an ignored name whose following value is ignored too. Ignoring X with its
// value stores two entries, "X" and "X %IGNORABLEVALUE%"; IsValueIgnored looks for the second.
const QString cIgnorableValue = QStringLiteral(" %IGNORABLEVALUE%");
const int cExitInvalidParameter = 87;
const int cExitBadArguments = 160;

// What the query operations may read from any thread: the names known to the
// program-wide parser, and the hooks set at start-up.
struct TSharedState
{
  // Guards everything here except EndRequested, which is atomic. Readers copy a hook out under the
  // shared lock and call it after releasing; PublishedSettingTest is the exception, called while
  // the lock is held.
  std::shared_mutex Lock;
  QStringList KnownNames; // without indicator
  std::function<bool(const QString&)> PublishedSettingTest;
  std::function<bool()> ApplicationTerminatedTest;
  TQivCommandLineParser::TSupplyUserEvent OnSupplyUser;
  TQivCommandLineParser::TItemIdListParser ItemIdListParser;
  TQivCommandLineParser::TGlobalOptionsBridge GlobalOptionsBridge;
  std::function<void()> OnEndApplication;
  std::atomic<bool> EndRequested{false};
  QString DecryptionKey;
  Ref<TQivCommandLineParser> Instance;
};

TSharedState& Shared()
{
  // A function-local static is built on first use, under the language's own guard, so hooks can be
  // set from any thread without an initialization order to observe.
  static TSharedState sState;
  return sState;
}

// Names are compared with only the ASCII letters folded ("/PA\u017F\u017FWORD" is not
// "/PASSWORD", although full case folding makes the long s an "s").
bool ContainsName(const QStringList& pNames, QStringView pName)
{
  return std::any_of(pNames.cbegin(), pNames.cend(),
                     [pName](const QString& pEntry) { return SameText(pEntry, pName); });
}

bool IsKnownName(const QString& pName)
{
  // pName comes without its indicator. PublishedSettingTest runs under the shared lock, so it must
  // not call one of the setters below: they need the lock exclusively and would wait forever.
  TSharedState& lState = Shared();
  std::shared_lock lGuard(lState.Lock);
  if (ContainsName(lState.KnownNames, pName))
    return true;
  return lState.PublishedSettingTest && lState.PublishedSettingTest(pName);
}

// The low and high double quotation marks that word processors put in place of the straight one. A
// value that begins or ends with one is refused, not stripped.
bool IsTypographicQuote(QChar pChar)
{
  return pChar == QChar(0x201E) || pChar == QChar(0x201C) || pChar == QChar(0x201D);
}

QString RemoveQuotes(const QString& pValue)
{
  // Removes one outer pair only. The length test leaves a bare pair of quotes with nothing between
  // them as it is: "a" in quotes has three characters and becomes a, while two quotes alone stay
  // two quotes.
  if (pValue.size() >= 3 && pValue.startsWith(QLatin1Char('"')) && pValue.endsWith(QLatin1Char('"')))
    return pValue.mid(1, pValue.size() - 2);
  return pValue;
}

bool IsFloat(const QString& pText)
{
  // The default locale is tried first, then the C locale, so that "-1.5" also reads as a number
  // where the decimal sign is a comma. Callers use this to tell a negative number from a switch.
  bool lOk = false;
  QLocale().toDouble(pText, &lOk);
  if (!lOk)
    QLocale::c().toDouble(pText, &lOk);
  return lOk;
}

// An argument that names pSwitch (which the caller knows to be a switch): "-NAME", or
// "/NAME" when nothing exists at that path.
bool ArgumentIsSwitch(const QString& pArgument, const QString& pSwitch)
{
  if (!TQivCommandLineParser::StartsWithSwitchIndicator(pArgument))
    return false;
  // With an indicator in pSwitch the whole text must match, so "-X" does not find "/X"; without
  // one, either form is found.
  if (TQivCommandLineParser::StartsWithSwitchIndicator(pSwitch)) {
    if (!SameText(pArgument, pSwitch))
      return false;
  } else if (!SameText(QStringView(pArgument).mid(1), pSwitch)) {
    return false;
  }
  // Tested last, so the file system is asked only about a slash argument whose name already
  // matches.
  return pArgument.startsWith(QLatin1Char('-')) || !PathExists(pArgument, TItemKind::Any, TFollowLinks::No);
}

int IndexOfSwitch(const QString& pSwitch, const QStringList& pCmdLine, int pStartPosition)
{
  // Index 0 is the program itself, so a start position of 0 or below is raised to 1.
  for (int i = qMax(pStartPosition, 1); i < pCmdLine.size(); ++i) {
    if (ArgumentIsSwitch(pCmdLine.at(i), pSwitch))
      return i;
  }
  return -1;
}

// Raises the exception that Guarded and LateStep treat as critical. Being noreturn, it lets
// callers such as DecryptPassword end on it without a return value.
[[noreturn]] void Critical(const QString& pMessage, int pExitCode)
{
  throw ECommandLineParserCriticalException(pMessage, pExitCode);
}

// pShown: the value as a message may show it (see ShownValue).
[[noreturn]] void RefuseQuotes(const QString& pShown)
{
  Critical(ResStr("Unsupported quotation marks: ") + pShown, cExitBadArguments);
}

} // namespace

// --- TTimeMoments, TCommandLineItem ----------------------------------------------------

TTimeMoment TTimeMoments::Earliest() const noexcept
{
  // Relies on the moments being numbered in time order from tmInitialize to tmFinalize. The
  // fallback serves only an empty set, which the constructor of TCommandLineItem refuses.
  for (int lMoment = tmInitialize; lMoment <= tmFinalize; ++lMoment) {
    if (Contains(TTimeMoment(lMoment)))
      return TTimeMoment(lMoment);
  }
  return tmFinalize;
}

TCommandLineItem::TCommandLineItem(TTimeMoments pTimeMoments, const QString& pParameter, TValueExpected pHasValue,
                                   bool pIsParent, TParameterCommand pCommand, TValidateEvent pValidate,
                                   bool pIsLowPriority)
    : fTimeMoments(pTimeMoments)
    , fParameter(pParameter)
    , fHasValue(pHasValue)
    , fIsParent(pIsParent)
    , fCommand(std::move(pCommand))
    , fValidate(std::move(pValidate))
    , fIsLowPriority(pIsLowPriority)
{
  // Without a moment the switch would be found and checked in each walk but would never be due, so
  // its command could not run.
  if (pTimeMoments.IsEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pTimeMoments"), QStringLiteral("[]"),
                                QStringLiteral("A registered parameter needs a moment it should be evaluated. "
                                               "To ignore a parameter, use RegisterParametersToIgnore"));
}

// --- Construction and hooks --------------------------------------------------------------

TQivCommandLineParser::TQivCommandLineParser(const QStringList& pParams)
    : fParams(pParams)
{
}

// Makes the program-wide parser on first use. The lock is not held while the object is made, so
// two threads may each make one; the second look under the exclusive lock keeps the first stored
// and drops the other.
Ref<TQivCommandLineParser> TQivCommandLineParser::GetInstance()
{
  TSharedState& lState = Shared();
  {
    std::shared_lock lGuard(lState.Lock);
    if (lState.Instance)
      return lState.Instance;
  }
  Ref<TQivCommandLineParser> lInstance = Make<TQivCommandLineParser>(ProcessArguments());
  // Has to be set before RegisterStandardOptions, because PublishKnownNames does nothing for a
  // parser without this flag.
  lInstance->fIsProgramWide = true;
  {
    std::unique_lock lGuard(lState.Lock);
    if (lState.Instance)
      return lState.Instance;
    lState.Instance = lInstance;
  }
  // Must stay outside the lock: registering ends in PublishKnownNames, which takes the same
  // non-recursive lock exclusively and would block on itself.
  lInstance->RegisterStandardOptions();
  return lInstance;
}

// A parser made by Construct has no standard options and does not publish its names, so switches
// registered with it do not change what IsSwitchArgument says about "/NAME".
Ref<TQivCommandLineParser> TQivCommandLineParser::Construct()
{
  return Make<TQivCommandLineParser>(ProcessArguments());
}

Ref<TQivCommandLineParser> TQivCommandLineParser::Construct(const QStringList& pParams)
{
  return Make<TQivCommandLineParser>(pParams);
}

// Like the setters below, replaces the former value under the exclusive lock. A caller that has
// already copied the old hook still finishes with it.
void TQivCommandLineParser::SetOnSupplyUser(TSupplyUserEvent pEvent)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().OnSupplyUser = std::move(pEvent);
}

void TQivCommandLineParser::SetDecryptionKey(const QString& pKey)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().DecryptionKey = pKey;
}

// The test gets a name without indicator and is asked only when no registered or ignored name
// matches. It affects the static queries, not FindItem, so it cannot make the walk see a switch.
void TQivCommandLineParser::SetPublishedSettingTest(std::function<bool(const QString&)> pTest)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().PublishedSettingTest = std::move(pTest);
}

// Asked in Guarded after the critical-error handler has returned; true stops the walk with the
// error's exit code.
void TQivCommandLineParser::SetApplicationTerminatedTest(std::function<bool()> pTest)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().ApplicationTerminatedTest = std::move(pTest);
}

void TQivCommandLineParser::SetItemIdListParser(TItemIdListParser pParser)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().ItemIdListParser = std::move(pParser);
}

void TQivCommandLineParser::SetOnEndApplication(std::function<void()> pEvent)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().OnEndApplication = std::move(pEvent);
}

// Set by the command of SETADMINFLAG and kept until ResetEndRequested. The acquire load pairs with
// the release store there, so a thread that sees true also sees what was written before it.
bool TQivCommandLineParser::EndRequested()
{
  return Shared().EndRequested.load(std::memory_order_acquire);
}

void TQivCommandLineParser::ResetEndRequested()
{
  Shared().EndRequested.store(false, std::memory_order_release);
}

void TQivCommandLineParser::SetGlobalOptionsBridge(TGlobalOptionsBridge pBridge)
{
  std::unique_lock lGuard(Shared().Lock);
  Shared().GlobalOptionsBridge = std::move(pBridge);
}

// The bridge is copied and then called without the lock, so it may use the setters here itself.
// Without a bridge the result is 0.
int TQivCommandLineParser::TryApplyCommandLineOptionToGlobalOptions(const QString& pParam, const QString& pParamValue)
{
  TGlobalOptionsBridge lBridge;
  {
    std::shared_lock lGuard(Shared().Lock);
    lBridge = Shared().GlobalOptionsBridge;
  }
  return lBridge ? lBridge(pParam, pParamValue) : 0;
}

int TQivCommandLineParser::TryApplyCommandLineOptionToGlobalOptions(int pParamNumber)
{
  const QStringList lArguments = ProcessArguments();
  if (pParamNumber < 0 || pParamNumber >= lArguments.size())
    return 0;
  // value() yields an empty string when the parameter is the last argument, so the bridge gets an
  // empty value instead of an index error.
  return TryApplyCommandLineOptionToGlobalOptions(lArguments.at(pParamNumber), lArguments.value(pParamNumber + 1));
}

void TQivCommandLineParser::PublishKnownNames() const
{
  // Only the program-wide parser feeds the shared names; another parser would overwrite them with
  // its own.
  if (!fIsProgramWide)
    return;
  QStringList lNames;
  for (const Ref<ICommandLineItem>& lItem : fList)
    lNames.append(lItem->GetParameter());
  // The marker entries are left out, since they are no names that an argument could bear. The
  // shared list is replaced as a whole, so it also loses names that are no longer registered.
  for (const QString& lIgnored : fParametersToIgnore) {
    if (!lIgnored.endsWith(cIgnorableValue))
      lNames.append(lIgnored);
  }
  std::unique_lock lGuard(Shared().Lock);
  Shared().KnownNames = std::move(lNames);
}

// --- Registration ----------------------------------------------------------------------

Ref<ICommandLineItem> TQivCommandLineParser::FindItemByName(const QString& pName) const
{
  // Takes the name with or without an indicator and strips up to one "-" and then one "/".
  // FindItem therefore compares once more.
  const QString lName = RemoveSwitchIndicator(pName);
  for (const Ref<ICommandLineItem>& lItem : fList) {
    if (SameText(lItem->GetParameter(), lName))
      return lItem;
  }
  return nullptr;
}

void TQivCommandLineParser::RegisterCmdLineSwitch(const QString& pParameter, TParameterCommand pCommand,
                                                  TTimeMoments pTimeMoments, TValueExpected pHasValue, bool pIsParent,
                                                  TValidateEvent pValidate, bool pIsLowPriority)
{
  // All leading slashes go, a leading "-" stays part of the name.
  QString lName = pParameter;
  while (lName.startsWith(QLatin1Char('/')))
    lName.remove(0, 1);
  // An ignored name wins over a later registration, so a switch cannot be in both lists through
  // this path.
  if (ContainsName(fParametersToIgnore, lName)) {
    TCommonMessageManager::WriteDebug(QStringLiteral("Parameter ") + pParameter +
                                      QStringLiteral(" was already registered as an ignorable switch. ") +
                                      QStringLiteral("It cannot be registered as a normal switch again."));
    return;
  }
  if (Ref<ICommandLineItem> lExisting = FindItemByName(lName)) {
    // A low-priority registration never displaces a normal one. A normal one replaces a low one
    // silently; with equal priority the later one wins and a debug message tells of it.
    if (pIsLowPriority && !lExisting->GetIsLowPriority())
      return;
    fList.removeOne(lExisting);
    if (pIsLowPriority == lExisting->GetIsLowPriority())
      TCommonMessageManager::WriteDebug(QStringLiteral("Parameter ") + pParameter +
                                        QStringLiteral(" was already registered with same priority. ") +
                                        QStringLiteral("Will now register new handler!"));
  }
  Ref<ICommandLineItem> lItem = Make<TCommandLineItem>(pTimeMoments, lName, pHasValue, pIsParent, std::move(pCommand),
                                                       std::move(pValidate), pIsLowPriority);
  fList.append(lItem);
  // Published before the late evaluation, because a command run there may query the arguments and
  // needs the new name to be known.
  PublishKnownNames();
  // The moment has already fired, so the walk would not come back for it. A switch for
  // tmInitialize and tmFinalize that is registered between the two runs here at once and again
  // when tmFinalize fires.
  if (fLastTimeMoment && *fLastTimeMoment >= pTimeMoments.Earliest())
    EvaluateLate(lItem);
}

void TQivCommandLineParser::RegisterCmdLineSwitch(const QStringList& pParameters, TParameterCommand pCommand,
                                                  TTimeMoments pTimeMoments, TValueExpected pHasValue, bool pIsParent,
                                                  TValidateEvent pValidate, bool pIsLowPriority)
{
  // The command and the validation are passed as copies, not moved, because each name gets an item
  // of its own. The rules on ignored names and priority apply to each name separately.
  for (const QString& lParameter : pParameters)
    RegisterCmdLineSwitch(lParameter, pCommand, pTimeMoments, pHasValue, pIsParent, pValidate, pIsLowPriority);
}

void TQivCommandLineParser::RegisterParametersToIgnore(const QStringList& pParameters, bool pAlsoIgnoreValues)
{
  for (const QString& lParameter : pParameters) {
    if (FindItemByName(lParameter)) {
      TCommonMessageManager::WriteDebug(QStringLiteral("Parameter ") + lParameter +
                                        QStringLiteral(" was already registered as a normal switch. ") +
                                        QStringLiteral("It cannot be registered as an ignorable switch again."));
      break;
    }
    QString lName = lParameter;
    while (lName.startsWith(QLatin1Char('/')))
      lName.remove(0, 1);
    // Looked up with ASCII case ignored (ContainsName).
    fParametersToIgnore.append(lName);
    // With X and pAlsoIgnoreValues, the arguments "-X 5" are passed over whole; without it, "5" is
    // still handled as a free argument.
    if (pAlsoIgnoreValues)
      fParametersToIgnore.append(lName + cIgnorableValue);
  }
  PublishKnownNames();
}

void TQivCommandLineParser::SetParams(const QStringList& pParams)
{
  fParams = pParams;
  // Forgets the fired moments, so that they can fire again for the new arguments. Switches
  // registered before the next FireMoment are then not evaluated late.
  fLastTimeMoment.reset();
}

bool TQivCommandLineParser::IsTimeMomentUsed(TTimeMoment pTimeMoment) const
{
  // Looks at what is registered, not at whether such a switch was given.
  for (const Ref<ICommandLineItem>& lItem : fList) {
    if (lItem->GetTimeMoments().Contains(pTimeMoment))
      return true;
  }
  return false;
}

// --- Reading the arguments --------------------------------------------------------------

Ref<ICommandLineItem> TQivCommandLineParser::FindItem(const QString& pArgument) const
{
  // Gives the registration an argument stands for, or null for values, unknown switches and
  // existing paths. The walk, the value tests and the late evaluation all rest on this decision.
  if (pArgument.isEmpty() || !fSwitchIndicators.contains(pArgument.at(0)))
    return nullptr;
  Ref<ICommandLineItem> lItem = FindItemByName(pArgument.mid(1));
  // FindItemByName strips a further indicator, so "-/USERNAME" would find USERNAME. Comparing
  // everything after the first character admits exactly one indicator.
  if (!lItem || !SameText(QStringView(pArgument).mid(1), lItem->GetParameter()))
    return nullptr;
  // An existing path wins over a switch of the same name: with a switch TMP registered, "/tmp" is
  // still the folder if there is one.
  if (pArgument.startsWith(QLatin1Char('/')) && PathExists(pArgument, TItemKind::Any, TFollowLinks::No))
    return nullptr;
  return lItem;
}

bool TQivCommandLineParser::IsKnownSwitch(const QString& pArgument) const
{
  return FindItem(pArgument) || IsIgnored(pArgument);
}

bool TQivCommandLineParser::TakesNextArgument(int pIndex) const
{
  // Answers the same question as IsValueAvailable for an argument's position, but without raising
  // when a mandatory value is missing.
  if (pIndex < 1 || pIndex + 1 >= fParams.size())
    return false;
  // For a switch ignored with its value, the next argument counts as taken whatever it is, even
  // when it looks like a switch.
  if (IsValueIgnored(pIndex))
    return true;
  const Ref<ICommandLineItem> lItem = FindItem(fParams.at(pIndex));
  if (!lItem || lItem->GetHasValue() == veNo)
    return false;
  const QString& lNext = fParams.at(pIndex + 1);
  return !FindItem(lNext) && !IsIgnored(lNext);
}

bool TQivCommandLineParser::IsIgnored(const QString& pArgument) const
{
  // The name is compared before the path is looked up, so arguments with other names cost no file
  // access.
  if (pArgument.isEmpty() || !ContainsName(fParametersToIgnore, QStringView(pArgument).mid(1)))
    return false;
  if (!fSwitchIndicators.contains(pArgument.at(0)))
    return false;
  return !pArgument.startsWith(QLatin1Char('/')) || !PathExists(pArgument, TItemKind::Any, TFollowLinks::No);
}

bool TQivCommandLineParser::IsValueIgnored(int pSwitchIndex) const
{
  if (pSwitchIndex < 1 || pSwitchIndex >= fParams.size())
    return false;
  const QString& lSwitch = fParams.at(pSwitchIndex);
  // Both entries are needed: the plain name makes the argument ignored, the marked name extends
  // that to its value.
  return IsIgnored(lSwitch) && ContainsName(fParametersToIgnore, lSwitch.mid(1) + cIgnorableValue);
}

bool TQivCommandLineParser::IsInternalSwitch(const QString& pArgument) const
{
  // Matches an indicator followed by "QIV_" in any case. HandleFreeArgument drops such arguments,
  // and a value right after one, without calling a handler.
  return pArgument.size() > 1 && fSwitchIndicators.contains(pArgument.at(0)) &&
         SameText(QStringView(pArgument).mid(1, 4), u"QIV_");
}

bool TQivCommandLineParser::IsValueAvailable(const Ref<ICommandLineItem>& pItem, int pIndex) const
{
  if (pItem->GetHasValue() == veNo)
    return false;
  // Anything that is no registered or ignored switch counts as a value, so "-USERNAME -foo" takes
  // "-foo" when foo is unknown.
  const bool lAvailable = pIndex < fParams.size() && !FindItem(fParams.at(pIndex)) && !IsIgnored(fParams.at(pIndex));
  // A missing mandatory value is critical, whereas a missing optional one just gives false. Since
  // this can raise, call it only inside a step that Guarded or LateStep covers.
  if (!lAvailable && pItem->GetHasValue() == veYes)
    Critical(ResStr("Mandatory value missing"), cExitBadArguments);
  return lAvailable;
}

QString TQivCommandLineParser::ShownValue(const Ref<ICommandLineItem>& pItem, int pIndex) const
{
  // For a secret switch the message shows the switch's name in place of the value.
  if (TLogRedaction::IsSecretSwitch(pItem->GetParameter()))
    return pItem->GetParameter();
  return TLogRedaction::RedactArguments(fParams).value(pIndex);
}

QString TQivCommandLineParser::TakeValue(const Ref<ICommandLineItem>& pItem, int pIndex) const
{
  if (pIndex < 0 || pIndex >= fParams.size())
    return {};
  const QString& lValue = fParams.at(pIndex);
  // Checked on the raw argument, before the straight quotes are removed. The message gets the text
  // from ShownValue, so that a password does not reach the log.
  if (HasTypographicQuote(lValue))
    RefuseQuotes(ShownValue(pItem, pIndex));
  return RemoveQuotes(lValue);
}

Ref<ICommandLineItem> TQivCommandLineParser::MakeOccurrence(const Ref<ICommandLineItem>& pItem)
{
  // Each appearance gets its own copy, since position, value and children belong to one
  // appearance. "-X 1 -X 2" makes two occurrences with different values, and the registration
  // stays without any for the next moment.
  return Make<TCommandLineItem>(pItem->GetTimeMoments(), pItem->GetParameter(), pItem->GetHasValue(),
                                pItem->GetIsParent(), pItem->GetCommand(), pItem->GetValidate(),
                                pItem->GetIsLowPriority());
}

int TQivCommandLineParser::CollectChildren(const Ref<ICommandLineItem>& pParent, int pIndex)
{
  // Takes the run of child switches that starts at pIndex and returns the index after it. For the
  // arguments program, -P, -C, 5, -D, x, with P a parent without a value and C and D children with
  // one, it starts at 2, stores C with "5" and D with "x", and returns 6.
  int n = pIndex;
  while (n < fParams.size()) {
    const Ref<ICommandLineItem> lRegistered = FindItem(fParams.at(n));
    // A free argument, an ignored switch or the next parent ends the run. Parents are not taken
    // in, so children are one level deep.
    if (!lRegistered || lRegistered->GetIsParent())
      break;
    const Ref<ICommandLineItem> lChild = MakeOccurrence(lRegistered);
    lChild->SetPosition(n);
    ++n;
    if (IsValueAvailable(lChild, n)) {
      lChild->SetValue(TakeValue(lChild, n));
      // An empty value is not stepped over; the loop then meets the empty argument, which is no
      // switch, and ends the run there.
      if (!lChild->GetValue().isEmpty())
        ++n;
    }
    pParent->GetChildren().append(lChild);
  }
  return n;
}

void TQivCommandLineParser::PassOnUnusedOptionalValues(const Ref<ICommandLineItem>& pItem)
{
  // Must run after the command, which is what marks an optional value as used. In "-X file.txt"
  // with an unused optional value, "file.txt" is handed to the free-argument handlers as if it
  // stood alone. The children's values get the same treatment.
  QList<Ref<ICommandLineItem>> lItems{pItem};
  if (pItem->GetIsParent())
    lItems.append(pItem->GetChildren());
  for (const Ref<ICommandLineItem>& lItem : lItems) {
    if (lItem->GetHasValue() == veOptional && !lItem->GetValue().isEmpty() && !lItem->GetWasOptionalValueUsed())
      HandleFreeArgument(lItem->GetPosition() + 1);
  }
}

void TQivCommandLineParser::HandleFreeArgument(int pIndex)
{
  if (pIndex < 1 || pIndex >= fParams.size())
    return;
  const QString& lArgument = fParams.at(pIndex);
  // Ignored switches, internal ones and the values of switches ignored with their value are
  // dropped without a report.
  if (IsIgnored(lArgument) || IsInternalSwitch(lArgument) || IsValueIgnored(pIndex - 1))
    return;
  if (IsInternalSwitch(fParams.at(pIndex - 1)) && IsValue(lArgument))
    return;
  struct statx lStat;
  // Links are followed, so a link to a folder counts as a folder. A link whose target is missing
  // fails the call and counts as not existing.
  const bool lExists = StatPath(lArgument, TFollowLinks::Yes, STATX_TYPE, lStat) == 0;
  // A branch is taken only when its handler is set. An existing folder without fOnFolderFound
  // therefore falls through to the item-list handler and, when that is not set either, to
  // fOnInvalidParameter.
  if (fOnFolderFound && lExists && S_ISDIR(lStat.stx_mode))
    fOnFolderFound(lArgument, pIndex);
  else if (fOnFileFound && lExists && !S_ISDIR(lStat.stx_mode))
    fOnFileFound(lArgument, pIndex);
  else if (fOnItemIdListFound) {
    TItemIdListParser lParse;
    {
      std::shared_lock lGuard(Shared().Lock);
      lParse = Shared().ItemIdListParser;
    }
    // Without a registered list parser the argument counts as no list, and the invalid-parameter
    // handler gets it.
    const Ref<IItemIdList> lItem = lParse ? lParse(lArgument) : nullptr;
    if (lItem && !lItem->IsInvalid())
      fOnItemIdListFound(lArgument, pIndex, lItem);
    else if (fOnInvalidParameter)
      fOnInvalidParameter(lArgument, pIndex);
  } else if (fOnInvalidParameter)
    fOnInvalidParameter(lArgument, pIndex);
}

int TQivCommandLineParser::CheckDueSwitch(const Ref<ICommandLineItem>& pOccurrence, bool pCollectChildren)
{
  // Reads the value, then the children, then validates, and returns the index at which the walk
  // goes on. The value has to stand directly after its switch: in "-P v -C", "v" belongs to P and
  // C is its child.
  int n = pOccurrence->GetPosition() + 1;
  if (IsValueAvailable(pOccurrence, n)) {
    pOccurrence->SetValue(TakeValue(pOccurrence, n));
    if (!pOccurrence->GetValue().isEmpty())
      ++n;
  }
  // Children behind their parent were consumed by CollectChildren, so a non-parent that arrives
  // here stands alone. In a late evaluation (pCollectChildren false) children are not collected,
  // hence the other message.
  if (!pOccurrence->GetIsParent()) {
    const QString lMessage = pCollectChildren
                                 ? ResStr("Child-switch without parent detected: ") + pOccurrence->GetParameter()
                                 : ResStr("Child-switches are not allowed in TimeMoment tmInitialize");
    Critical(lMessage, cExitInvalidParameter);
  }
  if (pCollectChildren)
    n = CollectChildren(pOccurrence, n);
  // Comes after the children are attached, so that the validation can look at them as well as at
  // the value.
  if (pOccurrence->GetValidate() && !pOccurrence->GetValidate()(pOccurrence))
    Critical(ResStr("Commandline arguments invalid for parameter:") + QLatin1Char('"') + pOccurrence->GetParameter() +
                 QLatin1Char('"'),
             cExitBadArguments);
  return n;
}

int TQivCommandLineParser::CheckSwitchNotDue(const Ref<ICommandLineItem>& pOccurrence) const
{
  // Returns the index after the switch and its value. A missing mandatory value is critical here
  // too, though the switch is not due. Children are not skipped: the walk meets them next as
  // switches of their own.
  const int lValueIndex = pOccurrence->GetPosition() + 1;
  if (!IsValueAvailable(pOccurrence, lValueIndex))
    return lValueIndex;
  // The value is passed over, but what its own moment would refuse is refused now.
  TakeValue(pOccurrence, lValueIndex);
  return lValueIndex + 1;
}

void TQivCommandLineParser::RunOccurrence(const Ref<ICommandLineItem>& pOccurrence)
{
  // An occurrence may have no command. If the command raises, its unused optional values are not
  // passed on.
  if (pOccurrence->GetCommand())
    pOccurrence->GetCommand()(pOccurrence);
  PassOnUnusedOptionalValues(pOccurrence);
}

// --- Firing moments --------------------------------------------------------------------

int TQivCommandLineParser::FireMoment(TTimeMoment pTimeMoment)
{
  // When nothing has fired yet, the earlier moments are fired first, in order. With moments
  // numbered from 0, a first call for 2 walks for 0, 1 and 2; a non-zero result from one of them
  // is returned and the rest do not fire.
  if (pTimeMoment > tmInitialize && !fLastTimeMoment) {
    if (const int lResult = FireMoment(TTimeMoment(pTimeMoment - 1)); lResult != 0)
      return lResult;
  }
  // A moment fires once per argument list; firing it or an earlier one again does nothing and
  // gives 0.
  if (fLastTimeMoment && *fLastTimeMoment >= pTimeMoment)
    return 0;
  // Set before the walk, so that a switch registered by a running command counts as late and is
  // evaluated at once, and a nested call for the same moment returns without a second walk.
  fLastTimeMoment = pTimeMoment;
  const int lResult = WalkArguments(pTimeMoment);
  // Later walks meet the same free arguments again. Dropping the handler after a complete walk
  // keeps them from being reported as invalid once per moment.
  if (lResult == 0)
    fOnInvalidParameter = nullptr;
  return lResult;
}

// A parser exception is written to the message manager. A non-critical one skips the
// step. A critical one leaves when no handler is set; otherwise the handler gets it: when
// the application has been asked to terminate the walk stops with its exit code, when the
// handler did not handle it, it leaves; else the step is skipped.
TQivCommandLineParser::TStepOutcome TQivCommandLineParser::Guarded(const Ref<ICommandLineItem>& pItem,
                                                                   const std::function<void()>& pStep, int& pExitCode)
{
  // Runs one step and turns parser exceptions into an outcome. Other exceptions are not caught
  // here and leave the walk.
  try {
    pStep();
    return soDone;
  } catch (const ECommandLineParserCriticalException& lError) {
    TCommonMessageManager::WriteError(lError.Message());
    if (!fOnCriticalException)
      LeaveWithCritical(lError);
    bool lHandled = false;
    // pItem is null when the step was a free argument, so the handler has to allow for that.
    fOnCriticalException(pItem, lError.Message(), lError.ExitCode(), lHandled);
    std::function<bool()> lTerminated;
    {
      std::shared_lock lGuard(Shared().Lock);
      lTerminated = Shared().ApplicationTerminatedTest;
    }
    // Asked before lHandled is looked at: once the application is terminating, the walk ends with
    // the exit code instead of an exception, even if the handler did not handle the error.
    if (lTerminated && lTerminated()) {
      TRunMode::SetExitCode(lError.ExitCode());
      pExitCode = lError.ExitCode();
      return soStopped;
    }
    if (!lHandled)
      LeaveWithCritical(lError);
    return soSkipped;
  } catch (const ECommandLineParserException& lError) {
    TCommonMessageManager::WriteError(lError.Message());
    return soSkipped;
  }
}

int TQivCommandLineParser::WalkArguments(TTimeMoment pTimeMoment)
{
  // First pass: the checks of every switch. What the second pass runs is kept in argument
  // order: the checked occurrences of due switches, and free arguments (no occurrence).
  struct TStep
  {
    Ref<ICommandLineItem> Occurrence;
    int Index;
  };
  // Checking everything before running anything means that a critical error in the last switch
  // stops the program before the first command has had an effect.
  QList<TStep> lSteps;
  int lExitCode = 0;
  int i = 1;
  while (i < fParams.size()) {
    const Ref<ICommandLineItem> lItem = FindItem(fParams.at(i));
    if (!lItem) {
      // Free arguments wait for the second pass, so that their handlers and the commands run in
      // the order of the command line.
      lSteps.append({nullptr, i});
      ++i;
      continue;
    }
    const Ref<ICommandLineItem> lOccurrence = MakeOccurrence(lItem);
    lOccurrence->SetPosition(i);
    const bool lDue = lItem->GetTimeMoments().Contains(pTimeMoment);
    // Preset for the case that the step raises before it assigns a value.
    int lNext = i + 1;
    const TStepOutcome lOutcome = Guarded(
        lOccurrence, [&] { lNext = lDue ? CheckDueSwitch(lOccurrence, true) : CheckSwitchNotDue(lOccurrence); },
        lExitCode);
    if (lOutcome == soStopped)
      return lExitCode;
    // Only the switch itself is passed over. Its value, if it has one, is looked at next and
    // counts as a free argument.
    if (lOutcome == soSkipped) {
      ++i;
      continue;
    }
    // A switch that is not due leaves no step, and neither does its value, so the value is not
    // mistaken for a free argument in this moment.
    if (lDue)
      lSteps.append({lOccurrence, i});
    // Jumps over the value and the children. For the arguments program, -A, 1, x, with A due and
    // taking a value, i goes from 1 to 3 and the steps are A at 1 and the free argument at 3.
    i = lNext;
  }
  // Second pass: the commands and the free-argument handlers.
  for (const TStep& lStep : lSteps) {
    const TStepOutcome lOutcome = Guarded(
        lStep.Occurrence,
        [&] {
          if (lStep.Occurrence)
            RunOccurrence(lStep.Occurrence);
          else
            HandleFreeArgument(lStep.Index);
        },
        lExitCode);
    if (lOutcome == soStopped)
      return lExitCode;
  }
  return 0;
}

// A critical error leaves FireMoment; the process exit code becomes its code.
void TQivCommandLineParser::LeaveWithCritical(const ECommandLineParserCriticalException& pError)
{
  // Set before the throw, so that the code stands even if a caller catches the exception and goes
  // on.
  TRunMode::SetExitCode(pError.ExitCode());
  throw pError;
}

namespace {

// A step of a late evaluation: a critical error is written, sets the process exit code
// and ends the evaluation; another parser error is written and skips the step.
bool LateStep(const std::function<void()>& pStep, bool& pDone)
{
  // Used while a switch is being registered, so parser errors do not leave to the registering code
  // and fOnCriticalException is not asked. True means that the step ran to its end; pDone is only
  // ever set, not cleared.
  try {
    pStep();
    return true;
  } catch (const ECommandLineParserCriticalException& lError) {
    TCommonMessageManager::WriteError(lError.Message());
    TRunMode::SetExitCode(lError.ExitCode());
    pDone = true;
  } catch (const ECommandLineParserException& lError) {
    TCommonMessageManager::WriteError(lError.Message());
  }
  return false;
}

} // namespace

void TQivCommandLineParser::EvaluateLate(const Ref<ICommandLineItem>& pItem)
{
  // Every occurrence is checked before the first command runs.
  QList<Ref<ICommandLineItem>> lOccurrences;
  bool lEnded = false;
  for (int i = 1; i < fParams.size() && !lEnded; ++i) {
    // Compares the objects, so only arguments that resolve to the item just registered are taken.
    // The item must already be in fList.
    if (FindItem(fParams.at(i)).get() != pItem.get())
      continue;
    const Ref<ICommandLineItem> lOccurrence = MakeOccurrence(pItem);
    lOccurrence->SetPosition(i);
    // The returned index is not needed, because the loop finds the next occurrence by itself.
    if (LateStep([&] { CheckDueSwitch(lOccurrence, false); }, lEnded))
      lOccurrences.append(lOccurrence);
  }
  // A critical error in the checks leaves lEnded set, so none of the commands runs, not even for
  // occurrences that passed.
  for (qsizetype k = 0; k < lOccurrences.size() && !lEnded; ++k)
    LateStep([&] { RunOccurrence(lOccurrences.at(k)); }, lEnded);
}

// --- Standard options ------------------------------------------------------------------

namespace {

QString DecryptPassword(const QString& pEncrypted)
{
  // Resolving comes first, so a missing provider is told apart from a value that cannot be
  // decrypted: the former ends with exit code 87, the latter with 160.
  Ref<ICryptProvider> lProvider;
  try {
    lProvider = TQivGlobalContainer::Resolve<ICryptProvider>();
  } catch (const EContainerException&) {
    Critical(ResStr("Command line parameter /ENCRYPTEDPASSWORD was given but no Crypt Provider registered."),
             cExitInvalidParameter);
  }
  QString lKey;
  {
    // The key is copied out, so the provider works without holding the lock.
    std::shared_lock lGuard(Shared().Lock);
    lKey = Shared().DecryptionKey;
  }
  try {
    QString lPassword;
    lProvider->Decrypt(pEncrypted, lKey, lPassword);
    return lPassword;
  } catch (const std::exception&) {
    // The provider's message may quote the value: it is not passed on.
    Critical(ResStr("Command line parameter /ENCRYPTEDPASSWORD could not be decrypted."), cExitBadArguments);
  }
}

// USERNAME: hands user name and password (plain, or decrypted) on for later log-ons.
void SupplyUser(const QString& pUserName, const QStringList& pParams)
{
  if (pUserName.isEmpty())
    Critical(ResStr("You must not pass an empty string as value of /USERNAME parameter."), cExitBadArguments);
  // Both passwords are looked up in the whole argument list, so they may stand before or after
  // USERNAME. The commands of the password switches themselves only check that a user name is
  // there.
  QString lPassword = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("PASSWORD"), pParams);
  const QString lEncrypted = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("ENCRYPTEDPASSWORD"), pParams);
  // The walk refused these values before any command ran; when a critical-error handler
  // let it go on, they are still not handed on.
  if (TQivCommandLineParser::HasTypographicQuote(lPassword))
    RefuseQuotes(QStringLiteral("PASSWORD"));
  if (TQivCommandLineParser::HasTypographicQuote(lEncrypted))
    RefuseQuotes(QStringLiteral("ENCRYPTEDPASSWORD"));
  // Either form may be given, not both, since there would be no telling which one counts. With
  // neither, the user name is handed on with an empty password.
  if (!lEncrypted.isEmpty()) {
    if (!lPassword.isEmpty())
      Critical(ResStr("You must not call command line parameter /ENCRYPTEDPASSWORD in combination with /PASSWORD"),
               cExitInvalidParameter);
    lPassword = DecryptPassword(lEncrypted);
  }
  TQivCommandLineParser::TSupplyUserEvent lSupply;
  {
    std::shared_lock lGuard(Shared().Lock);
    lSupply = Shared().OnSupplyUser;
  }
  if (lSupply)
    lSupply(pUserName, lPassword);
}

// SETADMINFLAG: sets the run-as-administrator flag of a shortcut; whatever it raises is
// reported at error level. Then the program ends without its main window.
void SetAdminFlag(const QString& pShortcut)
{
  try {
    TFile::SetShortcutRunAsAdministrator(pShortcut);
  } catch (Exception& lError) {
    // When the default handler returns false, the message is written here, so the error does not
    // pass without a trace. The program goes on to end either way.
    if (!TExceptionHandler::DefaultExceptionHandler(lError, QString(), mlError))
      TCommonMessageManager::WriteError(lError.Message());
  }
  std::function<void()> lEnd;
  {
    std::shared_lock lGuard(Shared().Lock);
    lEnd = Shared().OnEndApplication;
  }
  // Set before the callback, so that code run by it already gets true from EndRequested.
  Shared().EndRequested.store(true, std::memory_order_release);
  if (lEnd)
    lEnd();
}

// SHORTDATEFORMAT: the value in ISO notation ("dd.MM.yyyy") becomes the program's short
// date format; its first character that is no letter, digit or underscore becomes the date
// separator.
void SetShortDateFormat(const QString& pIsoFormat)
{
  // "dd.MM.yyyy" gives "." as separator; "yyyyMMdd" has no match and passes a null character on.
  // The expression is compiled once.
  static const QRegularExpression sSeparator(QStringLiteral("\\W"));
  const QRegularExpressionMatch lMatch = sSeparator.match(pIsoFormat);
  const QChar lSeparator = lMatch.hasMatch() ? lMatch.captured(0).at(0) : QChar();
  TFormatSettings::SetProgramShortDateFormat(TDateUtils::IsoFormatToNative(pIsoFormat), lSeparator);
}

} // namespace

QString TQivCommandLineParser::CommandLinePassword(const QStringList& pParams)
{
  // The plain password wins when both are given; unlike SupplyUser, this raises no error for the
  // combination. An encrypted one can still raise the critical errors of DecryptPassword.
  const QString lPassword = FindPathAfterSwitch(QStringLiteral("PASSWORD"), pParams);
  if (!lPassword.isEmpty())
    return lPassword;
  const QString lEncrypted = FindPathAfterSwitch(QStringLiteral("ENCRYPTEDPASSWORD"), pParams);
  return lEncrypted.isEmpty() ? QString() : DecryptPassword(lEncrypted);
}

void TQivCommandLineParser::RegisterStandardOptions()
{
  // The commands live in this parser's own registry, so the parser outlives them.
  TQivCommandLineParser* lSelf = this;
  RegisterCmdLineSwitch(
      QStringLiteral("USERNAME"),
      [lSelf](const Ref<ICommandLineItem>& pItem) { SupplyUser(pItem->GetValue(), lSelf->fParams); }, {tmInitialize},
      veYes);
  // This command only makes sure that USERNAME has a value somewhere in the arguments, whatever
  // the order. Handing the password on is left to the USERNAME command.
  RegisterCmdLineSwitch(
      QStringList{QStringLiteral("PASSWORD"), QStringLiteral("ENCRYPTEDPASSWORD")},
      [lSelf](const Ref<ICommandLineItem>& pItem) {
        if (FindPathAfterSwitch(QStringLiteral("USERNAME"), lSelf->fParams).isEmpty())
          Critical(ResStr("You must not call command line parameter /") + pItem->GetParameter() +
                       ResStr(" without defining a user name via /USERNAME parameter before"),
                   cExitInvalidParameter);
      },
      {tmInitialize}, veYes);
  RegisterCmdLineSwitch(
      QStringLiteral("SETADMINFLAG"), [](const Ref<ICommandLineItem>& pItem) { SetAdminFlag(pItem->GetValue()); },
      {tmInitialize}, veYes);
  RegisterCmdLineSwitch(
      QStringLiteral("SHORTDATEFORMAT"),
      [](const Ref<ICommandLineItem>& pItem) { SetShortDateFormat(pItem->GetValue()); }, {tmInitialize}, veYes);
  // Listed as ignored, so that the walk does not report them as invalid parameters. With false, an
  // argument that follows one of them is still handled as a free argument.
  RegisterParametersToIgnore({QStringLiteral("/INSTALLCERTIFICATE"), QStringLiteral("/NOUTF8BOM"),
                              QStringLiteral("/DEBUGMODE"), QStringLiteral("/DEBUGLOG")},
                             false);
}

// --- Query operations ------------------------------------------------------------------

bool TQivCommandLineParser::StartsWithSwitchIndicator(const QString& pSwitch)
{
  // Judges by the first character alone, so "/tmp" passes; the callers check for an existing path.
  return pSwitch.startsWith(QLatin1Char('-')) || pSwitch.startsWith(QLatin1Char('/'));
}

QString TQivCommandLineParser::RemoveSwitchIndicator(const QString& pSwitch)
{
  QString lResult = pSwitch;
  // Strips at most one of each, in this order: "-/X" becomes "X", but "/-X" becomes "-X" and "//X"
  // becomes "/X".
  if (lResult.startsWith(QLatin1Char('-')))
    lResult.remove(0, 1);
  if (lResult.startsWith(QLatin1Char('/')))
    lResult.remove(0, 1);
  return lResult;
}

bool TQivCommandLineParser::IsSwitchArgument(const QString& pArgument)
{
  // Any argument with a leading "-" counts, negative numbers included; callers that accept numbers
  // as values test for them separately.
  if (pArgument.startsWith(QLatin1Char('-')))
    return true;
  if (!pArgument.startsWith(QLatin1Char('/')))
    return false;
  // The names are those of the program-wide parser and the published settings, whichever argument
  // list is being searched. An unknown "/srv" is thus a value even if no such path exists.
  return IsKnownName(pArgument.mid(1)) && !PathExists(pArgument, TItemKind::Any, TFollowLinks::No);
}

QStringList TQivCommandLineParser::SplitCommandLine(const QString& pCmdLine, bool pKeepEmpty)
{
  QStringList lItems;
  QString lCurrent;
  bool lQuoted = false;
  for (QChar lChar : pCmdLine) {
    // The quote toggles the state and also stays in the item, for RemoveQuotes to take off later.
    // A quote left open makes the rest of the line one item.
    if (lChar == QLatin1Char('"'))
      lQuoted = !lQuoted;
    // Only an unquoted space separates. -A "b c" followed by two spaces and d gives four items,
    // the third one empty, when empty items are kept.
    if (lChar == QLatin1Char(' ') && !lQuoted) {
      lItems.append(lCurrent.trimmed());
      lCurrent.clear();
    } else {
      lCurrent.append(lChar);
    }
  }
  lItems.append(lCurrent.trimmed());
  if (!pKeepEmpty)
    lItems.removeAll(QString());
  return lItems;
}

QStringList TQivCommandLineParser::ProcessArguments()
{
  return ProgramArguments();
}

bool TQivCommandLineParser::FindSwitch(const QString& pSwitch)
{
  return FindSwitch(pSwitch, ProcessArguments());
}

bool TQivCommandLineParser::FindSwitch(const QString& pSwitch, const QString& pCmdLine)
{
  // Empty items are kept, so a line that begins with a space still has its first switch at index
  // 1, where the search starts: " -X" splits into an empty item and "-X".
  return FindSwitch(pSwitch, SplitCommandLine(pCmdLine, true));
}

bool TQivCommandLineParser::FindSwitch(const QString& pSwitch, const QStringList& pCmdLine)
{
  return IndexOfSwitch(pSwitch, pCmdLine, 1) >= 0;
}

bool TQivCommandLineParser::FindSwitches(const QStringList& pSwitches)
{
  const QStringList lArguments = ProcessArguments();
  return std::any_of(pSwitches.cbegin(), pSwitches.cend(),
                     [&lArguments](const QString& pSwitch) { return FindSwitch(pSwitch, lArguments); });
}

bool TQivCommandLineParser::FindSwitches(const QStringList& pSwitches, const QString& pCmdLine)
{
  const QStringList lArguments = SplitCommandLine(pCmdLine, true);
  return std::any_of(pSwitches.cbegin(), pSwitches.cend(),
                     [&lArguments](const QString& pSwitch) { return FindSwitch(pSwitch, lArguments); });
}

QString TQivCommandLineParser::FindParameterAfterSwitch(const QString& pSwitch, const QStringList& pCmdLine,
                                                        int pStartPosition, bool pSkipSwitches)
{
  // Only the first occurrence from pStartPosition on counts. If nothing usable follows it, the
  // result is empty, even when a later occurrence has a value.
  const int lIndex = IndexOfSwitch(pSwitch, pCmdLine, pStartPosition);
  if (lIndex < 0 || lIndex + 1 >= pCmdLine.size())
    return {};
  const QString& lNext = pCmdLine.at(lIndex + 1);
  // Lets "-5" through as a value, while "-LOG" gives an empty result. Without pSkipSwitches the
  // next argument is returned whatever it is.
  if (pSkipSwitches && IsSwitchArgument(lNext) && !IsFloat(lNext))
    return {};
  return RemoveQuotes(lNext);
}

QString TQivCommandLineParser::FindPathAfterSwitch(const QString& pSwitch, const QStringList& pCmdLine,
                                                   int pStartPosition)
{
  return FindParameterAfterSwitch(pSwitch, pCmdLine, pStartPosition, true);
}

QString TQivCommandLineParser::FindPathAfterSwitch(const QString& pSwitch, const QString& pCmdLine, int pStartPosition)
{
  return FindPathAfterSwitch(pSwitch, SplitCommandLine(pCmdLine), pStartPosition);
}

QStringList TQivCommandLineParser::FindPathsAfterSwitch(const QString& pSwitch, const QStringList& pCmdLine,
                                                        int pStartPosition)
{
  QStringList lPaths;
  const int lIndex = IndexOfSwitch(pSwitch, pCmdLine, pStartPosition);
  if (lIndex < 0)
    return lPaths;
  // Collects up to the next switch and skips empty arguments: -F, a, an empty one, b, -X, c gives
  // a and b. There is no exception for numbers here, so "-5" ends the list.
  for (int i = lIndex + 1; i < pCmdLine.size() && !IsSwitchArgument(pCmdLine.at(i)); ++i) {
    if (!pCmdLine.at(i).isEmpty())
      lPaths.append(RemoveQuotes(pCmdLine.at(i)));
  }
  return lPaths;
}

QStringList TQivCommandLineParser::FindPathsAfterSwitch(const QString& pSwitch, const QString& pCmdLine,
                                                        int pStartPosition)
{
  return FindPathsAfterSwitch(pSwitch, SplitCommandLine(pCmdLine), pStartPosition);
}

bool TQivCommandLineParser::ReadBoolean(const QString& pText, bool& pValue)
{
  // Any other text, an empty one included, gives false and leaves pValue alone, so a default set
  // by the caller survives.
  if (SameText(pText, u"true") || pText == QStringLiteral("1"))
    pValue = true;
  else if (SameText(pText, u"false") || pText == QStringLiteral("0"))
    pValue = false;
  else
    return false;
  return true;
}

bool TQivCommandLineParser::FindBooleanValueAfterSwitch(const QString& pSwitch, bool& pValue, const QString& pCmdLine)
{
  return ReadBoolean(FindParameterAfterSwitch(pSwitch, SplitCommandLine(pCmdLine), 0, true), pValue);
}

bool TQivCommandLineParser::FindBooleanValueAfterSwitch(const QString& pSwitch, bool& pValue,
                                                        const QStringList& pCmdLine)
{
  // Does not skip switches, unlike the overload above, but with the same result: a text with a
  // leading indicator is no boolean.
  return ReadBoolean(FindParameterAfterSwitch(pSwitch, pCmdLine, 0, false), pValue);
}

bool TQivCommandLineParser::FindIntegerValueAfterSwitch(const QString& pSwitch, int& pValue, const QString& pCmdLine)
{
  bool lOk = false;
  const int lValue = FindParameterAfterSwitch(pSwitch, SplitCommandLine(pCmdLine), 0, true).toInt(&lOk);
  // pValue changes only on success. "-5" is accepted; "2.5" is found as a value but fails the
  // conversion, so the result is false.
  if (lOk)
    pValue = lValue;
  return lOk;
}

// A typographic quote at either end, whether or not the other end has one.
bool TQivCommandLineParser::HasTypographicQuote(const QString& pValue)
{
  // The test for empty has to come first, as front() and back() need at least one character.
  return !pValue.isEmpty() && (IsTypographicQuote(pValue.front()) || IsTypographicQuote(pValue.back()));
}

bool TQivCommandLineParser::IsValue(const QString& pParamValue)
{
  if (pParamValue.isEmpty())
    return false;
  // Arguments that are no switch are values. Of those that look like one, only whole numbers are:
  // "-5" is a value, "-1.5" is not.
  if (!IsSwitchArgument(pParamValue))
    return true;
  bool lOk = false;
  pParamValue.toInt(&lOk);
  return lOk;
}

QStringList TQivCommandLineParser::GetFilteredArgumentsWithoutPaths(const QString& pParamsToFilter,
                                                                    const QStringList* pParamStrings)
{
  QStringList lFiltered;
  for (const QString& lEntry : pParamsToFilter.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    lFiltered.append(RemoveSwitchIndicator(lEntry.trimmed()));
  // A list passed in is taken from its first entry, so it must come without the program; the
  // process's own arguments have it removed here.
  const QStringList lArguments = pParamStrings ? *pParamStrings : ProcessArguments().mid(1);
  QStringList lResult;
  // True only directly after a kept switch, so one value at most stays with it and free arguments
  // such as paths drop out. Filtering A from -A 1 -B 2 3 leaves -B 2: "1" follows a removed
  // switch, "3" follows a value.
  bool lAfterKeptSwitch = false;
  for (const QString& lArgument : lArguments) {
    const bool lIsSwitch = !lArgument.isEmpty() && !IsValue(lArgument);
    if (lIsSwitch && !ContainsName(lFiltered, QStringView(lArgument).mid(1))) {
      lResult.append(lArgument);
      lAfterKeptSwitch = true;
      continue;
    }
    if (lAfterKeptSwitch && !lIsSwitch)
      lResult.append(lArgument);
    lAfterKeptSwitch = false;
  }
  return lResult;
}

QString TQivCommandLineParser::GetFilteredCommandLineWithoutPaths(const QString& pParamsToFilter,
                                                                  const QStringList* pParamStrings)
{
  QString lResult;
  // Each argument is followed by a space, the last one too; with nothing left the result is empty.
  for (const QString& lArgument : GetFilteredArgumentsWithoutPaths(pParamsToFilter, pParamStrings))
    lResult += lArgument + QLatin1Char(' ');
  return lResult;
}
