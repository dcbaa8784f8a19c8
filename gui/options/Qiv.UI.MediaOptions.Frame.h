// The export medium frame on Qt Widgets: the groups of one medium's export settings over
// TMediaOptionsFrameCore (windows/options/): "Included information", "Exported Columns"
// (the column chooser and the width of the selected column), "Charts and lists to include",
// "Formatting", "Export Depth", "List separator" and "Exported elements", each shown as the
// core decides for the medium and expert mode. Each control is named after the frame's
// control and labelled for assistive technology.
//
// The frame reads the settings handed to its core when it is first shown; Refresh shows
// what the core holds after the owner handed it new settings.
//
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "windows/options/Qiv.UI.MediaOptions.Frame.Core.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TColumnsListView;
class TSizeValueEdit;

class TMediaOptionsFrame : public QWidget
{
  Q_OBJECT

public:
  // pCore: the frame's values (borrowed; outlives the frame).
  TMediaOptionsFrame(TMediaOptionsFrameCore* pCore, QWidget* pParent);

  TMediaOptionsFrameCore* Core() const { return fCore; }
  // Loads settings the core holds and has not read while the frame is shown, then shows the
  // core's values and the groups of the medium.
  void Refresh();

  QCheckBox* ExportUnitsCheckBox() const { return fUnits; }
  QComboBox* ExportUnitsComboBox() const { return fUnitsCombo; }
  QCheckBox* ExportHeaderCheckBox() const { return fHeader; }
  QRadioButton* RadioButtonCustomColumnSettings() const { return fCustomColumns; }
  QRadioButton* RadioButtonUseDetailsViewColumns() const { return fDetailsColumns; }
  TColumnsListView* ColumnsListViewFrame() const { return fColumnList; }
  QSpinBox* ColumnWidthSpin() const { return fColumnWidth; }
  QCheckBox* PresenterCheckBox(int pIndex) const { return fPresenters.at(pIndex); }
  QCheckBox* UseBoldTextAndColorsCheckbox() const { return fBold; }
  QCheckBox* CollapsableExcelReportCheckBox() const { return fCollapsible; }
  QComboBox* HyperlinksFormatComboBox() const { return fHyperlinks; }
  QRadioButton* DepthButton(TExportDepth pDepth) const { return fDepth.at(pDepth); }
  QSpinBox* RecursionLevelSpinEdit() const { return fLevel; }
  TSizeValueEdit* RecursionLevelSizeValueEdit() const { return fSize; }
  TListSeparatorCombobox* ListSeparatorTxtComboBox() const { return fSeparator; }
  QCheckBox* FilesNodeCheckBox() const { return fFilesNode; }
  QCheckBox* SingleFilesCheckBox() const { return fSingleFiles; }

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  void ShowValues();
  void UpdateVisibility();
  void UpdateColumnSize();
  void DepthToCore();
  void SingleFilesClicked(bool pChecked);

  TMediaOptionsFrameCore* fCore;
  bool fShowing = false;
  QGroupBox* fUnitsGroup = nullptr;
  QCheckBox* fUnits = nullptr;
  QComboBox* fUnitsCombo = nullptr;
  QCheckBox* fHeader = nullptr;
  QGroupBox* fColumnsGroup = nullptr;
  QRadioButton* fCustomColumns = nullptr;
  QRadioButton* fDetailsColumns = nullptr;
  TColumnsListView* fColumnList = nullptr;
  QWidget* fColumnSizePanel = nullptr;
  QLabel* fColumnSizeLabel = nullptr;
  QSpinBox* fColumnWidth = nullptr;
  QGroupBox* fChartsGroup = nullptr;
  QWidget* fListsPanel = nullptr;
  QList<QCheckBox*> fPresenters;
  QGroupBox* fFormattingGroup = nullptr;
  QCheckBox* fBold = nullptr;
  QCheckBox* fCollapsible = nullptr;
  QWidget* fHyperlinkPanel = nullptr;
  QComboBox* fHyperlinks = nullptr;
  QGroupBox* fDepthGroup = nullptr;
  QList<QRadioButton*> fDepth;
  QSpinBox* fLevel = nullptr;
  TSizeValueEdit* fSize = nullptr;
  QGroupBox* fSeparatorGroup = nullptr;
  TListSeparatorCombobox* fSeparator = nullptr;
  QGroupBox* fElementsGroup = nullptr;
  QCheckBox* fFolders = nullptr;
  QCheckBox* fFilesNode = nullptr;
  QCheckBox* fSingleFiles = nullptr;
};
