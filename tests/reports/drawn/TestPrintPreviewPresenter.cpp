// The print preview's presenter over a paper view of images: navigation, zoom limits,
// pages deleted before printing recorded by their numbers in the full report, the page
// range translated the same way, and regenerating the pages.
#include "core/composition/Qiv.ServiceLocator.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"
#include "tests/reports/drawn/ReportTestSupport.h"

#include <QPainter>
#include <QPrinter>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace ReportTest;

namespace {

// Base fixture: the presenter drives a view that keeps its pages as images, so no window or
// printer is involved. Tests fill the view directly through MakePages or let the presenter fill it
// through Update, then compare the view's counters with the notifications collected here.
class TPreviewPresenter : public ::testing::Test
{
protected:
  // The callback captures this and appends to fPageInfos. Members are built in declaration order,
  // so that list, declared before fPresenter, exists before the presenter can notify and outlives
  // the fixture's reference to it.
  TPreviewPresenter()
      : fView(Make<TImagePreviewView>())
      , fPresenter(Make<TPrintPreviewPresenter>(Ref<IPrintPreviewView>(fView),
                                                [this](const TPageInfo& pInfo) { fPageInfos.append(pInfo); }))
  {
  }

  Ref<TImagePreviewView> fView;
  QList<TPageInfo> fPageInfos;
  Ref<TPrintPreviewPresenter> fPresenter;
};

} // namespace

TEST_F(TPreviewPresenter, DeletedPagesAreRecordedByTheirNumbersInTheFullReport)
{
  fView->MakePages(6);
  fPresenter->Navigate(2);
  // -1 deletes the current page, which is why a Navigate precedes each deletion.
  fPresenter->DeletePage(-1);
  EXPECT_EQ(fPresenter->GetSkippedPages(), (QList<int>{2}));
  EXPECT_EQ(fView->PageCount(), 5);
  // The former page 3 is preview page 2 now.
  fPresenter->Navigate(2);
  fPresenter->DeletePage(-1);
  EXPECT_EQ(fPresenter->GetSkippedPages(), (QList<int>{2, 3}));
  // Preview page 1 is report page 1, preview page 2 is report page 4.
  fPresenter->Navigate(1);
  fPresenter->DeletePage(-1);
  // Page 1 was deleted last yet comes first: the list is in page order, not in order of deletion.
  EXPECT_EQ(fPresenter->GetSkippedPages(), (QList<int>{1, 2, 3}));
  EXPECT_EQ(fView->Repaints, 3);
  ASSERT_FALSE(fPageInfos.isEmpty());
  EXPECT_EQ(fPageInfos.last().Total, 3);
}

// The print dialog of these tests: confirms with the range it is told.
class TRangeDialog : public TInterfacedObject, public virtual IQivPrintDialog
{
public:
  // Static because the container creates the dialog and the test never holds an instance. The
  // values outlive a case, so each case sets From and To before printing.
  static inline int From = 0;
  static inline int To = 0;
  static inline int MaxPage = 0;
  // The chosen range goes back through pPrinter; the result only says that the user confirmed.
  // pMaxPage is kept so that the test can check the limit offered.
  bool Execute(QPrinter& pPrinter, int pMinPage, int pMaxPage, bool pAllowPageRange) override
  {
    MaxPage = pMaxPage;
    pPrinter.setPrintRange(QPrinter::PageRange);
    pPrinter.setFromTo(From, To);
    return true;
  }
};

// From and To count pages as the preview shows them after the deletions; ReportFrom and ReportTo
// are the same pages counted in the full report.
struct TRangeCase
{
  QList<int> Deleted; // preview pages deleted in this order (the current page each time)
  int From;
  int To;
  int ReportFrom;
  int ReportTo;
};

class TPreviewRange : public TPreviewPresenter, public ::testing::WithParamInterface<TRangeCase>
{
protected:
  void SetUp() override
  {
    // The registration has to come before Build, and TearDown finalizes the container, so each
    // case sets up its own.
    TQivGlobalContainer::RegisterType<IQivPrintDialog, TRangeDialog>();
    TQivGlobalContainer::Build();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }
};

TEST_P(TPreviewRange, PrintsTheReportPagesOfThePreviewPagesChosen)
{
  const TRangeCase lCase = GetParam();
  fView->MakePages(8);
  for (int lPage : lCase.Deleted) {
    fPresenter->Navigate(lPage);
    fPresenter->DeletePage(-1);
  }
  TRangeDialog::From = lCase.From;
  TRangeDialog::To = lCase.To;
  // -1 is no page number, so a callback that never ran would fail the comparisons below.
  int lFrom = -1;
  int lTo = -1;
  fPresenter->SetPrintCallBack([&](const Ref<IPrintPreviewPresenter>& pPresenter) {
    lFrom = pPresenter->GetFromPage();
    lTo = pPresenter->GetToPage();
  });
  ASSERT_TRUE(fPresenter->Print(true));
  // The dialog is offered the pages left in the preview, not those of the report: 6 after two
  // deletions from 8.
  EXPECT_EQ(TRangeDialog::MaxPage, 8 - lCase.Deleted.size());
  EXPECT_EQ(lFrom, lCase.ReportFrom);
  EXPECT_EQ(lTo, lCase.ReportTo);
  // The preview's own range is not kept for later prints.
  int lKeptFrom = 0;
  int lKeptTo = 0;
  EXPECT_FALSE(TPrinterHelper::GetPageRange(lKeptFrom, lKeptTo));
}

