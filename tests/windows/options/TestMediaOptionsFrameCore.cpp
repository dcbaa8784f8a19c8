// The export medium frame's core: each value its controls edit reaches the medium's settings
// in "GlobalOptions.xml" and nothing else of any medium changes; a frame never shown writes
// nothing; the rules of the units, the charts, the export depth and the column widths.
#include "core/base/Qiv.Exceptions.h"
#include "settings/Korvalin.Options.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/windows/options/OptionsEditsTestSupport.h"
#include "windows/options/Qiv.UI.MediaOptions.Frame.Core.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The media the edit test runs through, both as the edited medium and as the neighbours that have
// to stay as they were. A medium missing here is neither edited nor watched for side effects by
// that test.
constexpr TMediaType cFrameMedia[] = {cmPrinter, cmPDF, cmExcel, cmHTML, cmCSV, cmXML, cmSQLite, cmText, cmMail};

class MediaOptionsFrameCoreTest : public TSettingsTestBase
{
protected:
  // Main settings written afresh: the file of an earlier case is removed first.
  static Ref<TGlobalOptions> FreshSettings()
  {
    {
      // This object serves to learn the file's path. Without sbdNever its destruction could save
      // the options and bring the removed file back. The inner block ends its life before
      // WrittenSettings starts.
      const Ref<TGlobalOptions> lOld = Make<TGlobalOptions>();
      lOld->SetSaveOptionsBeforeDestroy(sbdNever);
      QFile::remove(lOld->XMLFileName());
    }
    return WrittenSettings();
  }
  // Every value of a medium's settings that the frame edits, as one comparable text.
  static std::string Snapshot(TMediaSettings& pMedium)
  {
    const TRecursionLevel lLevel = pMedium.RecursionLevel();
    QStringList lIds;
    for (const QUuid& lId : pMedium.PresenterIDs())
      lIds.append(lId.toString());
    // The ids are joined in stored order, so the same ids in another order count as a difference.
    // No edit below touches the margins; they are included to catch a save that disturbs them.
    // Their own %1 to %4 are filled in before the text goes into %14.
    return QStringLiteral("header=%1 units=%2 unit=%3 links=%4 expandable=%5 separator=%6 details=%7 bold=%8 "
                          "ids=%9 level=%10/%11/%12/%13 margins=%14")
        .arg(pMedium.HeaderSettings().ToMask())
        .arg(pMedium.IncludeUnits())
        .arg(int(pMedium.SizeUnit()))
        .arg(int(pMedium.UseHyperLinks()))
        .arg(pMedium.ExpandableReport())
        .arg(int(pMedium.ListSeparatorEnum()))
        .arg(pMedium.UseDetailsViewColumns())
        .arg(pMedium.UseBoldTextAndColors())
        .arg(lIds.join(u','))
        .arg(TMetaDataHelper::GetCaption(lLevel.MetaData))
        .arg(lLevel.Value)
        .arg(lLevel.IncludeExpandedOnly)
        .arg(lLevel.HierarchicalObjectTypes.Bits())
        .arg(QStringLiteral("%1,%2,%3,%4")
                 .arg(pMedium.PrintMargins().Left)
                 .arg(pMedium.PrintMargins().Top)
                 .arg(pMedium.PrintMargins().Right)
                 .arg(pMedium.PrintMargins().Bottom))
        .toStdString();
  }
  static std::string SnapshotOf(TGlobalOptions& pOptions, TMediaType pMedia)
  {
    return Snapshot(*pOptions.Media()->GetItem(pMedia));
  }
  // Looks a box up by its presenter id, so the cases do not depend on the order of the boxes. An
  // unknown id gives -1, which SetPresenterChecked rejects with an exception.
  static int BoxOf(const TPresenterID& pId)
  {
    for (int lIndex = 0; lIndex < TMediaOptionsFrameCore::PresenterBoxes().size(); ++lIndex)
      if (TMediaOptionsFrameCore::PresenterBoxes().at(lIndex).Id == pId)
        return lIndex;
    return -1;
  }
  // Does to the stored ids what ticking or clearing a box should do. A newly ticked id goes to the
  // end, and the snapshots compare that order with the frame's result.
  static void Toggle(TPresenterIDs& pIds, const TPresenterID& pId)
  {
    if (pIds.contains(pId))
      pIds.removeAll(pId);
    else
      pIds.append(pId);
  }
  // The visible column ids of pMedia, in order.
  static QStringList VisibleColumns(IViewTypeColumns* pColumns, TMediaType pMedia)
  {
    QStringList lIds;
    // The enumerator starts in front of the first column, so MoveNext has to come before
    // GetCurrent. A medium without visible columns gives an empty list.
    const Ref<IEnumerator<Ref<IColumn>>> lColumns = pColumns->GetVisibleEnumerator(pMedia);
    while (lColumns->MoveNext())
      lIds.append(TMetaDataHelper::GetCaption(lColumns->GetCurrent()->GetMetaData()));
    return lIds;
  }
};

