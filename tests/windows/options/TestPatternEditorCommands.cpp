// The pattern editor's popup menu without widgets: the items and when they can be chosen,
// activation of the selected rows, the patterns written to and read from files in each form,
// and the clipboard's XML and text forms read back (also from a settings document and from
// lines), with a failed write raising and malformed XML giving nothing.
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternManager.Core.h"
#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Cmd = TPatternEditorCommand;

TShellColumnId ColumnOfTarget(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

class PatternEditorCommandsTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    ASSERT_TRUE(fFolder.isValid());
  }
  // Four rows: an exclude wildcard, an inactive include, a regular expression on the full
  // path, and one row that stands for no pattern.
  void FillRows()
  {
    const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
    lPatterns->Add(QStringLiteral("*.tmp"), ColumnOfTarget(ptaFileName), ptyExclude, pcWildcard);
    lPatterns->Add(QStringLiteral("keep me"), ColumnOfTarget(ptaFileName), ptyInclude, pcExact);
    lPatterns->Add(QStringLiteral("^/var/cache/.*$"), ColumnOfTarget(ptaFullPath), ptyExclude, pcRegEx);
    fRows.SetOptionalColumns({hcActive, hcAction, hcPatternType});
    fRows.Assign(lPatterns);
    fRows.Row(1)->SetActive(false);
    fRows.AddRow(nullptr);
  }
  static QStringList Texts(const Ref<IPatternEnumerable>& pPatterns)
  {
    QStringList lTexts;
    const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = pPatterns->GetEnumerator();
    while (lEnumerator->MoveNext())
      lTexts.append(lEnumerator->GetCurrent()->ToString());
    return lTexts;
  }
  static TPatternEditorMenuItem Item(const QList<TPatternEditorMenuItem>& pItems, Cmd pCommand)
  {
    for (const TPatternEditorMenuItem& lItem : pItems)
      if (lItem.Command == pCommand)
        return lItem;
    ADD_FAILURE() << "no menu item " << int(pCommand);
    return {};
  }
  QString PathOf(const char* pName) const { return fFolder.filePath(QString::fromLatin1(pName)); }

  QTemporaryDir fFolder;
  TPatternRowList fRows;
};

TEST_F(PatternEditorCommandsTest, TheMenuFollowsTheRowsAndTheirSelection)
{
  // The order of the items, with separators between the groups; the preview is the default.
  FillRows();
  const QList<TPatternEditorMenuItem> lItems = TPatternEditorCommands::MenuItems(fRows);
  const QList<Cmd> lOrder{Cmd::pecAdd,         Cmd::pecRemove,           Cmd::pecPreview,       Cmd::pecSeparator,
                          Cmd::pecActivateAll, Cmd::pecActivateSelected, Cmd::pecDeactivateAll, Cmd::pecSeparator,
                          Cmd::pecImport,      Cmd::pecExport,           Cmd::pecSeparator,     Cmd::pecPaste,
                          Cmd::pecCopyAsXML,   Cmd::pecCopyAsText,       Cmd::pecSeparator,     Cmd::pecClear};
  ASSERT_EQ(lItems.size(), lOrder.size());
  for (int i = 0; i < lItems.size(); ++i) {
    EXPECT_EQ(lItems[i].Command, lOrder[i]) << i;
    EXPECT_EQ(lItems[i].Default, lItems[i].Command == Cmd::pecPreview) << i;
    EXPECT_EQ(lItems[i].Caption.isEmpty(), lItems[i].Command == Cmd::pecSeparator) << i;
  }
  EXPECT_EQ(Item(lItems, Cmd::pecPreview).Caption, QStringLiteral("&Preview..."));
  EXPECT_EQ(Item(lItems, Cmd::pecPreview).Hint, QStringLiteral("Opens a preview form to show your matches"));
  EXPECT_EQ(Item(lItems, Cmd::pecCopyAsXML).Caption, QStringLiteral("Copy to Clipboard as &XML"));

  // Remove needs a selected row, the preview a selected row that stands for a pattern.
  struct TCase
  {
    const char* Selection; // one mark per row: x selected
    bool Remove;
    bool Preview;
    int PreviewRow;
  };
  const TCase lCases[] = {
      {"....", false, false, -1}, {"...x", true, false, -1}, {"..x.", true, true, 2}, {".x.x", true, true, 1}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Selection);
    for (int i = 0; i < fRows.Count(); ++i)
      fRows.Row(i)->SetSelected(lCase.Selection[i] == 'x');
    const QList<TPatternEditorMenuItem> lNow = TPatternEditorCommands::MenuItems(fRows);
    EXPECT_EQ(Item(lNow, Cmd::pecRemove).Enabled, lCase.Remove);
    EXPECT_EQ(Item(lNow, Cmd::pecPreview).Enabled, lCase.Preview);
    EXPECT_EQ(TPatternEditorCommands::PreviewRow(fRows), lCase.PreviewRow);
    for (const TPatternEditorMenuItem& lItem : lNow)
      if (lItem.Command != Cmd::pecRemove && lItem.Command != Cmd::pecPreview) {
        EXPECT_TRUE(lItem.Enabled) << lItem.Caption.toStdString();
      }
  }
  // Without rows nothing is selected.
  fRows.Clear();
  EXPECT_FALSE(Item(TPatternEditorCommands::MenuItems(fRows), Cmd::pecRemove).Enabled);
  EXPECT_EQ(TPatternEditorCommands::PreviewRow(fRows), -1);
}

