// The filter editor's selection and commands without widgets: a table of commands over
// small trees (the rows after each command), the selection by Ctrl and Shift clicks, the
// menu's entries, and copy, paste, import and export with the texts that must change
// nothing.
#include "core/files/Qiv.IO.Files.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Commands.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace CommandsTest {

using TRow = TExpressionBuilderRow;

// The operators "does not ...": ordinals 6 to 11.
bool IsNegative(IOperator* pOperator)
{
  for (int i = 6; i <= 11; ++i)
    if (pOperator && pOperator->ToString() == TStringOperatorHelper::GetCaption(TStringOperator(i)))
      return true;
  return false;
}

// The rows as their values (without the wildcards of name conditions), as std::string for
// the test's messages: a group as its
// operator and its rows in parentheses, an inactive row after "~", a condition whose
// operator is negative after "!": "a ~b Or(c !d)".
QString ShapeText(const TRow* pRow)
{
  QStringList lParts;
  for (const auto& lChild : pRow->Children()) {
    QString lPart;
    if (lChild->IsGroup()) {
      lPart = ShapeText(lChild.get());
    } else {
      lPart = QString(lChild->Text).remove(QLatin1Char('*'));
      if (lPart.isEmpty())
        lPart = QStringLiteral("_"); // a new empty condition
      else if (IsNegative(lChild->GetOperator().get()))
        lPart.prepend(QLatin1Char('!'));
    }
    if (!lChild->GetActive() && !lChild->IsGroup())
      lPart.prepend(QLatin1Char('~'));
    lParts.append(lPart);
  }
  return pRow->GetType()->DisplayName() + QLatin1Char('(') + lParts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::string Shape(const TRow* pRow)
{
  return ShapeText(pRow).toStdString();
}

TRow* At(TExpressionBuilderModel& pModel, const QString& pPath)
{
  TRow* lRow = pModel.Root();
  if (pPath.isEmpty())
    return lRow;
  for (const QString& lStep : pPath.split(QLatin1Char('.')))
    lRow = lRow->Children().at(lStep.toInt()).get();
  return lRow;
}

Ref<IExpression> Parse(const QString& pText)
{
  return Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(pText);
}

class ExpressionBuilderCommandsTest : public ::testing::Test
{
protected:
  void SetUp() override { fModel.SetAvailableExpressions(TAvailableExpressions::All); }
  void Load(const char* pQuery)
  {
    fModel.SetExpressionTree(Parse(QString::fromUtf8(pQuery)));
    fCommands.ClearSelection();
  }
  // Selects the rows of the paths, separated by blanks, by Ctrl+clicks.
  void SelectPaths(const char* pPaths)
  {
    fCommands.ClearSelection();
    for (const QString& lPath : QString::fromUtf8(pPaths).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      fCommands.SetSelected(At(fModel, lPath == QLatin1String("root") ? QString() : lPath), true);
  }
  TExpressionBuilderModel fModel;
  TExpressionBuilderCommands fCommands{fModel};
};

TEST_F(ExpressionBuilderCommandsTest, CommandsOnTheSelectedRowsGiveTheseRows)
{
  enum Command { Add, Delete, Up, Down, CombineAnd, CombineOr, Toggle, Negate };
  struct Case
  {
    const char* Tree;
    const char* Selected; // paths, "root" for the root, "" for nothing
    Command What;
    const char* Rows;
  };
  const Case lCases[] = {
      {"name:a name:b", "", Add, "And(_ a b)"},
      {"name:a name:b", "0", Add, "And(a _ b)"},
      {"name:a (name:b OR name:c)", "1", Add, "And(a Or(_ b c))"},
      {"name:a (name:b OR name:c)", "1.1", Add, "And(a Or(b c _))"},
      {"name:a name:b name:c", "0 1", Delete, "And(c)"},
      {"name:a name:b name:c", "root", Delete, "And(a b c)"}, // the root stays
      {"name:a name:b name:c", "1 2", Up, "And(b c a)"},
      {"name:a name:b name:c", "0 1", Down, "And(c a b)"},
      {"name:a name:b name:c", "0", Up, "And(a b c)"},   // the first stays first
      {"name:a name:b name:c", "2", Down, "And(a b c)"}, // the last stays last
      {"name:a name:b name:c", "1", CombineAnd, "And(a And(b _) c)"},
      {"name:a name:b name:c", "0 1", CombineOr, "And(Or(a b) c)"},
      {"name:a name:b", "root", CombineOr, "Or(And(a b))"},
      {"name:a (name:b OR name:c)", "1.0 1.1", CombineAnd, "And(a Or(And(b c)))"},
      {"name:a name:b", "0 1", Toggle, "And(~a ~b)"},
      {"name:a name:b", "1", Toggle, "And(a ~b)"},
      {"name:a (name:b OR name:c)", "1", Toggle, "And(a Or(~b ~c))"},
      {"name:a name:b", "1", Negate, "And(a !b)"},
      {"name:a (name:b OR name:c)", "1", Negate, "And(a And(!b !c))"},
      {"name:a name:b", "root", Negate, "Or(!a !b)"},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Tree) + " / " + lCase.Selected + " / " + std::to_string(lCase.What));
    Load(lCase.Tree);
    SelectPaths(lCase.Selected);
    switch (lCase.What) {
    case Add: fCommands.AddNew(); break;
    case Delete: fCommands.Delete(); break;
    case Up: fCommands.Move(-1); break;
    case Down: fCommands.Move(1); break;
    case CombineAnd: fCommands.Combine(false); break;
    case CombineOr: fCommands.Combine(true); break;
    case Toggle: fCommands.ToggleActive(); break;
    case Negate: fCommands.Negate(); break;
    }
    EXPECT_EQ(Shape(fModel.Root()), lCase.Rows);
  }
}

