// The file-operation dialog and the list of failed items as an assistive program reads
// them: over AT-SPI, from another process (scripts/atspi-dump), for each operation the
// dialog shows. Runs under scripts/run-on-atspi (label atspi).
#include "gui/fileops/QIV.UI.MoveDialog.h"
#include "gui/fileops/Qiv.UI.MoveOptionsFrame.h"
#include "gui/fileops/Qiv.UI.VizoZorerEvorizizuz.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/gui/foundation/AtspiDump.h"
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Stands in for the saved destinations: Read reports that nothing is stored and leaves its output
// untouched, and Write drops what it gets, so no run of the test depends on an earlier one.
class TNoStore : public TInterfacedObject, public virtual IMoveDestinationStore
{
public:
  bool Read(const QString&, QString&) override { return false; }
  void Write(const QString&, const QString&) override {}
};

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsControlRole(const QString& pRole)
{
  static const QStringList cRoles = {
      QStringLiteral("check box"),   QStringLiteral("radio button"), QStringLiteral("push button"),
      QStringLiteral("spin button"), QStringLiteral("combo box"),    QStringLiteral("text"),
      QStringLiteral("entry"),       QStringLiteral("list"),         QStringLiteral("table")};
  // The match is exact, so a line of another role, such as a label or a panel, may come without a
  // name.
  return cRoles.contains(pRole);
}

// Adds a failure for each unnamed control instead of stopping at the first. An empty tree passes,
// which is why the callers assert beforehand that the dump returned lines.
void ExpectEveryControlNamed(const QStringList& pTree)
{
  const QString lDump = pTree.join(QLatin1Char('\n'));
  for (const QString& lLine : pTree) {
    // The dump's lines arrive trimmed, so an unnamed button is just "push button" with no tab:
    // section 0 is still the role and the part from section 1 on is empty. "push button\tExecute"
    // gives "push button" and "Execute".
    const QString lRole = lLine.trimmed().section(QLatin1Char('\t'), 0, 0);
    if (IsControlRole(lRole)) {
      EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                            << qPrintable(lDump);
    }
  }
}

} // namespace

TEST(FileOperationDialogsAtspi, EveryControlOfEachOperationIsNamedWithItsRole)
{
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(nullptr);
  lItem->SetFullPath(QStringLiteral("/srv/a.txt"));
  // Declared before the dialog that uses it, so it is destroyed after the dialog.
  TMoveToDialogCore lCore({Ref<IHierarchicalObject>(lItem)}, Make<TNoStore>());
  lCore.Frame().Apply(TFileOperationOptions::Create(QStringLiteral("/srv/old"), MoveOperation));
  lCore.SetNumberOfFiles(1);
  TMoveToDialog lDialog(lCore);
  lDialog.RefreshItems();
  lDialog.show();
  for (const char* lRadio : {"MoveRadioButton", "ZipRadioButton", "DeleteRadioButton", "ExecRadioButton"}) {
    SCOPED_TRACE(lRadio);
    // The radio buttons are looked up by object name, so the names in the loop must match those
    // set in the frame.
    lDialog.Frame()->findChild<QRadioButton*>(QString::fromLatin1(lRadio))->click();
    QString lError;
    // Read anew after each click, so that every operation is judged by the controls it shows.
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    ExpectEveryControlNamed(lTree);
    // All four choices must stay listed whichever one is selected.
    for (const char* lName : {"Move items", "Copy items", "Zip items", "Delete items"})
      EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("radio button"), QString::fromLatin1(lName))) << lName;
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("push button"), QStringLiteral("Execute")));
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("push button"), QStringLiteral("Save and Close")));
    // The undo box is required only in the move round; the other rounds claim nothing about it.
    // The QByteArray makes this a comparison of text, where two plain char pointers would compare
    // addresses.
    if (QByteArray(lRadio) == "MoveRadioButton") {
      EXPECT_TRUE(
          AtspiTreeLists(lTree, QStringLiteral("check box"), QStringLiteral("Create Undo script (if possible):")));
    }
  }
}

TEST(FileOperationDialogsAtspi, TheErrorListIsNamed)
{
  // Collected from no items at all, so the list must carry its name even when it has no rows.
  TErrorListPanel lPanel(TScanErrorListCore::Collect(THierarchicalObjects{}), TScanErrorListCore::ErrorColumns());
  lPanel.show();
  QString lError;
  const QStringList lTree = AtspiTreeOfThisProgram(lError);
  ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
  ExpectEveryControlNamed(lTree);
  // Leaves the role open but, through the leading tab, demands the whole name: "table\tItems with
  // errors" matches, "table\tNo Items with errors" does not.
  EXPECT_TRUE(std::any_of(lTree.cbegin(), lTree.cend(), [](const QString& pLine) {
    return pLine.trimmed().endsWith(QStringLiteral("\tItems with errors"));
  })) << qPrintable(lTree.join(QLatin1Char('\n')));
}
