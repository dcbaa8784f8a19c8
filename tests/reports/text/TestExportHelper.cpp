// The export helper: which exporter a medium or a file name gets, the settings it builds,
// the order of the views, proposed file names, the silent answers of its questions, and
// direct exports of a scanned tree (relative names, opening the written file, errors shown
// and handed back, a failed export leaving the former file as it was).
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "tests/reports/text/ExportHelperTestSupport.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ExportTest;
using namespace ExportHelperTest;

namespace {

// Base fixture for the tests that never write a real report. The global container is shared by the
// whole process, so it is emptied before the fake exporters are registered and again afterwards;
// otherwise a registration from another test could answer a lookup here. The fakes write nothing,
// which is why the tests can use invented paths such as "/r/report.txt".
class TContainerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TQivGlobalContainer::Finalize();
    RegisterFakeExporters();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  // Edits made through Medium() or in the callback of Publish() belong to one test's set of
  // settings. The tests finish their edits of a medium first and call Publish() last, before the
  // helper is asked for anything.
  TPublishedExportSettings fSettings;
};

// ---- Exporter choice -----------------------------------------------------------------------

struct TMediumCase
{
  // Key is the container name the exporter must be resolved by, and Arguments the number of values
  // handed to it. Two arguments occur for Excel alone, whose second one is the sheet name.
  TMediaType Medium;
  const char* FileName;
  bool PlainTextMail;
  const char* Key;
  int Arguments;
};

class TExporterByMedium : public TContainerTest, public ::testing::WithParamInterface<TMediumCase>
{
};

// The fake exporter records the name and arguments it was created with, and the test reads them
// back. Mail depends on more than the medium: "/r/body.html" gives EMAILHTML, "/r/body.txt" with
// PlainTextMail set gives EMAILTEXT, and an empty name gives plain EMAIL without arguments.
TEST_P(TExporterByMedium, ResolvesTheMediumsContainerName)
{
  const TMediumCase lCase = GetParam();
  fSettings.Publish(nullptr, [&](TModelSettings& pSettings) { pSettings.MailAsPlainText = lCase.PlainTextMail; });
  const Ref<IExportMaster> lExporter =
      TQivExportHelper::CreateExportMaster(lCase.Medium, QString::fromUtf8(lCase.FileName), QStringLiteral("Sheet"));
  ASSERT_TRUE(lExporter);
  const TExporterRecord lRecord = LastRecord();
  EXPECT_EQ(lRecord.Key, QString::fromLatin1(lCase.Key));
  ASSERT_EQ(lRecord.Arguments.size(), lCase.Arguments);
  // This tests the first character of the name, so it is false for the empty string. That row
  // expects zero arguments, and there is no first one to compare.
  if (*lCase.FileName) {
    EXPECT_EQ(lRecord.Arguments.value(0).toString(), QString::fromUtf8(lCase.FileName));
  }
  if (lCase.Medium == cmExcel) {
    EXPECT_EQ(lRecord.Arguments.value(1).toString(), QStringLiteral("Sheet"));
  }
}

INSTANTIATE_TEST_SUITE_P(Media, TExporterByMedium,
                         ::testing::Values(TMediumCase{cmText, "/r/report.txt", false, "txt", 1},
                                           TMediumCase{cmHTML, "/r/report.html", false, "html", 1},
                                           TMediumCase{cmCSV, "/r/report.csv", false, "csv", 1},
                                           // the XML exporter decides itself whether to zip
                                           TMediumCase{cmXML, "/r/scan.xml", false, "xml.zip", 1},
                                           TMediumCase{cmPDF, "/r/report.pdf", false, "pdf", 1},
                                           TMediumCase{cmSQLite, "/r/scan.sqlite", false, "sqlite", 1},
                                           TMediumCase{cmExcel, "/r/report.xlsx", false, "xlsx", 2},
                                           TMediumCase{cmMail, "/r/body.html", false, "EMAILHTML", 1},
                                           TMediumCase{cmMail, "/r/body.txt", true, "EMAILTEXT", 1},
                                           TMediumCase{cmMail, "", false, "EMAIL", 0}));

// An empty file name for Excel is replaced by the default file from the model settings. The
// returned exporter is dropped at the end of its statement, so the check reads the record and not
// the exporter.
TEST_F(TContainerTest, ExcelWithoutAFileNameTakesTheDefaultExcelFile)
{
  fSettings.Publish(nullptr,
                    [](TModelSettings& pSettings) { pSettings.DefaultExcelExportFileW = QStringLiteral("/d/x.xlsx"); });
  TQivExportHelper::CreateExportMaster(cmExcel, QString(), QStringLiteral("S"));
  EXPECT_EQ(LastRecord().Arguments.value(0).toString(), QStringLiteral("/d/x.xlsx"));
}

// Both screen media raise the enum error with the name of the value in its message, while the
// printer is a known medium that raises ENotImplemented. The failure is added inside the try block
// without leaving the loop, so the second medium is still tried when the first one raises nothing.
TEST_F(TContainerTest, ScreenMediaAreNoExportMedia)
{
  for (TMediaType lMedium : {cmScreen, cmTouchUI}) {
    try {
      TQivExportHelper::CreateExportMaster(lMedium, QStringLiteral("/r/x.txt"), QString());
      ADD_FAILURE() << "no error for " << EnumValueName(lMedium).toStdString();
    } catch (const EUnknownEnumException& E) {
      EXPECT_EQ(E.Message(),
                QStringLiteral("Unexpected flag found for enum type TMediaType: ") + EnumValueName(lMedium));
    }
  }
  EXPECT_THROW(TQivExportHelper::CreateExportMaster(cmPrinter, QString(), QString()), ENotImplemented);
}

TEST_F(TContainerTest, AnUnregisteredNameIsTheContainersError)
{
  // Empties the container that SetUp has just filled. A text export has no message of its own for
  // a missing exporter, so the container's exception passes through, unlike the printer and mail
  // media, which answer with ENotImplemented.
  TQivGlobalContainer::Finalize();
  EXPECT_THROW(TQivExportHelper::CreateExportMaster(cmText, QStringLiteral("/r/x.txt"), QString()),
               EContainerException);
}

