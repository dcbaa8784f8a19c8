// The command line: its syntax, the switch registry evaluated at time moments, and query
// operations that read the raw argument list.
//
// Syntax: an argument beginning with "-" or "/" is a switch, the rest its name, compared
// without regard to ASCII case; its value is the next argument. On Linux an absolute path
// also begins with "/": an argument "/NAME" counts as a switch only when NAME is a
// registered or ignored switch (or a known published setting, see
// SetPublishedSettingTest) and nothing exists at that absolute path; "-NAME" is always a
// switch. The registry walk and the query operations apply this alike, so
// "/SCAN /home/me" gives "/home/me" as the value of SCAN.
//
// A moment is fired in two passes: first every switch is checked (values present, no
// typographic quotes, children, validation), then the commands and free-argument handlers
// run in argument order. So no command hands a value on (USERNAME hands the password to
// the log-on service) before the checks of every other switch have run.
//
// Messages never show a password: where a value is put into a message it comes from the
// masked copy of the arguments (Qiv.LogRedaction.h), and the value of PASSWORD or
// ENCRYPTEDPASSWORD is shown as the switch name. Finished messages are not searched.
//
// Threads: registrations and FireMoment on the main thread at start-up; the query
// operations (class functions) may be called from any thread: they read the names known
// to the program-wide parser under a lock.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.CryptProvider.Interfaces.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum TTimeMoment { tmInitialize, tmCreate, tmShow, tmHide, tmDestroy, tmFinalize };
QIV_ENUM_NAMES(TTimeMoment, "tmInitialize", "tmCreate", "tmShow", "tmHide", "tmDestroy", "tmFinalize");

// A set of moments, one bit per TTimeMoment.
class TTimeMoments
{
public:
  TTimeMoments() = default;
  TTimeMoments(std::initializer_list<TTimeMoment> pMoments)
  {
    for (TTimeMoment lMoment : pMoments)
      fBits |= 1u << lMoment;
  }
  bool Contains(TTimeMoment pMoment) const noexcept { return (fBits >> pMoment) & 1u; }
  bool IsEmpty() const noexcept { return fBits == 0; }
  // The earliest moment; only for a non-empty set.
  TTimeMoment Earliest() const noexcept;

private:
  unsigned fBits = 0;
};

enum TValueExpected { veYes, veNo, veOptional };

class ICommandLineItem;
using TParameterCommand = std::function<void(const Ref<ICommandLineItem>& pItem)>;
using TValidateEvent = std::function<bool(const Ref<ICommandLineItem>& pItem)>;
using TCommandLineEvent = std::function<void(const QString& pArgument, int pPosition)>;
using TItemIdListFoundEvent =
    std::function<void(const QString& pArgument, int pPosition, const Ref<IItemIdList>& pItem)>;
using TCommandLineParserCriticalExceptionEvent =
    std::function<void(const Ref<ICommandLineItem>& pItem, const QString& pMessage, int pExitCode, bool& pHandled)>;

class ECommandLineParserException : public Exception
{
  using Exception::Exception;
};

class ECommandLineParserCriticalException : public ECommandLineParserException
{
public:
  ECommandLineParserCriticalException(const QString& pMessage, int pExitCode)
      : ECommandLineParserException(pMessage)
      , fExitCode(pExitCode)
  {
  }
  int ExitCode() const noexcept { return fExitCode; }

private:
  int fExitCode;
};

// One registered switch, and during an evaluation one occurrence of it (value, position,
// collected children). Owned by its parser; commands see it on the main thread.
class ICommandLineItem : public virtual IInterface
{
public:
  virtual TTimeMoments GetTimeMoments() const = 0;
  virtual QString GetParameter() const = 0;
  virtual QString GetValue() const = 0;
  virtual int GetPosition() const = 0;
  virtual TValueExpected GetHasValue() const = 0;
  virtual bool GetIsParent() const = 0;
  virtual QList<Ref<ICommandLineItem>>& GetChildren() = 0;
  virtual TParameterCommand GetCommand() const = 0;
  virtual bool GetWasOptionalValueUsed() const = 0;
  virtual TValidateEvent GetValidate() const = 0;
  virtual bool GetIsLowPriority() const = 0;

