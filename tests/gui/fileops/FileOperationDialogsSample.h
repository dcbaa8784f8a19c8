// The file-operation dialogs with sample content, for korvalin_show_window (and so for
// scripts/screenshot): the dialog over three sample items for a move with a log and an
// undo script, or for a zip; and the error list of a scan of a sample tree whose private
// folders cannot be read.
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <memory>

class QDialog;
class TMoveToDialogCore;

struct TFileOperationDialogSample
{
  std::unique_ptr<TMoveToDialogCore> Core;
  std::unique_ptr<QDialog> Dialog;
  TFileOperationDialogSample();
  ~TFileOperationDialogSample();
};

// The dialog over three files below pFolder (made there); pZip: a zip instead of a move.
std::unique_ptr<TFileOperationDialogSample> SampleFileOperationDialog(const QString& pFolder, bool pZip);
// The items with errors of a scan of a tree below pFolder (made there) whose four private
// folders cannot be read; the scan's root stays alive while the list is shown (pRoot).
Ref<ISimpleList<Ref<IHierarchicalObject>>> SampleScanErrors(const QString& pFolder, Ref<IHierarchicalRoot>& pRoot);