// One edit of the frame, the part that must be shown for it, and what it does to the
// medium's settings.
struct TFrameEdit
{
  const char* Name;
  // A medium whose frame does not show this part skips the edit.
  TMediaFramePart Part;
  std::function<void(TMediaOptionsFrameCore&)> Edit;
  // Makes the same change directly on a copy of the medium's settings, without the frame's code,
  // so both ways must end in the same snapshot.
  std::function<void(TMediaSettings&)> Expect;
};

// One round per medium and edit: snapshot the media, make the expected change on a copy, load the
// frame, edit, save, write the file and compare what is read back. Going through the file catches
// values that reach the settings object but are lost when written or read.
TEST_F(MediaOptionsFrameCoreTest, EachEditReachesTheFileForItsMediumAndChangesNothingElse)
{
  // Toggles flip the value they find, so they make a difference whatever the default is. Edits
  // with a fixed value, such as suMega, lsPipe or level 3, need a default other than that; the
  // assertion on the expected snapshot reports it if the two agree.
  const TFrameEdit cEdits[] = {
      {"IncludeHeader", TMediaFramePart::Header, [](auto& f) { f.SetIncludeHeader(!f.IncludeHeader()); },
       [](TMediaSettings& s) { s.SetIncludeHeader(!s.IncludeHeader()); }},
      {"IncludeUnits", TMediaFramePart::Units, [](auto& f) { f.SetIncludeUnits(!f.IncludeUnits()); },
       [](TMediaSettings& s) { s.SetIncludeUnits(!s.IncludeUnits()); }},
      {"SizeUnit", TMediaFramePart::Units, [](auto& f) { f.SetSizeUnit(suMega); },
       [](TMediaSettings& s) { s.SetSizeUnit(suMega); }},
      {"UseBoldTextAndColors", TMediaFramePart::BoldText,
       [](auto& f) { f.SetUseBoldTextAndColors(!f.UseBoldTextAndColors()); },
       [](TMediaSettings& s) { s.SetUseBoldTextAndColors(!s.UseBoldTextAndColors()); }},
      {"UseHyperLinks", TMediaFramePart::Hyperlinks, [](auto& f) { f.SetUseHyperLinks(hetClickableAndColorized); },
       [](TMediaSettings& s) { s.SetUseHyperLinks(hetClickableAndColorized); }},
      {"ExpandableReport", TMediaFramePart::Collapsible, [](auto& f) { f.SetExpandableReport(!f.ExpandableReport()); },
       [](TMediaSettings& s) { s.SetExpandableReport(!s.ExpandableReport()); }},
      {"ListSeparatorEnum", TMediaFramePart::ListSeparator, [](auto& f) { f.SetListSeparator(lsPipe); },
       [](TMediaSettings& s) { s.SetListSeparatorEnum(lsPipe); }},
      {"UseDetailsViewColumns", TMediaFramePart::ColumnChoice,
       [](auto& f) { f.SetUseDetailsViewColumns(!f.UseDetailsViewColumns()); },
       [](TMediaSettings& s) { s.SetUseDetailsViewColumns(!s.UseDetailsViewColumns()); }},
      {"PieChart", TMediaFramePart::Charts,
       [](auto& f) {
         const int lBox = BoxOf(PresenterIDPieChart);
         f.SetPresenterChecked(lBox, !f.IsPresenterChecked(lBox));
       },
       [](TMediaSettings& s) {
         TPresenterIDs lIds = s.PresenterIDs();
         Toggle(lIds, PresenterIDPieChart);
         s.SetPresenterIDs(lIds);
       }},
      {"TopFilesList", TMediaFramePart::Lists,
       [](auto& f) {
         const int lBox = BoxOf(PresenterIDTopFilesList);
         f.SetPresenterChecked(lBox, !f.IsPresenterChecked(lBox));
       },
       [](TMediaSettings& s) {
         TPresenterIDs lIds = s.PresenterIDs();
         Toggle(lIds, PresenterIDTopFilesList);
         s.SetPresenterIDs(lIds);
       }},
      {"RecursionLevel by level", TMediaFramePart::ExportDepth,
       [](auto& f) {
         // The kind of depth is chosen before its value. The expected level below keeps the object
         // types, because a new depth must not change which elements are exported.
         f.SetExportDepth(edRecursionLevel);
         f.SetRecursionLevel(3);
       },
       [](TMediaSettings& s) {
         s.SetRecursionLevel(TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_DirLevel), 3, false,
                                                     s.IncludedObjectTypes(), nullptr));
       }},
      {"RecursionLevel by size", TMediaFramePart::ExportDepth,
       [](auto& f) {
         // 5 << 30 is 5 * 1073741824 = 5368709120 bytes, too large for a 32-bit int, so the 5 is
         // widened before the shift.
         f.SetExportDepth(edSizeRecursionLevel);
         f.SetRecursionSize(int64_t(5) << 30);
       },
       [](TMediaSettings& s) {
         // A recursion level carries one number for both kinds of depth, and the column id passed
         // with it tells them apart: vt_DirLevel for a level count, vt_Size for bytes.
         s.SetRecursionLevel(TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_Size), double(int64_t(5) << 30),
                                                     false, s.IncludedObjectTypes(), nullptr));
       }},
      {"RecursionLevel visible only", TMediaFramePart::ExportDepth,
       [](auto& f) {
         // Goes to the full tree if the frame already stands on visible elements, so the edit
         // flips IncludeExpandedOnly from either start.
         f.SetExportDepth(f.ExportDepth() == edExpandedFoldersOnly ? edFullExpand : edExpandedFoldersOnly);
       },
       [](TMediaSettings& s) { s.SetIncludeExpandedOnly(!s.IncludeExpandedOnly()); }},
      {"Single Files", TMediaFramePart::ExportedElements, [](auto& f) { f.SetSingleFiles(!f.SingleFiles()); },
       [](TMediaSettings& s) {
         THierarchicalObjectTypes lTypes = s.IncludedObjectTypes();
         lTypes.Contains(htFile) ? lTypes.Exclude(htFile) : lTypes.Include(htFile);
         s.SetIncludedObjectTypes(lTypes);
       }},
      {"[Files] node", TMediaFramePart::ExportedElements, [](auto& f) { f.SetFilesNode(!f.FilesNode()); },
       [](TMediaSettings& s) {
         THierarchicalObjectTypes lTypes = s.IncludedObjectTypes();
         lTypes.Contains(htFileCollection) ? lTypes.Exclude(htFileCollection) : lTypes.Include(htFileCollection);
         s.SetIncludedObjectTypes(lTypes);
       }},
  };
  for (const TMediaType lMedia : cFrameMedia) {
    for (const TFrameEdit& lEdit : cEdits) {
      // A new frame for each edit: one that has been loaded before would load at the hand-over
      // itself and have nothing pending for the LoadPending assertion below.
      TMediaOptionsFrameCore lFrame(lMedia);
      // Expert mode brings in the Units part, which is hidden otherwise; without it the two unit
      // edits would be skipped.
      lFrame.SetExpertMode(true);
      if (!lFrame.IsGroupVisible(lEdit.Part))
        continue;
      SCOPED_TRACE(std::to_string(int(lMedia)) + " " + lEdit.Name);
      const Ref<TGlobalOptions> lSettings = FreshSettings();
      QMap<int, std::string> lBefore;
      for (const TMediaType lOther : cFrameMedia)
        lBefore.insert(lOther, SnapshotOf(*lSettings, lOther));
      const Ref<TMediaSettings> lExpected = Make<TMediaSettings>(lSettings->Media()->GetItem(lMedia).get());
      // The text medium offers no default separator: it shows and saves "Space".
      if (lMedia == cmText && lExpected->ListSeparatorEnum() == lsDefault)
        lExpected->SetListSeparatorEnum(lsSpace);
      // Runs after the separator adjustment, so that the separator edit has the last word.
      lEdit.Expect(*lExpected);
      // An edit that equals the value already stored would let the comparison below pass even if
      // the frame wrote nothing.
      ASSERT_NE(Snapshot(*lExpected), lBefore.value(lMedia)) << "the edit changes nothing";

      lFrame.ApplyOptionsToFrame(lSettings.get());
      // ApplyOptionsToFrame leaves the settings pending in a new frame. Without this call the save
      // further down would write nothing and the edit would be lost.
      ASSERT_TRUE(lFrame.LoadPending());
      lEdit.Edit(lFrame);
      lFrame.ApplyFrameToOptions(lSettings.get());
      lSettings->WriteOptions();

      const Ref<TGlobalOptions> lRead = ReadBack();
      EXPECT_EQ(SnapshotOf(*lRead, lMedia), Snapshot(*lExpected));
      for (const TMediaType lOther : cFrameMedia)
        if (lOther != lMedia) {
          EXPECT_EQ(SnapshotOf(*lRead, lOther), lBefore.value(lOther)) << int(lOther);
        }
    }
  }
}