TEST_F(ExpressionBuilderCommandsTest, CombiningOneRowFocusesTheNewConditionAndTheTreeReadsBack)
{
  Load("name:a name:b");
  SelectPaths("1");
  TRow* lFocus = nullptr;
  ASSERT_TRUE(fCommands.Combine(true, &lFocus));
  ASSERT_NE(lFocus, nullptr);
  EXPECT_EQ(lFocus, At(fModel, QStringLiteral("1.1")));
  EXPECT_EQ(fCommands.FirstSelected(), lFocus);
  EXPECT_EQ(Shape(fModel.Root()), "And(a Or(b _))");
  // The root combined: its former operator holds its former rows.
  Load("name:a OR name:b");
  SelectPaths("root");
  ASSERT_TRUE(fCommands.Combine(false));
  EXPECT_EQ(Shape(fModel.Root()), "And(Or(a b))");
  EXPECT_TRUE(fCommands.SelectedRows().isEmpty());
  // Nothing selected: nothing to combine.
  EXPECT_FALSE(fCommands.Combine(false));
}

TEST_F(ExpressionBuilderCommandsTest, ClicksSelectSiblingsOnlyWithCtrlAndShift)
{
  Load("name:a name:b name:c name:d (name:e OR name:f)");
  TRow* lA = At(fModel, QStringLiteral("0"));
  TRow* lB = At(fModel, QStringLiteral("1"));
  TRow* lC = At(fModel, QStringLiteral("2"));
  TRow* lD = At(fModel, QStringLiteral("3"));
  TRow* lE = At(fModel, QStringLiteral("4.0"));
  TRow* lF = At(fModel, QStringLiteral("4.1"));

  EXPECT_TRUE(fCommands.MouseDown(lA, true, false, false));
  fCommands.MouseUp(lA, false, false);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lA}));
  // Ctrl toggles.
  EXPECT_TRUE(fCommands.MouseDown(lC, true, true, false));
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lA, lC}));
  fCommands.MouseDown(lA, true, true, false);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lC}));
  // Shift selects the range from the row clicked last, whichever way.
  fCommands.MouseDown(lA, true, false, true);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lA, lB, lC}));
  fCommands.MouseDown(lD, true, false, true);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lC, lD}));
  // A Ctrl+click in another group keeps only that group's rows.
  fCommands.MouseDown(lE, true, true, false);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lE}));
  fCommands.MouseDown(lF, true, true, false);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lE, lF}));
  // A press on one of several selected rows keeps them all (for a drag); its release
  // keeps that one alone.
  EXPECT_FALSE(fCommands.MouseDown(lF, true, false, false));
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lE, lF}));
  fCommands.MouseUp(lF, false, false);
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lF}));
  // Ctrl+A: the siblings.
  fCommands.SelectAllSiblings(lB);
  EXPECT_EQ(fCommands.SelectedRows().size(), 5);
  // A right click without selection selects the row.
  fCommands.ClearSelection();
  EXPECT_TRUE(fCommands.MouseDown(lB, false, false, false));
  EXPECT_EQ(fCommands.SelectedRows(), QList<TRow*>({lB}));
  // A selected group counts its rows as selected; the target of a new row is the group.
  SelectPaths("4");
  EXPECT_TRUE(fCommands.IsSelected(lE));
  EXPECT_EQ(fCommands.TargetRow(), At(fModel, QStringLiteral("4")));
}

