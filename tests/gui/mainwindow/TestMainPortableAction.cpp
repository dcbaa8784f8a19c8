// The main window's portable installation command: always available, it asks for the folder
// in the folder browser (a folder typed there), copies the program and its settings there
// and offers to open the folder; a cancelled browser copies nothing, and a copy that cannot
// be made shows why.
#include "gui/mainwindow/Korvalin.UI.Main.PortableAction.h"
#include "gui/shell/dialogs/QIVDialogs.BrowseForFolder.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainPortableAction : public MainWindowTest
{
protected:
  // Answers the next folder browser with pFolder typed into its edit box, or cancels it.
  static std::unique_ptr<TModalWindowAnswerer> AnswerBrowser(const QString& pFolder, QString* pPrompt)
  {
    return AnswerNextModalWindow({}, [pFolder, pPrompt](QWidget* pWindow) {
      auto* lForm = qobject_cast<TQivBrowseForFolderForm*>(pWindow);
      ASSERT_NE(lForm, nullptr);
      *pPrompt = lForm->Prompt()->text();
      if (pFolder.isEmpty()) {
        lForm->CancelButton()->click();
        return;
      }
      ASSERT_NE(lForm->EditBox(), nullptr);
      lForm->EditBox()->selectAll();
      QTest::keyClick(lForm->EditBox(), Qt::Key_Delete);
      QTest::keyClicks(lForm->EditBox(), pFolder);
      lForm->OkButton()->click();
    });
  }
};

TEST_F(MainPortableAction, TheChosenFolderGetsTheProgramAndItsSettings)
{
  TMainForm& lForm = Open();
  lForm.UpdateActions();
  TQivCustomAction* lAction = lForm.Action(QStringLiteral("PortableAction"));
  ASSERT_NE(lAction, nullptr);
  EXPECT_TRUE(lAction->isEnabled());
  EXPECT_FALSE(lAction->text().isEmpty());

  const QString lStick = fTemp.filePath(QStringLiteral("stick"));
  ASSERT_TRUE(QDir().mkpath(lStick));
  QString lPrompt;
  fDialogs->Answers.append({PortableAction::cContinue, false});
  {
    const auto lAnswer = AnswerBrowser(lStick, &lPrompt);
    lAction->Execute();
  }
  EXPECT_EQ(lPrompt, QStringLiteral("Select removable device for portable installation ..."));
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << fDialogs->Errors.join(u'\n').toStdString();
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  EXPECT_EQ(fDialogs->Shown[0].Title, QStringLiteral("Created Portable Installation"));
  EXPECT_EQ(fDialogs->Shown[0].Text,
            QStringLiteral("Successfully created Portable Installation at \"%1\".").arg(lStick));
  ASSERT_EQ(fDialogs->Shown[0].CommandButtons.size(), 2);
  EXPECT_EQ(fDialogs->Shown[0].CommandButtons[1].Id, PortableAction::cOpen);
  // The program (here the test program) and the settings file lie in the folder now.
  const QString lProgram = lStick + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_TRUE(QFileInfo(lProgram).isExecutable()) << lProgram.toStdString();
  EXPECT_EQ(QFileInfo(lProgram).size(), QFileInfo(QCoreApplication::applicationFilePath()).size());
  EXPECT_TRUE(QFileInfo(lStick + QStringLiteral("/GlobalOptions.xml")).isFile());
}

TEST_F(MainPortableAction, ACancelledBrowserCopiesNothingAndAFailureIsShown)
{
  TMainForm& lForm = Open();
  TQivCustomAction* lAction = lForm.Action(QStringLiteral("PortableAction"));
  ASSERT_NE(lAction, nullptr);
  QString lPrompt;
  {
    const auto lAnswer = AnswerBrowser(QString(), &lPrompt);
    lAction->Execute();
  }
  EXPECT_FALSE(lPrompt.isEmpty());
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
  EXPECT_TRUE(fDialogs->Errors.isEmpty());

  // The program's own folder is refused, with the reason.
  ASSERT_NE(MainSettings(), nullptr);
  EXPECT_FALSE(PortableAction::CreateAt(*MainSettings(), QCoreApplication::applicationDirPath()));
  ASSERT_EQ(fDialogs->Errors.size(), 1);
  EXPECT_TRUE(fDialogs->Errors[0].contains(QStringLiteral("program's own folder")))
      << fDialogs->Errors[0].toStdString();
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
}

} // namespace
