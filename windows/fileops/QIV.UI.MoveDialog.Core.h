// The file-operation dialog without widgets: the items it acts on, their count and total
// size as the dialog shows them, the checks of "Execute" (addresses that sign in, options
// the destination cannot honour, a ZIP name, a valid destination), the destinations it
// remembers on closing, and ShowFileOperationDialog, the one entry of the windows: the
// options of the edited record, the dialog shown (skipped in a silent run), the record
// written back unless cancelled, and after "Execute" the operation started through the
// file-operation engine (TFileOperation::Execute) with a completion handler that reports
// the end and the failed items.
//
// Threads: main thread; the completion handler runs where the engine ends the operation
// and reaches the main thread through the feedback it is given.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"
#include "windows/fileops/Qiv.UI.MoveOptionsFrame.Core.h"

#include <QString>
#include <cstdint>
#include <functional>

// What the end of an operation is told to; the window registers its own (notification and
// error list); without one nothing is shown.
class IFileOperationFeedback : public virtual IInterface
{
public:
  // Only while the program is in the background, without a sound.
  virtual void Notify(const QString& pTitle, const QString& pText) = 0;
  // The failed items with their paths and errors under pMessage; any thread.
  virtual void ShowErrors(const THierarchicalObjects& pFailed, const QString& pMessage) = 0;
};

// The modal results of the dialog.
enum class TMoveDialogResult : uint8_t { Execute = 1, Cancel = 2, SaveAndClose = 3 };

// The question about options the destination cannot honour: empty Lines when there is none.
struct TUnsupportedOptions
{
  QString Lines;
  // Only privileges are missing (the SharePoint time-stamp note alone).
  bool PrivilegesOnly = true;
  QString Instruction() const;
  QString Text() const;
};

// What "Execute" found: go ahead, or stay open after an error, or ask first.
struct TExecuteCheck
{
  // An error to show, the dialog staying open (authentication, ZIP name).
  QString Error;
  QString ErrorCaption;
  QString ErrorInstruction;
  TUnsupportedOptions Unsupported;
  bool Ok() const { return Error.isEmpty(); }
};

class TMoveToDialogCore
{
public:
  TMoveToDialogCore(const THierarchicalObjects& pObjects, const Ref<IMoveDestinationStore>& pStore = nullptr);

  TMoveOptionsFrameCore& Frame() { return fFrame; }
  const TMoveOptionsFrameCore& Frame() const { return fFrame; }
  const THierarchicalObjects& Objects() const { return fObjects; }

  void SetNumberOfFiles(int pCount) { fNumberOfFiles = pCount; }
  void SetTotalSizeOfFiles(int64_t pSize) { fTotalSizeOfFiles = pSize; }
  void SetMarkState(TMarkState pState);
  void SetDecimals(int pDecimals) { fSizeFormat.Decimals = pDecimals; }
  int Decimals() const { return fSizeFormat.Decimals; }

  // ---- Item information ----
  QString NumberLabel() const { return fNumberLabel; }
  QString SizeLabel() const { return fSizeLabel; }
  QString CountText() const;
  QString SizeText() const;
  static QString NoItemsText();
  bool PanelsShown() const { return fNumberOfFiles > 0; }
  bool ExecuteEnabled() const { return fNumberOfFiles > 0; }
  QString ExecuteHint() const;

  // The sum of the items' sizes; items of unknown size add nothing.
  static int64_t SumOfSizes(const THierarchicalObjects& pObjects);

  // When shown: the remembered destination of the chosen operation (when the settings exist).
  void LoadRememberedDestination();
  // "Execute": pAuthenticate asks one remote service to sign in (raising EOSError); nil
  // signs in directly.
  TExecuteCheck CheckExecute(const std::function<void(const Ref<IRemoteStorageService>&)>& pAuthenticate = {});
  // The options the destination cannot honour (the controls shown and checked).
  TUnsupportedOptions GetUnsupportedOptions() const;
  // Closing after "Execute": a destination is needed and pText is no valid path or address.
  bool DestinationRefused() const;
  static bool IsDestinationPathValid(const QString& pText);
  static QString InvalidDestinationText();
  // Closing with any result but Cancel: the destination of the chosen kind is remembered.
  void Closing(TMoveDialogResult pResult);

  // The completion handler of an executed operation: reports through pFeedback (may be
  // nil), then calls pFinished (may be empty).
  static TOnOperationFinishedEvent CompletionHandler(const Ref<IFileOperationFeedback>& pFeedback,
                                                     const TOnOperationFinishedEvent& pFinished);
  static QString FinishedText(const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled);

  // The one entry: pShow shows the dialog modally and answers its result (not called in a
  // silent run, where the result is Execute). The options are written back unless the
  // result is Cancel; after Execute the operation starts.
  static TMoveDialogResult ShowFileOperationDialog(const THierarchicalObjects& pObjects,
                                                   TFileOperationOptions& pOptions, TMarkState pMarkState,
                                                   const TOnOperationFinishedEvent& pFinished,
                                                   const std::function<TMoveDialogResult(TMoveToDialogCore&)>& pShow,
                                                   const Ref<IMoveDestinationStore>& pStore = nullptr);

private:
  THierarchicalObjects fObjects;
  TMoveOptionsFrameCore fFrame;
  TMarkState fMarkState = ms_Checked;
  int64_t fTotalSizeOfFiles = 0;
  int fNumberOfFiles = 0;
  TSizeFormat fSizeFormat = TSizeFormat::Default();
  QString fNumberLabel;
  QString fSizeLabel;
};
