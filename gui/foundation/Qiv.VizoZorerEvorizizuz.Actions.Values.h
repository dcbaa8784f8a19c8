// The presenter actions that carry a value for their window's handlers, and the chart and
// list actions of the popup menus not in Qiv.VizoZorerEvorizizuz.Actions.h.
// - TQivViewTypeAction carries one of the program's own columns (Value, vt_Allocated at
//   creation), TQivMetaDataAction any column id (Value, the column of vt_Allocated at
//   creation): a sort command per column reads the column from the action that ran it, and
//   a window sets the value by name (setProperty("Value")). Their work is the window's
//   handlers'.
// - TChartCopyToClipboardAction copies its presenter's content in its CopyMode, the texts
//   following the mode.
// - The chart and list actions with fixed texts: removing a history point, the files of an
//   extension (hidden until a chart shows extensions), purging the history, the history's
//   storage location, clearing a list's filter. Their work is the window's handlers'.
// Main thread.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "presenters/charts/Qiv.Presenter.Charts.Interfaces.h"

class TQivViewTypeAction : public TQivCustomAction
{
  Q_OBJECT
  Q_PROPERTY(int Value READ ValueOrdinal WRITE SetValueOrdinal)

public:
  explicit TQivViewTypeAction(QObject* pOwner = nullptr);

  TViewType Value() const { return fValue; }
  void SetValue(TViewType pValue) { fValue = pValue; }
  // The value as its ordinal, for the property; an ordinal no column has is ignored.
  int ValueOrdinal() const { return int(fValue); }
  void SetValueOrdinal(int pValue);

private:
  TViewType fValue = vt_Allocated;
};

class TQivMetaDataAction : public TQivCustomAction
{
  Q_OBJECT
  Q_PROPERTY(TShellColumnId Value READ Value WRITE SetValue)

public:
  explicit TQivMetaDataAction(QObject* pOwner = nullptr);

  TShellColumnId Value() const { return fValue; }
  void SetValue(const TShellColumnId& pValue) { fValue = pValue; }

private:
  TShellColumnId fValue = TViewTypeHelper::ToMetaData(vt_Allocated);
};

// Copies the chart of its presenter to the clipboard: as text ("Copy values as plain &text")
// or as a picture ("&Clipboard").
class TChartCopyToClipboardAction : public TQivCustomPresenterAction
{
  Q_OBJECT
  Q_PROPERTY(int CopyMode READ CopyModeOrdinal WRITE SetCopyModeOrdinal)

public:
  explicit TChartCopyToClipboardAction(QObject* pOwner = nullptr);

  TCopyToClipBoardMode CopyMode() const { return fCopyMode; }
  // Sets the caption and hint of the mode.
  void SetCopyMode(TCopyToClipBoardMode pValue);
  int CopyModeOrdinal() const { return int(fCopyMode); }
  void SetCopyModeOrdinal(int pValue);
  // The window's handler when it has one; else the presenter copies its content in
  // CopyMode, and the answer is its result (false without a presenter that copies).
  bool Execute() override;

private:
  TCopyToClipBoardMode fCopyMode = ctmAuto;
};

// "&Remove this Point" of the "History" chart.
class TChartDeletePointFromHistoryAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartDeletePointFromHistoryAction(QObject* pOwner = nullptr);
};

// "S&how files of this extension"; invisible at creation.
class TChartShowFilesOfExtensionAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartShowFilesOfExtensionAction(QObject* pOwner = nullptr);
};

// "&Purge data..." of the "History" chart.
class TChartPurgeHistoryAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartPurgeHistoryAction(QObject* pOwner = nullptr);
};

// "&Change storage location..." of the "History" chart's data file.
class TChartHistorySelectLocationAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartHistorySelectLocationAction(QObject* pOwner = nullptr);
};

// "Clear &filter" of a list limited to an element.
class TListDeleteLimitCriteriaAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TListDeleteLimitCriteriaAction(QObject* pOwner = nullptr);
};