TEST_F(ExpressionBuilderCommandsTest, SeveralRowsDroppedKeepTheirOrderAfterTheFirst)
{
  struct Case
  {
    const char* Dragged; // paths
    const char* Target;
    bool Upper;
    const char* Rows; // "" when refused
  };
  const Case lCases[] = {
      {"0 2", "3", false, "And(b Or(d e a c))"},                                // into a group's end
      {"2 3", "0", true, "And(c Or(d e) a b)"},                                 // before the first
      {"0 1", "3.0", true, "And(c Or(a b d e))"},                               // out of their group into another
      {"3.0 3.1", "1", false, "And(a b d e c Or())"}, {"0 3", "3.0", true, ""}, // a group into itself
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Dragged) + " onto " + lCase.Target);
    Load("name:a name:b name:c (name:d OR name:e)");
    QList<TRow*> lRows;
    for (const QString& lPath : QString::fromUtf8(lCase.Dragged).split(QLatin1Char(' ')))
      lRows.append(At(fModel, lPath));
    const std::string lBefore = Shape(fModel.Root());
    const bool lDropped =
        TExpressionBuilderCommands::DropRows(lRows, At(fModel, QString::fromUtf8(lCase.Target)), lCase.Upper);
    EXPECT_EQ(lDropped, *lCase.Rows != 0);
    EXPECT_EQ(Shape(fModel.Root()), *lCase.Rows ? std::string(lCase.Rows) : lBefore);
  }
}

TEST_F(ExpressionBuilderCommandsTest, TheMenuShowsItsEntriesByHowItWasOpened)
{
  Load("name:a name:b");
  // Nothing selected: the root is taken.
  TExpressionBuilderMenuState lState = fCommands.MenuState(false);
  EXPECT_EQ(fCommands.FirstSelected(), fModel.Root());
  EXPECT_TRUE(lState.AddVisible);
  EXPECT_TRUE(lState.DeleteVisible);
  EXPECT_FALSE(lState.DeleteEnabled);
  EXPECT_TRUE(lState.CombineEnabled);
  EXPECT_EQ(lState.ActivateCaption, QStringLiteral("Disable"));
  SelectPaths("1");
  fCommands.ToggleActive();
  lState = fCommands.MenuState(true);
  EXPECT_FALSE(lState.AddVisible);
  EXPECT_FALSE(lState.DeleteVisible);
  EXPECT_TRUE(lState.DeleteEnabled);
  EXPECT_EQ(lState.ActivateCaption, QStringLiteral("Enable"));
  EXPECT_TRUE(fCommands.CanMove(-1));
  EXPECT_FALSE(fCommands.CanMove(1));
}

TEST_F(ExpressionBuilderCommandsTest, CopyAndPasteCarryTheSelectedFilters)
{
  Load("name:a (name:b OR name:c)");
  SelectPaths("1");
  const QString lCopied = fCommands.CopyText();
  EXPECT_TRUE(lCopied.startsWith(QLatin1String("<TContainerExpression")));
  // Pasted with a condition selected: into that condition's group, as the Or it was.
  SelectPaths("0");
  EXPECT_EQ(fCommands.Paste(lCopied), QString());
  EXPECT_EQ(Shape(fModel.Root()), "And(a Or(b c) Or(b c))");
  // An Or pasted into an Or group adds its rows.
  SelectPaths("1");
  EXPECT_EQ(fCommands.Paste(lCopied), QString());
  EXPECT_EQ(Shape(fModel.Root()), "And(a Or(b c b c) Or(b c))");
  // Two lines of paths become one filter of include patterns.
  Load("name:a");
  const std::string lBefore = Shape(fModel.Root());
  EXPECT_EQ(fCommands.Paste(QStringLiteral("/home/alex/one\n/home/alex/two\n")), QString());
  EXPECT_EQ(fModel.Root()->Children().size(), 2u);
  EXPECT_NE(Shape(fModel.Root()), lBefore);
}

