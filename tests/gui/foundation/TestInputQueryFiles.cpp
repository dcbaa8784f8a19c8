// The file-name query: the save or open dialog with the caller's title, kinds and folder; a
// name without extension gets the default kind's, one with an extension comes back as it is;
// Cancel and an unattended run give an empty text.
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/foundation/Qiv.UI.InputQuery.Files.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The first test creates real files in a temporary folder, opens the dialog there, puts a name
// into its name field and compares the returned path with the one expected in that folder. The
// second switches to unattended mode and counts the windows that open.
class InputQueryFilesTest : public TWindowedDialogTest
{
protected:
  // Only joins the paths and does not look for the file, so it can also name results that were
  // never created, such as notes.xml.
  QString InFolder(const QString& pName) const { return QDir(fFolder.path()).filePath(pName); }
  QTemporaryDir fFolder;
};

} // namespace

TEST_F(InputQueryFilesTest, TheDialogGivesTheNameWithTheDefaultExtension)
{
  ASSERT_TRUE(fFolder.isValid());
  // The rows that open a file need these two to exist. Empty files will do, since only names are
  // compared.
  for (const QString& lName : {QStringLiteral("data.csv"), QStringLiteral("notes")}) {
    QFile lExisting(InFolder(lName));
    ASSERT_TRUE(lExisting.open(QIODevice::WriteOnly));
  }
  struct TCase
  {
    const char* Name;
    bool Save;
    QString Typed; // empty: Esc
    QString Expected;
  };
  // The file "notes" exists without extension, yet the row expects "notes.xml": the default
  // extension is added when opening too, even though no such file is there.
  const TCase cCases[] = {
      {"save, no extension typed", true, QStringLiteral("report"), InFolder(QStringLiteral("report.xml"))},
      {"save, an extension typed", true, QStringLiteral("report.xml"), InFolder(QStringLiteral("report.xml"))},
      {"open, an existing file", false, QStringLiteral("data.csv"), InFolder(QStringLiteral("data.csv"))},
      {"open, an existing file without extension", false, QStringLiteral("notes"),
       InFolder(QStringLiteral("notes.xml"))},
      {"save, cancelled", true, QString(), QString()},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QString lTitle;
    const QString lTyped = lCase.Typed;
    const auto lAnswerer = AnswerNextModalWindow(
        {{lTyped.isEmpty() ? Qt::Key_Escape : Qt::Key_Return}, {Qt::Key_Escape}}, [&lTitle, lTyped](QWidget* pWindow) {
          lTitle = pWindow->windowTitle();
          // This is the object name of the name field in Qt's own file dialog. If it is not found,
          // nothing is entered and the comparison of the answer fails.
          if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            lName->setFocus();
            lName->setText(lTyped);
          }
        });
    EXPECT_EQ(TInputQueryFiles::PromptForFileNames({ffCsv, ffXml}, ffXml, QStringLiteral("Export the list"), {},
                                                   lCase.Save, fFolder.path())
                  .toStdString(),
              lCase.Expected.toStdString());
    EXPECT_EQ(lTitle, QStringLiteral("Export the list"));
  }
}

TEST_F(InputQueryFilesTest, AnUnattendedRunShowsNothing)
{
  TRunMode::SetUnattended(true);
  int lWindowsSeen = 0;
  // The answerer is set up although no window is expected: one that did open would be counted and
  // closed with Esc instead of blocking the test.
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&lWindowsSeen](QWidget*) { ++lWindowsSeen; });
  EXPECT_EQ(TInputQueryFiles::PromptForFileNames({ffCsv}, ffCsv, QStringLiteral("Export"), {}, true, QString()),
            QString());
  EXPECT_EQ(lWindowsSeen, 0);
}