TEST_F(TContainerTest, ARelativeNameBecomesAbsoluteInTheCurrentDirectory)
{
  TQivExportHelper::CreateExportMaster(cmCSV, QStringLiteral("sub/report.csv"), QString());
  // The expected path is computed from the current directory, so the test holds wherever the run
  // is started.
  EXPECT_EQ(LastRecord().Arguments.value(0).toString(),
            QDir::current().absoluteFilePath(QStringLiteral("sub/report.csv")));
}

struct TFileTypeCase
{
  // With ffUndefined the ending of FileName decides, regardless of case, as "/r/a.RTF" shows. Any
  // other Filter overrides the ending: "/r/a.txt" with ffCsv must reach the csv exporter.
  const char* FileName;
  TFileFilter Filter;
  const char* Key;
};

class TExporterByFileType : public TContainerTest, public ::testing::WithParamInterface<TFileTypeCase>
{
};

TEST_P(TExporterByFileType, TheFileTypeGivesTheMedium)
{
  const TFileTypeCase lCase = GetParam();
  // The flag is set for CSV alone, so it works as a marker for the medium whose settings were
  // used. The last check of this test expects it for the rows that end at the csv exporter and for
  // no other row, including "/r/a.txt" with ffCsv.
  fSettings.Medium(cmCSV).SetUseBoldTextAndColors(true);
  fSettings.Publish(nullptr);
  const Ref<IElementPresenter> lView = Make<TFakeTree>(QStringLiteral("Tree"));
  const Ref<IExportMaster> lExporter =
      TQivExportHelper::PerformExportWithMaster(nullptr, QString::fromUtf8(lCase.FileName), lCase.Filter, lView);
  ASSERT_TRUE(lExporter);
  const TExporterRecord lRecord = LastRecord();
  EXPECT_EQ(lRecord.Key, QString::fromLatin1(lCase.Key));
  EXPECT_EQ(lRecord.Exports, 1);
  EXPECT_EQ(lRecord.Disposes, 0); // handed back undisposed
  // This must stop the test on a mismatch, because the next line reads the first element of the
  // list.
  ASSERT_EQ(lRecord.Settings.Presenter.size(), 1);
  // The settings hold the view through another interface type than lView does. Pointers to two
  // interfaces of one object can differ, so the identities of the objects are compared and not the
  // raw pointers.
  EXPECT_EQ(ObjectIdentity(lRecord.Settings.Presenter.first().get()), ObjectIdentity(lView.get()));
  // The view given is a tree, so it also has to supply the recursion level with its
  // QueryablePresenter. That it is the very same tree is checked in the THelperViews tests.
  EXPECT_TRUE(lRecord.Settings.RecursionLevel.QueryablePresenter);
  EXPECT_EQ(lRecord.Settings.UseBoldTextAndColors, QString::fromLatin1(lCase.Key) == QStringLiteral("csv"));
}

INSTANTIATE_TEST_SUITE_P(
    FileTypes, TExporterByFileType,
    ::testing::Values(TFileTypeCase{"/r/a.txt", ffUndefined, "txt"}, TFileTypeCase{"/r/a.RTF", ffUndefined, "txt"},
                      TFileTypeCase{"/r/a.htm", ffUndefined, "html"}, TFileTypeCase{"/r/a.csv", ffUndefined, "csv"},
                      TFileTypeCase{"/r/a.xml", ffUndefined, "xml.zip"},
                      TFileTypeCase{"/r/a.xml.zip", ffUndefined, "xml.zip"},
                      TFileTypeCase{"/r/a.xlsm", ffUndefined, "xlsx"}, TFileTypeCase{"/r/a.pdf", ffUndefined, "pdf"},
                      TFileTypeCase{"/r/a.sqlite", ffUndefined, "sqlite"},
                      // a given type wins over the name
                      TFileTypeCase{"/r/a.txt", ffCsv, "csv"}));

// An ending that belongs to no export type and a name without an ending fail in the same way, with
// the enum error. With ffUndefined there is nothing else the medium could be taken from.
TEST_F(TContainerTest, UnknownTypesAreRefused)
{
  const Ref<IElementPresenter> lView = Make<TFakeChart>(QStringLiteral("Chart"));
  EXPECT_THROW(TQivExportHelper::PerformExportWithMaster(nullptr, QStringLiteral("/r/a.exe"), ffUndefined, lView),
               EUnknownEnumException);
  EXPECT_THROW(TQivExportHelper::PerformExportWithMaster(nullptr, QStringLiteral("/r/a"), ffUndefined, lView),
               EUnknownEnumException);
}

// ---- Pictures of views ---------------------------------------------------------------------

// A chart that draws itself: records what it is asked to write, and writes nothing.
class TDrawingChart : public TFakeChart, public virtual IImageFileExportable
{
public:
  using TFakeChart::TFakeChart;
  bool ExportToImageFile(const TExportOptions& pOptions) override
  {
    // The request is stored before the result is returned, whatever Draws says. An empty list
    // therefore proves that the helper refused before it reached the view, and one entry with an
    // error proves that the view was asked and had nothing to draw.
    Asked.append(pOptions);
    return Draws;
  }
  QList<TExportOptions> Asked;
  bool Draws = true;
};

struct TPictureCase
{
  const char* FileName;
  TFileFilter Filter;
  // A default QSize() is -1 x -1 and stands for no size asked; one side may also be left open, as
  // in 300 x -1. The largest row is exactly at the limit: 16384 x 4096 pixels at four bytes each
  // are 268435456 bytes, which is 256 MiB.
  QSize Size;
};

class TPictureExport : public TContainerTest, public ::testing::WithParamInterface<TPictureCase>
{
};

