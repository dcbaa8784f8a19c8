/*
 * Checks the factory that hands out progress controls, and the silent control it falls back to.
 * The factory tests register plain functions as dialog creator and main-form query, call the
 * overloads of CreateProgressControl and then inspect the fake dialog kept in gLastDialog.
 * Registration, the no-GUI switch and the recording globals are shared by the whole program, so
 * the fixture resets them before and after each test. The remaining tests need no registration:
 * they cover the option conversion, the bundle of texts and TDummyProgressControl itself.
 */
#include "core/threading/Qiv.Progress.h"

#include <QObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A dialog as the user interface would register it: remembers how it was made and which
// texts it was given.
class TFakeDialog : public TInterfacedObject,
                    public virtual IQivProgressControl,
                    public virtual IProgressDialogTextLines
{
public:
  // The fake stores just the caption and the three texts; the other control calls do nothing or
  // return a fixed value.
  int32_t GetMax() override { return 0; }
  QString GetCaption() override { return Caption; }
  void SetMax(int32_t) override {}
  // CaptionSet tells a caption set to an empty text from one that was not set at all, which the
  // stored string alone cannot show.
  void SetCaption(const QString& pValue) override
  {
    Caption = pValue;
    CaptionSet = true;
  }
  void SetPosition(int32_t) override {}
  void SetMarquee(bool) override {}
  bool GetMarquee() override { return false; }
  void StepIt(int32_t, const QString&, const QString&) override {}
  void Show() override {}
  void Close() override {}
  void Cancel() override {}
  bool IsCancellationRequested() override { return false; }
  // The three text setters share one counter, so a needless call with an empty text is noticed
  // too.
  void SetTextLine1(const QString& pValue) override
  {
    Line1 = pValue;
    ++TextCalls;
  }
  void SetTextLine2(const QString& pValue) override
  {
    Line2 = pValue;
    ++TextCalls;
  }
  void SetTextFooter(const QString& pValue) override
  {
    Footer = pValue;
    ++TextCalls;
  }

  // Owner, Options, Delay and ItemUnit are filled in by CreateFakeDialog, not through the
  // control's interface.
  QObject* Owner = nullptr;
  TProgressDialogOptions Options = 0;
  uint32_t Delay = 0;
  QString ItemUnit;
  QString Caption, Line1, Line2, Footer;
  bool CaptionSet = false;
  int TextCalls = 0;
};

// The creator is a plain function pointer, so what it made is kept here.
Ref<TFakeDialog> gLastDialog;
// Zero calls prove that the factory did not even try to make a dialog.
int gCreatorCalls = 0;
QObject* gMainForm = nullptr;

// The caller and gLastDialog refer to the same object, so texts the factory sets after this
// function returns can be seen by the test. Each call replaces the dialog remembered before.
Ref<IQivProgressControl> CreateFakeDialog(QObject* pOwner, TProgressDialogOptions pOptions, uint32_t pDelay,
                                          const QString& pItemUnit)
{
  ++gCreatorCalls;
  gLastDialog = Make<TFakeDialog>();
  gLastDialog->Owner = pOwner;
  gLastDialog->Options = pOptions;
  gLastDialog->Delay = pDelay;
  gLastDialog->ItemUnit = pItemUnit;
  return gLastDialog;
}

// Reads the global when it is called, so a test chooses the answer, null included, by setting
// gMainForm.
QObject* MainForm()
{
  return gMainForm;
}

// A null control also gives false, so false alone does not prove that a dialog was made. Callers
// check the pointer or the creator count as well.
bool IsSilent(const Ref<IQivProgressControl>& pControl)
{
  return dynamic_cast<TDummyProgressControl*>(pControl.get()) != nullptr;
}

class ProgressFactory : public ::testing::Test
{
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs on both sides of a test. gMainForm may point at a member of the fixture and gLastDialog
  // keeps a dialog alive, so neither may be carried into the next test.
  static void Reset()
  {
    RegisterProgressDialogCreator(nullptr, nullptr);
    SetProgressNoGui(false);
    gLastDialog.Reset();
    gCreatorCalls = 0;
    gMainForm = nullptr;
  }

  // Plain objects are enough, since just their addresses are compared.
  QObject fMainForm;
  QObject fOwner;
};

