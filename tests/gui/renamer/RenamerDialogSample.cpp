/*
 * Builds two bulk renamer windows over empty files created in a Holiday folder below the caller's
 * folder. Both functions load the paths into a new dialog's core, add the rules in the order they
 * apply, then make the last rule current. The caller owns the returned dialog and has to show it.
 */
#include "tests/gui/renamer/RenamerDialogSample.h"

#include "gui/renamer/Qiv.UI.RenamerDialog.h"

#include <QDir>
#include <QFile>
#include <QListView>

std::unique_ptr<TRenamerDialog> SampleRenamerDialog(const QString& pFolder, bool pRefused)
{
  const QString lFolder = QDir(pFolder).filePath(QStringLiteral("Holiday"));
  QDir().mkpath(lFolder);
  QStringList lPaths;
  for (const char* lName : {"IMG_2041.JPG", "IMG_2042.JPG", "IMG_2043.JPG", "IMG_2044.jpeg", "notes.txt"}) {
    QFile lFile(QDir(lFolder).filePath(QString::fromLatin1(lName)));
    // WriteOnly truncates, so a second run over the same folder starts from empty files again.
    if (lFile.open(QIODevice::WriteOnly))
      lFile.close();
    lPaths << lFile.fileName();
  }
  auto lDialog = std::make_unique<TRenamerDialog>();
  using C = TRenamingConfiguration;
  TRenamerWindowCore& lCore = lDialog->Core();
  lCore.LoadPaths(lPaths);
  // Without its 8th character, IMG_2041.JPG becomes IMG_204.JPG, and so does IMG_2042.JPG.
  if (pRefused)
    lCore.AddRule(C::CreateDeletionRuleConfiguration(QString(), 8, 1, true, FileNameOnly, false, true));
  else {
    // Each rule works on the previous one's result: IMG_2041.JPG turns into Lisbon-2041.JPG, then
    // Lisbon-2041.jpg.
    lCore.AddRule(C::CreateReplaceRuleConfiguration(QStringLiteral("IMG_"), QStringLiteral("Lisbon-"), FileNameOnly,
                                                    false, true));
    lCore.AddRule(C::CreateUpperLowercaseRuleConfiguration(ToLower, ExtensionOnly, true));
    lCore.AddRule(C::CreateInsertRuleConfiguration(QStringLiteral("_"), 1, true, FileNameOnly, true));
    lCore.AddRule(C::CreateSequenceRuleConfiguration(1, 1, 3, true, FileNameOnly, true));
  }
  // Row 3 of the four rules, or row 0 when pRefused adds just one.
  const int lEdited = int(lCore.Rules().size()) - 1;
  lDialog->RulesView()->setCurrentIndex(lDialog->RulesView()->model()->index(lEdited, 0));
  return lDialog;
}

std::unique_ptr<TRenamerDialog> SampleRenamerCycleDialog(const QString& pFolder)
{
  const QString lFolder = QDir(pFolder).filePath(QStringLiteral("Holiday"));
  QDir().mkpath(lFolder);
  QStringList lPaths;
  // Numbered 2041 on in this order: 2043, 2041 and 2042 go round, 2045 and 2044 swap.
  for (const char* lName : {"IMG_2043.JPG", "IMG_2041.JPG", "IMG_2042.JPG", "IMG_2045.JPG", "IMG_2044.JPG"}) {
    QFile lFile(QDir(lFolder).filePath(QString::fromLatin1(lName)));
    if (lFile.open(QIODevice::WriteOnly))
      lFile.close();
    lPaths << lFile.fileName();
  }
  auto lDialog = std::make_unique<TRenamerDialog>();
  using C = TRenamingConfiguration;
  TRenamerWindowCore& lCore = lDialog->Core();
  lCore.LoadPaths(lPaths);
  // Strips the trailing digits, leaving IMG_ for all five; the sequence rule must follow to tell
  // them apart.
  lCore.AddRule(C::CreateDeletionRuleConfiguration(QStringLiteral("[0-9]+$"), 0, 0, true, FileNameOnly, true, true));
  // Counts in load order, so IMG_2043 gets 2041 and IMG_2044, loaded fifth, gets 2045.
  lCore.AddRule(C::CreateSequenceRuleConfiguration(2041, 1, 0, false, FileNameOnly, true));
  lDialog->RulesView()->setCurrentIndex(lDialog->RulesView()->model()->index(1, 0));
  return lDialog;
}
