// The move options frame on Qt Widgets (TMoveOptionsFrame): the controls of one file
// operation's options over the frame's core (windows/fileops/Qiv.UI.MoveOptionsFrame.Core),
// which decides what they hold, which show and which take input; the frame only shows it.
// The browse button of the destination opens the scan-target picker (IScanTargetBrowser)
// for move, copy and zip, the path edit's own file dialog otherwise. Every control is named
// for assistive technology; labels are their controls' buddies.
//
// Threads: main thread.
#pragma once

#include "windows/fileops/Qiv.UI.MoveOptionsFrame.Core.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TQivPathEdit;

class TMoveOptionsFrame : public QWidget
{
  Q_OBJECT

public:
  // pCore outlives the frame.
  explicit TMoveOptionsFrame(TMoveOptionsFrameCore& pCore, QWidget* pParent = nullptr);

  TMoveOptionsFrameCore& Core() { return fCore; }
  // The controls from the core again.
  void Refresh();
  void Apply(const TFileOperationOptions& pOptions);
  void AssignTo(TFileOperationOptions& pOptions) const { fCore.AssignTo(pOptions); }
  // The radio button of the chosen operation, the delete one's recycle box when checked.
  QWidget* OperationControl() const;

Q_SIGNALS:
  // The frame's height changed with the options shown.
  void LayoutChanged();

private:
  QRadioButton* Radio(TMoveChoice pChoice) const;
  QCheckBox* Box(TMoveOptionsBox pBox) const;
  void PathButtonClick(bool& pAllowOpen);

  TMoveOptionsFrameCore& fCore;
  bool fRefreshing = false;

  QGroupBox* fOperationGroup = nullptr;
  QRadioButton* fDelete = nullptr;
  QRadioButton* fZip = nullptr;
  QRadioButton* fExec = nullptr;
  QRadioButton* fMove = nullptr;
  QRadioButton* fCopy = nullptr;
  QRadioButton* fNoOperation = nullptr;
  QWidget* fDestinationPanel = nullptr;
  TQivPathEdit* fPathEdit = nullptr;

  QGroupBox* fOptionsGroup = nullptr;
  QWidget* fExistingPanel = nullptr;
  QComboBox* fExisting = nullptr;
  QWidget* fLeaveShortcutPanel = nullptr;
  QComboBox* fLeaveShortcutKind = nullptr;
  QWidget* fDirLevelPanel = nullptr;
  QSpinBox* fDirLevel = nullptr;
  QCheckBox* fBoxes[9] = {};

  QGroupBox* fLoggingGroup = nullptr;
  QWidget* fUndoPanel = nullptr;
  TQivPathEdit* fUndoPath = nullptr;
  TQivPathEdit* fLogPath = nullptr;
};
