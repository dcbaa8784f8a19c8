// The options dialog's core: every setting a page edits reaches "GlobalOptions.xml" with the
// value its control was given, and only that one; Cancel leaves the file as it was; the
// navigation falls back to a visible page.
#include "classification/Qiv.FileFilters.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/windows/options/OptionsEditsTestSupport.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives TOptionsDialogCore against a real settings file. A typical test takes written settings,
// builds a core on them, calls Load, edits the working values and ends with Save or Cancel. It
// then compares the settings in force, the file's raw bytes, or a second settings object read back
// from the file. The table-driven tests walk the dialog's list of bindings and use the fixture's
// OtherValue to get a differing value for each control kind. The navigation and date format tests
// need no settings and stand outside the fixture.
class OptionsDialogCoreTest : public TSettingsTestBase
{
protected:
  void SetUp() override { TSettingsTestBase::SetUp(); }
  void TearDown() override
  {
    // Takes the test's settings out of their role as main settings before the base fixture tears
    // down, so the base clean-up does not run with them still set.
    SetMainSettings(nullptr);
    TSettingsTestBase::TearDown();
  }
  static QByteArray FileBytes(const TGlobalOptions& pOptions)
  {
    QFile lFile(pOptions.XMLFileName());
    // A file that cannot be opened gives the same empty array as an empty file. Two failed reads
    // would therefore compare equal, which is why the per-setting Cancel test first asserts that
    // its bytes are not empty.
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
  // A value for the control other than the one it shows.
  static QVariant OtherValue(const TOptionBinding& pBinding, const QVariant& pCurrent)
  {
    switch (pBinding.Kind) {
    case TOptionControlKind::Check: return !pCurrent.toBool();
    case TOptionControlKind::Number:
      // Takes Minimum + 1 unless that is the value shown, then Minimum + 2. With a minimum of 1, a
      // control showing 2 gets 3 and one showing anything else gets 2. The range must reach at
      // least two above its minimum, or the core would clamp the value.
      return pCurrent.toInt() == pBinding.Minimum + 1 ? pBinding.Minimum + 2 : pBinding.Minimum + 1;
    case TOptionControlKind::Choice:
    case TOptionControlKind::Radio:
      // Picks the first offered ordinal that is not the current one: from 0, 1, 2 with 0 shown it
      // returns 1. With a single ordinal, equal to the current one, the value comes back
      // unchanged.
      for (int lOrdinal : pBinding.Ordinals)
        if (lOrdinal != pCurrent.toInt())
          return lOrdinal;
      return pCurrent;
    // The suffix carries angle brackets, an ampersand and quotes, so a text setting also proves
    // that the XML escaping works in both directions.
    case TOptionControlKind::Text: return pCurrent.toString() + QStringLiteral(" <changed> & \"quoted\"");
    // A Members value is a bit mask in which each ordinal is a bit position. The XOR flips the
    // first member only: with a first ordinal of 2, a current 5 becomes 1 and a current 1 becomes
    // 5. The ordinal list must not be empty.
    case TOptionControlKind::Members: return pCurrent.toInt() ^ (1 << pBinding.Ordinals.constFirst());
    }
    return pCurrent;
  }
};

TEST_F(OptionsDialogCoreTest, EveryBoundSettingIsAPublishedPropertyOfTheMainSettingsOnce)
{
  const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
  // This object only supplies the meta-object for the property lookups, so it is told not to save
  // itself when it is destroyed.
  lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
  QSet<QByteArray> lSeen;
  QSet<QString> lControls;
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    // Bindings name their property as text, so a misspelt name would only show at run time. Qt
    // returns -1 for an unknown name, and the assertion stops the test before that index is used.
    const int lIndex = lOptions->metaObject()->indexOfProperty(lBinding.Property.constData());
    ASSERT_GE(lIndex, 0) << lBinding.Property.constData();
    EXPECT_TRUE(lOptions->metaObject()->property(lIndex).isWritable()) << lBinding.Property.constData();
    EXPECT_FALSE(lSeen.contains(lBinding.Property)) << lBinding.Property.constData();
    lSeen.insert(lBinding.Property);
    // Radio groups and member lists have one control per choice and name them in Controls; the
    // other kinds use the single Control.
    const QStringList lNames =
        lBinding.Kind == TOptionControlKind::Radio || lBinding.Kind == TOptionControlKind::Members
            ? lBinding.Controls
            : QStringList{lBinding.Control};
    for (const QString& lName : lNames) {
      // The set spans all bindings, so a control name may occur once in the whole dialog and not
      // merely once per page.
      EXPECT_FALSE(lControls.contains(lName)) << lName.toStdString();
      lControls.insert(lName);
    }
    EXPECT_FALSE(lBinding.Caption.isEmpty()) << lBinding.Property.constData();
    // Items and Ordinals are parallel lists: the text at position i stands for the ordinal at
    // position i. Bindings without choices pass with both lists empty.
    EXPECT_EQ(lBinding.Items.size(), lBinding.Ordinals.size()) << lBinding.Property.constData();
  }
}

