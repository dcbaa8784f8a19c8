/*
 * Shows and edits the export settings of one medium, with all values held in the core object and
 * none in the frame. The constructor builds every group once, and UpdateVisibility then shows the
 * parts the core names for its medium. ShowValues copies the core into the controls; in the other
 * direction each control's handler writes its change to the core at once. Handlers on signals that
 * also fire for changes made in code test fShowing, so that showing a value does not store it
 * again. Loading waits until the frame is first visible, through showEvent or Refresh.
 */
#include "gui/options/Qiv.UI.MediaOptions.Frame.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.DoNotAskAgain.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"
#include "gui/options/Korvalin.UI.ColumnsListView.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A caption as assistive technology reads it: without mnemonics.
QString FrameSpoken(QString pCaption)
{
  // The doubled ampersand is set aside as \x01 so that removing the mnemonic marks spares it:
  // "I&nclude units" becomes "Include units", and "A && B" becomes "A & B".
  pCaption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  pCaption.remove(u'&');
  pCaption.replace(u'\x01', u'&');
  return pCaption.trimmed();
}

// Returns the control it was given with its own type, so a new control can be made, named and
// stored in one expression. pSpoken may be the visible caption, mnemonics included, because
// FrameSpoken strips them.
template <class T>
T* FrameNamed(T* pControl, const char* pName, const QString& pSpoken)
{
  pControl->setObjectName(QString::fromLatin1(pName));
  pControl->setAccessibleName(FrameSpoken(pSpoken));
  return pControl;
}

QGroupBox* FrameGroup(QWidget* pParent, const char* pName, const QString& pCaption)
{
  auto* lGroup = new QGroupBox(pCaption, pParent);
  lGroup->setObjectName(QString::fromLatin1(pName));
  return lGroup;
}

// The id of the single-files notice, shown once per user unless asked again.
const QString cSingleFilesNoticeId = QStringLiteral("{F1D6B140-DCEB-4052-A263-53A42FCBCCE5}");

} // namespace