  virtual void SetValue(const QString& pValue) = 0;
  virtual void SetPosition(int pPosition) = 0;
  // A command that did not use an optional value sets this to false; the value then goes
  // on to the free-argument handling.
  virtual void SetWasOptionalValueUsed(bool pUsed) = 0;
};

class TCommandLineItem : public TInterfacedObject, public virtual ICommandLineItem
{
public:
  // Raises EInvalidArgumentValue for an empty pTimeMoments.
  TCommandLineItem(TTimeMoments pTimeMoments, const QString& pParameter, TValueExpected pHasValue, bool pIsParent,
                   TParameterCommand pCommand, TValidateEvent pValidate, bool pIsLowPriority);

  TTimeMoments GetTimeMoments() const override { return fTimeMoments; }
  QString GetParameter() const override { return fParameter; }
  QString GetValue() const override { return fValue; }
  int GetPosition() const override { return fPosition; }
  TValueExpected GetHasValue() const override { return fHasValue; }
  bool GetIsParent() const override { return fIsParent; }
  QList<Ref<ICommandLineItem>>& GetChildren() override { return fChildren; }
  TParameterCommand GetCommand() const override { return fCommand; }
  bool GetWasOptionalValueUsed() const override { return fWasOptionalValueUsed; }
  TValidateEvent GetValidate() const override { return fValidate; }
  bool GetIsLowPriority() const override { return fIsLowPriority; }
  void SetValue(const QString& pValue) override { fValue = pValue; }
  void SetPosition(int pPosition) override { fPosition = pPosition; }
  void SetWasOptionalValueUsed(bool pUsed) override { fWasOptionalValueUsed = pUsed; }

private:
  TTimeMoments fTimeMoments;
  QString fParameter;
  QString fValue;
  int fPosition = -1;
  TValueExpected fHasValue;
  bool fIsParent;
  QList<Ref<ICommandLineItem>> fChildren;
  TParameterCommand fCommand;
  bool fWasOptionalValueUsed = true;
  TValidateEvent fValidate;
  bool fIsLowPriority;
};

// The switch registry as the program's units use it.
class IQivCommandLineParser : public virtual IInterface
{
public:
  virtual void RegisterCmdLineSwitch(const QString& pParameter, TParameterCommand pCommand, TTimeMoments pTimeMoments,
                                     TValueExpected pHasValue = veNo, bool pIsParent = true,
                                     TValidateEvent pValidate = {}, bool pIsLowPriority = false) = 0;
  virtual void RegisterCmdLineSwitch(const QStringList& pParameters, TParameterCommand pCommand,
                                     TTimeMoments pTimeMoments, TValueExpected pHasValue = veNo, bool pIsParent = true,
                                     TValidateEvent pValidate = {}, bool pIsLowPriority = false) = 0;
  virtual void RegisterParametersToIgnore(const QStringList& pParameters, bool pAlsoIgnoreValues) = 0;
  virtual void SetParams(const QStringList& pParams) = 0;
  virtual int FireMoment(TTimeMoment pTimeMoment) = 0;
  virtual void SetOnParameterNotKnown(TCommandLineEvent pEvent) = 0;
  virtual void SetOnFileFound(TCommandLineEvent pEvent) = 0;
  virtual void SetOnFolderFound(TCommandLineEvent pEvent) = 0;
  virtual void SetOnItemIdListFound(TItemIdListFoundEvent pEvent) = 0;
  virtual QString GetSwitchIndicators() const = 0;
  virtual void SetSwitchIndicators(const QString& pIndicators) = 0;
  virtual void SetOnCriticalException(TCommandLineParserCriticalExceptionEvent pEvent) = 0;
};