TEST_F(OptionsDialogCoreTest, PathSettingsOfferTheirFileKindsAndHintAtAnEmptyPath)
{
  // Keyed by control name. Inserting an existing key replaces its entry, so the size check below
  // counts distinct controls.
  QHash<QString, TOptionBinding> lPaths;
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings())
    if (!lBinding.PathFilters.IsEmpty())
      lPaths.insert(lBinding.Control, lBinding);
  ASSERT_EQ(lPaths.size(), 2);
  const TOptionBinding lStyleSheet = lPaths.value(QStringLiteral("StyleSheetPathEdit"));
  EXPECT_EQ(lStyleSheet.Property, QByteArray("HTMLStyleSheet"));
  EXPECT_EQ(lStyleSheet.Caption, QStringLiteral("Pa&th to style sheet (optional):"));
  EXPECT_EQ(lStyleSheet.Group, QStringLiteral("Style Sheet"));
  EXPECT_FALSE(lStyleSheet.BrowseButton);
  const TOptionBinding lExcel = lPaths.value(QStringLiteral("ExcelDefaultTargetPathEdit"));
  EXPECT_EQ(lExcel.Property, QByteArray("DefaultExcelExportFileW"));
  EXPECT_TRUE(lExcel.BrowseButton);
  // The medium's own kind first, all files last, each with its masks.
  for (const auto& [lBinding, lKind] : {std::pair{lStyleSheet, ffCSS}, std::pair{lExcel, ffExcelSave}}) {
    SCOPED_TRACE(lBinding.Control.toStdString());
    // The filter text is a chain of caption and masks separated by bars. Two file kinds therefore
    // give four parts, with captions at 0 and 2 and masks at 1 and 3.
    const QStringList lParts = OptionPathFileFilter(lBinding).split(QLatin1Char('|'));
    ASSERT_EQ(lParts.size(), 4);
    EXPECT_TRUE(lParts.at(0).startsWith(TFileFilterHelper::GetCaption(lKind)));
    EXPECT_EQ(lParts.at(1), TFileFilterHelper::GetMasks(lKind));
    EXPECT_TRUE(lParts.at(2).startsWith(TFileFilterHelper::GetCaption(ffAllFiles)));
    EXPECT_EQ(lParts.at(3), TFileFilterHelper::GetMasks(ffAllFiles));
    // A path that is set serves as its own hint. The explanatory sentences checked below appear
    // only while the path is empty.
    EXPECT_EQ(OptionPathHint(lBinding, QStringLiteral("/srv/report.css")), QStringLiteral("/srv/report.css"));
  }
  EXPECT_TRUE(OptionPathFileFilter(lStyleSheet).contains(QStringLiteral("*.css")));
  EXPECT_EQ(OptionPathHint(lStyleSheet, QString()),
            QStringLiteral("Here you can define an optional style sheet which will be used to customize the created "
                           "report."));
  EXPECT_EQ(OptionPathHint(lExcel, QString()),
            QStringLiteral("Here you can specify a file into which exported data should be written by default."));
  // A default binding has no path filters and must yield an empty text, without even the entry for
  // all files.
  TOptionBinding lPlain;
  EXPECT_TRUE(OptionPathFileFilter(lPlain).isEmpty());
}

// One case per bound setting: only that value changes in the file.
TEST_F(OptionsDialogCoreTest, OkWritesExactlyTheChangedSettingIntoTheFile)
{
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    SCOPED_TRACE(lBinding.Property.constData());
    // The first call is needed only for the file's path. Removing the file drops the value saved
    // in the previous round, so one setting's change cannot leak into the next setting's
    // comparison.
    QFile::remove(WrittenSettings()->XMLFileName());
    const Ref<TGlobalOptions> lMain = WrittenSettings();
    // The core is given a plain pointer. The settings are declared first and so are destroyed
    // last, which keeps them alive for as long as the core exists.
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    // The snapshot is taken after Load and before the edit. It is what the other settings are
    // compared with after the file has been read back.
    QMap<QByteArray, QVariant> lBefore;
    for (const TOptionBinding& lOther : TOptionsDialogCore::AllBindings())
      lBefore.insert(lOther.Property, lCore.Value(lOther.Property));
    const QVariant lNew = OtherValue(lBinding, lCore.Value(lBinding.Property));
    // Guards the round against proving nothing: OtherValue can return the current value when a
    // choice has no alternative, and the later comparisons would then pass without any change.
    ASSERT_NE(lNew, lCore.Value(lBinding.Property));
    lCore.SetValue(lBinding.Property, lNew);
    ASSERT_TRUE(lCore.Save());

    const Ref<TGlobalOptions> lRead = ReadBack();
    // The file is examined through a second core, so both sides of each comparison went through
    // the same conversion from property to control value.
    TOptionsDialogCore lReadCore(lRead.get());
    lReadCore.Load();
    EXPECT_EQ(lReadCore.Value(lBinding.Property), lNew);
    EXPECT_EQ(lCore.Value(lBinding.Property), lNew); // the dialog keeps showing it
    for (const TOptionBinding& lOther : TOptionsDialogCore::AllBindings()) {
      if (lOther.Property != lBinding.Property) {
        EXPECT_EQ(lReadCore.Value(lOther.Property), lBefore.value(lOther.Property)) << lOther.Property.constData();
      }
    }
  }
}