TEST_F(MediaOptionsFrameCoreTest, AFrameNeverShownWritesNothingAndResetDropsTheSettings)
{
  const Ref<TGlobalOptions> lSettings = FreshSettings();
  const Ref<TMediaSettings> lCsv = lSettings->Media()->GetItem(cmCSV);
  lCsv->SetListSeparatorEnum(lsPipe);
  lCsv->SetSizeUnit(suGiga);
  lCsv->SetPresenterIDs({PresenterIDTopFilesList});
  const std::string lBefore = Snapshot(*lCsv);

  TMediaOptionsFrameCore lFrame(cmCSV);
  // The settings are handed over but wait: HasPendingOptions is true and IsLoaded false until
  // LoadPending runs, and a save in this state has to leave the medium alone.
  lFrame.ApplyOptionsToFrame(lSettings.get());
  EXPECT_TRUE(lFrame.HasPendingOptions());
  EXPECT_FALSE(lFrame.IsLoaded());
  lFrame.ApplyFrameToOptions(lSettings.get());
  EXPECT_EQ(Snapshot(*lCsv), lBefore);

  // Reset also drops options that are still waiting, so LoadPending reports that there is nothing
  // to load.
  lFrame.Reset();
  EXPECT_FALSE(lFrame.HasPendingOptions());
  EXPECT_FALSE(lFrame.LoadPending());
  lFrame.ApplyFrameToOptions(lSettings.get());
  EXPECT_EQ(Snapshot(*lCsv), lBefore);

  // Once loaded, a later hand-over loads at once.
  lFrame.ApplyOptionsToFrame(lSettings.get());
  ASSERT_TRUE(lFrame.LoadPending());
  EXPECT_EQ(lFrame.ListSeparator(), lsPipe);
  lCsv->SetListSeparatorEnum(lsTab);
  lFrame.ApplyOptionsToFrame(lSettings.get());
  EXPECT_TRUE(lFrame.IsLoaded());
  EXPECT_FALSE(lFrame.HasPendingOptions());
  EXPECT_EQ(lFrame.ListSeparator(), lsTab);
}