TEST_F(PatternEditorCommandsTest, ActivatingTheSelectionLeavesTheOtherRows)
{
  FillRows();
  fRows.Row(0)->SetActive(false);
  fRows.Row(1)->SetSelected(true);
  TPatternEditorCommands::ActivateSelected(fRows);
  EXPECT_FALSE(fRows.Row(0)->Active());
  EXPECT_TRUE(fRows.Row(1)->Active());
  EXPECT_TRUE(fRows.Row(2)->Active());
}

TEST_F(PatternEditorCommandsTest, EachFileFormReadsBackAsTheImportReadsIt)
{
  FillRows();
  const Ref<IPatterns> lAll = fRows.GetPatterns(TIncludeType::itAll);
  const Ref<IPatterns> lActive = fRows.GetPatterns(TIncludeType::itActive);
  // The text forms hold the active patterns; the settings file holds every pattern with its
  // activity, target and kind.
  struct TCase
  {
    const char* Name;
    bool EveryPattern;
  };
  for (const TCase& lCase :
       {TCase{"list.txt", false}, TCase{"list.CSV", false}, TCase{"list.xml", true}, TCase{"list.patterns", true}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = PathOf(lCase.Name);
    TPatternEditorCommands::ExportToFile(fRows, lPath);
    const Ref<IPatterns> lRead = TPatternList::CreateFromFile(lPath, ptyInclude);
    ASSERT_TRUE(lRead);
    if (lCase.EveryPattern)
      EXPECT_TRUE(lRead->Equal(lAll, false)) << Texts(lRead).join(u'|').toStdString();
    else
      EXPECT_EQ(Texts(lRead), Texts(lActive));
  }
  // An export over another file replaces what it held.
  const QString lOther = PathOf("other.xml");
  TFile::WriteText(lOther, QStringLiteral("<?xml version=\"1.0\"?><Root><Stranger>x</Stranger></Root>"), false);
  TPatternEditorCommands::ExportToFile(fRows, lOther);
  EXPECT_FALSE(TFile::ReadText(lOther).contains(QLatin1String("Stranger")));
  EXPECT_TRUE(TPatternList::CreateFromFile(lOther, ptyInclude)->Equal(lAll, false));
}

TEST_F(PatternEditorCommandsTest, AFailedExportRaisesAndChangesNoRow)
{
  FillRows();
  const QString lFile = PathOf("file");
  TFile::WriteText(lFile, QStringLiteral("x"), false);
  for (const char* lName : {"file/list.txt", "file/list.xml"}) {
    SCOPED_TRACE(lName);
    EXPECT_THROW(TPatternEditorCommands::ExportToFile(fRows, PathOf(lName)), Exception);
    EXPECT_EQ(fRows.Count(), 4);
  }
  EXPECT_EQ(TFile::ReadText(lFile), QStringLiteral("x"));
}

TEST_F(PatternEditorCommandsTest, TheClipboardFormsReadBackAsThePasteReadsThem)
{
  FillRows();
  // Nothing selected: every row; a selection: only its rows.
  const Ref<IPatterns> lFromAll =
      TPatternEditorCommands::PatternsOfClipboardText(TPatternEditorCommands::ClipboardXML(fRows));
  EXPECT_TRUE(lFromAll->Equal(fRows.GetPatterns(TIncludeType::itAll), false));
  fRows.Row(2)->SetSelected(true);
  const QString lXML = TPatternEditorCommands::ClipboardXML(fRows);
  EXPECT_TRUE(lXML.startsWith(QLatin1String("<TPatternList")));
  EXPECT_FALSE(lXML.contains(QLatin1String("CDATA")));
  const QStringList lSelected = Texts(fRows.GetPatterns(TIncludeType::itSelected));
  ASSERT_EQ(lSelected.size(), 1);
  EXPECT_EQ(Texts(TPatternEditorCommands::PatternsOfClipboardText(lXML)), lSelected);
  // The same element after a declaration, and inside a settings document.
  EXPECT_EQ(
      Texts(TPatternEditorCommands::PatternsOfClipboardText(QStringLiteral("  <?xml version=\"1.0\"?>\n") + lXML)),
      lSelected);
  EXPECT_EQ(Texts(TPatternEditorCommands::PatternsOfClipboardText(QStringLiteral("<GlobalOptions>") + lXML +
                                                                  QStringLiteral("</GlobalOptions>\n"))),
            lSelected);

  // The text form: one pattern a line, CR LF between them, read back line by line.
  fRows.Row(2)->SetSelected(false);
  const QString lText = TPatternEditorCommands::ClipboardText(fRows);
  EXPECT_EQ(lText.count(QLatin1String("\r\n")), 1); // the inactive row is left out
  const Ref<IPatterns> lLines = TPatternEditorCommands::PatternsOfClipboardText(lText);
  EXPECT_EQ(Texts(lLines), Texts(fRows.GetPatterns(TIncludeType::itActive)));
  const QStringList lThree{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  EXPECT_EQ(Texts(TPatternEditorCommands::PatternsOfClipboardText(QStringLiteral("a\r\nb\n\nc\r"))),
            Texts(Make<TPatternList>(lThree, ptyInclude)));

  // XML that does not parse or holds no list gives no pattern.
  for (const char* lBroken :
       {"<TPatternList><Item>", "<?xml version=\"1.0\"?>", "<GlobalOptions><Other/></GlobalOptions>"}) {
    SCOPED_TRACE(lBroken);
    EXPECT_EQ(TPatternEditorCommands::PatternsOfClipboardText(QString::fromLatin1(lBroken))->Count(false), 0);
  }
}

} // namespace