// The core is read while the controls are built (captions, columns, separators), so pCore must be
// valid here and not only when the frame is shown. The values themselves are filled in later by
// ShowValues.
TMediaOptionsFrame::TMediaOptionsFrame(TMediaOptionsFrameCore* pCore, QWidget* pParent)
    : QWidget(pParent)
    , fCore(pCore)
{
  setObjectName(QStringLiteral("MediaOptionsFrame"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);

  // Included information.
  fUnitsGroup = FrameGroup(this, "UnitsGroupBox", ResStr("Included information"));
  auto* lUnitsLayout = new QGridLayout(fUnitsGroup);
  fUnits = FrameNamed(new QCheckBox(ResStr("I&nclude units in export:"), fUnitsGroup), "ExportUnitsCheckBox",
                      ResStr("I&nclude units in export:"));
  fUnitsCombo = FrameNamed(new QComboBox(fUnitsGroup), "ExportUnitsComboBox", ResStr("Units"));
  fUnitsCombo->addItems(TMediaOptionsFrameCore::SizeUnitCaptions());
  // The drop-down list is a widget of its own and does not take over the accessible name of the
  // box.
  fUnitsCombo->view()->setAccessibleName(ResStr("Units"));
  fHeader = FrameNamed(new QCheckBox(ResStr("&Include summary information"), fUnitsGroup), "ExportHeaderCheckBox",
                       ResStr("&Include summary information"));
  lUnitsLayout->addWidget(fUnits, 0, 0);
  lUnitsLayout->addWidget(fUnitsCombo, 0, 1);
  lUnitsLayout->addWidget(fHeader, 1, 0, 1, 2);
  lLayout->addWidget(fUnitsGroup);

  // Exported columns.
  fColumnsGroup = FrameGroup(this, "VisibleColumnsGroupBox", fCore->ColumnsGroupCaption());
  auto* lColumnsLayout = new QVBoxLayout(fColumnsGroup);
  fDetailsColumns = FrameNamed(new QRadioButton(ResStr("Use same columns as in &Details view"), fColumnsGroup),
                               "RadioButtonUseDetailsViewColumns", ResStr("Use same columns as in &Details view"));
  fCustomColumns = FrameNamed(new QRadioButton(ResStr("Use custom column settings"), fColumnsGroup),
                              "RadioButtonCustomColumnSettings", ResStr("Use custom column settings"));
  // The group makes the two buttons exclusive, so checking one always unchecks the other. The
  // toggled handler further down relies on this and listens to the first button only.
  auto* lColumnChoice = new QButtonGroup(fColumnsGroup);
  lColumnChoice->addButton(fDetailsColumns);
  lColumnChoice->addButton(fCustomColumns);
  lColumnsLayout->addWidget(fDetailsColumns);
  lColumnsLayout->addWidget(fCustomColumns);
  // The list works on the core's own columns, given by address, so the columns object has to stay
  // in place while the list exists.
  fColumnList = new TColumnsListView(&fCore->Columns(), fColumnsGroup);
  fColumnList->setObjectName(QStringLiteral("ColumnsListViewFrame"));
  fColumnList->setToolTip(
      ResStr("Use the column list to specify which information shall be included in the report for this export type."));
  fColumnList->setMinimumHeight(180);
  lColumnsLayout->addWidget(fColumnList);
  fColumnSizePanel = new QWidget(fColumnsGroup);
  fColumnSizePanel->setObjectName(QStringLiteral("SizeOfColumnPanel"));
  auto* lSizeLayout = new QHBoxLayout(fColumnSizePanel);
  lSizeLayout->setContentsMargins(0, 0, 0, 0);
  fColumnSizeLabel = new QLabel(fColumnSizePanel);
  fColumnSizeLabel->setObjectName(QStringLiteral("ColumnSizeLabel"));
  fColumnWidth = FrameNamed(new QSpinBox(fColumnSizePanel), "ColumnWidthSpin", fCore->ColumnSizeLabel());
  // The spin box clamps what it is given: a width of 5000 would be shown as 4000. UpdateColumnSize
  // shows widths under fShowing, so such a clamped value is not written back to the core.
  fColumnWidth->setRange(0, 4000);
  fColumnSizeLabel->setBuddy(fColumnWidth);
  lSizeLayout->addWidget(fColumnSizeLabel);
  lSizeLayout->addWidget(fColumnWidth);
  lSizeLayout->addStretch(1);
  lColumnsLayout->addWidget(fColumnSizePanel);
  lLayout->addWidget(fColumnsGroup);

  // Charts and lists.
  fChartsGroup = FrameGroup(this, "IncludedChartsGroupBox", ResStr("Charts and lists to include"));
  auto* lChartsLayout = new QVBoxLayout(fChartsGroup);
  auto* lChartsPanel = new QWidget(fChartsGroup);
  lChartsPanel->setObjectName(QStringLiteral("ChartCheckboxesPanel"));
  auto* lChartsGrid = new QGridLayout(lChartsPanel);
  lChartsGrid->setContentsMargins(0, 0, 0, 0);
  auto* lChartsLabel = new QLabel(ResStr("&Configure the charts that are added to the export."), lChartsPanel);
  lChartsGrid->addWidget(lChartsLabel, 0, 0, 1, 4);
  fListsPanel = new QWidget(fChartsGroup);
  fListsPanel->setObjectName(QStringLiteral("ListsCheckboxesPanel"));
  auto* lListsGrid = new QGridLayout(fListsPanel);
  lListsGrid->setContentsMargins(0, 0, 0, 0);
  lListsGrid->addWidget(new QLabel(ResStr("Configure additional lists that are added to the export."), fListsPanel), 0,
                        0, 1, 4);
  // Charts and lists are counted apart because each fills a grid of its own, although both come
  // from one mixed table.
  int lCharts = 0;
  int lLists = 0;
  for (int lIndex = 0; lIndex < TMediaOptionsFrameCore::PresenterBoxes().size(); ++lIndex) {
    const TMediaPresenterBox& lBox = TMediaOptionsFrameCore::PresenterBoxes().at(lIndex);
    QWidget* lPanel = lBox.Chart ? lChartsPanel : fListsPanel;
    auto* lCheck = new QCheckBox(lBox.Caption, lPanel);
    lCheck->setObjectName(lBox.Control);
    lCheck->setAccessibleName(lBox.Caption);
    int& lCount = lBox.Chart ? lCharts : lLists;
    // Row 0 holds the label, and boxes follow four to a row: the sixth chart has lCount 5 and
    // lands in row 2, column 1. The cast holds because both panels were given a QGridLayout above.
    static_cast<QGridLayout*>(lPanel->layout())->addWidget(lCheck, 1 + lCount / 4, lCount % 4);
    ++lCount;
    // The core may change other boxes along with the clicked one, so all of them are read back.
    // This cannot loop, because clicked is not emitted by setChecked.
    connect(lCheck, &QCheckBox::clicked, this, [this, lIndex](bool pChecked) {
      fCore->SetPresenterChecked(lIndex, pChecked);
      for (int lOther = 0; lOther < fPresenters.size(); ++lOther)
        fPresenters.at(lOther)->setChecked(fCore->IsPresenterChecked(lOther));
    });
    // A box's position here equals its index in PresenterBoxes(), charts and lists alike. The core
    // is asked and told about boxes by that index, so no entry may be left out or reordered.
    fPresenters.append(lCheck);
  }
  // constFirst needs at least one entry, so the table of presenter boxes must not be empty.
  lChartsLabel->setBuddy(fPresenters.constFirst());
  lChartsLayout->addWidget(lChartsPanel);
  lChartsLayout->addWidget(fListsPanel);
  lLayout->addWidget(fChartsGroup);

  // Formatting.
  fFormattingGroup = FrameGroup(this, "FormattingGroupBox", ResStr("Formatting"));
  auto* lFormatLayout = new QVBoxLayout(fFormattingGroup);
  fBold = FrameNamed(new QCheckBox(ResStr("&Use bold text and colors for reports too"), fFormattingGroup),
                     "UseBoldTextAndColorsCheckbox", ResStr("&Use bold text and colors for reports too"));
  fCollapsible = FrameNamed(new QCheckBox(ResStr("Generate expandable/&collapsible Excel report"), fFormattingGroup),
                            "CollapsableExcelReportCheckBox", ResStr("Generate expandable/&collapsible Excel report"));
  fHyperlinkPanel = new QWidget(fFormattingGroup);
  fHyperlinkPanel->setObjectName(QStringLiteral("HyperlinkPanel"));
  auto* lLinkLayout = new QFormLayout(fHyperlinkPanel);
  lLinkLayout->setContentsMargins(0, 0, 0, 0);
  fHyperlinks = FrameNamed(new QComboBox(fHyperlinkPanel), "HyperlinksFormatComboBox",
                           ResStr("&Format file and folder paths as: "));
  fHyperlinks->addItems(TMediaOptionsFrameCore::HyperlinkCaptions());
  fHyperlinks->view()->setAccessibleName(FrameSpoken(ResStr("&Format file and folder paths as: ")));
  auto* lLinkLabel = new QLabel(ResStr("&Format file and folder paths as: "), fHyperlinkPanel);
  lLinkLabel->setBuddy(fHyperlinks);
  lLinkLayout->addRow(lLinkLabel, fHyperlinks);
  lFormatLayout->addWidget(fBold);
  lFormatLayout->addWidget(fCollapsible);
  lFormatLayout->addWidget(fHyperlinkPanel);
  lLayout->addWidget(fFormattingGroup);

  // Export depth.
  fDepthGroup = FrameGroup(this, "ExportDepthGroupBox", ResStr("Export Depth"));
  auto* lDepthLayout = new QGridLayout(fDepthGroup);
  auto* lDepthChoice = new QButtonGroup(fDepthGroup);
  // The order of the entries is the order of TExportDepth: an entry's index serves as its button's
  // grid row, its position in fDepth and, after a cast, the depth stored in the core. A new depth
  // has to be added at the same place in both.
  const struct
  {
    const char* Name;
    const char* Caption;
  } cDepths[] = {{"ExpandedFoldersOnlyRadioButton", "Elements that are currently visible in the user interface"},
                 {"FullExpandRadioButton", "Full directory tree"},
                 {"RecursionLevelRadioButton", "Elements up to directory level:"},
                 {"SizeRecursionLevelRadioButton", "Elements larger than:"}};
  for (int lIndex = 0; lIndex < 4; ++lIndex) {
    auto* lButton = FrameNamed(new QRadioButton(ResStr(cDepths[lIndex].Caption), fDepthGroup), cDepths[lIndex].Name,
                               ResStr(cDepths[lIndex].Caption));
    lDepthChoice->addButton(lButton, lIndex);
    lDepthLayout->addWidget(lButton, lIndex, 0);
    fDepth.append(lButton);
  }
  fLevel = FrameNamed(new QSpinBox(fDepthGroup), "RecursionLevelSpinEdit", ResStr("Directory level"));
  fLevel->setRange(0, 2147483647);
  // The enumerator is used as the grid row, which puts the edit beside the button it belongs to;
  // the size edit below is placed the same way.
  lDepthLayout->addWidget(fLevel, edRecursionLevel, 1);
  fSize = new TSizeValueEdit(fDepthGroup);
  fSize->setObjectName(QStringLiteral("RecursionLevelSizeValueEdit"));
  fSize->setAccessibleName(ResStr("Size"));
  lDepthLayout->addWidget(fSize, edSizeRecursionLevel, 1);
  // The empty third column takes the spare width, so the edits stay next to their buttons.
  lDepthLayout->setColumnStretch(2, 1);
  lLayout->addWidget(fDepthGroup);
  // idClicked comes from user clicks only. The edit handlers below check a button in code, which
  // does not emit it, and therefore call DepthToCore themselves.
  connect(lDepthChoice, &QButtonGroup::idClicked, this, [this](int) { DepthToCore(); });
  // An edit chooses its button.
  connect(fLevel, &QSpinBox::valueChanged, this, [this](int) {
    // valueChanged also fires when ShowValues sets the level. While the flag is set, showing a
    // stored level does not switch the depth choice to this button.
    if (fShowing)
      return;
    fDepth.at(edRecursionLevel)->setChecked(true);
    DepthToCore();
  });
  connect(fSize, &TSizeValueEdit::ValueEdited, this, [this] {
    if (fShowing)
      return;
    fDepth.at(edSizeRecursionLevel)->setChecked(true);
    DepthToCore();
  });

  // List separator.
  fSeparatorGroup = FrameGroup(this, "ListSeparatorTxtGroupBox", ResStr("List separator"));
  auto* lSeparatorLayout = new QFormLayout(fSeparatorGroup);
  // The separator box: each entry carries its separator type.
  fSeparator = FrameNamed(new TListSeparatorCombobox(fSeparatorGroup), "ListSeparatorTxtComboBox",
                          ResStr("&Separate list columns using:"));
  // The entries are those the core offers, so a position in the list says nothing about the
  // separator type. Selecting and reading back go through the typed item instead of the index.
  for (const TListSeparatorType lSeparator : fCore->Separators())
    fSeparator->AddTypedItem(TListSeparatorTypeHelper::GetCaption(lSeparator), lSeparator);
  fSeparator->view()->setAccessibleName(FrameSpoken(ResStr("&Separate list columns using:")));
  auto* lSeparatorLabel = new QLabel(ResStr("&Separate list columns using:"), fSeparatorGroup);
  lSeparatorLabel->setBuddy(fSeparator);
  lSeparatorLayout->addRow(lSeparatorLabel, fSeparator);
  lLayout->addWidget(fSeparatorGroup);

  // Exported elements.
  fElementsGroup = FrameGroup(this, "ExportedElementsFrame", ResStr("Exported elements"));
  auto* lElementsLayout = new QVBoxLayout(fElementsGroup);
  fFolders = FrameNamed(new QCheckBox(ResStr("Folders (Always included)"), fElementsGroup), "FoldersCheckBox",
                        ResStr("Folders (Always included)"));
  // Folders are part of every export: the box is fixed as checked and has no handler or core value
  // behind it.
  fFolders->setChecked(true);
  fFolders->setEnabled(false);
  fFilesNode =
      FrameNamed(new QCheckBox(ResStr("[Files] node"), fElementsGroup), "FilesNodeCheckBox", ResStr("[Files] node"));
  fSingleFiles =
      FrameNamed(new QCheckBox(ResStr("Single Files"), fElementsGroup), "SingleFilesCheckBox", ResStr("Single Files"));
  lElementsLayout->addWidget(fFolders);
  lElementsLayout->addWidget(fFilesNode);
  lElementsLayout->addWidget(fSingleFiles);
  lLayout->addWidget(fElementsGroup);
  // Takes up the height left over, so the visible groups stay together at the top however many are
  // hidden.
  lLayout->addStretch(1);

  connect(fUnits, &QCheckBox::clicked, this, [this](bool pChecked) { fCore->SetIncludeUnits(pChecked); });
  connect(fUnitsCombo, &QComboBox::activated, this, [this](int pIndex) {
    // The list index is cast straight to the unit, so SizeUnitCaptions() has to keep the order of
    // TSizeUnit.
    fCore->SetSizeUnit(static_cast<TSizeUnit>(pIndex));
    // The chosen unit can affect whether units are included and whether that is open to choice, so
    // the check box takes both answers back from the core.
    fUnits->setChecked(fCore->IncludeUnits());
    fUnits->setEnabled(fCore->IsIncludeUnitsEnabled());
  });
  connect(fHeader, &QCheckBox::clicked, this, [this](bool pChecked) { fCore->SetIncludeHeader(pChecked); });
  // One connection serves both buttons: choosing the custom columns unchecks this one and arrives
  // here with pChecked false. Unlike clicked, toggled also fires for setChecked, hence the test of
  // fShowing.
  connect(fDetailsColumns, &QRadioButton::toggled, this, [this](bool pChecked) {
    if (fShowing)
      return;
    // The core has to switch first, since the list, the visibility and the width shown afterwards
    // are all read from it.
    fCore->SetUseDetailsViewColumns(pChecked);
    fColumnList->ShowValues();
    UpdateVisibility();
    UpdateColumnSize();
  });
  // The width box belongs to whichever column is selected, so it is filled anew with each change
  // of the selection.
  connect(fColumnList->ColumnList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateColumnSize(); });
  connect(fColumnWidth, &QSpinBox::valueChanged, this, [this](int pValue) {
    if (!fShowing)
      fCore->SetSelectedColumnWidth(pValue);
  });
  connect(fBold, &QCheckBox::clicked, this, [this](bool pChecked) { fCore->SetUseBoldTextAndColors(pChecked); });
  connect(fCollapsible, &QCheckBox::clicked, this, [this](bool pChecked) { fCore->SetExpandableReport(pChecked); });
  // As with the units, the index is the enum value, so HyperlinkCaptions() must follow the order
  // of THyperLinkExportType.
  connect(fHyperlinks, &QComboBox::activated, this,
          [this](int pIndex) { fCore->SetUseHyperLinks(static_cast<THyperLinkExportType>(pIndex)); });
  connect(fSeparator, &QComboBox::activated, this,
          [this](int pIndex) { fCore->SetListSeparator(fSeparator->GetTypedItem(pIndex)); });
  connect(fFilesNode, &QCheckBox::clicked, this, [this](bool pChecked) { fCore->SetFilesNode(pChecked); });
  connect(fSingleFiles, &QCheckBox::clicked, this, [this](bool pChecked) { SingleFilesClicked(pChecked); });
  // Settles which parts the medium has before the first showing; the values follow once the core
  // has loaded.
  UpdateVisibility();
}

