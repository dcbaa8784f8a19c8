// The main window's clipboard on a real X server: what a copy command of the window puts
// on the clipboard, another program (xclip) reads from it: a report's text, a file list.
#include "tests/gui/mainwindow/MainWindowTestSupport.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class MainWindowClipboard : public MainWindowTest
{
protected:
  // What xclip reads of the clipboard's target pTarget (empty: its text) while the window's event loop turns
  // (the window answers the request); empty when the reader is missing or fails.
  static QByteArray ReadWithXclip(const QString& pProgram, const QString& pTarget, QString& pError)
  {
    QProcess lReader;
    QEventLoop lLoop;
    QObject::connect(&lReader, &QProcess::finished, &lLoop, &QEventLoop::quit);
    QObject::connect(&lReader, &QProcess::errorOccurred, &lLoop, &QEventLoop::quit);
    QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
    QStringList lArguments{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
    if (!pTarget.isEmpty())
      lArguments << QStringLiteral("-t") << pTarget;
    lReader.start(pProgram, lArguments);
    lLoop.exec();
    if (lReader.state() != QProcess::NotRunning) {
      pError = QStringLiteral("xclip did not end");
      lReader.kill();
      lReader.waitForFinished();
      return QByteArray();
    }
    if (lReader.exitCode() != 0)
      pError = QString::fromUtf8(lReader.readAllStandardError());
    return lReader.readAllStandardOutput();
  }
};

TEST_F(MainWindowClipboard, ACopyOfTheWindowIsReadByAnotherProgram)
{
  const QString lReaderProgram = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (lReaderProgram.isEmpty())
    GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
  Open();
  ASSERT_TRUE(ScanAndShow(2));
  TQivCustomAction* lCopy = fForm->Action(QStringLiteral("CopyListOfFilesAction"));
  ASSERT_NE(lCopy, nullptr);
  lCopy->Execute();
  const QString lCopied = QGuiApplication::clipboard()->text();
  ASSERT_TRUE(lCopied.contains(QStringLiteral("file.txt"))) << qPrintable(lCopied);

  QString lError;
  EXPECT_EQ(QString::fromUtf8(ReadWithXclip(lReaderProgram, QString(), lError)), lCopied);
  EXPECT_TRUE(lError.isEmpty()) << qPrintable(lError);
}

// Ctrl+C on a Details row puts the file list on the X clipboard, where a file manager reads
// it in both of its forms.
TEST_F(MainWindowClipboard, AFileCopiedByCtrlCIsReadByAnotherProgram)
{
  const QString lReaderProgram = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (lReaderProgram.isEmpty())
    GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
  Open();
  ASSERT_TRUE(ScanAndShow(2));
  auto* lList = fForm->findChild<QAbstractItemView*>(QStringLiteral("DetailsList"));
  ASSERT_NE(lList, nullptr);
  QModelIndex lRow;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int i = 0; i < lList->model()->rowCount(); ++i)
          if (lList->model()->index(i, 0).data().toString() == QStringLiteral("sub0"))
            lRow = lList->model()->index(i, 0);
        return lRow.isValid();
      },
      cGuardMs));
  lList->selectionModel()->select(lRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(lList, Qt::Key_C, Qt::ControlModifier);
  const QByteArray lUri = QUrl::fromLocalFile(fTemp.filePath(QStringLiteral("scan/sub0"))).toEncoded();
  QString lError;
  EXPECT_EQ(ReadWithXclip(lReaderProgram, QStringLiteral("x-special/gnome-copied-files"), lError),
            QByteArray("copy\n") + lUri);
  EXPECT_TRUE(lError.isEmpty()) << qPrintable(lError);
  EXPECT_EQ(ReadWithXclip(lReaderProgram, QStringLiteral("text/uri-list"), lError), lUri + "\r\n");
  EXPECT_TRUE(lError.isEmpty()) << qPrintable(lError);
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(QLatin1Char('\n')));
}

} // namespace
