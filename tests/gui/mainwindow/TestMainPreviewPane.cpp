// The main window's preview pane, offscreen over real scans: a row selected in the Details
// list is shown in the pane (text, PNG and JPEG pictures made here with QImage, a PDF made
// here with QPdfWriter), a link is shown as the link it is and its target is not read, and
// the pane follows the selection into a second scan.
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"
#include "gui/shell/preview/QivFilePreview.h"
#include "platform/Platform.FileNames.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace PreviewPaneTest {

constexpr int cGuardMs = 60000;

class MainPreviewPane : public TMainWindowTestBase
{
protected:
  // The window shown on the Details page with the preview pane switched on.
  TMainForm& OpenWithPreview()
  {
    TMainForm& lForm = OpenWindow(true);
    Action("ShowDetailsAction")->setChecked(true);
    Action("ShowDetailsAction")->Execute();
    Action("TogglePreviewPaneAction")->setChecked(true);
    Action("TogglePreviewPaneAction")->Execute();
    EXPECT_NE(FilePreview(), nullptr);
    if (FilePreview())
      QObject::connect(FilePreview(), &TQivFilePreview::LoadedPreview, FilePreview(),
                       [this](const TQivFilePreviewLoadedEventArgs& pArgs) { fLoaded = pArgs.Path; });
    return lForm;
  }
  TDetailsPane* Pane() const { return fForm->findChild<TDetailsPane*>(S("PreviewPane")); }
  TQivFilePreview* FilePreview() const { return Pane() ? Pane()->FilePreview() : nullptr; }
  QAbstractItemView* Details() const { return fForm->findChild<QAbstractItemView*>(S("DetailsList")); }

  // Scans pTop in the window and waits until the tree shows it as the current folder.
  void Scan(const QString& pTop)
  {
    fForm->ScanPath(pTop);
    const Ref<IHierarchicalRoot> lRoot = fForm->Roots()->FindRootByPath(pTop);
    ASSERT_TRUE(lRoot) << qPrintable(pTop);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return fForm->CurrentRoot() == lRoot &&
                 (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished && fForm->CurrentNode();
        },
        cGuardMs))
        << qPrintable(pTop);
  }
  // Selects the Details row named pName alone once the list shows it; false while it does not.
  bool SelectRow(const QString& pName)
  {
    QAbstractItemView* lView = Details();
    if (!lView)
      return false;
    const QAbstractItemModel* lModel = lView->model();
    for (int lRow = 0; lRow < lModel->rowCount(); ++lRow) {
      const QModelIndex lIndex = lModel->index(lRow, 0);
      if (lModel->data(lIndex).toString() == pName) {
        lView->selectionModel()->select(lIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
      }
    }
    return false;
  }
  bool IsSelected(const QString& pName) const
  {
    const QModelIndexList lRows = Details() ? Details()->selectionModel()->selectedRows() : QModelIndexList();
    return lRows.size() == 1 && lRows.first().data().toString() == pName;
  }
  // Selects the row pName of the Details list, as a click does, and waits until the pane
  // shows pPath as WaitForShown does. The list is filled again when the scan's last changes
  // arrive, which drops a selection made before: the row is then selected again.
  bool SelectAndWait(const QString& pName, const QString& pPath, TPreviewKind pKind)
  {
    return QTest::qWaitFor(
        [&] {
          if (!IsSelected(pName) && !SelectRow(pName))
            return false;
          return IsShown(pPath, pKind);
        },
        cGuardMs);
  }
  // Waits until the pane's preview shows pPath with a preview of pKind, or with a message
  // when pKind is None; false after the guard time.
  bool WaitForShown(const QString& pPath, TPreviewKind pKind)
  {
    return QTest::qWaitFor([&] { return IsShown(pPath, pKind); }, cGuardMs);
  }
  bool IsShown(const QString& pPath, TPreviewKind pKind) const
  {
    const TQivFilePreview* lPreview = FilePreview();
    if (!lPreview || Pane()->Path() != pPath || lPreview->Path() != pPath || lPreview->ShownKind() != pKind)
      return false;
    // A preview of the file itself, not the one before it still shown while it loads.
    if (pKind != TPreviewKind::None)
      return lPreview->CurrentPreview() && lPreview->CurrentPreview()->Path() == pPath;
    // A message once the load of the file itself ended (until then the one before stays).
    return fLoaded == pPath && !lPreview->DisplayMessage().isEmpty();
  }
  QString Shown() const
  {
    const TQivFilePreview* lPreview = FilePreview();
    if (!lPreview)
      return S("no pane");
    return S("pane '%1', preview '%2', kind %3, message '%4', error '%5', %6 rows selected")
        .arg(Pane()->Path(), lPreview->Path(), PreviewKindName(lPreview->ShownKind()), lPreview->DisplayMessage(),
             lPreview->LastError())
        .arg(Details() ? Details()->selectionModel()->selectedRows().size() : -1);
  }

  QString fLoaded; // the path of the last load that ended in the pane

  static void WriteText(const QString& pPath, const QByteArray& pText)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << qPrintable(pPath);
    ASSERT_EQ(lFile.write(pText), pText.size());
  }
  static void WritePicture(const QString& pPath, const QSize& pSize, const char* pFormat)
  {
    QImage lImage(pSize, QImage::Format_RGB32);
    lImage.fill(QColor(30, 120, 200));
    ASSERT_TRUE(lImage.save(pPath, pFormat)) << qPrintable(pPath);
  }
  static void WritePdf(const QString& pPath, int pPages)
  {
    QPdfWriter lWriter(pPath);
    lWriter.setPageSize(QPageSize(QPageSize::A5));
    QPainter lPainter(&lWriter);
    for (int lPage = 0; lPage < pPages; ++lPage) {
      if (lPage > 0)
        lWriter.newPage();
      lPainter.drawText(200, 400, S("Page %1").arg(lPage + 1));
    }
    ASSERT_TRUE(lPainter.end());
  }
};