void TMediaOptionsFrame::showEvent(QShowEvent* pEvent)
{
  QWidget::showEvent(pEvent);
  // A page that is never opened never loads its values. The controls are filled only when
  // LoadPending returns true, so coming back to a page already loaded does not refill them.
  if (fCore->LoadPending())
    ShowValues();
}

void TMediaOptionsFrame::Refresh()
{
  // A visible frame gets no further showEvent and must load now, while a hidden one leaves that to
  // its next showing. The result is not needed, because IsLoaded decides below whether there are
  // values to show.
  if (isVisible())
    fCore->LoadPending();
  if (fCore->IsLoaded())
    ShowValues();
  else
    UpdateVisibility();
}

void TMediaOptionsFrame::ShowValues()
{
  // Set before the first control is touched: checking a column button emits toggled, whose handler
  // would otherwise write the choice just read back into the core and refresh the list midway.
  fShowing = true;
  fUnits->setChecked(fCore->IncludeUnits());
  fUnits->setEnabled(fCore->IsIncludeUnitsEnabled());
  fUnitsCombo->setCurrentIndex(fCore->SizeUnit());
  fHeader->setChecked(fCore->IncludeHeader());
  (fCore->UseDetailsViewColumns() ? fDetailsColumns : fCustomColumns)->setChecked(true);
  fColumnList->ShowValues();
  for (int lIndex = 0; lIndex < fPresenters.size(); ++lIndex)
    fPresenters.at(lIndex)->setChecked(fCore->IsPresenterChecked(lIndex));
  fBold->setChecked(fCore->UseBoldTextAndColors());
  fCollapsible->setChecked(fCore->ExpandableReport());
  fHyperlinks->setCurrentIndex(fCore->UseHyperLinks());
  // Indexes the buttons by the enum value, the reverse of the cast in DepthToCore.
  fDepth.at(fCore->ExportDepth())->setChecked(true);
  fLevel->setValue(fCore->RecursionLevel());
  fSize->SetValue(fCore->RecursionSize());
  // Goes through the type because the list holds only the separators offered for this medium, in
  // the core's order.
  fSeparator->SetItemIndex(fSeparator->GetIndexOfTypedItem(fCore->ListSeparator()));
  fFilesNode->setChecked(fCore->FilesNode());
  fSingleFiles->setChecked(fCore->SingleFiles());
  fShowing = false;
  UpdateVisibility();
  UpdateColumnSize();
}