TEST_F(OptionsDialogCoreTest, CancelLeavesTheFileByteIdenticalAndTheSettingsUnchanged)
{
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    SCOPED_TRACE(lBinding.Property.constData());
    const Ref<TGlobalOptions> lMain = WrittenSettings();
    const QByteArray lFile = FileBytes(*lMain);
    ASSERT_FALSE(lFile.isEmpty());
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    const QVariant lOld = lCore.Value(lBinding.Property);
    // No clean-up is needed between rounds, because a Cancel that works leaves the file and the
    // settings as the next round expects them.
    lCore.SetValue(lBinding.Property, OtherValue(lBinding, lOld));
    lCore.Cancel();
    EXPECT_EQ(FileBytes(*lMain), lFile);
    EXPECT_EQ(lCore.Value(lBinding.Property), lOld); // read from the settings in force again
  }
}

TEST_F(OptionsDialogCoreTest, ApplyTwiceSavesTwiceAndCancelAfterApplyKeepsWhatWasApplied)
{
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  lCore.SetValue("NumberOfTopFiles", 321);
  ASSERT_TRUE(lCore.Save());
  lCore.SetValue("ShowErrors", !lMain->ShowErrors());
  // Still reads the old value, because SetValue changes the working copy only. With ShowErrors
  // false at first, the edit above sets true and this line also yields true. If SetValue wrote
  // through to the settings, this would yield false and the last comparison would fail.
  const bool lShowErrors = !lMain->ShowErrors();
  ASSERT_TRUE(lCore.Save());
  // This edit is never saved. Cancel must go back to the last applied state and not to the one at
  // Load, so 321 is expected below, neither 5 nor the original number.
  lCore.SetValue("NumberOfTopFiles", 5);
  lCore.Cancel();
  const Ref<TGlobalOptions> lRead = ReadBack();
  EXPECT_EQ(lRead->NumberOfTopFiles(), 321);
  EXPECT_EQ(lRead->ShowErrors(), lShowErrors);
  EXPECT_EQ(lMain->NumberOfTopFiles(), 321);
}

TEST_F(OptionsDialogCoreTest, BadValuesAreClampedOrRefused)
{
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  // Numbers outside their range are moved silently to its nearer end: 1000 becomes 64 and -3
  // becomes 1. An ordinal that is not on offer has no nearest value and throws instead.
  lCore.SetValue("MaximumThreads", 1000);
  EXPECT_EQ(lCore.Value("MaximumThreads").toInt(), 64);
  lCore.SetValue("MaximumThreads", -3);
  EXPECT_EQ(lCore.Value("MaximumThreads").toInt(), 1);
  // tpHighest and tpTimeCritical are no choice of the page.
  EXPECT_THROW(lCore.SetValue("ThreadPriority", 5), EInvalidArgumentValue);
  EXPECT_THROW(lCore.SetValue("NoSuchSetting", 1), EInvalidArgumentValue);
  // Reading checks the name just as writing does, so a property without a binding throws rather
  // than returning an invalid QVariant.
  EXPECT_THROW(lCore.Value("ScanHistoryFile"), EInvalidArgumentValue);
  EXPECT_THROW(TOptionsDialogCore(nullptr), EInvalidArgumentValue);
}

TEST_F(OptionsDialogCoreTest, AStyleNoButtonStandsForShowsAsAutomaticAndIsSavedAsAuto)
{
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  lMain->SetUIStyle(TUIStyle::DarkDirectoryTree);
  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  EXPECT_EQ(lCore.Value("UIStyle").toInt(), static_cast<int>(TUIStyle::Auto));
  // Nothing was edited. Load already put Auto into the working copy in place of the style it
  // cannot show, so a plain OK is enough to replace the stored style.
  lCore.Save();
  EXPECT_EQ(ReadBack()->UIStyle(), TUIStyle::Auto);
}

