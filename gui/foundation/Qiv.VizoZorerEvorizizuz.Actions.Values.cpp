/*
 * Checks the values that the value-carrying actions accept and gives the chart and list actions
 * their captions and hints. The ordinal setters behind the Qt properties drop a number outside the
 * range and keep the earlier value. Copying to the clipboard is the one action with work of its
 * own here: its mode picks the texts, and running it passes the mode to the presenter unless the
 * window has set a handler.
 */
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"

#include "core/base/Qiv.ResourceStrings.h"

TQivViewTypeAction::TQivViewTypeAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
}

void TQivViewTypeAction::SetValueOrdinal(int pValue)
{
  // The upper bound is exclusive: 0 to ViewTypeCount - 1 are taken, while -1 or ViewTypeCount
  // itself leaves fValue as it was.
  if (pValue >= 0 && pValue < ViewTypeCount)
    fValue = TViewType(pValue);
}

TQivMetaDataAction::TQivMetaDataAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
}

TChartCopyToClipboardAction::TChartCopyToClipboardAction(QObject* pOwner)
    : TQivCustomPresenterAction(pOwner)
{
  // fCopyMode starts as ctmAuto anyway; going through the setter is what fills in the caption and
  // hint.
  SetCopyMode(ctmAuto);
}

void TChartCopyToClipboardAction::SetCopyMode(TCopyToClipBoardMode pValue)
{
  fCopyMode = pValue;
  // Any mode other than ctmText gets the picture texts, so a further mode would need a branch here
  // to be told apart in the menu.
  if (pValue == ctmText) {
    setText(ResStr("Copy values as plain &text"));
    SetActionHint(this, ResStr("Copy the data displayed in the chart as plain text to the clipboard."));
  } else {
    setText(ResStr("&Clipboard"));
    SetActionHint(this, ResStr("Copy this image to the clipboard, to paste it into other applications."));
  }
}

void TChartCopyToClipboardAction::SetCopyModeOrdinal(int pValue)
{
  if (pValue >= int(ctmAuto) && pValue <= int(ctmText))
    SetCopyMode(TCopyToClipBoardMode(pValue));
}

bool TChartCopyToClipboardAction::Execute()
{
  if (HasExecuteHandler())
    return TQivCustomPresenterAction::Execute();
  const Ref<IToClipboardCopyable> lCopyable = FindPresenter<IToClipboardCopyable>();
  return lCopyable && lCopyable->CopyToClipboard(fCopyMode);
}

TChartDeletePointFromHistoryAction::TChartDeletePointFromHistoryAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Remove this Point"));
  SetActionHint(this, ResStr("Remove this data point from the \"History\" chart."));
}

TChartShowFilesOfExtensionAction::TChartShowFilesOfExtensionAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("S&how files of this extension"));
  SetActionHint(this, ResStr("Show a list of all files of the selected file type."));
  // Nothing in this class shows the action again, so the code that has an extension to offer must
  // call setVisible(true).
  setVisible(false);
}

TChartPurgeHistoryAction::TChartPurgeHistoryAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Purge data..."));
  SetActionHint(this, ResStr("Remove all history values for this scan that are older than a certain date."));
}

TChartHistorySelectLocationAction::TChartHistorySelectLocationAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Change storage location..."));
  SetActionHint(this, ResStr("Select a new location for the data file used to store the \"History\" information."));
}

TListDeleteLimitCriteriaAction::TListDeleteLimitCriteriaAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Clear &filter"));
  SetActionHint(this, ResStr("Remove the filter and show the complete file and folder information of the currently "
                             "selected branch."));
}