TEST_F(MediaOptionsFrameCoreTest, LoadingShowsStoredValuesByTheFramesRules)
{
  const Ref<TGlobalOptions> lSettings = FreshSettings();
  const TShellColumnId lLevel = TViewTypeHelper::ToMetaData(vt_DirLevel);
  struct TCase
  {
    const char* Name;
    TMediaType Media;
    // Writes straight into the medium's settings, so what Shown sees comes from loading and not
    // from a setter of the frame.
    std::function<void(TMediaSettings&)> Store;
    std::function<bool(const TMediaOptionsFrameCore&)> Shown;
  };
  // The level 2147483647, the largest 32-bit int, stands for no limit and shows as the full tree
  // instead of a number, while level 4 shows as itself.
  const TCase cCases[] = {
      {"the default separator on text is Space", cmText, [](auto& s) { s.SetListSeparatorEnum(lsDefault); },
       [](auto& f) { return f.ListSeparator() == lsSpace; }},
      {"the default separator on CSV stays", cmCSV, [](auto& s) { s.SetListSeparatorEnum(lsDefault); },
       [](auto& f) { return f.ListSeparator() == lsDefault; }},
      {"an unlimited level is the full tree", cmPrinter,
       [&](auto& s) { s.SetRecursionLevel(TRecursionLevel::Create(lLevel, 2147483647, false, {htFolder}, nullptr)); },
       [](auto& f) { return f.ExportDepth() == edFullExpand && !f.FilesNode() && !f.SingleFiles(); }},
      {"a level", cmPDF,
       [&](auto& s) {
         s.SetRecursionLevel(TRecursionLevel::Create(lLevel, 4, false, {htFolder, htFile}, nullptr));
       },
       [](auto& f) { return f.ExportDepth() == edRecursionLevel && f.RecursionLevel() == 4 && f.SingleFiles(); }},
      {"visible elements only", cmCSV,
       [&](auto& s) {
         // The flag for visible elements wins over the level: 2 is stored as well, yet the frame
         // shows edExpandedFoldersOnly.
         s.SetRecursionLevel(TRecursionLevel::Create(lLevel, 2, true, {htFolder, htFileCollection}, nullptr));
       },
       [](auto& f) { return f.ExportDepth() == edExpandedFoldersOnly && f.FilesNode(); }},
      {"a size", cmText,
       [](auto& s) {
         // A size may be stored with a fraction, while the frame shows whole bytes: 1048576.4
         // becomes 1048576.
         s.SetRecursionLevel(
             TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_Size), 1048576.4, false, {htFolder}, nullptr));
       },
       [](auto& f) { return f.ExportDepth() == edSizeRecursionLevel && f.RecursionSize() == 1048576; }},
      {"automatic units include the units", cmExcel,
       [](auto& s) {
         // The stored false is overruled at loading: with suAuto the frame shows the units as
         // included and locks the box.
         s.SetIncludeUnits(false);
         s.SetSizeUnit(suAuto);
       },
       [](auto& f) { return f.SizeUnit() == suAuto && f.IncludeUnits() && !f.IsIncludeUnitsEnabled(); }},
      {"the charts of the ids", cmHTML,
       [](auto& s) {
         s.SetPresenterIDs({PresenterIDBarChart, PresenterIDUsersList});
       },
       [](auto& f) {
         // Counting the ticked boxes shows that none is on besides the two checked by id.
         int lChecked = 0;
         for (int lIndex = 0; lIndex < TMediaOptionsFrameCore::PresenterBoxes().size(); ++lIndex)
           lChecked += f.IsPresenterChecked(lIndex);
         return lChecked == 2 && f.IsPresenterChecked(BoxOf(PresenterIDBarChart)) &&
                f.IsPresenterChecked(BoxOf(PresenterIDUsersList));
       }},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // The cases share one settings object. CSV and text occur twice, but the second case of each
    // checks a different value than the first, so what the first left behind does not matter.
    lCase.Store(*lSettings->Media()->GetItem(lCase.Media));
    TMediaOptionsFrameCore lFrame(lCase.Media);
    lFrame.ApplyOptionsToFrame(lSettings.get());
    ASSERT_TRUE(lFrame.LoadPending());
    EXPECT_TRUE(lCase.Shown(lFrame));
  }
}