class TQivCommandLineParser : public TInterfacedObject, public virtual IQivCommandLineParser
{
public:
  // Credentials for later log-ons, handed on by the USERNAME switch.
  using TSupplyUserEvent = std::function<void(const QString& pUserName, const QString& pPassword)>;

  // The program-wide parser on the program's arguments (ProgramArguments), with the standard options
  // registered. Made on first use; main thread.
  static Ref<TQivCommandLineParser> GetInstance();
  // A separate parser with its own registry and moments, without standard options; on
  // the process arguments, or on pParams (index 0 the program).
  static Ref<TQivCommandLineParser> Construct();
  static Ref<TQivCommandLineParser> Construct(const QStringList& pParams);

  void RegisterCmdLineSwitch(const QString& pParameter, TParameterCommand pCommand, TTimeMoments pTimeMoments,
                             TValueExpected pHasValue = veNo, bool pIsParent = true, TValidateEvent pValidate = {},
                             bool pIsLowPriority = false) override;
  void RegisterCmdLineSwitch(const QStringList& pParameters, TParameterCommand pCommand, TTimeMoments pTimeMoments,
                             TValueExpected pHasValue = veNo, bool pIsParent = true, TValidateEvent pValidate = {},
                             bool pIsLowPriority = false) override;
  void RegisterParametersToIgnore(const QStringList& pParameters, bool pAlsoIgnoreValues) override;
  // Replaces the arguments (index 0 the program) and forgets the moments fired.
  void SetParams(const QStringList& pParams) override;
  // 0, or the exit code of a critical error after which a critical-error handler
  // terminated the application (TRunMode::SetExitCode was called with it).
  int FireMoment(TTimeMoment pTimeMoment) override;
  bool IsTimeMomentUsed(TTimeMoment pTimeMoment) const;
  // The arguments (index 0 the program).
  const QStringList& Params() const { return fParams; }
  // Whether pArgument is a registered or ignored switch of this parser.
  bool IsKnownSwitch(const QString& pArgument) const;
  // Whether the argument at pIndex is a known switch that takes the next argument as its
  // value (the value of a password switch may itself begin with "-").
  bool TakesNextArgument(int pIndex) const;

  void SetOnParameterNotKnown(TCommandLineEvent pEvent) override { fOnInvalidParameter = std::move(pEvent); }
  void SetOnCriticalException(TCommandLineParserCriticalExceptionEvent pEvent) override
  {
    fOnCriticalException = std::move(pEvent);
  }
  void SetOnFolderFound(TCommandLineEvent pEvent) override { fOnFolderFound = std::move(pEvent); }
  void SetOnFileFound(TCommandLineEvent pEvent) override { fOnFileFound = std::move(pEvent); }
  // A free argument that is neither an existing folder nor file is read as a shell item
  // (SetItemIdListParser); a valid one goes here, anything else to OnParameterNotKnown.
  void SetOnItemIdListFound(TItemIdListFoundEvent pEvent) override { fOnItemIdListFound = std::move(pEvent); }
  QString GetSwitchIndicators() const override { return fSwitchIndicators; }
  void SetSwitchIndicators(const QString& pIndicators) override { fSwitchIndicators = pIndicators; }

  // Where USERNAME hands the user name and password (the log-on service sets it).
  static void SetOnSupplyUser(TSupplyUserEvent pEvent);
  // The key for ENCRYPTEDPASSWORD values; comes from the configuration, never from code.
  static void SetDecryptionKey(const QString& pKey);
  // The password pParams give for later log-ons: the value of PASSWORD, else the value of
  // ENCRYPTEDPASSWORD decrypted with the key above; empty when neither is given. A value
  // that cannot be decrypted raises the critical error the USERNAME switch raises for it.
  // Any thread.
  static QString CommandLinePassword(const QStringList& pParams);
  // Whether a name (without indicator) is a published setting; once settings exist they
  // set this, so that "/SETTING" counts as a switch in the query operations.
  static void SetPublishedSettingTest(std::function<bool(const QString& pName)> pTest);
  // Whether the application has been asked to terminate (the front end sets it); a
  // critical error that its handler handled then ends the walk with its exit code.
  static void SetApplicationTerminatedTest(std::function<bool()> pTest);
  // Reads a text as a shell item (the namespace implementation sets it); nullptr or an
  // invalid item when it is none.
  using TItemIdListParser = std::function<Ref<IItemIdList>(const QString& pText)>;
  static void SetItemIdListParser(TItemIdListParser pParser);
  // What a switch that ends the program calls (SETADMINFLAG): the start-up sets it to
  // keep the main window from showing and to terminate the application. The request is
  // also remembered (EndRequested).
  static void SetOnEndApplication(std::function<void()> pEvent);
  static bool EndRequested();
  static void ResetEndRequested();