// The view draws the picture itself, for the folder, at the size asked; no exporter is made.
TEST_P(TPictureExport, TheViewDrawsThePictureAtTheSizeAsked)
{
  const TPictureCase lCase = GetParam();
  const Ref<TDrawingChart> lChart = Make<TDrawingChart>(QStringLiteral("Chart"));
  const TScannedTree lTree;
  // The root folder is taken from the tree on the next line, so a failed scan has to end the test
  // here.
  ASSERT_TRUE(lTree.Valid());
  const Ref<IHierarchicalElement> lFolder = lTree.RootFolder();
  const QString lName = QString::fromUtf8(lCase.FileName);
  const Ref<IExportMaster> lExporter = TQivExportHelper::PerformExportWithMaster(
      lFolder, lName, lCase.Filter, Ref<IElementPresenter>(lChart), lCase.Size);
  // A null result is the success case for pictures: the view has written the file itself and there
  // is no exporter to hand back. Failures are reported by exceptions instead.
  EXPECT_FALSE(lExporter);
  EXPECT_EQ(LastRecord().Exports, 0);
  ASSERT_EQ(lChart->Asked.size(), 1);
  const TExportOptions& lAsked = lChart->Asked.first();
  // absoluteFilePath returns a name that is already absolute unchanged. One expression therefore
  // serves both "/r/a.png" and "rel/a.bmp", which has to arrive with the current directory in
  // front.
  EXPECT_EQ(lAsked.FilePath, QDir::current().absoluteFilePath(lName));
  // The size must arrive unaltered, with its negative sides too. Working out a missing side is
  // left to the view.
  EXPECT_EQ(QSize(lAsked.ImageWidth, lAsked.ImageHeight), lCase.Size);
  EXPECT_EQ(ObjectIdentity(lAsked.Settings.HierarchicalObject().get()), ObjectIdentity(lFolder.get()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TPictureExport,
                         ::testing::Values(TPictureCase{"/r/a.png", ffUndefined, QSize(640, 480)},
                                           TPictureCase{"/r/a.JPG", ffUndefined, QSize(1, 1)},
                                           TPictureCase{"/r/a.jpeg", ffJpeg, QSize(300, -1)},
                                           TPictureCase{"rel/a.bmp", ffUndefined, QSize()},
                                           TPictureCase{"/r/a.png", ffPng, QSize(16384, 4096)}));

// What cannot be drawn is refused before the view is asked, with the reason.
TEST_F(TContainerTest, PicturesThatCannotBeMadeAreRefusedWithTheReason)
{
  const Ref<TDrawingChart> lChart = Make<TDrawingChart>(QStringLiteral("Chart"));
  const Ref<IElementPresenter> lView(lChart);
  struct TRefusal
  {
    const char* FileName;
    TFileFilter Filter;
    // Zero is a size and is refused, while the negative sides in TPictureExport count as not given
    // and pass. 16385 is one pixel over the limit for a side, and 16384 x 4097 keeps both sides
    // within it but exceeds the memory limit by one row.
    QSize Size;
    const char* Reason;
  };
  const TRefusal cRefusals[] = {
      {"/r/a.png", ffUndefined, QSize(0, 10),
       "The picture size 0 x 10 is not supported (1 to 16384 pixels per side, at most 256 MiB)"},
      {"/r/a.png", ffUndefined, QSize(10, 0),
       "The picture size 10 x 0 is not supported (1 to 16384 pixels per side, at most 256 MiB)"},
      {"/r/a.bmp", ffUndefined, QSize(16385, 1),
       "The picture size 16385 x 1 is not supported (1 to 16384 pixels per side, at most 256 MiB)"},
      // 16384 x 4097 pixels are just over 256 MiB
      {"/r/a.jpg", ffUndefined, QSize(16384, 4097),
       "The picture size 16384 x 4097 is not supported (1 to 16384 pixels per side, at most 256 MiB)"},
      {"/r/a.txt", ffJpeg, QSize(), "Pictures cannot be written as \"txt\" files: /r/a.txt"},
  };
  // The last row is no size error. ffJpeg makes the export a picture, but the ending "txt" of the
  // file name is what the refusal names, so a picture filter does not make up for an unsuitable
  // ending.
  for (const TRefusal& lRefusal : cRefusals) {
    try {
      TQivExportHelper::PerformExportWithMaster(nullptr, QString::fromUtf8(lRefusal.FileName), lRefusal.Filter, lView,
                                                lRefusal.Size);
      ADD_FAILURE() << lRefusal.Reason << ": not refused";
    } catch (const EInOutError& E) {
      EXPECT_EQ(E.Message(), QString::fromUtf8(lRefusal.Reason));
    }
  }
  EXPECT_TRUE(lChart->Asked.isEmpty());
  // A view that had nothing to draw wrote nothing: that is an error too.
  lChart->Draws = false;
  // After the refusals the list of requests was still empty, so the single entry checked below
  // comes from this call. It shows that the view was asked once and that its false result became
  // the exception.
  EXPECT_THROW(TQivExportHelper::PerformExportWithMaster(nullptr, QStringLiteral("/r/a.png"), ffUndefined, lView),
               EInOutError);
  EXPECT_EQ(lChart->Asked.size(), 1);
}

// What this system does not export to is refused with the reason, not a bare "not
// available".
TEST_F(TContainerTest, RefusedMediaNameTheReason)
{
  TQivGlobalContainer::Finalize(); // no exporters: the printer medium has none either
  RegisterFakeExporters();
  const Ref<TDrawingChart> lDrawing = Make<TDrawingChart>(QStringLiteral("Chart"));
  const Ref<IElementPresenter> lList = Make<TFakeList>(QStringLiteral("Files"));
  struct TRefusal
  {
    const char* Medium;
    // The refused calls differ in method and arguments, so each row carries its own call. The
    // lambdas capture the local views by reference and must run within this test.
    std::function<void()> Export;
    const char* Reason;
  };
  const TRefusal cRefusals[] = {
      {"gif",
       [&] {
         TQivExportHelper::PerformExportWithMaster(nullptr, QStringLiteral("/r/a.gif"), ffUndefined,
                                                   Ref<IElementPresenter>(lDrawing));
       },
       "Pictures cannot be written as \"gif\" files: /r/a.gif"},
      {"a view that draws no picture",
       [&] { TQivExportHelper::PerformExportWithMaster(nullptr, QStringLiteral("/r/a.png"), ffUndefined, lList); },
       "The view \"Files\" is not exported as a picture: it draws no picture file"},
      {"printer", [] { TQivExportHelper::CreateExportMaster(cmPrinter, QString(), QString()); },
       "This program prints no reports: no printer exporter is registered in it"},
  };
  // A different exception type is not caught here and fails the test. That matters for gif, which
  // gets the same wording as the "txt" refusal above but as ENotImplemented and not as
  // EInOutError.
  for (const TRefusal& lRefusal : cRefusals) {
    try {
      lRefusal.Export();
      ADD_FAILURE() << lRefusal.Medium << " was not refused";
    } catch (const ENotImplemented& E) {
      EXPECT_EQ(E.Message(), QString::fromUtf8(lRefusal.Reason)) << lRefusal.Medium;
    }
  }
  // The gif row was given a view that is able to draw. An empty list shows that the format is
  // rejected before the view is involved.
  EXPECT_TRUE(lDrawing->Asked.isEmpty());
  EXPECT_EQ(LastRecord().Exports, 0) << "a refused medium exported nothing";
}

// The mailed report goes through the exporter registered for the mail medium, which takes
// its recipients from the mail settings; without one it is refused with the reason.
TEST_F(TContainerTest, TheMailedReportUsesTheRegisteredMailExporter)
{
  // Folder and manager are both null here, and no file name is involved, so the exporter must be
  // resolved by the plain EMAIL name without arguments.
  TQivExportHelper::PerformEmailExport(nullptr, nullptr);
  const TExporterRecord lRecord = LastRecord();
  EXPECT_EQ(lRecord.Key, QStringLiteral("EMAIL"));
  EXPECT_TRUE(lRecord.Arguments.isEmpty());
  EXPECT_EQ(lRecord.Exports, 1);
  EXPECT_GE(lRecord.Disposes, 1); // released, which sends it

  // With the container emptied, the same call must give the explained refusal and not the
  // container's own exception. TearDown finalizes once more, so Finalize has to bear being called
  // on an empty container.
  TQivGlobalContainer::Finalize();
  try {
    TQivExportHelper::PerformEmailExport(nullptr, nullptr);
    ADD_FAILURE() << "mail was not refused";
  } catch (const ENotImplemented& E) {
    EXPECT_EQ(E.Message(),
              QStringLiteral("This program sends no reports by e-mail: no mail exporter is registered in it"));
  }
}

TEST_F(TContainerTest, TheOneViewExportDisposesItsExporter)
{
  // Opening is switched off because this fixture installs no open procedure and the fake exporter
  // never writes "/r/a.csv". A successful result would otherwise lead to the opening of a file
  // that does not exist.
  fSettings.Publish(nullptr, [](TModelSettings& pSettings) { pSettings.OpenSavedFiles = false; });
  const TExportResult lResult = TQivExportHelper::PerformExport(nullptr, QStringLiteral("/r/a.csv"), ffUndefined,
                                                                Make<TFakeList>(QStringLiteral("List")));
  EXPECT_TRUE(lResult.Succeeded());
  EXPECT_EQ(LastRecord().Exports, 1);
  // PerformExport owns the exporter it creates and has to dispose it, whereas
  // PerformExportWithMaster hands it back undisposed. The check asks for at least one call, so a
  // repeated Dispose is accepted.
  EXPECT_GE(LastRecord().Disposes, 1);
}

// ---- Settings and views --------------------------------------------------------------------

class THelperViews : public TContainerTest
{
protected:
  // Registers lists, a tree, charts and one view of no known kind in an order that differs from
  // the expected results, so a correct order cannot come from the registration.
  // PresenterIDBarChart is left out on purpose for the test of an unknown id.
  void SetUp() override
  {
    TContainerTest::SetUp();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(nullptr);
    Add(PresenterIDUsersList, Make<TFakeList>(QStringLiteral("Users")));
    Add(PresenterIDScantree, Make<TFakeTree>(QStringLiteral("Tree")));
    Add(PresenterIDPieChart, Make<TFakeChart>(QStringLiteral("Pie")));
    Add(PresenterIDTopFilesList, Make<TFakeList>(QStringLiteral("Top files")));
    Add(PresenterIDExtensionsList, Make<TFakeList>(QStringLiteral("Extensions")));
    Add(PresenterIDExtensionsPieChart, Make<TFakeChart>(QStringLiteral("Extensions pie")));
    Add(PresenterIDPreview, Make<TFakePresenter>(QStringLiteral("Preview")));
  }
  void TearDown() override
  {
    // The manager goes first, while the container still exists; the base class then empties the
    // container.
    fManager->Dispose();
    TContainerTest::TearDown();
  }
  void Add(const TPresenterID& pId, const Ref<IElementPresenter>& pPresenter)
  {
    fManager->RegisterPresenter(pId, pPresenter, false);
  }
  // Reduces the views to their titles so that an order can be compared as a list of strings. The
  // result of Supports is used unchecked, so each view passed in has to implement IHasTitle.
  QStringList Titles(const TExportPresenters& pViews)
  {
    QStringList lTitles;
    for (const Ref<IInterface>& lView : pViews)
      lTitles.append(Supports<IHasTitle>(lView)->GetTitle());
    return lTitles;
  }

  Ref<TPresenterManager<IHierarchicalElement>> fManager;
};

// In the second call Pie comes first, then Top files, Extensions pie, Extensions and Users; Users
// thus takes its place among the statistics views. With the last argument false the grouping is by
// kind alone and the order of the request is kept within a kind: Extensions pie before Pie, then
// Users, Extensions, Top files.
TEST_F(THelperViews, ChartsThenTheTreeThenListsThenStatistics)
{
  EXPECT_EQ(Titles(TQivExportHelper::GetPresentersSorted(
                {PresenterIDUsersList, PresenterIDScantree, PresenterIDPieChart}, fManager)),
            (QStringList{QStringLiteral("Pie"), QStringLiteral("Tree"), QStringLiteral("Users")}));
  // Statistics views come last in their own order, whatever kind they are; a view of no
  // known kind is left out.
  EXPECT_EQ(Titles(TQivExportHelper::GetPresentersSorted({PresenterIDUsersList, PresenterIDExtensionsList,
                                                          PresenterIDPreview, PresenterIDExtensionsPieChart,
                                                          PresenterIDTopFilesList, PresenterIDPieChart},
                                                         fManager)),
            (QStringList{QStringLiteral("Pie"), QStringLiteral("Top files"), QStringLiteral("Extensions pie"),
                         QStringLiteral("Extensions"), QStringLiteral("Users")}));
  // An id that was never registered is skipped without an error, so the result can be empty
  // although ids were asked for.
  EXPECT_TRUE(TQivExportHelper::GetPresentersSorted({PresenterIDBarChart}, fManager).isEmpty());
  // The mailed report's three groups: statistics views stay with their kind.
  EXPECT_EQ(Titles(TQivExportHelper::GetPresentersSorted({PresenterIDUsersList, PresenterIDExtensionsList,
                                                          PresenterIDPreview, PresenterIDExtensionsPieChart,
                                                          PresenterIDTopFilesList, PresenterIDPieChart},
                                                         fManager, false)),
            (QStringList{QStringLiteral("Extensions pie"), QStringLiteral("Pie"), QStringLiteral("Users"),
                         QStringLiteral("Extensions"), QStringLiteral("Top files")}));
}

TEST_F(THelperViews, SettingsTakeTheMediumsViewsAndTheTreesStates)
{
  // The ids are given with the list first, and the result must have the tree first. The settings
  // therefore pass through the same sorting as GetPresentersSorted and do not copy the medium's
  // order.
  fSettings.Medium(cmText).SetPresenterIDs({PresenterIDUsersList, PresenterIDScantree});
  fSettings.Publish(nullptr);
  const TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(nullptr, cmText, fManager);
  EXPECT_EQ(Titles(lSettings.Presenter), (QStringList{QStringLiteral("Tree"), QStringLiteral("Users")}));
  Ref<IElementPresenter> lTree;
  ASSERT_TRUE(fManager->TryGetPresenter(PresenterIDScantree, lTree));
  EXPECT_EQ(ObjectIdentity(lSettings.RecursionLevel.QueryablePresenter.get()), ObjectIdentity(lTree.get()));
}

struct TSmallFolderCase
{
  // HideSmallFolders is the global switch and MediumThreshold the medium's own limit, where 0
  // means none. ExpectedFinalColumn tells whether the column to compare must also come from the
  // final expand level.
  bool HideSmallFolders;
  int64_t MediumThreshold;
  int64_t Expected;
  bool ExpectedFinalColumn;
};

class TSmallFolders : public THelperViews, public ::testing::WithParamInterface<TSmallFolderCase>
{
};

// With the switch on and no limit of the medium, the final expand level supplies both values:
// 4096.4 becomes 4096 and the column becomes vt_Size. A limit of 7 wins and keeps its own column.
// With the switch off the limit stays 0.
TEST_P(TSmallFolders, HiddenSmallFoldersAreLeftOutUnlessTheMediumHasAThreshold)
{
  const TSmallFolderCase lCase = GetParam();
  // The level is changed in a local variable and takes effect through SetRecursionLevel below. The
  // medium gets vt_Allocated and the final level vt_Size, so the column found in the result tells
  // which of the two it came from.
  TRecursionLevel lMediumLevel = fSettings.Medium(cmCSV).RecursionLevel();
  lMediumLevel.FilterSmallerThan = lCase.MediumThreshold;
  lMediumLevel.FilterSmallerThanMetaData = Own(vt_Allocated);
  fSettings.Medium(cmCSV).SetRecursionLevel(lMediumLevel);
  fSettings.Publish(nullptr, [&](TModelSettings& pSettings) {
    pSettings.HideSmallFolders = lCase.HideSmallFolders;
    pSettings.FinalExpandLevel = std::make_shared<const TRecursionLevel>(
        TRecursionLevel::Create(Own(vt_Size), 4096.4, false, THierarchicalObjectTypes{htFolder}, nullptr));
  });
  const TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(nullptr, cmCSV, fManager);
  EXPECT_EQ(lSettings.RecursionLevel.FilterSmallerThan, lCase.Expected);
  EXPECT_EQ(lSettings.RecursionLevel.FilterSmallerThanMetaData == Own(vt_Size), lCase.ExpectedFinalColumn);
  // A level given by the caller is taken as it is.
  const TExportSettings lGiven =
      TQivExportHelper::ConstructExportSettings(nullptr, cmCSV, fManager, TRecursionLevel::Full());
  // This also holds for the row where small folders are hidden and the medium has no limit, so the
  // global threshold is not applied to a level that the caller passed in.
  EXPECT_EQ(lGiven.RecursionLevel.FilterSmallerThan, TRecursionLevel::Full().FilterSmallerThan);
}

INSTANTIATE_TEST_SUITE_P(Rule, TSmallFolders,
                         ::testing::Values(TSmallFolderCase{true, 0, 4096, true}, TSmallFolderCase{true, 7, 7, false},
                                           TSmallFolderCase{false, 0, 0, false}));

// ---- Proposed file names -------------------------------------------------------------------

QString Cleaned(QString pText)
{
  // The same characters that file names must not contain, removed and not replaced. The tests use
  // this to build expected names from the machine's server name, and to check that a proposed name
  // has nothing left to remove.
  pText.removeIf([](QChar c) { return QStringLiteral("/\\*<>?:|\"").contains(c); });
  return pText;
}

TEST(ExportFileName, NoPathIsAnExportOfAllScansWithTheTime)
{
  // A fixed clock makes the name predictable. Single digits are padded and the time is written
  // with hyphens, because a colon is not allowed in the name: 5:06:07 becomes 05-06-07.
  TQivExportHelper::SetNowProcedure([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
  EXPECT_EQ(TQivExportHelper::GetFileNameFromScanPath(QString(), nullptr),
            QStringLiteral("All_Scans_Export_2026-03-04_05-06-07"));
  // An empty procedure brings back the real clock. The replacement outlives the test, so leaving
  // it in place would freeze the time for later tests as well. Only the start of the name can be
  // checked now, up to the first two digits of the year.
  TQivExportHelper::SetNowProcedure({});
  EXPECT_TRUE(
      TQivExportHelper::GetFileNameFromScanPath(QString(), nullptr).startsWith(QStringLiteral("All_Scans_Export_20")));
}

TEST(ExportFileName, ServerDriveAndLastName)
{
  // The root file system is the drive "root"; "/" has no last name.
  EXPECT_EQ(TQivExportHelper::GetFileNameFromScanPath(QStringLiteral("/"), nullptr),
            Cleaned(TPath::GetServerName(QStringLiteral("/"))) + QStringLiteral("_root"));
  // A last name of 60 characters has to be cut to 50. The underscore in the first check marks
  // where the name begins, so exactly 50 characters must follow it.
  const QString lLong = QStringLiteral("/") + QString(60, QLatin1Char('n'));
  const QString lName = TQivExportHelper::GetFileNameFromScanPath(lLong, nullptr);
  EXPECT_TRUE(lName.endsWith(QStringLiteral("_") + QString(50, QLatin1Char('n')))) << lName.toStdString();
  EXPECT_FALSE(lName.contains(QString(51, QLatin1Char('n'))));
  EXPECT_TRUE(lName.startsWith(Cleaned(TPath::GetServerName(lLong)) + QStringLiteral("_")));
}

TEST(ExportFileName, ForbiddenCharactersAreRemoved)
{
  // Eight forbidden characters separate the nine letters, and what remains is "abcdefghi". No
  // substitute is put in their place, so different paths can lead to the same proposed name.
  const QString lName = TQivExportHelper::GetFileNameFromScanPath(QStringLiteral("/top/a:b*c?d|e\"f<g>h\\i"), nullptr);
  EXPECT_TRUE(lName.endsWith(QStringLiteral("_abcdefghi"))) << lName.toStdString();
  EXPECT_FALSE(lName.contains(QLatin1Char('/')));
}

TEST(ExportFileName, OneViewAddsItsTitle)
{
  const Ref<IElementPresenter> lView = Make<TFakeChart>(QStringLiteral("Pie Chart"));
  const QString lName = TQivExportHelper::GetFileNameFromScanPath(QStringLiteral("/data"), lView);
  // The title comes last, after the name of the folder, and its space is kept because spaces are
  // not among the forbidden characters.
  EXPECT_TRUE(lName.endsWith(QStringLiteral("_data_Pie Chart"))) << lName.toStdString();
}

struct TUrlCase
{
  const char* Path;
  const char* Ending;
};

class TUrlNames : public ::testing::TestWithParam<TUrlCase>
{
};

// In the first row the trailing slash does not count and the folder between host and last name is
// dropped, so "share" does not appear. Where the last name is the host itself, the protocol takes
// the host's place: "_https_example.com".
TEST_P(TUrlNames, AddressesNameTheirHostOrProtocol)
{
  const TUrlCase lCase = GetParam();
  const QString lName = TQivExportHelper::GetFileNameFromScanPath(QString::fromUtf8(lCase.Path), nullptr);
  EXPECT_TRUE(lName.endsWith(QString::fromUtf8(lCase.Ending))) << lName.toStdString();
  // Cleaning the name once more must change nothing. The colon and slashes of an address are
  // therefore gone from the whole name, not just from the ending checked above.
  EXPECT_EQ(lName, Cleaned(lName));
}

INSTANTIATE_TEST_SUITE_P(Forms, TUrlNames,
                         ::testing::Values(
                             // the last name is URL-decoded
                             TUrlCase{"https://files.example.com/share/folder%20one/", "_files.example.com_folder one"},
                             // a host that is the last name gives the protocol instead
                             TUrlCase{"https://example.com", "_https_example.com"},
                             TUrlCase{"ssh://backup.example.org/srv", "_backup.example.org_srv"}));

// ---- Questions -----------------------------------------------------------------------------

struct TAppendCase
{
  // Asked is false for the one type that is appended to without a question, xlsx. For the others
  // Answer is the default button: Append where appending is offered, Abort where the file could
  // only be replaced.
  const char* FileName;
  TFileExistsUserSelection Answer;
  bool Asked;
  bool AppendOffered;
};

class TAppendOrReplace : public TContainerTest, public ::testing::WithParamInterface<TAppendCase>
{
};

TEST_P(TAppendOrReplace, SilentAnswerIsTheDefaultButton)
{
  const TAppendCase lCase = GetParam();
  // The installed host records each dialog and answers without a user. It has to exist before the
  // helper asks its question.
  TInstalledDialogHost lHost;
  EXPECT_EQ(TQivExportHelper::ShowAppendOverrideDialog(QString::fromUtf8(lCase.FileName)), lCase.Answer);
  const QList<TTaskDialogProperties> lDialogs = lHost->TaskDialogs();
  // This has to stop the test on a mismatch, since the checks below read the first dialog. The row
  // without a question ends after this, having no buttons or texts to compare.
  ASSERT_EQ(lDialogs.size(), lCase.Asked ? 1 : 0);
  if (!lCase.Asked)
    return;
  QStringList lButtons;
  for (const TQivDialogCustomButton& lButton : lDialogs.first().CommandButtons)
    lButtons.append(lButton.Caption);
  EXPECT_EQ(lButtons.contains(QStringLiteral("Append")), lCase.AppendOffered);
  EXPECT_TRUE(lButtons.contains(QStringLiteral("Replace")));
  EXPECT_EQ(lDialogs.first().Caption, QStringLiteral("Warning"));
  EXPECT_EQ(lDialogs.first().Title,
            lCase.AppendOffered ? QStringLiteral("Append to file?") : QStringLiteral("Overwrite the existing file?"));
  EXPECT_TRUE(lDialogs.first().Text.startsWith(QStringLiteral("The file \"") + QString::fromUtf8(lCase.FileName) +
                                               QStringLiteral("\" already exists.")));
}

INSTANTIATE_TEST_SUITE_P(FileTypes, TAppendOrReplace,
                         ::testing::Values(TAppendCase{"/r/a.xlsx", TFileExistsUserSelection::Append, false, false},
                                           TAppendCase{"/r/a.pdf", TFileExistsUserSelection::Abort, true, false},
                                           TAppendCase{"/r/a.txt", TFileExistsUserSelection::Append, true, true},
                                           TAppendCase{"/r/a.csv", TFileExistsUserSelection::Append, true, true},
                                           TAppendCase{"/r/a.xml.zip", TFileExistsUserSelection::Abort, true, false},
                                           TAppendCase{"/r/a.sqlite", TFileExistsUserSelection::Abort, true, false},
                                           TAppendCase{"/r/a.png", TFileExistsUserSelection::Abort, true, false}));

TEST_F(TContainerTest, ARememberedAnswerWins)
{
  TInstalledDialogHost lHost;
  // Overwrite is chosen because neither file would give it otherwise: xlsx is appended to silently
  // and pdf defaults to Abort. The remembered answer is thus looked up even before the rule that
  // xlsx needs no question.
  RegisterAnswers({{TQivExportHelper::cAppendOverrideKey, static_cast<int32_t>(TFileExistsUserSelection::Overwrite)}});
  EXPECT_EQ(TQivExportHelper::ShowAppendOverrideDialog(QStringLiteral("/r/a.xlsx")),
            TFileExistsUserSelection::Overwrite);
  EXPECT_EQ(TQivExportHelper::ShowAppendOverrideDialog(QStringLiteral("/r/a.pdf")),
            TFileExistsUserSelection::Overwrite);
  EXPECT_TRUE(lHost->TaskDialogs().isEmpty());
}

TEST_F(TContainerTest, ScanStillRunningDefaultsToExportAnyway)
{
  TInstalledDialogHost lHost;
  // True means that the export goes on. With no user to answer, the default button of the two is
  // taken, so an unattended export is not stopped by a running scan.
  EXPECT_TRUE(TQivExportHelper::ShowScanIsStillRunningWarning(TQivExportHelper::cScanRunningKey));
  ASSERT_EQ(lHost->TaskDialogs().size(), 1);
  EXPECT_EQ(lHost->TaskDialogs().first().Title, QStringLiteral("Export might be incomplete"));
  EXPECT_EQ(lHost->TaskDialogs().first().CommandButtons.size(), 2);
}

// ---- Direct exports of a scanned tree ------------------------------------------------------

class THelperExport : public ::testing::Test
{
protected:
  // Sets up real text exporters in place of fakes, because these tests read the written files. A
  // failed scan ends SetUp at once; the test body is then not run, but TearDown still is.
  // Registration has to come between Finalize and Build.
  void SetUp() override
  {
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    TQivGlobalContainer::Finalize();
    RegisterTextExporters();
    TQivGlobalContainer::Build();
    // This is a reference, so the setters change fSettings directly, and Publish below makes the
    // result effective. Separator, headers and columns are set explicitly to keep the output
    // independent of the defaults.
    TMediaSettings& lMedium = fSettings.Medium(cmCSV);
    lMedium.SetUseDetailsViewColumns(false);
    lMedium.SetAppendtoFiles(false);
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
    lMedium.SetListSeparator(QStringLiteral(","));
    fSettings.Publish(CustomColumns());
    // Records the file in place of opening it. The procedure holds a pointer to this fixture and
    // would outlive it, so TearDown has to remove it before the fixture is destroyed.
    TQivExportHelper::SetOpenFileProcedure([this](const QString& pFile) { fOpened.append(pFile); });
  }
  void TearDown() override
  {
    TQivExportHelper::SetOpenFileProcedure({});
    // The run mode applies to the whole process. It is reset here and not in the test that sets
    // it, because a failed assertion could leave that test early.
    TRunMode::SetUnattended(false);
    TQivGlobalContainer::Finalize();
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
  QStringList fOpened;
};

TEST_F(THelperExport, ARelativeNameIsWrittenInTheCurrentDirectoryAndOpened)
{
  // The current directory belongs to the process. It is restored right after the export and before
  // the next assertion, which could otherwise end the test and leave later tests in the report
  // folder.
  const QString lFormer = QDir::currentPath();
  const QString lFolder = fTree.Report(QStringLiteral("cwd"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  ASSERT_TRUE(QDir::setCurrent(lFolder));
  const TExportResult lResult = TQivExportHelper::PerformExport(fTree.RootFolder(), QStringLiteral("report.csv"), cmCSV,
                                                                TreeSettings(fTree.RootFolder()));
  QDir::setCurrent(lFormer);
  ASSERT_TRUE(lResult.Succeeded()) << lResult.Message.toStdString();
  const QString lWritten = lFolder + QStringLiteral("/report.csv");
  EXPECT_TRUE(ReadBytes(lWritten).contains("\"a.txt\""));
  // The file is opened by its absolute path, so the call still finds it after the current
  // directory has changed.
  EXPECT_EQ(fOpened, QStringList{lWritten});
}

struct TOpenCase
{
  // The first row has all conditions in favour of opening. Each of the other three changes just
  // one of them (unattended, opening switched off, cancelled), so a failing row names the rule
  // that broke.
  TMediaType Medium;
  bool Unattended;
  bool OpenSavedFiles;
  bool Cancelled;
  bool Opened;
};

// A progress whose user cancels as soon as it is shown.
class TCancelledProgress : public TDummyProgressControl
{
public:
  void Show() override
  {
    // The base class shows the progress first and the cancel follows, so the request arrives only
    // once the export has begun to use its progress.
    TDummyProgressControl::Show();
    Cancel();
  }
};

class TOpenWrittenFile : public THelperExport, public ::testing::WithParamInterface<TOpenCase>
{
};

TEST_P(TOpenWrittenFile, OnlyInteractiveReportsAreOpened)
{
  const TOpenCase lCase = GetParam();
  TRunMode::SetUnattended(lCase.Unattended);
  fSettings.Medium(lCase.Medium).SetAppendtoFiles(false);
  // Publishes a second time, over the settings from SetUp, because OpenSavedFiles is different in
  // each row and the medium was changed just above.
  fSettings.Publish(CustomColumns(),
                    [&](TModelSettings& pSettings) { pSettings.OpenSavedFiles = lCase.OpenSavedFiles; });
  TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  if (lCase.Cancelled)
    lSettings.Progress = Make<TCancelledProgress>();
  const QString lFile = fTree.Report(QStringLiteral("open.txt"));
  const TExportResult lResult = TQivExportHelper::PerformExport(fTree.RootFolder(), lFile, lCase.Medium, lSettings);
  // A cancelled export also counts as succeeded. The result alone therefore does not tell whether
  // a file is complete, and the decision not to open it has to look at the progress as well.
  ASSERT_TRUE(lResult.Succeeded()) << lResult.Message.toStdString();
  EXPECT_EQ(fOpened.size(), lCase.Opened ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, TOpenWrittenFile,
                         ::testing::Values(TOpenCase{cmText, false, true, false, true},
                                           TOpenCase{cmText, true, true, false, false},
                                           TOpenCase{cmText, false, false, false, false},
                                           TOpenCase{cmText, false, true, true, false}));

TEST_F(THelperExport, AnExportErrorIsShownAndHandedBack)
{
  TInstalledDialogHost lHost;
  // The folder is never created, so opening the file for writing must fail. Neither the folder nor
  // the file may be made on the way.
  const QString lFile = fTree.Report(QStringLiteral("missing-folder/report.csv"));
  const TExportResult lResult =
      TQivExportHelper::PerformExport(fTree.RootFolder(), lFile, cmCSV, TreeSettings(fTree.RootFolder()));
  ASSERT_FALSE(lResult.Succeeded());
  const QString lIntro = QStringLiteral("An error occurred while exporting to file: ") + lFile + QStringLiteral("\r\n");
  EXPECT_TRUE(lResult.Message.startsWith(lIntro)) << lResult.Message.toStdString();
  // The user sees exactly one error, with the same text that the caller gets. A caller that showed
  // the message again would report it twice.
  EXPECT_EQ(lHost->Errors(), QStringList{lResult.Message});
  // The result keeps the failure as a value until the caller asks for the exception. It then comes
  // back as the operating system error type.
  EXPECT_THROW(lResult.RaiseIfFailed(), EOSError);
  EXPECT_TRUE(fOpened.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(lFile));
}

TEST_F(THelperExport, AnUnwritableLocationKeepsTheFormerFile)
{
  // The report folder and the former report belong to root and cannot be written by the
  // unprivileged child that exports.
  const QString lFolder = fTree.Report(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  const QString lFile = lFolder + QStringLiteral("/report.csv");
  ASSERT_TRUE(WriteBytes(lFile, "former report\r\n"));
  ::chmod(QFile::encodeName(lFolder).constData(), 0555);
  // Mode 0555 takes the write permission from the folder. Root is not bound by it, which is why
  // the export has to run in a child without privileges.
  bool lSkipped = false;
  // Replacing and appending are both tried on the same file, and neither may damage it. The second
  // round relies on the first one having left the content as it was.
  for (bool lAppend : {false, true}) {
    fSettings.Medium(cmCSV).SetAppendtoFiles(lAppend);
    fSettings.Publish(CustomColumns());
    // The child reports through its return code: 0 for the expected failure, 1 if the export
    // succeeded, 2 if the error was not shown once or has the wrong beginning. 125 means that the
    // privileges could not be dropped.
    const int lCode = RunUnprivileged([&] {
      TInstalledDialogHost lHost;
      const TExportResult lResult =
          TQivExportHelper::PerformExport(fTree.RootFolder(), lFile, cmCSV, TreeSettings(fTree.RootFolder()));
      if (lResult.Succeeded())
        return 1;
      if (lHost->Errors() != QStringList{lResult.Message} ||
          !lResult.Message.startsWith(QStringLiteral("An error occurred while exporting to file: ") + lFile))
        return 2;
      return 0;
    });
    // The assignment inside the condition is intended: it keeps the reason for leaving the loop.
    // Break is used, and plain expectations follow, so that the permissions are restored below in
    // any case.
    if ((lSkipped = lCode == 125))
      break;
    EXPECT_EQ(lCode, 0) << "append " << lAppend;
    EXPECT_EQ(ReadBytes(lFile), QByteArray("former report\r\n"));
  }
  ::chmod(QFile::encodeName(lFolder).constData(), 0755);
  // Skipping leaves the test at once, so it has to wait until the folder is writable again;
  // otherwise the cleanup of the tree could not remove the report.
  if (lSkipped)
    GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_TRUE(fOpened.isEmpty());
}

TEST_F(THelperExport, PathListsKeepGroupsOnlyForOneView)
{
  const QString lFile = fTree.Report(QStringLiteral("paths.txt"));
  fSettings.Medium(cmText).SetAppendtoFiles(false);
  fSettings.Publish(CustomColumns());
  TQivExportHelper::PerformPathListExport(lFile, cmText, TreeSettings(fTree.RootFolder()));
  const QString lText = QString::fromUtf8(ReadBytes(lFile));
  // The nested file must be listed with its full path and its line must end with CR and LF. The
  // path starts at the scanned tree and is not relative to it.
  EXPECT_TRUE(lText.contains(fTree.Path() + QStringLiteral("/sub/deeper/d\r\n")));
  EXPECT_EQ(fOpened, QStringList{lFile});
}

TEST_F(THelperExport, TheHeaderNamesTheRootAndItsDrive)
{
  TMediaSettings& lMedium = fSettings.Medium(cmText);
  lMedium.SetUseDetailsViewColumns(false);
  lMedium.SetAppendtoFiles(false);
  // The header is reduced to the summary, so the line numbers checked below are fixed: title
  // first, then the indented header line, then the drive line.
  lMedium.SetHeaderSettings(THeaderSettings{SummaryInformation});
  fSettings.Publish(CustomColumns());
  const QString lFile = fTree.Report(QStringLiteral("header.txt"));
  ASSERT_TRUE(
      TQivExportHelper::PerformExport(fTree.RootFolder(), lFile, cmText, TreeSettings(fTree.RootFolder())).Succeeded());
  // The first three bytes are dropped before splitting, as they are not part of the title that the
  // first line is compared with.
  const QStringList lLines = QString::fromUtf8(ReadBytes(lFile).mid(3)).split(QStringLiteral("\r\n"));
  ASSERT_GE(lLines.size(), 4);
  EXPECT_EQ(lLines.at(0), QStringLiteral("Report title"));
  EXPECT_EQ(lLines.at(1), QStringLiteral("  ") + TBaseExport::GetExportHeaderLine(fTree.RootFolder()));
  EXPECT_TRUE(lLines.at(1).startsWith(QStringLiteral("  ") + fTree.RootFolder()->GetFormattedString(Own(vt_Title))));
  const QString lDrive = TBaseExport::GetDriveInformationString(fTree.RootFolder(), QStringLiteral("     "));
  // The drive information depends on the machine and may be empty. Its line is still expected in
  // the file then, as an empty one, so the position holds either way.
  EXPECT_EQ(lLines.at(2), lDrive);
  if (!lDrive.isEmpty()) {
    EXPECT_TRUE(lDrive.startsWith(QStringLiteral("Drive: ")) || lDrive.startsWith(QStringLiteral("Quota Usage: ")));
    for (const char* lPart : {"Size: ", "     Used: ", "     Free: "})
      EXPECT_TRUE(lDrive.contains(QString::fromLatin1(lPart))) << lDrive.toStdString();
  }
  // Without a folder the result is an empty string and not an error.
  EXPECT_TRUE(TBaseExport::GetDriveInformationString(nullptr, QStringLiteral(" ")).isEmpty());
}

} // namespace