TEST_F(MediaOptionsFrameCoreTest, UnitsChartsAndSeparatorsFollowTheirRules)
{
  TMediaOptionsFrameCore lFrame(cmPrinter);
  lFrame.SetIncludeUnits(false);
  // Choosing suAuto switches IncludeUnits on and locks it. Setting it to false is then ignored
  // until another unit, here suKilo, is chosen.
  lFrame.SetSizeUnit(suAuto);
  EXPECT_TRUE(lFrame.IncludeUnits());
  EXPECT_FALSE(lFrame.IsIncludeUnitsEnabled());
  lFrame.SetIncludeUnits(false);
  EXPECT_TRUE(lFrame.IncludeUnits());
  lFrame.SetSizeUnit(suKilo);
  lFrame.SetIncludeUnits(false);
  EXPECT_FALSE(lFrame.IncludeUnits());
  // One caption per unit, read by the enum value, so suDefault has to remain the last enumerator
  // and a new unit needs its caption at the matching place.
  EXPECT_EQ(TMediaOptionsFrameCore::SizeUnitCaptions().size(), int(suDefault) + 1);
  EXPECT_EQ(TMediaOptionsFrameCore::SizeUnitCaptions().at(suKilo), QStringLiteral("KB"));

  // Unchecking the only chart or list checks the directory tree again.
  for (int lIndex = 0; lIndex < TMediaOptionsFrameCore::PresenterBoxes().size(); ++lIndex)
    lFrame.SetPresenterChecked(lIndex, false);
  const int lTree = BoxOf(PresenterIDScantree);
  EXPECT_TRUE(lFrame.IsPresenterChecked(lTree));
  // The pie chart goes on first: with another box ticked, the directory tree can be cleared and
  // stays cleared.
  lFrame.SetPresenterChecked(BoxOf(PresenterIDPieChart), true);
  lFrame.SetPresenterChecked(lTree, false);
  EXPECT_FALSE(lFrame.IsPresenterChecked(lTree));

  EXPECT_FALSE(TMediaOptionsFrameCore(cmText).Separators().contains(lsDefault));
  EXPECT_EQ(TMediaOptionsFrameCore(cmCSV).Separators().size(), 6);
  EXPECT_THROW(TMediaOptionsFrameCore(cmText).SetListSeparator(lsDefault), EInvalidArgumentValue);
  // Indexes on either side of the boxes are refused. Unknown enum values are refused too, but with
  // different exceptions: EInvalidArgumentValue for a unit, EUnknownEnumException for a medium,
  // the latter already in the constructor.
  EXPECT_THROW(lFrame.SetPresenterChecked(14, true), EInvalidArgumentValue);
  EXPECT_THROW(lFrame.SetPresenterChecked(-1, true), EInvalidArgumentValue);
  EXPECT_THROW(lFrame.SetSizeUnit(static_cast<TSizeUnit>(9)), EInvalidArgumentValue);
  EXPECT_THROW(TMediaOptionsFrameCore(static_cast<TMediaType>(11)), EUnknownEnumException);
  // A negative level is raised to 0 without an exception, unlike the bad values above.
  lFrame.SetRecursionLevel(-5);
  EXPECT_EQ(lFrame.RecursionLevel(), 0);
}