// For {5, 1}, deleting page 5 and then page 1 leaves report pages 2, 3, 4, 6, 7, 8, so preview
// pages 1 to 4 become 2 to 6. That range still spans the deleted page 5; only the skipped list
// tells it apart. In {2, 2} the second deletion hits report page 3, which moved up.
INSTANTIATE_TEST_SUITE_P(Deletions, TPreviewRange,
                         ::testing::Values(TRangeCase{{2}, 2, 3, 3, 4}, TRangeCase{{}, 2, 3, 2, 3},
                                           TRangeCase{{2, 2}, 1, 2, 1, 4}, TRangeCase{{5, 1}, 1, 4, 2, 6},
                                           TRangeCase{{1}, 1, 1, 2, 2}));

TEST_F(TPreviewPresenter, PrintWithoutDialogHandsTheWholeRangeToThePrintCallBack)
{
  fView->MakePages(5);
  fPresenter->Navigate(2);
  fPresenter->DeletePage(-1);
  QList<int> lSkipped;
  int lFrom = -1;
  int lTo = -1;
  fPresenter->SetPrintCallBack([&](const Ref<IPrintPreviewPresenter>& pPresenter) {
    lSkipped = pPresenter->GetSkippedPages();
    lFrom = pPresenter->GetFromPage();
    lTo = pPresenter->GetToPage();
  });
  EXPECT_TRUE(fPresenter->Print(false));
  EXPECT_EQ(lSkipped, (QList<int>{2}));
  EXPECT_EQ(lFrom, 1);
  // An open upper end stands for all pages, so the deleted page 2 is excluded by the skipped list
  // alone.
  EXPECT_EQ(lTo, std::numeric_limits<int>::max());
}

TEST_F(TPreviewPresenter, UpdateRegeneratesThePagesAndForgetsDeletions)
{
  int lDrawn = 0;
  fPresenter->SetPreviewCallBack([&](const Ref<IPrintPreviewPresenter>& pPresenter) {
    for (int i = 0; i < 4; ++i) {
      QPainter* lCanvas = nullptr;
      pPresenter->AddPage(lCanvas);
      // A failed ASSERT leaves only this lambda, not the test; the check of lDrawn after Update
      // then reports the shortfall.
      ASSERT_NE(lCanvas, nullptr);
      // The report mapping: 0.1 mm, y up.
      EXPECT_LT(lCanvas->worldTransform().m22(), 0);
      // Ten units of 0.1 mm make one pixel, so this view draws one pixel per millimetre.
      EXPECT_NEAR(lCanvas->worldTransform().m11(), 0.1, 1e-3);
      ++lDrawn;
    }
  });
  fPresenter->Update();
  EXPECT_EQ(lDrawn, 4);
  EXPECT_EQ(fView->PageCount(), 4);
  fPresenter->Navigate(3);
  fPresenter->DeletePage(-1);
  EXPECT_EQ(fView->PageCount(), 3);
  fPresenter->Update();
  EXPECT_TRUE(fPresenter->GetSkippedPages().isEmpty());
  EXPECT_EQ(fView->PageCount(), 4);
  EXPECT_EQ(fView->BeginCount, 2);
  // The thumbnails are hidden while the pages are drawn, then shown as before.
  EXPECT_EQ(fView->ThumbnailsSeen, (QList<bool>{false, true, false, true}));
  EXPECT_TRUE(fView->ThumbnailsVisible());
  ASSERT_FALSE(fPageInfos.isEmpty());
  // The preview was on page 3 before the second Update; regenerating returns it to page 1.
  EXPECT_EQ(fPageInfos.last().Current, 1);
  EXPECT_EQ(fPageInfos.last().Total, 4);
}

TEST_F(TPreviewPresenter, NavigatesWithinThePages)
{
  fView->MakePages(3);
  EXPECT_FALSE(fPresenter->HasPrevious());
  EXPECT_TRUE(fPresenter->HasNext());
  fPresenter->Next();
  fPresenter->Next();
  EXPECT_EQ(fView->CurrentPage(), 3);
  EXPECT_FALSE(fPresenter->HasNext());
  // Next on the last page changes nothing.
  fPresenter->Next();
  EXPECT_EQ(fView->CurrentPage(), 3);
  fPresenter->Previous();
  EXPECT_EQ(fView->CurrentPage(), 2);
  EXPECT_FALSE(fPresenter->CanNavigate(0));
  EXPECT_FALSE(fPresenter->CanNavigate(4));
  // A page that is not there leaves the page and repeats the page notification.
  const qsizetype lNotices = fPageInfos.size();
  fPresenter->Navigate(9);
  EXPECT_EQ(fView->CurrentPage(), 2);
  ASSERT_EQ(fPageInfos.size(), lNotices + 1);
  EXPECT_EQ(fPageInfos.last().Current, 2);
  EXPECT_EQ(fPageInfos.last().Total, 3);
}

TEST_F(TPreviewPresenter, ZoomStaysWithinThirtyAndTwoHundredPercent)
{
  EXPECT_EQ(fPresenter->GetMinZoom(), 30);
  EXPECT_EQ(fPresenter->GetMaxZoom(), 200);
  fPresenter->SetZoom(20);
  EXPECT_EQ(fPresenter->GetZoom(), 30);
  fPresenter->SetZoom(250);
  EXPECT_EQ(fPresenter->GetZoom(), 200);
  // -1 asks for a fitting zoom and is not raised to the minimum of 30 as 20 was.
  fPresenter->SetZoom(-1);
  EXPECT_EQ(fPresenter->GetZoom(), 55) << "fits the whole page";
}

TEST_F(TPreviewPresenter, DimensionWithoutPrinterIsTheViewsPaper)
{
  int lWidth = 0;
  int lHeight = 0;
  fPresenter->GetDimension(lWidth, lHeight);
  // Tenths of a millimetre: 210 by 297 mm, upright A4.
  EXPECT_EQ(lWidth, 2100);
  EXPECT_EQ(lHeight, 2970);
}
