// The column chooser: the grouping and order of the offered columns, the dialog offscreen
// driven by keys (search, moving through the list, ticking and unticking, OK and Cancel)
// over a real column manager and a header view, its model under QAbstractItemModelTester,
// its accessible tree; and the values of the shell columns the program reads from files.
#include "core/composition/Qiv.ServiceLocator.h"
#include "gui/foundation/Qiv.UI.ColumnSelection.h"
#include "gui/foundation/Qiv.UI.ShellColumnValues.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

// The groups of the form's list and their rows: "[group] caption caption ...".
QString ListedColumns(const TQivActionSearcherResultsForm& pForm)
{
  const TActionSearcherResultsModel* lModel = pForm.ResultsModel();
  QStringList lRows;
  for (int lGroup = 0; lGroup < lModel->rowCount(); ++lGroup) {
    const QModelIndex lGroupIndex = lModel->index(lGroup, 0);
    lRows.append(QLatin1Char('[') + lGroupIndex.data().toString() + QLatin1Char(']'));
    for (int lRow = 0; lRow < lModel->rowCount(lGroupIndex); ++lRow)
      lRows.append(lModel->index(lRow, 0, lGroupIndex).data().toString());
  }
  return lRows.join(QLatin1Char(' '));
}

TCanonicalColumnInfo Offered(const TShellColumnId& pColumn, const QString& pCaption, bool pVisible = false)
{
  return TCanonicalColumnInfo{pColumn, pVisible, pCaption, pCaption};
}

// The settings' mapper and the column info providers for the managers of a test.
class ColumnChooserTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fFormer = TModelSettings::Current();
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->CustomColumnsMapper = Make<TColumnsMapper>();
    TModelSettings::SetCurrent(lSettings);
    RegisterColumnInfoProviders();
    TQivGlobalContainer::Build();
    // Name, Size and Owner shown; Attributes in the set but hidden.
    fSet = Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Owner), Own(vt_Attributes)},
                                      TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_Owner)});
    fModel.setColumnCount(fSet->GetCount());
    fHeader.setModel(&fModel);
    fManager = Make<TColumnManager>(nullptr, TMetaDataArray{}, fSet, cmScreen, QList<TFormatId>{});
  }
  void TearDown() override
  {
    TQivGlobalContainer::Finalize();
    TModelSettings::SetCurrent(fFormer);
  }

  static bool Shown(const Ref<IViewTypeColumns>& pSet, TViewType pColumn)
  {
    return pSet->GetColumn(Own(pColumn))->GetMedia()->GetItem(cmScreen)->GetVisible();
  }
  // Runs the chooser; pDrive works the shown dialog, then the button named pButton is clicked.
  bool Choose(const std::function<void(TQivActionSearcherResultsForm*)>& pDrive, const QString& pButton)
  {
    const auto lAnswer = AnswerNextModalWindow({}, [pDrive, pButton](QWidget* pWindow) {
      auto* lForm = qobject_cast<TQivActionSearcherResultsForm*>(pWindow);
      ASSERT_TRUE(lForm);
      pDrive(lForm);
      if (auto* lButton = lForm->findChild<QPushButton*>(pButton))
        lButton->click();
    });
    return ShowColumnSelection(nullptr, fManager, fSet, &fHeader, [this] { ++fAfterChange; });
  }

  std::shared_ptr<const TModelSettings> fFormer;
  Ref<TViewTypeListColumns> fSet;
  QStandardItemModel fModel; // column headers only, no rows
  QHeaderView fHeader{Qt::Horizontal};
  Ref<IColumnManager> fManager;
  int fAfterChange = 0;
};

} // namespace

// ---- The searcher's groups ------------------------------------------------------------------