TEST_F(MediaOptionsFrameCoreTest, TheGroupsShownDependOnTheMediumAndExpertMode)
{
  using P = TMediaFramePart;
  struct TCase
  {
    TMediaType Media;
    QList<P> Shown; // without expert mode
  };
  const TCase cCases[] = {
      {cmPrinter,
       {P::ColumnSize, P::BoldText, P::Charts, P::Lists, P::ExportDepth, P::ExportedElements, P::Header,
        P::ColumnChoice}},
      {cmPDF,
       {P::ColumnSize, P::BoldText, P::Charts, P::Lists, P::ExportDepth, P::ExportedElements, P::Header,
        P::ColumnChoice}},
      {cmCSV, {P::ListSeparator, P::ExportDepth, P::ExportedElements, P::Header, P::ColumnChoice}},
      {cmXML, {P::ExportDepth}},
      {cmSQLite, {}},
      {cmText, {P::ColumnSize, P::ListSeparator, P::ExportDepth, P::ExportedElements, P::Header, P::ColumnChoice}},
      {cmExcel,
       {P::BoldText, P::Charts, P::Lists, P::Hyperlinks, P::Collapsible, P::ExportDepth, P::ExportedElements, P::Header,
        P::ColumnChoice}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(int(lCase.Media));
    TMediaOptionsFrameCore lFrame(lCase.Media);
    // Goes through the parts by number and checks both the shown and the hidden ones. This relies
    // on the enum starting at 0 without gaps and on Formatting being its last part; a part
    // declared after it would not be checked.
    for (int lPart = 0; lPart <= int(P::Formatting); ++lPart)
      EXPECT_EQ(lFrame.IsGroupVisible(P(lPart)), lCase.Shown.contains(P(lPart))) << lPart;
    lFrame.SetExpertMode(true);
    // Expert mode adds Units to the media of this table except XML, even to SQLite, which shows no
    // part at all without it.
    EXPECT_EQ(lFrame.IsGroupVisible(P::Units), lCase.Media != cmXML);
    EXPECT_EQ(lFrame.IsGroupVisible(P::Formatting),
              lCase.Media != cmCSV && lCase.Media != cmXML && lCase.Media != cmText);
  }
}

TEST_F(MediaOptionsFrameCoreTest, ColumnWidthsSwitchBetweenPixelsAndCharacters)
{
  const Ref<TGlobalOptions> lSettings = FreshSettings();
  TMediaOptionsFrameCore lFrame(cmMail);
  lSettings->Mail()->SetFormat(mfHtml);
  lFrame.ApplyOptionsToFrame(lSettings.get());
  ASSERT_TRUE(lFrame.LoadPending());
  EXPECT_TRUE(lFrame.ColumnSizeInPixels());
  // With the details view columns the medium's own column list is not shown, so they are switched
  // off before a column is selected.
  lFrame.SetUseDetailsViewColumns(false);
  ASSERT_FALSE(lFrame.Columns().Items().isEmpty());
  lFrame.Columns().SetSelection({0});
  lFrame.SetSelectedColumnWidth(100);
  EXPECT_EQ(lFrame.SelectedColumnWidth(), 100);
  // 100 pixels become 13 characters, and 13 characters become 104 pixels further down, so a
  // character counts as 8 pixels and 12.5 is rounded up. Switching there and back does not restore
  // the old width.
  lFrame.SetColumnSizeInPixels(false, lSettings->Columns());
  EXPECT_EQ(lFrame.SelectedColumnWidth(), 13);
  EXPECT_EQ(lFrame.ColumnSizeLabel(), QStringLiteral("&Size of selected column (in characters):"));
  lFrame.SetColumnSizeInPixels(false, lSettings->Columns()); // unchanged unit: nothing
  EXPECT_EQ(lFrame.SelectedColumnWidth(), 13);
  lFrame.SetColumnSizeInPixels(true, lSettings->Columns());
  EXPECT_EQ(lFrame.SelectedColumnWidth(), 104);
  lFrame.SetSelectedColumnWidth(99999);
  EXPECT_EQ(lFrame.SelectedColumnWidth(), 4000);
  // Without a selected column there is no width to show, and -1 says so.
  lFrame.Columns().SetSelection({});
  EXPECT_EQ(lFrame.SelectedColumnWidth(), -1);
  // Reset lets go of the settings: no width is read or written in them any more.
  lFrame.Columns().SetSelection({0});
  lFrame.Reset();
  EXPECT_EQ(lFrame.SelectedColumnWidth(), -1);
  // With the settings let go, this call has to pass without effect. The frame still counts as
  // loaded after Reset.
  lFrame.SetSelectedColumnWidth(10);
  EXPECT_TRUE(lFrame.IsLoaded());

  // The text medium counts in characters from the start.
  TMediaOptionsFrameCore lText(cmText);
  lText.ApplyOptionsToFrame(lSettings.get());
  ASSERT_TRUE(lText.LoadPending());
  EXPECT_FALSE(lText.ColumnSizeInPixels());
}

TEST_F(MediaOptionsFrameCoreTest, WithTheDetailsViewColumnsTheSaveWritesTheScreensColumnsIntoTheMedium)
{
  const Ref<TGlobalOptions> lSettings = FreshSettings();
  IViewTypeColumns* lColumns = lSettings->Columns();
  ASSERT_NE(lColumns, nullptr);
  // The printer's columns differ from the screen's: its second visible column is hidden.
  ASSERT_GE(lColumns->GetVisibleCount(cmPrinter), 2);
  // Index 1 counts visible columns, hence the assertion of at least two. Hiding one makes the
  // printer's list differ from the screen's; if they were equal, the final comparisons would pass
  // even if the save copied nothing.
  lColumns->GetVisibleColumnSettings(cmPrinter, 1)->SetVisible(false);
  // The visible order has to be worked out again after a change, or VisibleColumns could still
  // list the hidden column.
  lColumns->InvalidateVisibleOrder();
  const QStringList lScreen = VisibleColumns(lColumns, cmScreen);
  ASSERT_NE(VisibleColumns(lColumns, cmPrinter), lScreen);
  lSettings->Media()->GetItem(cmPrinter)->SetUseDetailsViewColumns(true);

  TMediaOptionsFrameCore lFrame(cmPrinter);
  lFrame.ApplyOptionsToFrame(lSettings.get());
  ASSERT_TRUE(lFrame.LoadPending());
  EXPECT_FALSE(lFrame.IsColumnListShown());
  EXPECT_FALSE(lFrame.IsColumnSizeShown());
  // The save copies the screen's visible columns over the printer's, although the frame shows no
  // column list to edit.
  lFrame.ApplyFrameToOptions(lSettings.get());
  lColumns->InvalidateVisibleOrder();
  EXPECT_EQ(VisibleColumns(lColumns, cmPrinter), lScreen);
  lSettings->WriteOptions();
  // The copied columns must also survive the file, not just stand in the settings object in
  // memory.
  const Ref<TGlobalOptions> lRead = ReadBack();
  EXPECT_EQ(VisibleColumns(lRead->Columns(), cmPrinter), lScreen);
}

} // namespace