TEST_F(ExpressionBuilderCommandsTest, TextThatDoesNotParseChangesNothing)
{
  Load("name:a name:b");
  const std::string lBefore = Shape(fModel.Root());
  struct Case
  {
    const char* Text;
    const char* InError;
  };
  const Case lCases[] = {
      {"<TContainerExpression><TStringExpression", "line 1"},     // cut off
      {"<?xml version=\"1.0\"?><TContainerExpression/>", ""},     // no filter in it
      {"/home/alex/one\n<TContainerExpression attr=>\n", "line"}, // one bad line spoils all
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    SelectPaths("0");
    const QString lError = fCommands.Paste(QString::fromUtf8(lCase.Text));
    EXPECT_TRUE(lError.startsWith(TExpressionBuilderCommands::ImportErrorText())) << lError.toStdString();
    EXPECT_TRUE(lError.contains(QString::fromUtf8(lCase.InError))) << lError.toStdString();
    EXPECT_EQ(Shape(fModel.Root()), lBefore);
  }
  // Blank text is nothing to paste.
  EXPECT_EQ(fCommands.Paste(QStringLiteral(" \n ")), QString());
  EXPECT_EQ(Shape(fModel.Root()), lBefore);
}

TEST_F(ExpressionBuilderCommandsTest, ExportAndImportKeepTheTree)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFile = lDir.filePath(QStringLiteral("filters.xml"));
  Load("name:a (name:b OR name:c)");
  const Ref<IExpression> lTree = fModel.ExpressionTree();
  EXPECT_EQ(fCommands.ExportFile(lFile), QString());
  // Written through a temporary file renamed into place: nothing else is left beside it.
  EXPECT_EQ(QDir(lDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("filters.xml")}));

  Load("name:x");
  EXPECT_EQ(fCommands.ImportFile(lFile), QString());
  EXPECT_TRUE(fModel.ExpressionTree()->IsEqualTo(lTree.get()));

  // A text file: its first line the XML, the other lines names, adds the names' filter.
  const QString lText = lDir.filePath(QStringLiteral("list.txt"));
  Load("name:x");
  SelectPaths("0");
  const QString lXMLLine = fCommands.CopyText().remove(QLatin1Char('\n'));
  TFile::WriteText(lText, lXMLLine + QStringLiteral("\nreport.txt\nnotes.txt\n"), false);
  EXPECT_EQ(fCommands.ImportFile(lText), QString());
  EXPECT_EQ(fModel.Root()->Children().size(), 2u);
  EXPECT_EQ(Shape(fModel.Root()).substr(0, 4), "And(");
  EXPECT_EQ(QString(fModel.Root()->Children()[0]->Text).remove(QLatin1Char('*')), QStringLiteral("x"));

  // Malformed, empty and missing files: an error, the rows as they were.
  const std::string lBefore = Shape(fModel.Root());
  const QString lBad = lDir.filePath(QStringLiteral("bad.xml"));
  TFile::WriteText(lBad, QStringLiteral("<TContainerExpression><TExpressionAnd>"), false);
  const QString lEmpty = lDir.filePath(QStringLiteral("empty.xml"));
  TFile::WriteText(lEmpty, QString(), false);
  for (const QString& lPath : {lBad, lEmpty, lDir.filePath(QStringLiteral("missing.xml"))}) {
    SCOPED_TRACE(lPath.toStdString());
    EXPECT_TRUE(fCommands.ImportFile(lPath).startsWith(TExpressionBuilderCommands::ImportErrorText()));
    EXPECT_EQ(Shape(fModel.Root()), lBefore);
  }
  // An export that cannot be written says why and leaves no file.
  EXPECT_NE(fCommands.ExportFile(lDir.filePath(QStringLiteral("no/such/folder.xml"))), QString());
}

} // namespace CommandsTest