  // Published settings as switches: the start-up sets the bridge into the settings (the
  // parser does not know them). The bridge gets the argument and the one after it and
  // answers 0 (not applied), 1 (applied without the value) or 2 (applied with it).
  using TGlobalOptionsBridge = std::function<int(const QString& pParam, const QString& pParamValue)>;
  static void SetGlobalOptionsBridge(TGlobalOptionsBridge pBridge);
  // 0 without a bridge.
  static int TryApplyCommandLineOptionToGlobalOptions(const QString& pParam, const QString& pParamValue);
  // The process argument at pParamNumber and the one after it.
  static int TryApplyCommandLineOptionToGlobalOptions(int pParamNumber);

  // --- Query operations (any thread) ---
  static bool StartsWithSwitchIndicator(const QString& pSwitch);
  // Removes one leading "-", then one leading "/".
  static QString RemoveSwitchIndicator(const QString& pSwitch);
  // Whether pArgument reads as a switch under the Linux rule above.
  static bool IsSwitchArgument(const QString& pArgument);
  // Blanks separate items, double quotes group (and are kept); items trimmed; empty items
  // dropped unless pKeepEmpty.
  static QStringList SplitCommandLine(const QString& pCmdLine, bool pKeepEmpty = false);
  // The program's arguments, as ProgramArguments (platform/Platform.FileNames.h) answers them.
  static QStringList ProcessArguments();

  static bool FindSwitch(const QString& pSwitch);
  static bool FindSwitch(const QString& pSwitch, const QString& pCmdLine);
  static bool FindSwitch(const QString& pSwitch, const QStringList& pCmdLine);
  static bool FindSwitches(const QStringList& pSwitches);
  static bool FindSwitches(const QStringList& pSwitches, const QString& pCmdLine);
  static QString FindParameterAfterSwitch(const QString& pSwitch, const QStringList& pCmdLine, int pStartPosition,
                                          bool pSkipSwitches);
  static QString FindPathAfterSwitch(const QString& pSwitch, const QStringList& pCmdLine, int pStartPosition = 0);
  static QString FindPathAfterSwitch(const QString& pSwitch, const QString& pCmdLine, int pStartPosition = 0);
  static QStringList FindPathsAfterSwitch(const QString& pSwitch, const QStringList& pCmdLine, int pStartPosition = 0);
  static QStringList FindPathsAfterSwitch(const QString& pSwitch, const QString& pCmdLine, int pStartPosition = 0);
  static bool FindBooleanValueAfterSwitch(const QString& pSwitch, bool& pValue, const QString& pCmdLine);
  static bool FindBooleanValueAfterSwitch(const QString& pSwitch, bool& pValue, const QStringList& pCmdLine);
  static bool FindIntegerValueAfterSwitch(const QString& pSwitch, int& pValue, const QString& pCmdLine);
  static bool IsValue(const QString& pParamValue);
  // A typographic quote („ “ ”) at either end of pValue: such a value is refused.
  static bool HasTypographicQuote(const QString& pValue);
  // A Boolean value as switches take it: "true" or "1", "false" or "0" (letter case
  // ignored) set pValue and answer true; any other text leaves pValue alone.
  static bool ReadBoolean(const QString& pText, bool& pValue);
  // The switches of pParamStrings (default: the process arguments after the program) and
  // the one value after each kept switch, without free arguments (paths) and without the
  // switches named in pParamsToFilter ("/SCAN;/EXPORT;": each name followed by ";", with
  // or without indicator, ASCII case ignored) and their values. A switch is "-NAME", or
  // "/NAME" under the rule above; a negative number is a value. The list form keeps each
  // argument whole; the text form joins them, each followed by a blank, not quoted again.
  static QStringList GetFilteredArgumentsWithoutPaths(const QString& pParamsToFilter,
                                                      const QStringList* pParamStrings = nullptr);
  static QString GetFilteredCommandLineWithoutPaths(const QString& pParamsToFilter,
                                                    const QStringList* pParamStrings = nullptr);