// The three overloads, called the way their users call them.
const std::function<Ref<IQivProgressControl>(QObject*)> cOverloads[] = {
    [](QObject*) { return CreateProgressControl(); },
    [](QObject* pOwner) { return CreateProgressControl(11, QStringLiteral("KB"), pOwner); },
    [](QObject* pOwner) {
      // The silent control can hold a caption, so an empty caption after this call shows that the
      // factory did not pass "C" on.
      return CreateProgressControl(33,
                                   TProgressDialogStrings::Create(QStringLiteral("C"), QStringLiteral("U"),
                                                                  QStringLiteral("L"), QStringLiteral("Folders"),
                                                                  QStringLiteral("F")),
                                   pOwner);
    },
};

} // namespace

// The no-GUI switch wins over a registered dialog, and a missing creator has the same effect as
// the switch.
TEST_F(ProgressFactory, WithoutUserInterfaceEveryOverloadIsSilent)
{
  struct TCase
  {
    const char* Name;
    bool NoGui;
    bool CreatorRegistered;
  };
  const TCase lCases[] = {
      {"NOGUI set, dialog available", true, true},
      {"NOGUI set, no dialog", true, false},
      {"no dialog registered yet", false, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    SetProgressNoGui(lCase.NoGui);
    RegisterProgressDialogCreator(lCase.CreatorRegistered ? &CreateFakeDialog : nullptr, &MainForm);
    for (const auto& lCreate : cOverloads) {
      Ref<IQivProgressControl> lControl = lCreate(&fOwner);
      ASSERT_TRUE(lControl);
      EXPECT_TRUE(IsSilent(lControl));
      // The texts are dropped.
      EXPECT_TRUE(lControl->GetCaption().isEmpty());
    }
    // The count is not reset between rows, so it covers every row run so far, including the one
    // with a usable creator.
    EXPECT_EQ(gCreatorCalls, 0);
  }
}

TEST_F(ProgressFactory, EveryCallMakesANewControl)
{
  SetProgressNoGui(true);
  Ref<IQivProgressControl> lFirst = CreateProgressControl();
  Ref<IQivProgressControl> lSecond = CreateProgressControl();
  // Cancelling the first control would show up in the second if the factory handed out one shared
  // object.
  lFirst->Cancel();
  EXPECT_NE(lFirst.get(), lSecond.get());
  EXPECT_FALSE(lSecond->IsCancellationRequested());
}

TEST_F(ProgressFactory, DialogGetsOptionsDelayUnitAndOnlyTheGivenTexts)
{
  struct TCase
  {
    const char* Name;
    // A function rather than a finished control: the table is built before the creator is
    // registered, so the control must be made later, inside the loop.
    std::function<Ref<IQivProgressControl>()> Create;
    TProgressDialogOptions Options;
    QString Unit, Caption, Line1, Line2, Footer;
  };
  const QString lNone;
  const TCase lCases[] = {
      {"no arguments", [] { return CreateProgressControl(); }, 10, lNone, lNone, lNone, lNone, lNone},
      {"unit string KB", [] { return CreateProgressControl(2059, QStringLiteral("KB"), nullptr); }, 2059,
       QStringLiteral("KB"), lNone, lNone, lNone, lNone},
      {"all five texts empty", [] { return CreateProgressControl(33, TProgressDialogStrings(), nullptr); }, 33, lNone,
       lNone, lNone, lNone, lNone},
      {"all five texts",
       [] {
         return CreateProgressControl(4129,
                                      TProgressDialogStrings::Create(QStringLiteral("Export"), QStringLiteral("upper"),
                                                                     QStringLiteral("lower"), QStringLiteral("Folders"),
                                                                     QStringLiteral("foot")),
                                      nullptr);
       },
       4129, QStringLiteral("Folders"), QStringLiteral("Export"), QStringLiteral("upper"), QStringLiteral("lower"),
       QStringLiteral("foot")},
      {"only the lower line",
       [] {
         return CreateProgressControl(
             8224, TProgressDialogStrings::Create(QString(), QString(), QStringLiteral("lower"), QString(), QString()),
             nullptr);
       },
       8224, lNone, lNone, lNone, QStringLiteral("lower"), lNone},
  };
  RegisterProgressDialogCreator(&CreateFakeDialog, &MainForm);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<IQivProgressControl> lControl = lCase.Create();
    ASSERT_TRUE(gLastDialog);
    // The dialog has several base classes, so its pointer is converted to the same interface
    // before the addresses are compared. The check also rules out reading a dialog left over from
    // the row before.
    EXPECT_EQ(lControl.get(), static_cast<IQivProgressControl*>(gLastDialog.get()));
    // The options reach the dialog unchanged, high bits included: 2059 arrives as 2059, not as 11.
    EXPECT_EQ(gLastDialog->Options, lCase.Options);
    EXPECT_EQ(gLastDialog->Delay, 1000u);
    EXPECT_EQ(gLastDialog->ItemUnit, lCase.Unit);
    EXPECT_EQ(gLastDialog->CaptionSet, !lCase.Caption.isEmpty());
    EXPECT_EQ(gLastDialog->Caption, lCase.Caption);
    EXPECT_EQ(gLastDialog->Line1, lCase.Line1);
    EXPECT_EQ(gLastDialog->Line2, lCase.Line2);
    EXPECT_EQ(gLastDialog->Footer, lCase.Footer);
    // Each negated isEmpty() counts as 0 or 1. "All five texts" gives 3, because caption and unit
    // travel by other ways; "only the lower line" gives 1.
    const int lGivenTexts = !lCase.Line1.isEmpty() + !lCase.Line2.isEmpty() + !lCase.Footer.isEmpty();
    EXPECT_EQ(gLastDialog->TextCalls, lGivenTexts);
  }
}

