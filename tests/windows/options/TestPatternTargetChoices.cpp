// The pattern rows' target choices without widgets: the columns the "Other..." chooser leaves
// out and what its answer selects, the file type groups a row's text field lists and the
// group picked there (turned into its patterns on a name target), and the row buttons'
// columns of the table.
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TShellColumnId ChoiceTarget(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

TShellColumnId OwnColumn(TViewType pColumn)
{
  return TViewTypeHelper::ToMetaData(pColumn);
}

class PatternTargetChoicesTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fGroups->AddNewGroup(Make<TFileTypeGroup>(QStringLiteral("Images"), QStringLiteral("*.png;*.jpg"),
                                              QStringLiteral("Pictures"), QString()));
    fGroups->AddNewGroup(
        Make<TFileTypeGroup>(QStringLiteral("Audio"), QStringLiteral("*.ogg"), QStringLiteral("Sound"), QString()));
    fList.Targets().Assign(
        {ChoiceTarget(ptaFileName), ChoiceTarget(ptaObjectName), ChoiceTarget(ptaFullPath), ChoiceTarget(ptaFileType)});
    fList.Targets().FileGroups = [this] { return fGroups.get(); };
  }

  Ref<TFileTypeGroups> fGroups = Make<TFileTypeGroups>();
  TPatternRowList fList;
};

TEST_F(PatternTargetChoicesTest, TheChooserLeavesOutHeldTargetsAndTheProgramsNameAndPathColumns)
{
  struct Case
  {
    const char* Name;
    TShellColumnId Column;
    bool Skipped;
  };
  const Case lCases[] = {
      {"a target held", ChoiceTarget(ptaFullPath), true},
      {"name", OwnColumn(vt_Name), true},
      {"display path", OwnColumn(vt_DisplayPath), true},
      {"size", OwnColumn(vt_Size), true},
      {"allocated", OwnColumn(vt_Allocated), true},
      {"owner", OwnColumn(vt_Owner), true},
      {"display path without name", OwnColumn(vt_DisplayPathWithoutName), true},
      {"full path", OwnColumn(vt_FullPath), true},
      {"path without name", OwnColumn(vt_PathWithoutName), true},
      {"the version count", OwnColumn(vt_VersionCount), false},
      {"a property of the desktop", TShellColumns::LastSavedBy(), false},
  };
  for (const Case& lCase : lCases)
    EXPECT_EQ(fList.Targets().SkipsCustomTarget(lCase.Column), lCase.Skipped) << lCase.Name;

  const auto lExtra = TPatternTargetList::CustomTargetExtraColumns();
  ASSERT_EQ(lExtra.size(), 3);
  EXPECT_EQ(lExtra.at(0).first, TShellColumns::LastSavedBy());
  EXPECT_EQ(lExtra.at(1).first, TShellColumns::Image_Compression());
  EXPECT_EQ(lExtra.at(2).first, OwnColumn(vt_VersionCount));
  EXPECT_EQ(lExtra.at(2).second, QStringLiteral("Number of Versions"));
  for (const auto& [lColumn, lCaption] : lExtra)
    EXPECT_FALSE(lCaption.isEmpty());
}

TEST_F(PatternTargetChoicesTest, TheChoosersAnswerAddsTargetsForEveryRowAndSelectsTheLast)
{
  // Two chosen: both become targets, the last is selected.
  const std::optional<TShellColumnId> lChosen =
      fList.Targets().AddChosenTargets({OwnColumn(vt_VersionCount), TShellColumns::LastSavedBy()});
  ASSERT_TRUE(lChosen);
  EXPECT_EQ(*lChosen, TShellColumns::LastSavedBy());
  EXPECT_EQ(fList.Targets().Items().size(), 6);
  EXPECT_EQ(fList.Targets().Items().at(4), OwnColumn(vt_VersionCount));
  EXPECT_EQ(fList.Targets().Items().at(5), TShellColumns::LastSavedBy());
  // A chosen column held already is not listed twice.
  EXPECT_EQ(*fList.Targets().AddChosenTargets({OwnColumn(vt_VersionCount)}), OwnColumn(vt_VersionCount));
  EXPECT_EQ(fList.Targets().Items().size(), 6);
  // Cancelled: the first target; an empty list has none.
  EXPECT_EQ(*fList.Targets().AddChosenTargets({}), ChoiceTarget(ptaFileName));
  TPatternTargetList lEmpty;
  EXPECT_FALSE(lEmpty.AddChosenTargets({}));

  // The row the answer goes to shows the column's caption and matches against it.
  TPatternRowCore* lRow = fList.AddRow(nullptr);
  lRow->SetText(QStringLiteral("alice"));
  lRow->SetTarget(lChosen);
  const Ref<IPattern> lPattern = lRow->Pattern();
  ASSERT_TRUE(lPattern);
  EXPECT_EQ(lPattern->GetTarget(), TShellColumns::LastSavedBy());
}