// The File Groups and Age of Files editors: what OK writes reaches the file and a new
// main settings object reads it back; Cancel leaves the file as it was.
TEST_F(OptionsDialogCoreTest, OkWritesTheEditedGroupsAndIntervalsAndCancelWritesNothing)
{
  for (const bool lOk : {true, false}) {
    SCOPED_TRACE(lOk ? "OK" : "Cancel");
    // Removes what the OK round wrote; otherwise the Cancel round would find the Sketches group
    // already in the file.
    QFile::remove(WrittenSettings()->XMLFileName());
    const Ref<TGlobalOptions> lMain = WrittenSettings();
    const QByteArray lFile = FileBytes(*lMain);
    const QString lAgesBefore = lMain->FileAges()->GetAsString();
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    EditSketchesGroupAndTwoIntervals(lCore);
    // A fatal assertion inside the helper returns from the helper only, so the test has to check
    // for one and stop here itself.
    ASSERT_FALSE(HasFatalFailure());
    if (lOk) {
      ASSERT_TRUE(lCore.Save());
    } else {
      lCore.Cancel();
      EXPECT_EQ(FileBytes(*lMain), lFile);
      // Cancel also discards the group editor. It is null from here on, so callers must not keep
      // using it after a Cancel.
      EXPECT_FALSE(lCore.FileGroupsEditor());
    }
    const Ref<TGlobalOptions> lRead = ReadBack();
    const Ref<IFileTypeGroup> lGroup = lRead->FileTypes()->GetGroupByCaption(QStringLiteral("Sketches"));
    if (lOk) {
      ASSERT_TRUE(lGroup);
      EXPECT_EQ(lGroup->GetPatterns()->Items(), QStringList{QStringLiteral("*.skt")});
      // The fallback group has to remain the last item even though a group was added.
      EXPECT_TRUE(lRead->FileTypes()->GetItem(lRead->FileTypes()->GetCount() - 1)->IsFallbackGroup());
      // The intervals are written as numbers separated by semicolons. The last one is the largest
      // 32-bit signed integer.
      EXPECT_EQ(lRead->FileAges()->GetAsString(), QStringLiteral("3;152;2147483647"));
      // Save updates the settings object in force as well as the file, so the running program sees
      // the new intervals without reading the file again.
      EXPECT_EQ(lMain->FileAges()->GetAsString(), QStringLiteral("3;152;2147483647"));
    } else {
      EXPECT_FALSE(lGroup);
      EXPECT_EQ(lRead->FileAges()->GetAsString(), lAgesBefore);
    }
  }
}

// Group names and descriptions the XML must escape come back byte for byte.
TEST_F(OptionsDialogCoreTest, GroupNamesWithNewlinesQuotesAndCdataEndsRoundTripThroughTheFile)
{
  // Each name aims at one way of losing text in XML: parsers turn an unescaped CR LF into LF,
  // "]]>" ends a CDATA section early, and trimming would remove outer blanks. The last name holds
  // characters of two, three and four UTF-8 bytes.
  const QStringList cNames = {QStringLiteral("two\nlines"),
                              QStringLiteral("carriage\r\nreturn"),
                              QStringLiteral("say \"cheese\" & 'more'"),
                              QStringLiteral("ends ]]> here"),
                              QStringLiteral("<![CDATA[x]]>"),
                              QStringLiteral("  blanks around  "),
                              QStringLiteral("tab\there"),
                              QString::fromUtf8("\xc3\xa4\xe2\x82\xac \xf0\x9f\x93\x81")};
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  for (const QString& lName : cNames) {
    QString lMessage;
    ASSERT_TRUE(lCore.FileGroupsEditor()->AddGroup(lName, lMessage)) << lMessage.toStdString();
    // The description adds a line break, a CDATA end and a quote to each name, so even the plainer
    // names test the escaping of this second field.
    lCore.FileGroupsEditor()->SetDescription(lName, lName + QStringLiteral("\n]]>\""));
  }
  ASSERT_TRUE(lCore.Save());
  const QByteArray lWritten = FileBytes(*lMain);
  const Ref<TGlobalOptions> lRead = ReadBack();
  for (const QString& lName : cNames) {
    SCOPED_TRACE(lName.toStdString());
    Ref<IFileTypeGroup> lGroup;
    // Stops at the first match and compares UTF-8 bytes, so a name that came back even slightly
    // changed is not found and fails the assertion below.
    for (int lIndex = 0; lIndex < lRead->FileTypes()->GetCount() && !lGroup; ++lIndex)
      if (lRead->FileTypes()->GetItem(lIndex)->GetCaption().toUtf8() == lName.toUtf8())
        lGroup = lRead->FileTypes()->GetItem(lIndex);
    ASSERT_TRUE(lGroup);
    EXPECT_EQ(lGroup->GetDescription().toUtf8(), (lName + QStringLiteral("\n]]>\"")).toUtf8());
  }
  // Loaded and saved again unchanged, the file stays the same bytes.
  TOptionsDialogCore lAgain(lRead.get());
  lAgain.Load();
  ASSERT_TRUE(lAgain.Save());
  EXPECT_EQ(FileBytes(*lRead), lWritten);
}