// The order of choice is the given owner, then the main form, then null. A missing query is
// allowed and gives null even when a main form exists.
TEST_F(ProgressFactory, OwnerIsTheGivenWindowElseTheMainForm)
{
  struct TCase
  {
    const char* Name;
    bool GiveOwner;
    bool HasMainForm;
    bool RegisterMainFormQuery;
    QObject* Expected;
  };
  const TCase lCases[] = {
      {"given owner wins", true, true, true, &fOwner},
      {"no owner: main form", false, true, true, &fMainForm},
      {"no owner, no main form", false, false, true, nullptr},
      {"no owner, no main-form query", false, true, false, nullptr},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    gMainForm = lCase.HasMainForm ? &fMainForm : nullptr;
    RegisterProgressDialogCreator(&CreateFakeDialog, lCase.RegisterMainFormQuery ? &MainForm : nullptr);
    // The returned control is dropped at once; gLastDialog keeps the dialog alive for the checks.
    CreateProgressControl(10, QStringLiteral("KB"), lCase.GiveOwner ? &fOwner : nullptr);
    ASSERT_TRUE(gLastDialog);
    EXPECT_EQ(gLastDialog->Owner, lCase.Expected);
  }
}

TEST_F(ProgressFactory, SwitchingNoGuiOffReturnsToDialogs)
{
  RegisterProgressDialogCreator(&CreateFakeDialog, nullptr);
  SetProgressNoGui(true);
  EXPECT_TRUE(IsProgressNoGui());
  EXPECT_TRUE(IsSilent(CreateProgressControl()));
  SetProgressNoGui(false);
  EXPECT_FALSE(IsSilent(CreateProgressControl()));
  // The creator stayed registered while the switch was on, and only the second request reached it.
  EXPECT_EQ(gCreatorCalls, 1);
}

// The bits removed are 0x3800, that is 2048, 4096 and 8192. So 2059 - 2048 = 11, 4129 - 4096 = 33,
// and 0xFFFF becomes 0xC7FF; values without these bits come back unchanged.
TEST(ProgressDialogOptions, ToFlagsRemovesOnlyTheProgramsOwnBits)
{
  const struct
  {
    TProgressDialogOptions Options, Flags;
  } lCases[] = {
      {2059, 11}, {8224, 32}, {10, 10}, {2056, 8}, {4129, 33}, {0x7F, 0x7F}, {0x3800, 0}, {0xFFFF, 0xC7FF},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Options);
    EXPECT_EQ(ProgressDialogOptionsToFlags(lCase.Options), lCase.Flags);
  }
}