TEST_F(PatternTargetChoicesTest, TheFileGroupListIsOfferedOnlyWithTheFileGroupTarget)
{
  EXPECT_TRUE(fList.Targets().OffersFileGroups());
  EXPECT_EQ(fList.Targets().FileGroupCaptions(), (QStringList{QStringLiteral("Audio"), QStringLiteral("Images")}));
  EXPECT_EQ(fList.Targets().FileGroupPatterns(QStringLiteral("Images")),
            fGroups->GetGroupByCaption(QStringLiteral("Images"))->GetPatterns()->Items().join(QLatin1Char(';')));
  EXPECT_EQ(fList.Targets().FileGroupPatterns(QStringLiteral("Images")).split(QLatin1Char(';')).size(), 2);
  EXPECT_TRUE(fList.Targets().FileGroupPatterns(QStringLiteral("Video")).isEmpty());

  TPatternTargetList lWithout;
  lWithout.Assign({ChoiceTarget(ptaFileName), ChoiceTarget(ptaFullPath)});
  lWithout.FileGroups = [this] { return fGroups.get(); };
  EXPECT_FALSE(lWithout.OffersFileGroups());
  TPatternTargetList lNoGroups;
  lNoGroups.Assign({ChoiceTarget(ptaFileType)});
  EXPECT_TRUE(lNoGroups.FileGroupCaptions().isEmpty());
}

// A group picked from the list: the File Group target, "Wildcard" and no other class; moved
// on to a name target it becomes the group's patterns; typed over or moved elsewhere it
// stays the text it is.
TEST_F(PatternTargetChoicesTest, APickedGroupMatchesAgainstTheGroupAndBecomesItsPatternsOnANameTarget)
{
  struct Case
  {
    const char* Name;
    TPatternTarget MovedTo;
    bool TypedFirst;
    const char* Text;
  };
  const Case lCases[] = {
      {"file name", ptaFileName, false, "*.jpg;*.png"},
      {"file or folder name", ptaObjectName, false, "*.jpg;*.png"},
      {"path", ptaFullPath, false, "Images"},
      {"typed over first", ptaFileName, true, "Imagesx"},
  };
  for (const Case& lCase : lCases) {
    TPatternRowCore* lRow = fList.AddRow(nullptr);
    lRow->Initialize();
    lRow->SetClass(pcRegEx);
    lRow->PickFileGroup(QStringLiteral("Images"));
    EXPECT_EQ(lRow->Text(), QStringLiteral("Images")) << lCase.Name;
    EXPECT_EQ(lRow->Target(), ChoiceTarget(ptaFileType)) << lCase.Name;
    EXPECT_EQ(lRow->Class(), pcWildcard) << lCase.Name;
    EXPECT_FALSE(lRow->ClassEnabled()) << lCase.Name;
    if (lCase.TypedFirst)
      lRow->SetText(QStringLiteral("Imagesx"));
    lRow->SetTarget(ChoiceTarget(lCase.MovedTo));
    EXPECT_EQ(lRow->Text(), QString::fromLatin1(lCase.Text)) << lCase.Name;
    EXPECT_TRUE(lRow->ClassEnabled()) << lCase.Name;
  }

  // A group that is gone from the settings leaves the caption as it is.
  TPatternRowCore* lRow = fList.AddRow(nullptr);
  lRow->PickFileGroup(QStringLiteral("Video"));
  lRow->SetTarget(ChoiceTarget(ptaFileName));
  EXPECT_EQ(lRow->Text(), QStringLiteral("Video"));
}

TEST_F(PatternTargetChoicesTest, TheRowButtonColumnsAreNamedAndNotEdited)
{
  TPatternEditorModel lModel(&fList);
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  lModel.InsertEmptyRow(-1);
  lModel.InsertEmptyRow(-1);
  ASSERT_EQ(lModel.columnCount(), 7);
  struct Case
  {
    int Column;
    const char* Caption;
  };
  for (const Case& lCase : {Case{TPatternEditorModel::colDelete, "Delete"}, Case{TPatternEditorModel::colAdd, "Add"}}) {
    EXPECT_EQ(lModel.headerData(lCase.Column, Qt::Horizontal).toString(), QString::fromLatin1(lCase.Caption));
    const QModelIndex lIndex = lModel.index(1, lCase.Column);
    EXPECT_EQ(lIndex.data(Qt::AccessibleTextRole).toString(), QString::fromLatin1(lCase.Caption));
    EXPECT_FALSE(lModel.flags(lIndex).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(lModel.setData(lIndex, QStringLiteral("x")));
  }
  // A group picked through the model reports the whole row changed.
  QSignalSpy lChanged(&lModel, &QAbstractItemModel::dataChanged);
  lModel.PickFileGroup(1, QStringLiteral("Audio"));
  ASSERT_EQ(lChanged.size(), 1);
  EXPECT_EQ(lModel.index(1, TPatternEditorModel::colTarget).data().toString(),
            TPatternTargetList::Caption(ChoiceTarget(ptaFileType)));
  EXPECT_EQ(lModel.index(1, TPatternEditorModel::colPattern).data().toString(), QStringLiteral("Audio"));
}

} // namespace
