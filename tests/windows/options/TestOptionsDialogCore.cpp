// The options dialog's core: every setting a page edits reaches "GlobalOptions.xml" with the
// value its control was given, and only that one; Cancel leaves the file as it was; the
// navigation falls back to a visible page.
#include "core/files/Qiv.PathUtils.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class OptionsDialogCoreTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    TPath::InvalidateSpecialFolderLists();
  }
  void TearDown() override
  {
    SetMainSettings(nullptr);
    TSettingsTestBase::TearDown();
    TPath::InvalidateSpecialFolderLists();
  }
  // Main settings that were written once, so the file exists.
  static Ref<TGlobalOptions> WrittenSettings()
  {
    const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
    lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
    lOptions->WriteOptions();
    return lOptions;
  }
  // The settings as a new main settings object reads them from the file.
  static Ref<TGlobalOptions> ReadBack()
  {
    const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
    lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
    return lOptions;
  }
  static QByteArray FileBytes(const TGlobalOptions& pOptions)
  {
    QFile lFile(pOptions.XMLFileName());
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
  // A value for the control other than the one it shows.
  static QVariant OtherValue(const TOptionBinding& pBinding, const QVariant& pCurrent)
  {
    switch (pBinding.Kind) {
    case TOptionControlKind::Check: return !pCurrent.toBool();
    case TOptionControlKind::Number:
      return pCurrent.toInt() == pBinding.Minimum + 1 ? pBinding.Minimum + 2 : pBinding.Minimum + 1;
    case TOptionControlKind::Choice:
    case TOptionControlKind::Radio:
      for (int lOrdinal : pBinding.Ordinals)
        if (lOrdinal != pCurrent.toInt())
          return lOrdinal;
      return pCurrent;
    case TOptionControlKind::Text: return pCurrent.toString() + QStringLiteral(" <changed> & \"quoted\"");
    }
    return pCurrent;
  }
};

TEST_F(OptionsDialogCoreTest, EveryBoundSettingIsAPublishedPropertyOfTheMainSettingsOnce)
{
  const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
  lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
  QSet<QByteArray> lSeen;
  QSet<QString> lControls;
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    const int lIndex = lOptions->metaObject()->indexOfProperty(lBinding.Property.constData());
    ASSERT_GE(lIndex, 0) << lBinding.Property.constData();
    EXPECT_TRUE(lOptions->metaObject()->property(lIndex).isWritable()) << lBinding.Property.constData();
    EXPECT_FALSE(lSeen.contains(lBinding.Property)) << lBinding.Property.constData();
    lSeen.insert(lBinding.Property);
    const QStringList lNames =
        lBinding.Kind == TOptionControlKind::Radio ? lBinding.Controls : QStringList{lBinding.Control};
    for (const QString& lName : lNames) {
      EXPECT_FALSE(lControls.contains(lName)) << lName.toStdString();
      lControls.insert(lName);
    }
    EXPECT_FALSE(lBinding.Caption.isEmpty()) << lBinding.Property.constData();
    EXPECT_EQ(lBinding.Items.size(), lBinding.Ordinals.size()) << lBinding.Property.constData();
  }
}

// One case per bound setting: only that value changes in the file.
TEST_F(OptionsDialogCoreTest, OkWritesExactlyTheChangedSettingIntoTheFile)
{
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    SCOPED_TRACE(lBinding.Property.constData());
    QFile::remove(WrittenSettings()->XMLFileName());
    const Ref<TGlobalOptions> lMain = WrittenSettings();
    TOptionsDialogCore lCore(lMain.get());
    lCore.Load();
    QMap<QByteArray, QVariant> lBefore;
    for (const TOptionBinding& lOther : TOptionsDialogCore::AllBindings())
      lBefore.insert(lOther.Property, lCore.Value(lOther.Property));
    const QVariant lNew = OtherValue(lBinding, lCore.Value(lBinding.Property));
    ASSERT_NE(lNew, lCore.Value(lBinding.Property));
    lCore.SetValue(lBinding.Property, lNew);
    ASSERT_TRUE(lCore.Save());

    const Ref<TGlobalOptions> lRead = ReadBack();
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
  const bool lShowErrors = !lMain->ShowErrors();
  ASSERT_TRUE(lCore.Save());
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
  lCore.SetValue("MaximumThreads", 1000);
  EXPECT_EQ(lCore.Value("MaximumThreads").toInt(), 64);
  lCore.SetValue("MaximumThreads", -3);
  EXPECT_EQ(lCore.Value("MaximumThreads").toInt(), 1);
  // tpHighest and tpTimeCritical are no choice of the page.
  EXPECT_THROW(lCore.SetValue("ThreadPriority", 5), EInvalidArgumentValue);
  EXPECT_THROW(lCore.SetValue("NoSuchSetting", 1), EInvalidArgumentValue);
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
  lCore.Save();
  EXPECT_EQ(ReadBack()->UIStyle(), TUIStyle::Auto);
}

TEST(OptionsDialogNavigation, PagesFallBackToTheFirstVisibleOneAndHeadersNameTheGroup)
{
  ASSERT_EQ(TOptionsDialogCore::Items().size(), cOptDlgMenuPageCount);
  for (int lIndex = 0; lIndex < cOptDlgMenuPageCount; ++lIndex)
    EXPECT_EQ(TOptionsDialogCore::Items().at(lIndex).Page, lIndex);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(-1), odmpView);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(99), odmpView);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpCharts), odmpCharts);
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpEmail), odmpEmail);
  // A page with nothing of its own to edit yet is hidden.
  EXPECT_FALSE(TOptionsDialogCore::IsItemVisible(odmpFileGroups));
  EXPECT_EQ(TOptionsDialogCore::UsablePageIndex(odmpFileGroups), odmpView);
  EXPECT_EQ(TOptionsDialogCore::HeaderTitle(odmpDirectoryTree), QStringLiteral("Options - View"));
  EXPECT_EQ(TOptionsDialogCore::HeaderTitle(odmpFilter), QStringLiteral("Options - Scan"));
  EXPECT_EQ(TOptionsDialogCore::HeaderTitle(odmpStart), QStringLiteral("Options - System"));
}

} // namespace