// Shows each part the core names for its medium and hides the others. Nested parts need their
// group as well: the header box sits in the units group, the lists panel in the charts group, and
// bold text, collapsible and hyperlinks in the formatting group. Qt keeps a child of a hidden
// parent hidden even after setVisible(true).
void TMediaOptionsFrame::UpdateVisibility()
{
  using P = TMediaFramePart;
  fUnitsGroup->setVisible(fCore->IsGroupVisible(P::Units));
  fHeader->setVisible(fCore->IsGroupVisible(P::Header));
  fDetailsColumns->setVisible(fCore->IsGroupVisible(P::ColumnChoice));
  fCustomColumns->setVisible(fCore->IsGroupVisible(P::ColumnChoice));
  fColumnList->setVisible(fCore->IsColumnListShown());
  fColumnSizePanel->setVisible(fCore->IsColumnSizeShown());
  fChartsGroup->setVisible(fCore->IsGroupVisible(P::Charts));
  fListsPanel->setVisible(fCore->IsGroupVisible(P::Lists));
  fFormattingGroup->setVisible(fCore->IsGroupVisible(P::Formatting));
  fBold->setVisible(fCore->IsGroupVisible(P::BoldText));
  fCollapsible->setVisible(fCore->IsGroupVisible(P::Collapsible));
  fHyperlinkPanel->setVisible(fCore->IsGroupVisible(P::Hyperlinks));
  fDepthGroup->setVisible(fCore->IsGroupVisible(P::ExportDepth));
  fSeparatorGroup->setVisible(fCore->IsGroupVisible(P::ListSeparator));
  fElementsGroup->setVisible(fCore->IsGroupVisible(P::ExportedElements));
}