TEST(ColumnInfoSearcher, GroupsVisibleFirstThenOwnThenOtherTypesThenShellGroups)
{
  TQivActionSearcherResultsForm lForm;
  auto* lSearcher = new TColumnInfoSearcher(&lForm);
  lForm.SetActionSearcher(lSearcher);
  const TColumnType lShell = TBaseColumnManager::ShellColumnType();
  const TColumnType lOwn = TColumnManager::OwnColumnType();
  const TColumnType lGroups = TColumnManager::FileTypeGroupColumnType();
  const TColumnType lUsers = TColumnManager::UserColumnType();
  lSearcher->RegisterColumns({Offered(TBaseColumnManager::ImageSizeColumn(), QStringLiteral("Dimensions")),
                              Offered(TShellColumns::Photo_CameraModel(), QStringLiteral("Camera model")),
                              Offered(TShellColumns::Photo_Event(), QStringLiteral("Event")),
                              Offered(TBaseColumnManager::MimeDescriptionColumn(), QStringLiteral("Content type"))},
                             lShell);
  lSearcher->RegisterColumns({Offered(Own(vt_Size), QStringLiteral("size")),
                              Offered(Own(vt_Files), QStringLiteral("Size")),
                              Offered(Own(vt_Owner), QStringLiteral("Owner"), true), Offered(Own(vt_Name), QString())},
                             lOwn);
  lSearcher->RegisterColumns({Offered(TShellColumnId(FileTypeGroupColumnsFormatId, 0), QStringLiteral("Documents"))},
                             lGroups);
  lSearcher->RegisterColumns({Offered(TShellColumnId(UserColumnsFormatId, 1), QStringLiteral("alice"))}, lUsers);
  lForm.ApplyItems(lSearcher->GetMatchingItems(QString()));
  EXPECT_EQ(
      ListedColumns(lForm),
      QStringLiteral("[Currently visible] Owner [Korvalin columns] Size size [Statistics for file groups] Documents "
                     "[Statistics for users] alice [Camera] Camera model [Content] Content type [Image] Dimensions "
                     "[Photo advanced] Event"));
  // The column without a caption is not offered; the rest come back in the items' order.
  EXPECT_EQ(lSearcher->GetColumns().size(), 9);
  EXPECT_EQ(lSearcher->GetColumns().front().ColumnID, Own(vt_Owner));
}

TEST(ColumnInfoSearcher, SearchFindsCaptionsCategoriesAndThenHints)
{
  TQivActionSearcherResultsForm lForm;
  auto* lSearcher = new TColumnInfoSearcher(&lForm);
  lForm.SetActionSearcher(lSearcher);
  lSearcher->RegisterColumns({Offered(TShellColumnId(ExtensionColumnsFormatId, 0), QStringLiteral("*.txt")),
                              Offered(TShellColumnId(ExtensionColumnsFormatId, 1), QStringLiteral("*.dat"))},
                             TColumnManager::ExtensionColumnType());
  lSearcher->RegisterColumns(
      {Offered(Own(vt_Size), QStringLiteral("Size")), Offered(Own(vt_Owner), QStringLiteral("Owner"))},
      TColumnManager::OwnColumnType());
  struct TCase
  {
    const char* Query;
    int Found;
  };
  // "ext" is in the extensions' category; "occupied" only in their hints.
  for (const TCase& lCase : {TCase{"ext", 2}, TCase{"OWN", 1}, TCase{"occupied", 2}, TCase{"nothing", 0}})
    EXPECT_EQ(lSearcher->GetMatchingItems(QString::fromLatin1(lCase.Query)).size(), lCase.Found) << lCase.Query;
  const auto lItem = Supports<TColumnInfoSearchBoxItem>(lSearcher->Items().back());
  ASSERT_TRUE(lItem);
  EXPECT_EQ(lItem->GetHint(), QStringLiteral("Space occupied by \"*.dat\" files"));
}

// ---- The dialog ---------------------------------------------------------------------------------

