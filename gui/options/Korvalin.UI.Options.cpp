/*
 * Builds and runs the modal options dialog. The base class sets a navigation list beside a page
 * control with hidden tabs, matches navigation items to pages by object name, and handles buttons,
 * keys and the modal loop. The derived class generates its pages from the core's binding tables
 * and adds special editors to some of them. An edit travels from a widget's signal to
 * fCore->SetValue, and ShowValues brings the values back under fLoading so that showing is not
 * taken for editing. FormShow loads the core, Save stores through it, and closing ends in
 * fCore->Cancel even after OK. The provider at the end creates the dialog on first request and
 * then hands out the same one.
 */
#include "gui/options/Korvalin.UI.Options.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "gui/foundation/Qiv.UI.Form.Help.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "gui/foundation/Qiv.UI.PrintSetup.h"
#include "gui/options/Korvalin.UI.AzureConfigurationFrame.h"
#include "gui/options/Korvalin.UI.ColumnsListView.h"
#include "gui/options/Korvalin.UI.FileAgeEditor.h"
#include "gui/options/Korvalin.UI.FileGroupEdit.h"
#include "gui/options/Korvalin.UI.LanguageComboBox.h"
#include "gui/options/Korvalin.UI.MailFrame.h"
#include "gui/options/Korvalin.UI.OptionsPage.h"
#include "gui/options/Qiv.UI.DateFormatComboBox.h"
#include "gui/options/Qiv.UI.MediaOptions.Frame.h"
#include "gui/options/Qiv.UI.PageSetupFrame.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "reports/drawn/Qiv.PrintUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The current printer's orientation; false without a printer (a printer error counts as none).
bool PrinterOrientation(bool& pLandscape)
{
  // pLandscape is written only when the result is true, so a caller must test the result before
  // reading it.
  try {
    if (!TPrinterHelper::IsPrinterAvailable(false))
      return false;
    pLandscape = TPrinterHelper::Printer().pageLayout().orientation() == QPageLayout::Landscape;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace

// ---- TQivOptionDlg ------------------------------------------------------------------------

TQivOptionDlg::TQivOptionDlg()
{
  setWindowFlag(Qt::Dialog);
  // The dialog is opened with show() and waits in its own event loop; this modality is what blocks
  // the application's other windows meanwhile.
  setWindowModality(Qt::ApplicationModal);
  SetPreserveFormSettings(false);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fHeader = new TDialogHeaderFrame(this);
  fHeader->setObjectName(QStringLiteral("HeaderFrame"));
  lLayout->addWidget(fHeader);

  auto* lBody = new QHBoxLayout;
  lBody->setContentsMargins(8, 8, 8, 0);
  fNavigation = new TListViewNavigation(this);
  fNavigation->setObjectName(QStringLiteral("ListViewNavigation"));
  fNavigation->setAccessibleName(ResStr("Pages"));
  fNavigation->setFrameShape(QFrame::NoFrame);
  fNavigation->setMinimumWidth(170);
  fNavigation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  fPageControl = new TQivPageControl(this);
  fPageControl->setObjectName(QStringLiteral("PageControl"));
  // Pages are picked in the navigation list, so the tab bar would be a second selector for the
  // same thing.
  fPageControl->tabBar()->hide();
  fPageControl->setFocusPolicy(Qt::NoFocus);
  fNavigation->SetPageControl(fPageControl);
  // The header follows both a choice in the list and a page change made by code. When both fire
  // for one change, the second run sets the same text again.
  fNavigation->OnSelectMenuItem = [this](TListViewNavigation*, TNavigationItem*, bool) { UpdateHeaderLabels(); };
  connect(fPageControl, &QTabWidget::currentChanged, this, [this] { UpdateHeaderLabels(); });
  lBody->addWidget(fNavigation);
  lBody->addWidget(fPageControl, 1);
  lLayout->addLayout(lBody, 1);

  auto* lButtons = new QHBoxLayout;
  lButtons->setContentsMargins(8, 8, 8, 8);
  fHelpBtn = new QPushButton(ResStr("Help (F1)"), this);
  fHelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  fOKBtn = new QPushButton(ResStr("OK"), this);
  fOKBtn->setObjectName(QStringLiteral("OKBtn"));
  fOKBtn->setToolTip(ResStr("Apply settings and close dialog."));
  fOKBtn->setDefault(true);
  fOKBtn->setAutoDefault(true);
  fCancelBtn = new QPushButton(ResStr("Cancel"), this);
  fCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  fCancelBtn->setToolTip(ResStr("Discard changes and close dialog."));
  fApplyBtn = new QPushButton(ResStr("Appl&y"), this);
  fApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
  fApplyBtn->setToolTip(ResStr("Apply settings but leave dialog window opened."));
  lButtons->addWidget(fHelpBtn);
  lButtons->addStretch(1);
  lButtons->addWidget(fOKBtn);
  lButtons->addWidget(fCancelBtn);
  lButtons->addWidget(fApplyBtn);
  lLayout->addLayout(lButtons);
  connect(fOKBtn, &QPushButton::clicked, this, &TQivOptionDlg::OKBtnClick);
  connect(fCancelBtn, &QPushButton::clicked, this, &TQivOptionDlg::CancelBtnClick);
  connect(fApplyBtn, &QPushButton::clicked, this, &TQivOptionDlg::ApplyBtnClick);
  // The help context is looked up by the current sheet at the moment of the click; with no current
  // page it is 0.
  connect(fHelpBtn, &QPushButton::clicked, this, [this] {
    QWidget* lPage = fPageControl->currentWidget();
    ShowHelpTopic(this, lPage ? fHelpContexts.value(lPage) : 0, QString());
  });
  resize(900, 620);
}

// Each item's FocusControlName has to equal the name later given to AddPage, because that name is
// the only link between an item and its sheet. The caption also becomes the first half of the
// header title.
void TQivOptionDlg::SetNavigation(const QString& pCaption, const TNavigationGroups& pGroups,
                                  const TNavigationItems& pItems)
{
  fCaption = pCaption;
  setWindowTitle(pCaption);
  fNavigation->SetMenuGroups(pGroups);
  fNavigation->SetMenuItems(pItems);
}

// Wraps the content in a scroll area inside a new sheet and returns the sheet. The page control
// takes ownership of the sheet, and the scroll area that of pContent, so the caller must not
// delete either.
QWidget* TQivOptionDlg::AddPage(const QString& pName, QWidget* pContent, int pHelpContext)
{
  auto* lSheet = new QWidget;
  // The name must be set before addTab: the first tab added becomes current at once and emits
  // currentChanged, and UpdateHeaderLabels then looks for the item by this name.
  lSheet->setObjectName(pName);
  auto* lLayout = new QVBoxLayout(lSheet);
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lScroll = new QScrollArea(lSheet);
  lScroll->setObjectName(pName + QStringLiteral("ScrollBox"));
  lScroll->setWidgetResizable(true);
  lScroll->setFrameShape(QFrame::NoFrame);
  lScroll->setWidget(pContent);
  lLayout->addWidget(lScroll);
  fPageControl->addTab(lSheet, pName);
  fHelpContexts.insert(lSheet, pHelpContext);
  fNavigation->Update();
  return lSheet;
}

// Derives the item from the current page, not from the list's own selection. The result is -1
// without a page, or when no visible item names it.
int TQivOptionDlg::SelectedItemIndex() const
{
  QWidget* lPage = fPageControl->currentWidget();
  if (!lPage)
    return -1;
  TNavigationItems& lItems = fNavigation->MenuItems();
  for (int lIndex = 0; lIndex < lItems.size(); ++lIndex)
    if (lItems[lIndex].Visible && lItems[lIndex].FocusControlName() == lPage->objectName())
      return lIndex;
  return -1;
}

// Selects the item and brings its page to the front, with a fallback for a hidden or invalid
// index. Example: five items in groups 0, 0, 1, 1, 1 with item 2 hidden. A request for 2 gives
// lGroup 1, lFirst 0 and lInGroup 3, so item 3 is chosen; a request for -1 gives item 0.
void TQivOptionDlg::SelectOptionsPage(int pIndex)
{
  TNavigationItems& lItems = fNavigation->MenuItems();
  if (lItems.isEmpty())
    return;
  if (pIndex < 0 || pIndex >= lItems.size() || !lItems[pIndex].Visible) {
    // A hidden item: the first visible one of its group, else the first visible one.
    const int lGroup = pIndex >= 0 && pIndex < lItems.size() ? lItems[pIndex].GroupIndex : -1;
    // An index out of range leaves lGroup at -1, so unless an item itself has group -1 the first
    // visible item wins.
    int lFirst = -1;
    int lInGroup = -1;
    for (int lIndex = 0; lIndex < lItems.size(); ++lIndex) {
      if (!lItems[lIndex].Visible)
        continue;
      if (lFirst < 0)
        lFirst = lIndex;
      if (lInGroup < 0 && lItems[lIndex].GroupIndex == lGroup)
        lInGroup = lIndex;
    }
    // With no visible item lFirst is still -1; the max keeps the index valid for the accesses
    // below, as the list is known not to be empty.
    pIndex = lInGroup >= 0 ? lInGroup : std::max(lFirst, 0);
  }
  fNavigation->SetSelectedItemIndex(pIndex);
  if (QWidget* lPage = lItems[pIndex].FocusControl(fPageControl))
    fPageControl->SetActivePage(lPage);
  // Called directly because currentChanged is not emitted when the page was current already.
  UpdateHeaderLabels();
}

// Page and item indexes differ because a hidden item has no page but still counts as an item. With
// items A, B (hidden) and C, page 1 is the sheet of C and the result is 2. Visibility is not
// checked here, and a sheet that no item names gives 0.
int TQivOptionDlg::PageIndexToItemIndex(int pIndex) const
{
  if (pIndex < 0 || pIndex >= fPageControl->count())
    throw EInvalidArgumentValue(
        ResStr("Invalid page index provided. PageControl contains {0} pages. Provided index: {1}")
            .replace(QStringLiteral("{0}"), QString::number(fPageControl->count()))
            .replace(QStringLiteral("{1}"), QString::number(pIndex)));
  const QString lName = fPageControl->widget(pIndex)->objectName();
  const TNavigationItems& lItems = fNavigation->MenuItems();
  for (int lIndex = 0; lIndex < lItems.size(); ++lIndex)
    if (lItems.at(lIndex).FocusControlName() == lName)
      return lIndex;
  return 0;
}

void TQivOptionDlg::UpdateHeaderLabels()
{
  const int lIndex = SelectedItemIndex();
  if (lIndex < 0)
    return;
  const TNavigationItem& lItem = fNavigation->MenuItems().at(lIndex);
  for (const TNavigationGroup& lGroup : fNavigation->MenuGroups())
    if (lGroup.GroupIndex == lItem.GroupIndex) {
      // The two-argument arg() replaces both markers in one pass, so a percent marker inside the
      // caption is not filled in by the group's text.
      fHeaderTitle = QStringLiteral("%1 - %2").arg(fCaption, lGroup.Caption);
      fHeader->SetTitle(fHeaderTitle);
      if (!lGroup.Description.isEmpty())
        fHeader->SetDescription(lGroup.Description);
      break;
    }
}

// Looks only among the sheet's direct children, where AddPage puts its scroll area, so a scroll
// area nested in the page's content is not taken instead. Null without a current page.
QScrollArea* TQivOptionDlg::ActiveScrollArea() const
{
  QWidget* lPage = fPageControl->currentWidget();
  return lPage ? lPage->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Qt brings a key here only after the focused child has ignored it. Control must be the sole
// modifier for the scroll keys: Ctrl+Shift+End falls through to the base class.
void TQivOptionDlg::keyPressEvent(QKeyEvent* pEvent)
{
  if (pEvent->modifiers() == Qt::ControlModifier && (pEvent->key() == Qt::Key_End || pEvent->key() == Qt::Key_Home)) {
    if (QScrollArea* lScroll = ActiveScrollArea()) {
      QScrollBar* lBar = lScroll->verticalScrollBar();
      lBar->setValue(pEvent->key() == Qt::Key_End ? lBar->maximum() : lBar->minimum());
    }
    pEvent->accept();
    return;
  }
  // Takes the same way as the Cancel button, so the modal result is set before the window closes.
  if (pEvent->key() == Qt::Key_Escape) {
    CancelBtnClick();
    return;
  }
  if (pEvent->key() == Qt::Key_F1) {
    // Going through the button reuses its handler, which finds the current page's help context.
    fHelpBtn->click();
    return;
  }
  TQivFormRefCounted::keyPressEvent(pEvent);
}

// The order matters. The result is set first, since closeEvent turns an unset one into mrCancel,
// and Save runs before close, since closing ends in FormClose, where the core's edit is cancelled.
void TQivOptionDlg::OKBtnClick()
{
  SetModalResult(mrOk);
  Save();
  close();
}

// Leaves the modal result alone: a dialog that was applied and then closed from its title bar
// still reports mrCancel, although the settings were stored.
void TQivOptionDlg::ApplyBtnClick()
{
  Save();
}

void TQivOptionDlg::CancelBtnClick()
{
  SetModalResult(mrCancel);
  close();
}

// Closing from the title bar arrives here with mrNone and counts as Cancel. Closed is emitted
// last, so the modal loop ends only after FormClose has finished.
void TQivOptionDlg::closeEvent(QCloseEvent* pEvent)
{
  if (ModalResult() == mrNone)
    SetModalResult(mrCancel);
  TQivFormRefCounted::closeEvent(pEvent);
  FormClose();
  Q_EMIT Closed();
}

// Resets the result because the dialog object may be shown again, and an old mrOk would otherwise
// survive into the next run. The values are loaded by FormShow before the window appears.
int TQivOptionDlg::RunModalLoop()
{
  SetModalResult(mrNone);
  FormShow();
  QEventLoop lLoop;
  connect(this, &TQivOptionDlg::Closed, &lLoop, &QEventLoop::quit);
  show();
  // If the dialog was closed while being shown, Closed has already been emitted, and quit() has no
  // effect on a loop that is not running. Entering exec() then would wait for a signal that does
  // not come again.
  if (isVisible())
    lLoop.exec();
  return ModalResult();
}

// -1 is no valid item, so SelectOptionsPage falls back to the first visible one.
void TQivOptionDlg::ShowModal()
{
  ShowModal(-1);
}

void TQivOptionDlg::ShowModal(int pPageIndex)
{
  const Ref<IOptionsUI> lKeep(this); // a reference for the time of the loop
  SelectOptionsPage(pPageIndex);
  RunModalLoop();
}

// ---- TOptionDlg ---------------------------------------------------------------------------

TOptionDlg::TOptionDlg(TGlobalOptions* pMainSettings)
    : fCore(std::make_unique<TOptionsDialogCore>(pMainSettings))
{
  setObjectName(QStringLiteral("OptionDlg"));
  // The Email page's medium frame follows the mail format the e-mail frame chose.
  fCore->OnMailFormatChanged = [this] {
    // Looked up when the format changes, because this callback is installed before the frames are
    // built; without such a frame nothing happens.
    if (TMediaOptionsFrame* lFrame = MediaFrame(odmpEmail))
      lFrame->Refresh();
  };
  // Hands the core a reader and a writer for the printer's orientation. Both catch standard
  // exceptions, so a printer error shows up as false from the reader and as no change from the
  // writer.
  fCore->SetPrinterOrientationAccess({PrinterOrientation, [](bool pLandscape) {
                                        try {
                                          TPrinterHelper::Printer().setPageOrientation(
                                              pLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
                                        } catch (const std::exception&) {
                                          // a printer error: the page stays as it is
                                        }
                                      }});
  // A group's index is its position in Groups(). The items' Group values refer to that position
  // when the header and the fallback page are chosen.
  TNavigationGroups lGroups;
  for (int lIndex = 0; lIndex < TOptionsDialogCore::Groups().size(); ++lIndex) {
    TNavigationGroup lGroup;
    lGroup.Caption = TOptionsDialogCore::Groups().at(lIndex).Caption;
    lGroup.Description = TOptionsDialogCore::Groups().at(lIndex).Description;
    lGroup.GroupIndex = lIndex;
    lGroups.append(lGroup);
  }
  // Hidden items are kept in the list and only marked, so an item's index stays equal to its
  // position in Items() whatever is visible.
  TNavigationItems lItems;
  for (const TOptionsNavigationItem& lEntry : TOptionsDialogCore::Items()) {
    TNavigationItem lItem;
    lItem.SetCaption(lEntry.Caption);
    lItem.GroupIndex = lEntry.Group;
    lItem.Visible = TOptionsDialogCore::IsItemVisible(lEntry.Page);
    lItem.SetFocusControlName(lEntry.Sheet);
    lItems.append(lItem);
  }
  // Comes before the pages, because AddPage updates the navigation and the first page added
  // already looks up its item.
  SetNavigation(TOptionsDialogCore::Caption(), lGroups, lItems);
  for (const TOptionsNavigationItem& lEntry : TOptionsDialogCore::Items()) {
    if (!TOptionsDialogCore::IsItemVisible(lEntry.Page))
      continue;
    QWidget* lContent = MakePage(TOptionsDialogCore::Bindings(lEntry.Page));
    // The cast relies on the content's layout being a vertical box that ends with the stretch from
    // MakePage. Index 0 therefore puts a widget on top, and count() - 1 puts it below the groups.
    // With two groups the count is 3, so inserting at 2 lands after the second group and before
    // the stretch.
    auto* lLayout = static_cast<QVBoxLayout*>(lContent->layout());
    if (lEntry.Page == odmpAgeOfFiles) {
      AddFileAgesEditor(lContent);
    } else if (lEntry.Page == odmpView) {
      AddLanguageList(lContent);
      AddApplicationModeButtons(lContent);
    } else if (lEntry.Page == odmpFilter) {
      auto* lBox = new QGroupBox(ResStr("Files and folders to include"), lContent);
      lBox->setObjectName(QStringLiteral("ExpressionBuilderGroupBox"));
      auto* lBoxLayout = new QVBoxLayout(lBox);
      fExpressionBuilder = new TExpressionBuilder(lBox);
      fExpressionBuilder->setObjectName(QStringLiteral("ExpressionBuilder"));
      fExpressionBuilder->setAccessibleName(ResStr("Files and folders to include"));
      fExpressionBuilder->setMinimumHeight(240);
      lBoxLayout->addWidget(fExpressionBuilder);
      // Stretch factor 1 equals that of the closing stretch, so the box takes a share of the
      // page's spare height instead of staying at its minimum.
      lLayout->insertWidget(0, lBox, 1);
    } else if (lEntry.Page == odmpFileGroups) {
      fFileGroupsEditFrame = new TFileGroupsEditFrame(lContent);
      fFileGroupsEditFrame->setMinimumHeight(360);
      lLayout->insertWidget(0, fFileGroupsEditFrame, 1);
    } else if (lEntry.Page == odmpEmail) {
      fEmailFrame = new TEmailFrame(&fCore->EmailFrame(), lContent);
      lLayout->insertWidget(0, fEmailFrame);
    } else if (lEntry.Page == odmpTopFiles) {
      auto* lBox = new QGroupBox(ResStr("Visible Columns"), lContent);
      lBox->setObjectName(QStringLiteral("TopFilesColumnsGroupBox"));
      auto* lBoxLayout = new QVBoxLayout(lBox);
      fTopFilesColumns = new TColumnsListView(&fCore->TopFilesColumns(), lBox);
      fTopFilesColumns->setObjectName(QStringLiteral("TopFilesColumnsListView"));
      lBoxLayout->addWidget(fTopFilesColumns);
      lLayout->insertWidget(lLayout->count() - 1, lBox);
    } else if (lEntry.Page == odmpScan) {
      fSignInFrame = new TAzureConfigFrame(&fCore->SignInFrame(), lContent);
      lLayout->insertWidget(lLayout->count() - 1, fSignInFrame); // above the closing stretch
    }
    // These tests are not part of the chain above, so a page can receive several extras. Each goes
    // in just above the stretch, so they appear in the order of this code: page setup, printer
    // setup, medium frame.
    if (lEntry.Page == odmpPrinter || lEntry.Page == odmpPdf) {
      auto* lPageSetup = new TPageSetupFrame(&fCore->PageSetup(lEntry.Page), lContent);
      fPageSetupFrames.insert(lEntry.Page, lPageSetup);
      lLayout->insertWidget(lLayout->count() - 1, lPageSetup);
    }
    if (lEntry.Page == odmpPrinter) {
      auto* lBox = new QGroupBox(ResStr("Setup"), lContent);
      lBox->setObjectName(QStringLiteral("PrintSetupGroupBox"));
      auto* lBoxLayout = new QHBoxLayout(lBox);
      auto* lPrintSetup = new TQivFilePrintSetup(lBox);
      auto* lButton = new QPushButton(lPrintSetup->text(), lBox);
      lButton->setObjectName(QStringLiteral("PrintSetupButton"));
      lButton->setAccessibleName(OptionsAccessibleText(lPrintSetup->text()).remove(QStringLiteral("...")));
      connect(lButton, &QPushButton::clicked, this, [this, lPrintSetup] {
        lPrintSetup->ExecuteTarget(this);
        // The printer's set-up may have turned the page.
        TPageSetupValues& lValues = fCore->PageSetup(odmpPrinter);
        bool lLandscape = false;
        // The values are changed only if a printer answers; otherwise the orientation chosen on
        // the page stands. The page-setup frame looked up here exists, since it was inserted for
        // this page before the button was made.
        if (PrinterOrientation(lLandscape)) {
          lValues.Landscape = lLandscape;
          fPageSetupFrames.value(odmpPrinter)->ShowValues();
        }
      });
      lBoxLayout->addWidget(lButton);
      lBoxLayout->addStretch(1);
      lLayout->insertWidget(lLayout->count() - 1, lBox);
    }
    if (TMediaOptionsFrameCore* lMedia = fCore->MediaFrame(lEntry.Page)) {
      auto* lFrame = new TMediaOptionsFrame(lMedia, lContent);
      fMediaFrames.insert(lEntry.Page, lFrame);
      lLayout->insertWidget(lLayout->count() - 1, lFrame); // above the closing stretch
    }
    // The sheet name passed here is the one stored as the item's FocusControlName above, which
    // ties the two together.
    AddPage(lEntry.Sheet, lContent, lEntry.HelpContext);
  }
}

// The language is not one of the bindings: the combo box fills itself here and stores its choice
// itself when Save calls Store.
void TOptionDlg::AddLanguageList(QWidget* pPage)
{
  auto* lBox = new QGroupBox(ResStr("Language"), pPage);
  lBox->setObjectName(QStringLiteral("LanguageGroupBox"));
  auto* lForm = new QFormLayout(lBox);
  const QString lCaption = ResStr("Use language:");
  fLanguageComboBox = new TLanguageComboBox(lBox);
  fLanguageComboBox->setAccessibleName(OptionsAccessibleText(lCaption));
  fLanguageComboBox->view()->setAccessibleName(OptionsAccessibleText(lCaption));
  auto* lLabel = new QLabel(lCaption, lBox);
  lLabel->setBuddy(fLanguageComboBox);
  lForm->addRow(lLabel, fLanguageComboBox);
  // Entered by hand so that Control() finds it like the controls made from bindings; the key is
  // the object name the combo box already has.
  fControls.insert(fLanguageComboBox->objectName(), fLanguageComboBox);
  fLanguageComboBox->Fill();
  // Between the date/time format and the appearance, as the page orders its groups.
  auto* lLayout = static_cast<QVBoxLayout*>(pPage->layout());
  int lAt = lLayout->count() - 1; // above the closing stretch
  // Titles are compared after translation, so both sides must come from the same resource text.
  // The stretch has no widget, gives a null cast and is passed over. Without a match the box goes
  // to the end of the page.
  for (int i = 0; i < lLayout->count(); ++i)
    if (const auto* lGroup = qobject_cast<QGroupBox*>(lLayout->itemAt(i)->widget());
        lGroup && lGroup->title() == ResStr("Appearance")) {
      lAt = i;
      break;
    }
  lLayout->insertWidget(lAt, lBox);
}

// The three buttons share lBox as their parent, which makes them mutually exclusive without a
// button group.
void TOptionDlg::AddApplicationModeButtons(QWidget* pPage)
{
  auto* lBox = new QGroupBox(ResStr("Application mode"), pPage);
  lBox->setObjectName(QStringLiteral("ApplicationModeGroupBox"));
  auto* lColumn = new QVBoxLayout(lBox);
  const struct
  {
    const char* Name;
    const char* Caption;
    TUILevel Level;
  } cButtons[] = {{"RadioButtonSimpleMode", "&Simple", TUILevel::Simple},
                  {"RadioButtonNormalMode", "&Normal", TUILevel::Normal},
                  {"RadioButtonExpertMode", "&Expert", TUILevel::Expert}};
  for (const auto& lEntry : cButtons) {
    auto* lButton = new QRadioButton(ResStr(lEntry.Caption), lBox);
    lButton->setObjectName(QString::fromLatin1(lEntry.Name));
    lButton->setAccessibleName(OptionsAccessibleText(lButton->text()));
    // Copied for the lambda, because lEntry refers to a local array that is gone when the click
    // arrives.
    const TUILevel lLevel = lEntry.Level;
    // Each click sets the level at once; OK keeps it, Cancel drops it with the working copy.
    connect(lButton, &QRadioButton::clicked, this, [this, lLevel] {
      fCore->SetApplicationMode(lLevel);
      ApplyExpertMode();
    });
    // Keyed by level, so ShowValues can go straight from the core's mode to the button to check.
    fModeButtons.insert(int(lLevel), lButton);
    fControls.insert(lButton->objectName(), lButton);
    lColumn->addWidget(lButton);
  }
  auto* lLayout = static_cast<QVBoxLayout*>(pPage->layout());
  lLayout->insertWidget(lLayout->count() - 1, lBox); // above the closing stretch
}

// Shows or hides the expert parts of the pages already built, found by group title. It runs after
// each click on a mode button and at the end of ShowValues. Boxes whose title is not in the list
// are left as they are.
void TOptionDlg::ApplyExpertMode()
{
  const bool lExpert = fCore->ExpertMode();
  // The search goes through all nesting levels, so group boxes inside the embedded frames are
  // compared too. The second test also accepts a list entry that ends in one extra space.
  for (QGroupBox* lBox : findChildren<QGroupBox*>())
    if (TOptionsDialogCore::ExpertOnlyGroups().contains(lBox->title()) ||
        TOptionsDialogCore::ExpertOnlyGroups().contains(lBox->title() + QLatin1Char(' ')))
      lBox->setVisible(lExpert);
  if (fSignInFrame)
    fSignInFrame->setVisible(lExpert);
  for (TMediaOptionsFrame* lFrame : std::as_const(fMediaFrames))
    lFrame->Refresh();
}

void TOptionDlg::AddFileAgesEditor(QWidget* pPage)
{
  auto* lBox = new QGroupBox(ResStr("Interval Definition"), pPage);
  lBox->setObjectName(QStringLiteral("AgeOfFilesIntervalsGroupBox"));
  auto* lLayout = new QVBoxLayout(lBox);
  lLayout->setContentsMargins(10, 10, 10, 10);
  // Has no data yet: LoadControls hands it the core's editor, and FormClose takes that away again.
  fFileAgesEditor = new TFileAgesEditor(lBox);
  fFileAgesEditor->setMinimumHeight(240);
  lLayout->addWidget(fFileAgesEditor);
  static_cast<QVBoxLayout*>(pPage->layout())->insertWidget(0, lBox, 1);
}

TOptionDlg::~TOptionDlg() = default;

// Creates one control per binding, or one per member for radio and mask bindings, and connects its
// change signal to the core under the binding's property name. The controls are registered in
// fControls through the layout helper, which is how Control() and ShowValues find them later.
QWidget* TOptionDlg::MakePage(const QList<TOptionBinding>& pBindings)
{
  TOptionsPageLayout lPage(fControls);
  QWidget* lContent = lPage.Content();
  for (const TOptionBinding& lBinding : pBindings) {
    QFormLayout* lForm = lPage.Form(lBinding.Group, lBinding.Control);
    const QString lText = OptionsAccessibleText(lBinding.Caption);
    // The lambdas below capture this copy because they outlive the loop and possibly the binding
    // list.
    const QByteArray lProperty = lBinding.Property;
    switch (lBinding.Kind) {
    case TOptionControlKind::Check: {
      auto* lBox = lPage.AddCheck(lForm, lBinding.Control, lBinding.Caption);
      // setChecked in ShowValues emits toggled as well; without the fLoading test, showing a value
      // would write it back to the core.
      connect(lBox, &QCheckBox::toggled, this, [this, lProperty](bool pOn) {
        if (!fLoading)
          fCore->SetValue(lProperty, pOn);
      });
      break;
    }
    case TOptionControlKind::Number: {
      auto* lSpin = lPage.AddNumber(lForm, lBinding.Control, lBinding.Caption, lBinding.Minimum, lBinding.Maximum);
      connect(lSpin, &QSpinBox::valueChanged, this, [this, lProperty](int pValue) {
        if (!fLoading)
          fCore->SetValue(lProperty, pValue);
      });
      break;
    }
    case TOptionControlKind::Choice: {
      // Stays null for the other choices; the signal is connected to whatever combo box AddChoice
      // returns.
      TDateFormatComboBox* lDates = nullptr;
      if (lBinding.Control == QLatin1String("DateFormatComboBox")) {
        // Its entries are the formats in the order of their ordinals, each an example.
        lDates = new TDateFormatComboBox(lContent);
        lDates->SetAvailableDateFormats(OptionsDialogDateFormats());
        lDates->SetCurrentDateFormat(dfDate);
      }
      auto* lCombo = lPage.AddChoice(lForm, lBinding.Control, lBinding.Caption, lBinding.Items, lDates);
      const QList<int> lOrdinals = lBinding.Ordinals;
      // Translates the entry's position into the stored ordinal. With ordinals 0, 2 and 5,
      // choosing the second entry gives index 1 and stores 2. Index -1 means no selection and has
      // no ordinal to look up.
      connect(lCombo, &QComboBox::currentIndexChanged, this, [this, lProperty, lOrdinals](int pIndex) {
        if (!fLoading && pIndex >= 0)
          fCore->SetValue(lProperty, lOrdinals.at(pIndex));
      });
      break;
    }
    case TOptionControlKind::Radio: {
      auto* lGroup =
          lPage.AddRadio(lForm, lBinding.Controls, lBinding.Items, lBinding.Ordinals, lBinding.Caption, lText);
      // A change of choice emits this twice, once for the button going off and once for the one
      // going on. Only the latter is stored, and its id is the ordinal itself.
      connect(lGroup, &QButtonGroup::idToggled, this, [this, lProperty](int pOrdinal, bool pOn) {
        if (!fLoading && pOn)
          fCore->SetValue(lProperty, pOrdinal);
      });
      break;
    }
    case TOptionControlKind::Members: {
      // One check box per member; the value is the mask of the checked ones.
      QList<QCheckBox*> lBoxes;
      // Controls, Items and Ordinals are read in parallel, so they must have the same length and
      // order. The signals are connected in a second loop because each lambda copies lBoxes, which
      // has to be complete by then.
      for (int lIndex = 0; lIndex < lBinding.Controls.size(); ++lIndex)
        lBoxes.append(lPage.AddCheck(lForm, lBinding.Controls.at(lIndex), lBinding.Items.at(lIndex)));
      const QList<int> lMembers = lBinding.Ordinals;
      for (QCheckBox* lBox : lBoxes)
        connect(lBox, &QCheckBox::toggled, this, [this, lProperty, lBoxes, lMembers] {
          if (fLoading)
            return;
          // The mask is rebuilt from all boxes on each toggle. With ordinals 0, 1 and 3 and the
          // first and last box checked, it is 1 | 8 = 9. An ordinal is a bit position and must fit
          // an int.
          int lMask = 0;
          for (int lIndex = 0; lIndex < lBoxes.size(); ++lIndex)
            if (lBoxes.at(lIndex)->isChecked())
              lMask |= 1 << lMembers.at(lIndex);
          fCore->SetValue(lProperty, lMask);
        });
      break;
    }
    case TOptionControlKind::Text: {
      if (!lBinding.PathFilters.IsEmpty()) {
        // A file's path: the path edit, whose edit box is the control; the hint follows it.
        auto* lPath = new TQivPathEdit(lContent);
        lPath->setObjectName(lBinding.Control + QStringLiteral("Panel"));
        lPath->SetFileFilter(OptionPathFileFilter(lBinding));
        lPath->SetOpenDialogButtonEnabled(lBinding.BrowseButton);
        lPath->Button()->setVisible(lBinding.BrowseButton); // no button that never works
        lPath->SetDialogTitle(lText);
        const TOptionBinding lPathBinding = lBinding;
        // The hint is refreshed before the fLoading test, so a change signalled during loading
        // updates the tool tip without writing to the core.
        connect(lPath, &TQivPathEdit::Changed, this, [this, lProperty, lPath, lPathBinding] {
          const QString lHint = OptionPathHint(lPathBinding, lPath->Path());
          lPath->setToolTip(lHint);
          lPath->Edit()->setToolTip(lHint);
          if (!fLoading)
            fCore->SetValue(lProperty, lPath->Path());
        });
        // Covers the time before the first Changed signal.
        lPath->Edit()->setToolTip(lBinding.EmptyPathHint);
        lPath->setAccessibleName(lText);
        // The inner edit box is registered under the control's name because ShowValues casts that
        // control to QLineEdit; the whole path edit is what goes on the form.
        lPage.AddLabelled(lForm, lBinding.Control, lBinding.Caption, lPath->Edit(), lPath);
        break;
      }
      auto* lEdit = new QLineEdit(lContent);
      // textEdited reports typing by the user and not setText, so code that changes this text and
      // wants it kept must call SetValue itself.
      connect(lEdit, &QLineEdit::textEdited, this, [this, lProperty](const QString& pText) {
        if (!fLoading)
          fCore->SetValue(lProperty, pText);
      });
      lPage.AddLabelled(lForm, lBinding.Control, lBinding.Caption, lEdit);
      break;
    }
    }
  }
  // Must remain the last item: the constructor and its helpers insert at count() - 1 and count on
  // the stretch being there.
  lPage.Layout()->addStretch(1);
  return lContent;
}

// Null for an unknown name; the lookup adds no entry.
QWidget* TOptionDlg::Control(const QString& pName) const
{
  return fControls.value(pName);
}

// Loads the core first, since the values and editors handed to the widgets are taken from it. It
// runs each time the dialog is shown.
void TOptionDlg::LoadControls()
{
  fCore->Load();
  ShowValues();
  if (fFileAgesEditor)
    fFileAgesEditor->SetEditor(fCore->FileAgesEditor());
  if (fFileGroupsEditFrame)
    fFileGroupsEditFrame->SetEditor(fCore->FileGroupsEditor());
  // The tree is read back from the builder, not kept as passed in, so Save compares like with like
  // when it looks for an edit.
  if (fExpressionBuilder) {
    fExpressionBuilder->SetExpressionTree(fCore->FilterExpression());
    // As shown: a filter without conditions shows one empty row to fill in.
    fShownFilter = fExpressionBuilder->ExpressionTree();
  }
}

// The controls are cast and used without a null check, so a binding in AllBindings() must have its
// control registered in fControls with the type its kind implies.
void TOptionDlg::ShowValues()
{
  fLoading = true;
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    const QVariant lValue = fCore->Value(lBinding.Property);
    switch (lBinding.Kind) {
    case TOptionControlKind::Check:
      static_cast<QCheckBox*>(Control(lBinding.Control))->setChecked(lValue.toBool());
      break;
    case TOptionControlKind::Number: static_cast<QSpinBox*>(Control(lBinding.Control))->setValue(lValue.toInt()); break;
    case TOptionControlKind::Choice:
      // A value that is not among the ordinals gives -1, which leaves the combo box without a
      // selection.
      static_cast<QComboBox*>(Control(lBinding.Control))->setCurrentIndex(lBinding.Ordinals.indexOf(lValue.toInt()));
      break;
    case TOptionControlKind::Radio: {
      const int lIndex = lBinding.Ordinals.indexOf(lValue.toInt());
      // An unknown ordinal leaves the buttons as they were.
      if (lIndex >= 0)
        static_cast<QRadioButton*>(Control(lBinding.Controls.at(lIndex)))->setChecked(true);
      break;
    }
    case TOptionControlKind::Text:
      static_cast<QLineEdit*>(Control(lBinding.Control))->setText(lValue.toString());
      break;
    case TOptionControlKind::Members:
      // The reverse of the mask built in MakePage: a value of 9 with ordinals 0, 1 and 3 checks
      // the first and third box and clears the second.
      for (int lIndex = 0; lIndex < lBinding.Controls.size(); ++lIndex)
        static_cast<QCheckBox*>(Control(lBinding.Controls.at(lIndex)))
            ->setChecked((lValue.toInt() & (1 << lBinding.Ordinals.at(lIndex))) != 0);
      break;
    }
  }
  // The button is null if the page holding the modes was not built. setChecked does not emit
  // clicked, so the mode is not set again in the core.
  if (QRadioButton* lMode = fModeButtons.value(int(fCore->ApplicationMode())))
    lMode->setChecked(true);
  fLoading = false;
  // The embedded frames have their own ShowValues, and fLoading of this class guards only the
  // controls made by MakePage.
  if (fEmailFrame)
    fEmailFrame->ShowValues();
  if (fSignInFrame)
    fSignInFrame->ShowValues();
  if (fTopFilesColumns)
    fTopFilesColumns->ShowValues();
  for (TPageSetupFrame* lFrame : std::as_const(fPageSetupFrames))
    lFrame->ShowValues();
  // Comes last, so the medium frames are refreshed after the other values are in place.
  ApplyExpertMode();
}

void TOptionDlg::FormShow()
{
  LoadControls();
}

// The editors are detached before Cancel, so the frames keep no pointer to working data that it
// may drop. This runs after OK too, when Save has already stored the settings.
void TOptionDlg::FormClose()
{
  if (fFileAgesEditor)
    fFileAgesEditor->SetEditor(nullptr);
  if (fFileGroupsEditFrame)
    fFileGroupsEditFrame->SetEditor(nullptr);
  fCore->Cancel();
}

void TOptionDlg::Save()
{
  // The filter only once edited: the shown filter may hold an empty row the filter in force
  // has not.
  if (fExpressionBuilder) {
    const Ref<IExpression> lFilter = fExpressionBuilder->ExpressionTree();
    // A missing tree on either side counts as a change, so the filter is then passed on to the
    // core.
    if (!(fShownFilter && lFilter && lFilter->IsEqualTo(fShownFilter.get())))
      fCore->SetFilterExpression(lFilter);
  }
  // The language last, stored with the rest of the file.
  if (fLanguageComboBox)
    fLanguageComboBox->Store();
  fCore->Save();
}

// ---- TOptionsDialogProvider ---------------------------------------------------------------

Ref<IOptionsUI> TOptionsDialogProvider::GetOptionsUI()
{
  // Without main settings the result is null and nothing is remembered, so a later call tries
  // again.
  if (!fOptionsDialog) {
    TGlobalOptions* lSettings = MainSettings();
    if (!lSettings)
      return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack, so the wait cursor has to be removed on the failing way as
    // well. If the constructor throws, fOptionsDialog stays empty and the next request builds the
    // dialog anew.
    try {
      fOptionsDialog = Make<TOptionDlg>(lSettings);
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
  }
  // The provider keeps its own reference, so the dialog and its pages live on between showings;
  // RunModalLoop reloads the values each time.
  return fOptionsDialog;
}

// Must run before the options provider is first resolved. As a singleton it also ensures that
// callers share the one dialog it holds.
void RegisterOptionsDialogProvider()
{
  TQivGlobalContainer::RegisterType<IOptionsUIProvider, TOptionsDialogProvider>().AsSingleton();
}