// Shows the width of the selected column. A negative width from the core means there is none to
// edit: -1 is shown as 0 with box and label disabled, whereas a real width of 0 is shown as 0 and
// stays editable.
void TMediaOptionsFrame::UpdateColumnSize()
{
  const int lWidth = fCore->SelectedColumnWidth();
  // setValue emits valueChanged when the number differs; the flag keeps the width of a newly
  // selected column from being stored as if the user had typed it.
  fShowing = true;
  fColumnWidth->setValue(std::max(lWidth, 0));
  fShowing = false;
  fColumnWidth->setEnabled(lWidth >= 0);
  fColumnSizeLabel->setEnabled(lWidth >= 0);
  // The caption comes from the core and can change with the selection, so the label and the spoken
  // name are renewed together. Only the label keeps the mnemonic.
  fColumnSizeLabel->setText(fCore->ColumnSizeLabel());
  fColumnWidth->setAccessibleName(FrameSpoken(fCore->ColumnSizeLabel()));
}

// Writes the whole depth choice at once: the checked button's position, the level and the size.
// With the third button checked lDepth is 2, which is stored as edRecursionLevel.
void TMediaOptionsFrame::DepthToCore()
{
  const int lDepth = fDepth.indexOf(qobject_cast<QRadioButton*>(fDepth.constFirst()->group()->checkedButton()));
  // With no button checked the cast gives null, indexOf returns -1, and the depth in the core
  // stays as it was.
  if (lDepth >= 0)
    fCore->SetExportDepth(static_cast<TExportDepth>(lDepth));
  // Level and size are stored whichever depth is chosen, so an entered number is kept when the
  // user moves to another depth.
  fCore->SetRecursionLevel(fLevel->value());
  fCore->SetRecursionSize(fSize->Value());
}

void TMediaOptionsFrame::SingleFilesClicked(bool pChecked)
{
  // Stored before the notice appears: the dialog only informs, and its result does not change the
  // setting.
  fCore->SetSingleFiles(pChecked);
  // The notice is for ticking the box, not for clearing it, and only while the depth is limited to
  // the visible elements. The depth is read from the core, which DepthToCore keeps up to date with
  // the buttons.
  if (pChecked && fCore->ExportDepth() == edExpandedFoldersOnly)
    TDoNotAskAgainDialog::Show(TDialog::MessageBoxProperties(QString(),
                                                             TMediaOptionsFrameCore::SingleFilesVisibleOnlyText(),
                                                             dtInformation, TQivDialogButtons{dbOk}, drOk),
                               cSingleFilesNoticeId);
}