// The Filter page edits a copy of the scan filter in force: OK writes an edited filter into
// the file, Cancel leaves the file and the filter in force as they were, and an OK with the
// filter unchanged writes the same filter.
TEST_F(OptionsDialogCoreTest, TheFilterIsEditedOnACopyAndWrittenOnOkOnly)
{
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  const QByteArray lFile = FileBytes(*lMain);
  const Ref<IExpression> lInForce = lMain->Expression();
  // The edited filter is built by the search parser from search text, so the test stores an
  // expression of the kind that a user can type.
  const Ref<IExpression> lEdited =
      Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(QStringLiteral("size:>10MB name:*.log"));
  ASSERT_TRUE(lEdited);
  // Cancel runs first, because it compares with the file bytes and the filter taken before the
  // loop. After an OK round both would be out of date.
  for (const bool lOk : {false, true}) {
    SCOPED_TRACE(lOk ? "OK" : "Cancel");
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    ASSERT_TRUE(lCore.FilterExpression());
    EXPECT_TRUE(lCore.FilterExpression()->IsEqualTo(lMain->Expression().get()));
    // Equal in content but a different object: together with the check above, this shows that the
    // core works on a copy.
    EXPECT_NE(lCore.FilterExpression().get(), lMain->Expression().get());
    // Edited in place, as an editor may do: the filter in force does not change with it.
    if (const auto lGroup = Supports<IMultiExpression>(lCore.FilterExpression()))
      lGroup->Add(lEdited);
    EXPECT_TRUE(lMain->Expression()->IsEqualTo(lInForce.get()));
    lCore.SetFilterExpression(lEdited);
    if (lOk) {
      ASSERT_TRUE(lCore.Save());
      EXPECT_TRUE(ReadBack()->Expression()->IsEqualTo(lEdited.get()));
      EXPECT_TRUE(lMain->Expression()->IsEqualTo(lEdited.get()));
    } else {
      lCore.Cancel();
      EXPECT_EQ(FileBytes(*lMain), lFile);
      EXPECT_TRUE(lMain->Expression()->IsEqualTo(lInForce.get()));
    }
  }
  // The OK round came last, so the file now holds the edited filter. Loading and saving it
  // untouched must reproduce the same bytes.
  const QByteArray lWritten = FileBytes(*lMain);
  TOptionsDialogCore lAgain(lMain.get());
  lAgain.Load();
  ASSERT_TRUE(lAgain.Save());
  EXPECT_TRUE(ReadBack()->Expression()->IsEqualTo(lEdited.get()));
  EXPECT_EQ(FileBytes(*lMain), lWritten);
}

