// The open and save dialogs with the program's own controls: the file types of a set of
// kinds with the chosen one first, the kind and name that come back (a save completes a
// name from the type chosen), the check boxes, radio buttons and action buttons inside the
// dialog, and the record left alone on Cancel.
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class CheckBoxFileDialogTest : public ::testing::Test
{
protected:
  TQivSaveDialogProperties Properties(TFileFilters pFilters, TFileFilter pSelected) const
  {
    TQivSaveDialogProperties lProperties;
    lProperties.Create(QStringLiteral("Export"), pFilters, pSelected);
    lProperties.FileName.clear();
    lProperties.DefaultFolder = fFolder.path();
    return lProperties;
  }

  // Answers the next dialog: pChoose sees it first (the type combo and the controls), then
  // pName is typed into its name field and Enter pressed (Esc when pName is empty).
  static std::unique_ptr<TModalWindowAnswerer> Answer(const QString& pName, std::function<void(QWidget*)> pChoose = {})
  {
    return AnswerNextModalWindow({{pName.isEmpty() ? Qt::Key_Escape : Qt::Key_Return}}, [=](QWidget* pWindow) {
      if (pChoose)
        pChoose(pWindow);
      if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        lName->setFocus();
        lName->setText(pName);
      }
    });
  }

  // Chooses the file type whose filter text holds pText.
  static void ChooseType(QWidget* pWindow, const QString& pText)
  {
    auto* lTypes = pWindow->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(lTypes, nullptr);
    const int lIndex = lTypes->findText(pText, Qt::MatchContains);
    ASSERT_GE(lIndex, 0) << qPrintable(pText);
    lTypes->setCurrentIndex(lIndex);
    Q_EMIT lTypes->activated(lIndex);
  }

  QString InFolder(const QString& pName) const { return QDir(fFolder.path()).filePath(pName); }

  QTemporaryDir fFolder;
};

} // namespace

// [XML, CSV] with CSV chosen lists CSV first and chosen; the open answers CSV and the file.
TEST_F(CheckBoxFileDialogTest, ChosenKindIsListedFirstAndComesBack)
{
  QFile lFile(InFolder(QStringLiteral("data.csv")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  TQivSaveDialogProperties lProperties = Properties({ffXml, ffCsv}, ffCsv);
  QStringList lTypes;
  const auto lAnswerer = Answer(QStringLiteral("data.csv"), [&](QWidget* pWindow) {
    if (const auto* lCombo = pWindow->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < lCombo->count(); ++i)
        lTypes.append(lCombo->itemText(i));
    if (const auto* lDialog = qobject_cast<QFileDialog*>(pWindow))
      lTypes.prepend(lDialog->selectedNameFilter());
  });
  ASSERT_TRUE(TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(nullptr, lProperties));
  ASSERT_EQ(lTypes.size(), 3);
  EXPECT_TRUE(lTypes[0].startsWith(QStringLiteral("CSV Files"))) << qPrintable(lTypes[0]);
  EXPECT_TRUE(lTypes[1].startsWith(QStringLiteral("CSV Files")));
  EXPECT_TRUE(lTypes[2].contains(QStringLiteral("*.xml")));
  EXPECT_EQ(lProperties.FileFilterSelected, ffCsv);
  EXPECT_EQ(lProperties.FileName, InFolder(QStringLiteral("data.csv")));
}

// The save completes a typed name with the chosen type's extension; with all files chosen
// it reports the kind of the typed name when that kind is offered, else the first type's.
TEST_F(CheckBoxFileDialogTest, SaveCompletesTheNameFromTheTypeChosen)
{
  struct TCase
  {
    const char* Name;
    const char* Type;
    const char* Typed;
    TFileFilter ExpectedKind;
    const char* ExpectedName;
  };
  const TCase cCases[] = {
      {"XML chosen, no extension", "(*.xml)", "report", ffXml, "report.xml"},
      {"XML chosen, the extension typed", "(*.xml)", "report.xml", ffXml, "report.xml"},
      {"all files, an offered kind typed", "All Files", "list.xml", ffXml, "list.xml"},
      {"all files, another kind typed", "All Files", "list.pdf", ffCsv, "list.pdf.csv"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TQivSaveDialogProperties lProperties = Properties({ffCsv, ffXml, ffAllFiles}, ffCsv);
    const QString lType = QString::fromUtf8(lCase.Type);
    const auto lAnswerer =
        Answer(QString::fromUtf8(lCase.Typed), [&](QWidget* pWindow) { ChooseType(pWindow, lType); });
    ASSERT_TRUE(TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, lProperties));
    EXPECT_EQ(lProperties.FileFilterSelected, lCase.ExpectedKind);
    EXPECT_EQ(lProperties.FileName.toStdString(), InFolder(QString::fromUtf8(lCase.ExpectedName)).toStdString());
  }
}

// An empty second caption shows one box only; the first box's new state comes back, the
// second's stays false; Cancel leaves the record as it was.
TEST_F(CheckBoxFileDialogTest, CheckBoxesShowAndComeBack)
{
  TQivSaveDialogProperties lProperties = TQivSaveDialogProperties::GraphicExport(QStringLiteral("chart"), false);
  lProperties.DefaultFolder = fFolder.path();
  bool lSecondShown = true;
  const auto lAnswerer = Answer(QStringLiteral("chart"), [&](QWidget* pWindow) {
    lSecondShown = pWindow->findChild<QCheckBox*>(QStringLiteral("CheckBox1001")) != nullptr;
    if (auto* lFirst = pWindow->findChild<QCheckBox*>(QStringLiteral("CheckBox1000"))) {
      EXPECT_EQ(lFirst->text(), QStringLiteral("O&pen file after saving"));
      lFirst->setChecked(true);
    } else {
      ADD_FAILURE() << "no first check box";
    }
  });
  ASSERT_TRUE(TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, lProperties));
  EXPECT_FALSE(lSecondShown);
  EXPECT_TRUE(lProperties.CheckState1);
  EXPECT_FALSE(lProperties.CheckState2);
  EXPECT_EQ(lProperties.FileName, InFolder(QStringLiteral("chart.png")));

  const TQivSaveDialogProperties lBefore = lProperties;
  const auto lCanceller = Answer(QString(), [](QWidget* pWindow) {
    if (auto* lFirst = pWindow->findChild<QCheckBox*>(QStringLiteral("CheckBox1000")))
      lFirst->setChecked(false);
  });
  EXPECT_FALSE(TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, lProperties));
  EXPECT_EQ(lProperties.FileName, lBefore.FileName);
  EXPECT_EQ(lProperties.CheckState1, lBefore.CheckState1);
}