// Each kind of file selected in the Details list is previewed in the pane as what it is; a
// link is not followed: the pane says it cannot preview it, though its target is a text; a
// file of no kind the pane knows says there is no preview.
TEST_F(MainPreviewPane, ASelectedFileOfTheDetailsListIsShownInThePane)
{
  OpenWithPreview();
  const QString lTop = fTemp.filePath(S("first"));
  ASSERT_TRUE(QDir().mkpath(lTop));
  WriteText(lTop + S("/note.txt"), "The first line of the note\nand its second\n");
  WritePicture(lTop + S("/wide.png"), QSize(64, 32), "PNG");
  WritePicture(lTop + S("/tall.jpg"), QSize(24, 48), "JPEG");
  WritePdf(lTop + S("/two pages.pdf"), 2);
  WriteText(lTop + S("/data.bin"), QByteArray("\x01\x02\xFF\xFEnot a text\x00\x03", 16));
  ASSERT_EQ(::symlink("note.txt", EncodeFileName(lTop + S("/link.txt")).constData()), 0);
  Scan(lTop);

  const struct
  {
    const char* Name;
    TPreviewKind Kind;
    std::function<void(TBasePreviewHandler*)> Check; // what the preview holds
  } lCases[] = {
      {"note.txt", TPreviewKind::Text,
       [](TBasePreviewHandler* pShown) {
         auto* lText = dynamic_cast<TTextPreviewHandler*>(pShown);
         ASSERT_NE(lText, nullptr);
         EXPECT_EQ(lText->TextBox()->toPlainText(), S("The first line of the note\nand its second\n"));
       }},
      {"wide.png", TPreviewKind::Image,
       [](TBasePreviewHandler* pShown) {
         auto* lPicture = dynamic_cast<TPicturePreviewHandler*>(pShown);
         ASSERT_NE(lPicture, nullptr);
         EXPECT_EQ(lPicture->OwnSize(), QSize(64, 32));
         EXPECT_FALSE(lPicture->View()->Picture().isNull());
       }},
      {"tall.jpg", TPreviewKind::Image,
       [](TBasePreviewHandler* pShown) {
         auto* lPicture = dynamic_cast<TPicturePreviewHandler*>(pShown);
         ASSERT_NE(lPicture, nullptr);
         EXPECT_EQ(lPicture->OwnSize(), QSize(24, 48));
       }},
      {"two pages.pdf", TPreviewKind::Pdf,
       [](TBasePreviewHandler* pShown) {
         auto* lPdf = dynamic_cast<TPdfPreviewHandler*>(pShown);
         ASSERT_NE(lPdf, nullptr);
         EXPECT_EQ(lPdf->Pages(), 2);
       }},
      {"link.txt", TPreviewKind::None, nullptr},
      {"data.bin", TPreviewKind::None, nullptr},
  };
  for (const auto& lCase : lCases) {
    const QString lPath = lTop + QLatin1Char('/') + S(lCase.Name);
    ASSERT_TRUE(SelectAndWait(S(lCase.Name), lPath, lCase.Kind)) << lCase.Name << ": " << qPrintable(Shown());
    if (lCase.Check)
      lCase.Check(FilePreview()->CurrentPreview());
    else if (S(lCase.Name) == S("link.txt"))
      EXPECT_EQ(FilePreview()->DisplayMessage(), S("This file can't be previewed.")) << qPrintable(Shown());
    else
      EXPECT_EQ(FilePreview()->DisplayMessage(), S("No preview available.")) << qPrintable(Shown());
  }
}

// A file of a second scan, selected in its Details list, replaces the first scan's file in
// the pane; switching the pane off and on again shows the selected file, not the folder.
TEST_F(MainPreviewPane, ThePaneFollowsTheSelectionIntoASecondScan)
{
  OpenWithPreview();
  const QString lFirst = fTemp.filePath(S("one"));
  const QString lSecond = fTemp.filePath(S("two"));
  ASSERT_TRUE(QDir().mkpath(lFirst));
  ASSERT_TRUE(QDir().mkpath(lSecond));
  WriteText(lFirst + S("/a.txt"), "first scan\n");
  WriteText(lSecond + S("/b.txt"), "second scan\n");
  Scan(lFirst);
  ASSERT_TRUE(SelectAndWait(S("a.txt"), lFirst + S("/a.txt"), TPreviewKind::Text)) << qPrintable(Shown());

  Scan(lSecond);
  ASSERT_TRUE(SelectAndWait(S("b.txt"), lSecond + S("/b.txt"), TPreviewKind::Text)) << qPrintable(Shown());
  auto* lText = dynamic_cast<TTextPreviewHandler*>(FilePreview()->CurrentPreview());
  ASSERT_NE(lText, nullptr);
  EXPECT_EQ(lText->TextBox()->toPlainText(), S("second scan\n"));

  Action("TogglePreviewPaneAction")->setChecked(false);
  Action("TogglePreviewPaneAction")->Execute();
  Action("TogglePreviewPaneAction")->setChecked(true);
  Action("TogglePreviewPaneAction")->Execute();
  EXPECT_TRUE(WaitForShown(lSecond + S("/b.txt"), TPreviewKind::Text)) << qPrintable(Shown());
}

} // namespace PreviewPaneTest