// All five parameters are strings, so two swapped arguments would still compile; distinct texts
// reveal a mix-up.
TEST(ProgressDialogStrings, CreateAssignsEachTextToItsField)
{
  const TProgressDialogStrings lStrings =
      TProgressDialogStrings::Create(QStringLiteral("caption"), QStringLiteral("upper"), QStringLiteral("lower"),
                                     QStringLiteral("unit"), QStringLiteral("footer"));
  EXPECT_EQ(lStrings.Caption, QStringLiteral("caption"));
  EXPECT_EQ(lStrings.UpperLine, QStringLiteral("upper"));
  EXPECT_EQ(lStrings.LowerLine, QStringLiteral("lower"));
  EXPECT_EQ(lStrings.UnitString, QStringLiteral("unit"));
  EXPECT_EQ(lStrings.Footer, QStringLiteral("footer"));
}

// --- The silent control ---------------------------------------------------------------

TEST(DummyProgressControl, StartsEmptyAndRemembersMaxCaptionAndPosition)
{
  auto lControl = Make<TDummyProgressControl>();
  EXPECT_EQ(lControl->GetMax(), 0);
  EXPECT_EQ(lControl->Position(), 0);
  EXPECT_TRUE(lControl->GetCaption().isEmpty());
  EXPECT_FALSE(lControl->IsCancellationRequested());

  // A second reference to the same object: values set through the interface are read back through
  // the concrete type below.
  Ref<IQivProgressControl> lAsControl = lControl;
  lAsControl->SetCaption(QStringLiteral("Exporting"));
  lAsControl->SetMax(-7); // negative maxima come back unchanged
  lAsControl->SetPosition(3);
  EXPECT_EQ(lAsControl->GetCaption(), QStringLiteral("Exporting"));
  EXPECT_EQ(lAsControl->GetMax(), -7);
  EXPECT_EQ(lControl->Position(), 3);
}

// StepIt without arguments moves by one, and StepBy accepts negative steps: 5, then 6, then 4.
TEST(DummyProgressControl, StepsMoveThePositionAndDropTheTexts)
{
  auto lControl = Make<TDummyProgressControl>();
  Ref<IQivProgressControl> lAsControl = lControl;
  lAsControl->StepIt(5, QStringLiteral("line 1"), QStringLiteral("line 2"));
  EXPECT_EQ(lControl->Position(), 5);
  lControl->StepIt();
  EXPECT_EQ(lControl->Position(), 6);
  lControl->StepBy(-2);
  EXPECT_EQ(lControl->Position(), 4);
  EXPECT_TRUE(lAsControl->GetCaption().isEmpty());
}

TEST(DummyProgressControl, HasNoMarquee)
{
  Ref<IQivProgressControl> lControl = Make<TDummyProgressControl>();
  lControl->SetMarquee(true);
  EXPECT_FALSE(lControl->GetMarquee());
}

// Close keeps both the position and the cancelled state. Show is what clears them, so a control
// can be used again after a cancelled run.
TEST(DummyProgressControl, ShowStartsANewRun)
{
  auto lControl = Make<TDummyProgressControl>();
  lControl->StepBy(9);
  lControl->Cancel();
  EXPECT_TRUE(lControl->IsCancellationRequested());
  EXPECT_TRUE(lControl->IsCancelled());
  lControl->Close(); // ends the run without effect
  EXPECT_TRUE(lControl->IsCancellationRequested());
  EXPECT_EQ(lControl->Position(), 9);
  lControl->Show();
  EXPECT_FALSE(lControl->IsCancellationRequested());
  EXPECT_EQ(lControl->Position(), 0);
}

TEST(DummyProgressControl, ServesAsCancellationTokenOfAnOperation)
{
  Ref<IQivProgressControl> lControl = Make<TDummyProgressControl>();
  // The token and the indicator below are other interfaces of the one control, so cancelling
  // through the first must show in the second.
  Ref<ICancellationToken> lToken = Supports<ICancellationToken>(lControl);
  ASSERT_TRUE(lToken);
  Ref<ICancellationIndicator> lIndicator = lControl;
  lToken->Cancel();
  EXPECT_TRUE(lIndicator->IsCancellationRequested());
}