  // Only GetInstance/Construct make parsers.
  explicit TQivCommandLineParser(const QStringList& pParams);

private:
  // The outcome of one guarded step of a walk.
  enum TStepOutcome { soDone, soSkipped, soStopped };

  Ref<ICommandLineItem> FindItem(const QString& pArgument) const;
  Ref<ICommandLineItem> FindItemByName(const QString& pName) const;
  bool IsIgnored(const QString& pArgument) const;
  bool IsValueIgnored(int pSwitchIndex) const;
  bool IsInternalSwitch(const QString& pArgument) const;
  bool IsValueAvailable(const Ref<ICommandLineItem>& pItem, int pIndex) const;
  QString TakeValue(const Ref<ICommandLineItem>& pItem, int pIndex) const;
  int CollectChildren(const Ref<ICommandLineItem>& pParent, int pIndex);
  void PassOnUnusedOptionalValues(const Ref<ICommandLineItem>& pItem);
  void HandleFreeArgument(int pIndex);
  // A fresh item for one occurrence of a registered switch: the registered item keeps no
  // value, position or children, so occurrences checked first and run later stay apart.
  static Ref<ICommandLineItem> MakeOccurrence(const Ref<ICommandLineItem>& pItem);
  // The checks of a due switch whose occurrence has its position set: its value, the
  // parent rule, its children, its validation; the index after what it consumed.
  int CheckDueSwitch(const Ref<ICommandLineItem>& pOccurrence, bool pCollectChildren);
  // A switch that is not due: its value is passed over (and checked); the next index.
  int CheckSwitchNotDue(const Ref<ICommandLineItem>& pOccurrence) const;
  // Runs the command of a checked occurrence, then passes on unused optional values.
  void RunOccurrence(const Ref<ICommandLineItem>& pOccurrence);
  // Runs pStep; a parser exception is logged and handled as a walk handles it (see the
  // .cpp). soStopped leaves the exit code in pExitCode.
  TStepOutcome Guarded(const Ref<ICommandLineItem>& pItem, const std::function<void()>& pStep, int& pExitCode);
  int WalkArguments(TTimeMoment pTimeMoment);
  void EvaluateLate(const Ref<ICommandLineItem>& pItem);
  void RegisterStandardOptions();
  // The text a message shows for the value at pIndex of pItem: the switch name for a
  // password switch, otherwise the argument from the masked copy of the arguments.
  QString ShownValue(const Ref<ICommandLineItem>& pItem, int pIndex) const;
  [[noreturn]] static void LeaveWithCritical(const ECommandLineParserCriticalException& pError);
  void PublishKnownNames() const;

  TCommandLineEvent fOnInvalidParameter;
  TCommandLineParserCriticalExceptionEvent fOnCriticalException;
  TCommandLineEvent fOnFolderFound;
  TCommandLineEvent fOnFileFound;
  TItemIdListFoundEvent fOnItemIdListFound;
  QString fSwitchIndicators = QStringLiteral("-/");
  QStringList fParams;
  std::optional<TTimeMoment> fLastTimeMoment;
  QList<Ref<ICommandLineItem>> fList;
  QStringList fParametersToIgnore;
  bool fIsProgramWide = false;
};