TEST_F(ColumnChooserTest, TickingAndUntickingByKeysChangesTheSetAndTheHeaderOnOK)
{
  ApplyColumnVisibility(fSet, cmScreen, &fHeader);
  ASSERT_TRUE(fHeader.isSectionHidden(3));
  QString lFiltered;
  QString lAtStart;
  const bool lChanged = Choose(
      [&](TQivActionSearcherResultsForm* pForm) {
        QAbstractItemModelTester lTester(pForm->ResultsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(pForm->windowTitle(), QStringLiteral("Select visible columns"));
        lAtStart = ListedColumns(*pForm);
        // The search filters the list, and an empty search shows everything again.
        QTest::keyClicks(pForm->SearchInputEdit(), QStringLiteral("attrib"));
        lFiltered = ListedColumns(*pForm);
        pForm->SearchInputEdit()->clear();
        // Down from the edit moves over the group rows to the first column ("Name",
        // ticked), then the next ("Owner"): Space unticks it.
        QTest::keyClick(pForm->SearchInputEdit(), Qt::Key_Down);
        QTest::keyClick(pForm->SearchInputEdit(), Qt::Key_Down);
        EXPECT_EQ(pForm->ResultList()->currentIndex().data().toString(), QStringLiteral("Owner"));
        QTest::keyClick(pForm->ResultList(), Qt::Key_Space);
        // The hidden Attributes column is ticked where it is listed.
        QTest::keyClicks(pForm->SearchInputEdit(), QStringLiteral("attrib"));
        QTest::keyClick(pForm->SearchInputEdit(), Qt::Key_Down);
        EXPECT_EQ(pForm->ResultList()->currentIndex().data().toString(), QStringLiteral("Attributes"));
        QTest::keyClick(pForm->ResultList(), Qt::Key_Space);
        // Unticked, Owner stays under "Currently visible".
        pForm->SearchInputEdit()->clear();
        EXPECT_TRUE(ListedColumns(*pForm).startsWith(QStringLiteral("[Currently visible] Name Owner Size")))
            << qPrintable(ListedColumns(*pForm));
      },
      QStringLiteral("OkButton"));
  EXPECT_TRUE(lAtStart.startsWith(QStringLiteral("[Currently visible] Name Owner Size [Korvalin columns] Attributes")))
      << qPrintable(lAtStart);
  EXPECT_EQ(lFiltered, QStringLiteral("[Korvalin columns] Attributes"));
  EXPECT_TRUE(lChanged);
  EXPECT_EQ(fAfterChange, 1);
  EXPECT_FALSE(Shown(fSet, vt_Owner));
  EXPECT_TRUE(Shown(fSet, vt_Attributes));
  EXPECT_TRUE(Shown(fSet, vt_Size));
  // Section i is the set's column i.
  EXPECT_FALSE(fHeader.isSectionHidden(1));
  EXPECT_TRUE(fHeader.isSectionHidden(2));
  EXPECT_FALSE(fHeader.isSectionHidden(3));
}

TEST_F(ColumnChooserTest, CancelChangesNothing)
{
  ApplyColumnVisibility(fSet, cmScreen, &fHeader);
  const bool lChanged = Choose(
      [](TQivActionSearcherResultsForm* pForm) {
        QTest::keyClick(pForm->SearchInputEdit(), Qt::Key_Down);
        QTest::keyClick(pForm->ResultList(), Qt::Key_Space);
        const QModelIndex lCurrent = pForm->ResultList()->currentIndex();
        EXPECT_EQ(lCurrent.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
      },
      QStringLiteral("CancelButton"));
  EXPECT_FALSE(lChanged);
  EXPECT_EQ(fAfterChange, 0);
  EXPECT_TRUE(Shown(fSet, vt_Name));
  EXPECT_FALSE(Shown(fSet, vt_Attributes));
  EXPECT_FALSE(fHeader.isSectionHidden(0));
  EXPECT_TRUE(fHeader.isSectionHidden(3));
}

TEST_F(ColumnChooserTest, OKWithoutAChangeLeavesTheHeaderAlone)
{
  fHeader.setSectionHidden(0, true); // the list view's own state
  EXPECT_FALSE(Choose([](TQivActionSearcherResultsForm*) {}, QStringLiteral("OkButton")));
  EXPECT_TRUE(fHeader.isSectionHidden(0));
  EXPECT_EQ(fAfterChange, 0);
}

TEST_F(ColumnChooserTest, EveryElementOfTheDialogHasARoleAndAName)
{
  TAccessibleWalk lWalk;
  Choose([&lWalk](TQivActionSearcherResultsForm* pForm) { lWalk = WalkAccessibleWindow(pForm); },
         QStringLiteral("CancelButton"));
  EXPECT_GE(lWalk.Interactive, 4); // the search box, the list, OK, Cancel
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
}

TEST(ColumnSelectionDialog, WithoutTickBoxesEnterPicksOneColumn)
{
  TColumnSelectionDialog lDialog(nullptr);
  lDialog.RegisterColumns(
      {Offered(Own(vt_Size), QStringLiteral("Size")), Offered(Own(vt_Owner), QStringLiteral("Owner"))},
      TColumnManager::OwnColumnType());
  lDialog.SelectionDialog()->SetShowCheckboxes(false);
  const auto lAnswer = AnswerNextModalWindow({}, [](QWidget* pWindow) {
    auto* lForm = qobject_cast<TQivActionSearcherResultsForm*>(pWindow);
    ASSERT_TRUE(lForm);
    QTest::keyClicks(lForm->SearchInputEdit(), QStringLiteral("own"));
    QTest::keyClick(lForm->SearchInputEdit(), Qt::Key_Down);
    QTest::keyClick(lForm->SearchInputEdit(), Qt::Key_Return);
  });
  EXPECT_EQ(lDialog.ShowModal(), QDialog::Accepted);
  QStringList lPicked;
  for (const TCanonicalColumnInfo& lColumn : lDialog.GetColumns())
    if (lColumn.Visible)
      lPicked.append(lColumn.Caption);
  EXPECT_EQ(lPicked, QStringList{QStringLiteral("Owner")});
}

// ---- Shell column values --------------------------------------------------------------------------

TEST(ShellColumnValues, MimeDescriptionAndDimensionsOfSampleFiles)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPicture = lFolder.filePath(QStringLiteral("picture.png"));
  const QString lDisguised = lFolder.filePath(QStringLiteral("picture.txt")); // a PNG by its content
  const QString lText = lFolder.filePath(QStringLiteral("notes.txt"));
  QImage lImage(37, 21, QImage::Format_RGB32);
  lImage.fill(Qt::white);
  ASSERT_TRUE(lImage.save(lPicture, "PNG"));
  ASSERT_TRUE(QFile::copy(lPicture, lDisguised));
  {
    QFile lFile(lText);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("plain words\n");
  }
  const QMimeDatabase lDatabase;
  const QString lPng = lDatabase.mimeTypeForName(QStringLiteral("image/png")).comment();
  const QString lPlain = lDatabase.mimeTypeForName(QStringLiteral("text/plain")).comment();
  struct TCase
  {
    QString Path;
    QVariant Description;
    QVariant Dimensions;
  };
  for (const TCase& lCase : {TCase{lPicture, lPng, QStringLiteral("37 x 21")},
                             TCase{lDisguised, lPng, QStringLiteral("37 x 21")}, TCase{lText, lPlain, QVariant()}}) {
    SCOPED_TRACE(lCase.Path.toStdString());
    TShellFileColumnValues lValues(lCase.Path);
    EXPECT_EQ(lValues.Reads(), 0); // nothing is read until asked
    EXPECT_EQ(lValues.Value(TBaseColumnManager::MimeDescriptionColumn()), lCase.Description);
    EXPECT_EQ(lValues.Value(TBaseColumnManager::ImageSizeColumn()), lCase.Dimensions);
    EXPECT_EQ(lValues.Reads(), 1);
    EXPECT_FALSE(lValues.Value(Own(vt_Size)).isValid());
  }
}

TEST(ShellColumnValues, ReadsNoMoreThanTheHeadAndNoFIFO)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  // A picture larger than the head: its size comes from the head alone.
  const QString lLarge = lFolder.filePath(QStringLiteral("large.bmp"));
  QImage lImage(640, 480, QImage::Format_RGB32);
  lImage.fill(Qt::black);
  ASSERT_TRUE(lImage.save(lLarge, "BMP"));
  ASSERT_GT(QFileInfo(lLarge).size(), 2 * TShellFileColumnValues::cMaxHeadBytes);
  TShellFileColumnValues lValues(lLarge);
  EXPECT_EQ(lValues.Value(TBaseColumnManager::ImageSizeColumn()), QVariant(QStringLiteral("640 x 480")));
  EXPECT_EQ(lValues.BytesRead(), TShellFileColumnValues::cMaxHeadBytes);
  const QString lFifo = lFolder.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(lFifo.toUtf8().constData(), 0600), 0);
  TShellFileColumnValues lPipe(lFifo);
  EXPECT_FALSE(lPipe.Value(TBaseColumnManager::ImageSizeColumn()).isValid());
  EXPECT_FALSE(lPipe.Value(TBaseColumnManager::MimeDescriptionColumn()).isValid());
  EXPECT_EQ(lPipe.Reads(), 1);
}