// The dialog shows the settings in force; those never come from a file another user can
// write, so a planted value neither shows nor survives the next OK.
TEST_F(OptionsDialogCoreTest, ASettingsFileOthersCanWriteIsNotRead)
{
  const int lDefault = WrittenSettings()->NumberOfTopFiles();
  {
    const Ref<TGlobalOptions> lPlanting = WrittenSettings();
    // The offset makes the planted number differ from the default, so the two outcomes can be told
    // apart in every check below.
    lPlanting->SetNumberOfTopFiles(lDefault + 77);
    lPlanting->WriteOptions();
  }
  const QString lPath = ReadBack()->XMLFileName();
  ASSERT_EQ(ReadBack()->NumberOfTopFiles(), lDefault + 77); // the owner's file is read
  // Write access for the group alone is enough to have the file refused; others are only given
  // read access.
  ASSERT_TRUE(QFile::setPermissions(lPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                               QFile::ReadOther));
  // Drops the messages of earlier reads, so the one found below must come from the next read.
  fHost->Messages.clear();
  const Ref<TGlobalOptions> lMain = ReadBack();
  EXPECT_EQ(lMain->NumberOfTopFiles(), lDefault);
  ASSERT_FALSE(fHost->Messages.isEmpty());
  EXPECT_TRUE(fHost->Messages.join(u'\n').contains(QStringLiteral("another user")))
      << fHost->Messages.join(u'\n').toStdString();
  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  EXPECT_EQ(lCore.Value("NumberOfTopFiles").toInt(), lDefault);
  lCore.SetValue("ShowErrors", !lCore.Value("ShowErrors").toBool());
  ASSERT_TRUE(lCore.Save());
  // Saving also takes write access away from group and others. The read back that follows
  // therefore accepts the file again, and it finds the default because the save replaced the
  // planted number.
  EXPECT_EQ(QFile::permissions(lPath) & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
  EXPECT_EQ(ReadBack()->NumberOfTopFiles(), lDefault);
}

// The Printer and PDF pages' page set-up: each margin and the PDF's orientation reach the
// file rounded, and nothing else of the two media; the printer's orientation is read from
// and given to the printer only when one is there.
TEST_F(OptionsDialogCoreTest, ThePageSetupWritesTheMarginsAndOrientationOnOkOnly)
{
  // Each case edits one field of one page but states the expected result for both media, so an
  // edit that reaches the wrong medium fails as well.
  struct TCase
  {
    const char* Name;
    TOptDlgMenuPage Page;
    std::function<void(TPageSetupValues&)> Edit;
    TRect Printer; // the margins expected in the file
    TRect Pdf;
    bool PdfLandscape;
  };
  // The arguments run left, top, right, bottom, as the cases below show.
  const TRect cDefault = TRect::Create(100, 100, 100, 100);
  // The margins cover the conversion to whole numbers: 123.6 rounds up to 124, 50.4 rounds down to
  // 50, and -5 is raised to 0, while 0 itself, 254 and 300 are kept.
  const TCase cCases[] = {
      {"printer left", odmpPrinter, [](auto& v) { v.MarginLeft = 123.6; }, TRect::Create(124, 100, 100, 100), cDefault,
       false},
      {"printer top", odmpPrinter, [](auto& v) { v.MarginTop = 0; }, TRect::Create(100, 0, 100, 100), cDefault, false},
      {"printer right", odmpPrinter, [](auto& v) { v.MarginRight = -5; }, TRect::Create(100, 100, 0, 100), cDefault,
       false},
      {"printer bottom", odmpPrinter, [](auto& v) { v.MarginBottom = 254; }, TRect::Create(100, 100, 100, 254),
       cDefault, false},
      {"pdf left", odmpPdf, [](auto& v) { v.MarginLeft = 50.4; }, cDefault, TRect::Create(50, 100, 100, 100), false},
      {"pdf bottom", odmpPdf, [](auto& v) { v.MarginBottom = 300; }, cDefault, TRect::Create(100, 100, 100, 300),
       false},
      {"pdf landscape", odmpPdf, [](auto& v) { v.Landscape = true; }, cDefault, cDefault, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QFile::remove(WrittenSettings()->XMLFileName());
    const Ref<TGlobalOptions> lMain = WrittenSettings();
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    ASSERT_FALSE(lCore.PageSetup(odmpPrinter).OrientationAvailable); // no printer given
    EXPECT_EQ(lCore.PageSetup(lCase.Page).MarginLeft, 100);
    // PageSetup returns a reference into the working copy, so the edit takes effect in place and
    // needs no call to hand it back.
    lCase.Edit(lCore.PageSetup(lCase.Page));
    ASSERT_TRUE(lCore.Save());
    const Ref<TGlobalOptions> lRead = ReadBack();
    EXPECT_TRUE(lRead->Media()->GetItem(cmPrinter)->PrintMargins() == lCase.Printer);
    EXPECT_TRUE(lRead->Media()->GetItem(cmPDF)->PrintMargins() == lCase.Pdf);
    EXPECT_EQ(lRead->OrientationLandscape(), lCase.PdfLandscape);
    // These media have no page set-up in the dialog, and their margins must survive the save
    // untouched.
    for (const TMediaType lOther : {cmText, cmCSV, cmMail})
      EXPECT_TRUE(lRead->Media()->GetItem(lOther)->PrintMargins() == cDefault) << int(lOther);
  }

  // Cancel writes nothing.
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  const QByteArray lFile = FileBytes(*lMain);
  {
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    lCore.PageSetup(odmpPdf).MarginTop = 10;
    lCore.PageSetup(odmpPdf).Landscape = true;
    lCore.Cancel();
  }
  EXPECT_EQ(FileBytes(*lMain), lFile);
  // The CSV page has no page set-up, and asking for one throws instead of handing out values that
  // would never be saved.
  EXPECT_THROW(TOptionsDialogCore(lMain.get()).PageSetup(odmpCsv), EInvalidArgumentValue);

  // A printer with an orientation: read at Load, given back on OK; without one, untouched.
  for (const bool lHasPrinter : {true, false}) {
    SCOPED_TRACE(lHasPrinter ? "printer" : "no printer");
    bool lPrinterLandscape = true;
    int lWrites = 0;
    TOptionsDialogCore lCore(lMain.get());
    // The first callback fills in the orientation and returns whether a printer is there; the
    // second receives the new orientation. Load calls the first, so both must be installed before
    // it. They capture locals by reference that are declared before the core and so outlive it.
    lCore.SetPrinterOrientationAccess({[&](bool& pLandscape) {
                                         pLandscape = lPrinterLandscape;
                                         return lHasPrinter;
                                       },
                                       [&](bool pLandscape) {
                                         lPrinterLandscape = pLandscape;
                                         ++lWrites;
                                       }});
    lCore.Load();
    EXPECT_EQ(lCore.PageSetup(odmpPrinter).OrientationAvailable, lHasPrinter);
    // The reading callback reports landscape even when it returns false. Expecting false here
    // without a printer shows that its output is then ignored.
    EXPECT_EQ(lCore.PageSetup(odmpPrinter).Landscape, lHasPrinter);
    lCore.PageSetup(odmpPrinter).Landscape = false;
    ASSERT_TRUE(lCore.Save());
    EXPECT_EQ(lWrites, lHasPrinter ? 1 : 0);
    // The orientation starts as true. With a printer the saved false arrives, without one nothing
    // is written and it stays true, so the result is the opposite of lHasPrinter in both rounds.
    EXPECT_EQ(lPrinterLandscape, !lHasPrinter);
  }
}

TEST(OptionsDialogNavigation, PagesFallBackToTheFirstVisibleOneAndHeadersNameTheGroup)
{
  ASSERT_EQ(TOptionsDialogCore::Items().size(), cOptDlgMenuPageCount);
  // A page number doubles as an index into the item list, so the item at position i must describe
  // page i. Inserting a page in only one of the two places breaks this.
  for (int lIndex = 0; lIndex < cOptDlgMenuPageCount; ++lIndex)
    EXPECT_EQ(TOptionsDialogCore::Items().at(lIndex).Page, lIndex);
  // An index below or beyond the list leads to the View page, while a valid visible page is
  // returned as it is.
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(-1), odmpView);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(99), odmpView);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpCharts), odmpCharts);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpEmail), odmpEmail);
  // Every page has something to edit: the export pages their medium frames, the file groups
  // page its editor.
  for (int lIndex = 0; lIndex < cOptDlgMenuPageCount; ++lIndex)
    EXPECT_TRUE(TOptionsDialogCore::IsItemVisible(lIndex)) << lIndex;
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpPrinter), odmpPrinter);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpContextMenu), odmpContextMenu);
  EXPECT_TRUE(TOptionsDialogCore::IsItemVisible(odmpFileGroups));
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpFileGroups), odmpFileGroups);
  // The header names the group a page belongs to and not the page itself: the directory tree page
  // shows View, the filter page Scan.
  EXPECT_EQ(TOptionsDialogCore::HeaderTitle(odmpDirectoryTree), QStringLiteral("Options - View"));
  EXPECT_EQ(TOptionsDialogCore::HeaderTitle(odmpFilter), QStringLiteral("Options - Scan"));
  EXPECT_EQ(TOptionsDialogCore::HeaderTitle(odmpStart), QStringLiteral("Options - System"));
}