// Two further actions become the push buttons 2000 and 2001, which run them while the
// dialog stays open; the radio buttons 5001 and up report the one chosen.
TEST_F(CheckBoxFileDialogTest, ActionButtonsAndRadioButtonsLiveInTheDialog)
{
  QAction lPreview(QStringLiteral("Preview"));
  QAction lSettings(QStringLiteral("Settings"));
  QSignalSpy lSettingsRun(&lSettings, &QAction::triggered);
  TQIVCheckBoxSaveDialog lDialog(nullptr, Properties({ffXml}, ffXml), &lPreview);
  lDialog.AdditionalActions().append(&lSettings);
  lDialog.RadioButtons() = {QStringLiteral("Append"), QStringLiteral("Replace")};
  lDialog.SetSelectedRadioGroupIndex(1);
  QStringList lButtons;
  bool lReplaceChecked = false;
  bool lOpenAfterClick = false;
  const auto lAnswerer = Answer(QStringLiteral("out"), [&](QWidget* pWindow) {
    for (const char* lName : {"Action2000", "Action2001", "Action2002"})
      if (const auto* lButton = pWindow->findChild<QPushButton*>(QLatin1String(lName)))
        lButtons.append(lButton->text());
    if (auto* lSecond = pWindow->findChild<QPushButton*>(QStringLiteral("Action2001")))
      lSecond->click();
    lOpenAfterClick = pWindow->isVisible();
    if (const auto* lReplace = pWindow->findChild<QRadioButton*>(QStringLiteral("RadioButton5002")))
      lReplaceChecked = lReplace->isChecked();
    if (auto* lAppend = pWindow->findChild<QRadioButton*>(QStringLiteral("RadioButton5001")))
      lAppend->click();
  });
  ASSERT_TRUE(lDialog.Execute());
  EXPECT_EQ(lButtons, (QStringList{QStringLiteral("Preview"), QStringLiteral("Settings")}));
  EXPECT_EQ(lSettingsRun.count(), 1);
  EXPECT_TRUE(lOpenAfterClick);
  EXPECT_TRUE(lReplaceChecked);
  EXPECT_EQ(lDialog.SelectedRadioGroupIndex(), 0);
}

// The rules of the properties: kinds and the chosen kind keep each other consistent, a mask
// list becomes kinds, boxes beyond the list read empty and are added on writing.
TEST_F(CheckBoxFileDialogTest, PropertiesKeepKindsAndBoxesConsistent)
{
  TQIVCheckBoxOpenDialog lDialog;
  lDialog.SetFileType(ffPdf);
  EXPECT_TRUE(lDialog.FileFilters().Contains(ffPdf));
  lDialog.SetFileFilters({ffCsv, ffXml});
  EXPECT_EQ(lDialog.FileType(), ffUndefined);
  lDialog.SetFileType(ffCsv);
  lDialog.SetFileFilters({ffCsv, ffHtml});
  EXPECT_EQ(lDialog.FileType(), ffCsv);

  lDialog.SetFileFilterString(QStringLiteral("*.xml; *.csv;*.*"));
  EXPECT_EQ(lDialog.FileFilters().ToMask(), TFileFilters({ffAllFiles, ffCsv, ffXml}).ToMask());
  EXPECT_TRUE(lDialog.FileFilterString().contains(QStringLiteral("CSV Files (*.csv)")));

  EXPECT_EQ(lDialog.GetCheckBoxCaption(5), QString());
  EXPECT_FALSE(lDialog.GetCheckBoxCheckState(5));
  lDialog.SetCheckBoxCheckState(true, 3);
  EXPECT_TRUE(lDialog.GetCheckBoxCheckState(3));
  EXPECT_EQ(lDialog.GetCheckBoxCaption(2), QString());
  EXPECT_FALSE(lDialog.GetCheckBoxCheckState(2));
}

// An open dialog that allows several files answers all of them in one name, ";"-separated,
// a name with a blank in double quotes.
TEST_F(CheckBoxFileDialogTest, SeveralFilesComeBackAsOneDelimitedName)
{
  for (const char* lName : {"a.txt", "b c.txt"}) {
    QFile lFile(InFolder(QLatin1String(lName)));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  TQivSaveDialogProperties lProperties = Properties({ffText}, ffText);
  lProperties.Options.Include(fdoAllowMultiSelect);
  const auto lAnswerer = Answer(QStringLiteral("\"a.txt\" \"b c.txt\""));
  ASSERT_TRUE(TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(nullptr, lProperties));
  EXPECT_EQ(lProperties.FileName.toStdString(), (InFolder(QStringLiteral("a.txt")) + QStringLiteral(";\"") +
                                                 InFolder(QStringLiteral("b c.txt")) + QLatin1Char('"'))
                                                    .toStdString());
}