TEST_F(OptionsDialogCoreTest, TheSignInFrameShowsAndSavesItsRegistryValuesOnOkOnly)
{
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  EXPECT_EQ(lCore.SignInFrame().RedirectURIHint, QStringLiteral("Korvalin://auth"));
  EXPECT_EQ(TAzureConfigFrameCore::ApplicationIDHint(), QStringLiteral("xxxxxxxx-yyyy-xxxx-yyyy-xxxxxxxxxxxx"));
  EXPECT_TRUE(lCore.SignInFrame().ApplicationID.isEmpty());
  lCore.SignInFrame().ApplicationID = QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-001122334455");
  lCore.Cancel();
  EXPECT_TRUE(ReadBack()->AADApplicationID().isEmpty());

  lCore.Load();
  // The blanks around the identifier are deliberate: they show that the value is stored without
  // trimming.
  lCore.SignInFrame().ApplicationID = QStringLiteral(" 0f1e2d3c-aaaa-bbbb-cccc-001122334455 ");
  lCore.SignInFrame().RedirectURI = QStringLiteral("korvalin://auth/");
  ASSERT_TRUE(lCore.Save());
  const Ref<TGlobalOptions> lRead = ReadBack();
  EXPECT_EQ(lRead->AADApplicationID(), QStringLiteral(" 0f1e2d3c-aaaa-bbbb-cccc-001122334455 ")); // as typed
  EXPECT_EQ(lRead->AADRedirectURI(), QStringLiteral("korvalin://auth/"));
  // These values live in the registry, so the settings file must not contain even a part of the
  // identifier after a save.
  EXPECT_FALSE(FileBytes(*lMain).contains("0f1e2d3c")); // no settings-file value
  // Emptied edits write empty values.
  lCore.Load();
  EXPECT_EQ(lCore.SignInFrame().RedirectURI, QStringLiteral("korvalin://auth/"));
  lCore.SignInFrame().ApplicationID.clear();
  lCore.SignInFrame().RedirectURI.clear();
  ASSERT_TRUE(lCore.Save());
  EXPECT_TRUE(ReadBack()->AADApplicationID().isEmpty());
  EXPECT_TRUE(ReadBack()->AADRedirectURI().isEmpty());
}

TEST(OptionsDialogDateFormats, EntriesShowTheMomentInEachOfferedFormatInOrder)
{
  // Month, day, hour, minute and second all have one digit, so a format that fails to pad shows
  // up: the ISO text must begin with 2026-03-09.
  const TDateTime lMoment = EncodeDateTime(2026, 3, 9, 7, 5, 4, 0);
  // An empty set of formats means the three defaults, which do not include the ISO format.
  const QList<TDateFormatEntry> lDefaults = DateFormatEntries(TDateFormats{}, lMoment);
  ASSERT_EQ(lDefaults.size(), 3);
  EXPECT_EQ(lDefaults[0].Format, dfDate);
  EXPECT_EQ(lDefaults[1].Format, dfDateTimeShort);
  EXPECT_EQ(lDefaults[2].Format, dfDateTimeLong);
  // The set names the ISO format first, yet the entries must come back in the fixed order of the
  // formats, with the date first.
  const QList<TDateFormatEntry> lOffered = DateFormatEntries(TDateFormats{dfDateTimeISO, dfDate}, lMoment);
  ASSERT_EQ(lOffered.size(), 2);
  EXPECT_EQ(lOffered[0].Format, dfDate);
  EXPECT_EQ(lOffered[1].Format, dfDateTimeISO);
  EXPECT_TRUE(lOffered[1].Text.startsWith(QStringLiteral("2026-03-09"))) << lOffered[1].Text.toStdString();
  // The expected text is computed with the same format lookup instead of being spelled out, so the
  // check does not depend on the regional settings of the machine.
  for (const TDateFormatEntry& lEntry : lDefaults + lOffered)
    EXPECT_EQ(lEntry.Text, FormatDateTime(TDateUtils::GetDateFormat(lEntry.Format), lMoment));
  // The Display page offers the four formats, as examples, item i standing for format i.
  for (const TOptionBinding& lBinding : TOptionsDialogCore::Bindings(odmpView)) {
    if (lBinding.Property != "DateTimeFormat")
      continue;
    ASSERT_EQ(lBinding.Items.size(), 4);
    EXPECT_EQ(lBinding.Ordinals, (QList<int>{dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO}));
    EXPECT_NE(lBinding.Items[0], lBinding.Items[3]);
  }
}

} // namespace

// The Display page's application mode: the button a level checks, the standard set a click
// (or a load that checks another button than Normal) puts into the working copy, the export
// frames' expert groups, and the level written on OK only.
TEST_F(OptionsDialogCoreTest, TheApplicationModeSetsTheLevelsStandardSetAndIsWrittenOnOkOnly)
{
  // Stored is the level in the settings and Mode the button that must appear checked for it. They
  // differ for levels without a button: Restricted shows as Simple and Custom as Expert.
  struct TCase
  {
    TUILevel Stored;
    TUILevel Mode;
  };
  const std::vector<TCase> lCases = {{TUILevel::Restricted, TUILevel::Simple},
                                     {TUILevel::Simple, TUILevel::Simple},
                                     {TUILevel::Normal, TUILevel::Normal},
                                     {TUILevel::Expert, TUILevel::Expert},
                                     {TUILevel::Custom, TUILevel::Expert}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TUILevelHelper::ToString(lCase.Stored).toStdString());
    const Ref<TGlobalOptions> lMain = WrittenSettings();
    // Custom: the Normal set and one flag of Expert's only.
    Ref<IUIOptions> lStored =
        TUILevelHelper::UIOptions(lCase.Stored == TUILevel::Custom ? TUILevel::Normal : lCase.Stored);
    // The level is derived from the flags. Normal plus one flag that only Expert has matches no
    // standard set and so counts as Custom. This needs Expert to have at least one flag that
    // Normal lacks.
    if (lCase.Stored == TUILevel::Custom)
      lStored->Add(
          *(TUILevelHelper::OptionSet(TUILevel::Expert) - TUILevelHelper::OptionSet(TUILevel::Normal)).begin());
    lMain->SetInternalUILevelOptions(lStored.get());
    ASSERT_EQ(lMain->InternalUILevelOptions()->GetUILevel(), lCase.Stored);

    TOptionsDialogCore lCore(lMain.get());
    EXPECT_EQ(lCore.ApplicationMode(), lCase.Mode); // before Load: the settings in force
    lCore.Load();
    EXPECT_EQ(lCore.ApplicationMode(), lCase.Mode);
    EXPECT_EQ(lCore.ExpertMode(), lCase.Mode == TUILevel::Expert);
    EXPECT_EQ(lCore.MediaFrame(odmpHtml)->ExpertMode(), lCase.Mode == TUILevel::Expert);
    EXPECT_EQ(lMain->InternalUILevelOptions()->GetUILevel(), lCase.Stored); // untouched until OK

    // The order takes expert mode from on to off. The PDF frame must follow each click at once,
    // without a new Load.
    for (TUILevel lClicked : {TUILevel::Expert, TUILevel::Simple, TUILevel::Normal}) {
      lCore.SetApplicationMode(lClicked);
      EXPECT_EQ(lCore.ApplicationMode(), lClicked);
      EXPECT_EQ(lCore.MediaFrame(odmpPdf)->ExpertMode(), lClicked == TUILevel::Expert);
    }
    lCore.SetApplicationMode(TUILevel::Expert);
    lCore.Cancel();
    EXPECT_EQ(lMain->InternalUILevelOptions()->GetUILevel(), lCase.Stored);

    // A fresh Load is needed after Cancel, because SetApplicationMode works on a loaded copy and
    // throws without one.
    lCore.Load();
    lCore.SetApplicationMode(TUILevel::Simple);
    ASSERT_TRUE(lCore.Save());
    EXPECT_EQ(lMain->InternalUILevelOptions()->GetUILevel(), TUILevel::Simple);
    EXPECT_EQ(ReadBack()->InternalUILevelOptions()->GetUILevel(), TUILevel::Simple);
  }
  const Ref<TGlobalOptions> lMain = WrittenSettings();
  TOptionsDialogCore lCore(lMain.get());
  EXPECT_THROW(lCore.SetApplicationMode(TUILevel::Expert), EInvalidOperation); // nothing loaded
  lCore.Load();
  // Custom and Restricted can be stored but not chosen, so setting either is refused even with a
  // loaded copy.
  EXPECT_THROW(lCore.SetApplicationMode(TUILevel::Custom), EInvalidArgumentValue);
  EXPECT_THROW(lCore.SetApplicationMode(TUILevel::Restricted), EInvalidArgumentValue);
}
