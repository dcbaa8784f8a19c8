// The open and save dialogs with the program's own controls (TQIVCheckBoxOpenDialog,
// TQIVCheckBoxSaveDialog): Qt's own (non-native) file dialog holding, below its fields, any
// number of check boxes, an optional group of radio buttons and push buttons that run
// further actions while the dialog is open. The file types come from a set of file kinds
// (TFileFilters) and the dialog reports the kind chosen; the save dialog completes a name
// typed without the chosen type's extension.
//
// The added controls carry object names after their ids: check box i "CheckBox" + (1000 + i),
// the radio group "RadioGroup5000" with item i "RadioButton" + (5001 + i), the button of
// action i "Action" + (2000 + i). ShowCheckBoxDialog builds a dialog from a
// TQivSaveDialogProperties record, shows it and writes the choices back (Cancel leaves the
// record as it was). Actions are not owned. Main thread.
#pragma once

#include "classification/Qiv.SaveDialogProperties.h"

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;

class TQIVCheckBoxOpenDialog : public QFileDialog
{
  Q_OBJECT

public:
  static constexpr int cCheckBoxId = 1000;
  static constexpr int cActionId = 2000;
  static constexpr int cRadioGroupId = 5000;

  explicit TQIVCheckBoxOpenDialog(QWidget* pOwner = nullptr);

  // Builds the dialog from pProperties (and pCustomAction as a further button), shows it
  // and, after OK, writes the file name, the kind chosen and the two check boxes' states
  // back; with fdoAllowMultiSelect the file name lists every file chosen, ";"-separated,
  // names with a blank, a ";" or a double quote quoted. False on Cancel.
  static bool ShowCheckBoxDialog(QWidget* pOwner, TQivSaveDialogProperties& pProperties,
                                 QAction* pCustomAction = nullptr);

  void AssignProperties(const TQivSaveDialogProperties& pProperties);
  // A new default extension clears the file name; then the kinds and the first two boxes.
  void Initialize(const QString& pDefaultExt, TFileFilters pFilters, const QString& pCheckBoxCaption1,
                  bool pCheckState1, const QString& pCheckBoxCaption2, bool pCheckState2);
  void InitCheckBoxes(const QString& pCheckBoxCaption1, bool pCheckState1, const QString& pCheckBoxCaption2,
                      bool pCheckState2);
  void AddCheckBox(const QString& pCaption, bool pChecked);
  // Empty and false beyond the boxes there are.
  QString GetCheckBoxCaption(int pIndex) const;
  bool GetCheckBoxCheckState(int pIndex) const;
  // Adds empty, unticked boxes up to pIndex first.
  void SetCheckBoxCaption(const QString& pCaption, int pIndex);
  void SetCheckBoxCheckState(bool pChecked, int pIndex);

  TFileFilters FileFilters() const { return fQIVFileTypes; }
  // Resets FileType to ffUndefined when the new set lacks it.
  void SetFileFilters(TFileFilters pValue);
  TFileFilter FileType() const { return fFileType; }
  // Adds the kind to FileFilters when it is missing.
  void SetFileType(TFileFilter pValue);
  // The file types as Qt's name filters, ";;"-separated; written as a ";"-separated mask
  // list whose kinds become FileFilters.
  QString FileFilterString() const;
  void SetFileFilterString(const QString& pMasks);

  QString DefaultExtension() const { return fDefaultExtension; }
  void SetDefaultExtension(const QString& pValue) { fDefaultExtension = pValue; }
  QString FileName() const { return fFileName; }
  void SetFileName(const QString& pValue) { fFileName = pValue; }
  // The files chosen, after OK.
  QStringList Files() const { return fFiles; }
  TFileDialogOptions Options() const { return fOptions; }
  void SetOptions(TFileDialogOptions pValue) { fOptions = pValue; }
  QString DefaultFolder() const { return fDefaultFolder; }
  void SetDefaultFolder(const QString& pValue) { fDefaultFolder = pValue; }

  QStringList& RadioButtons() { return fRadioGroupCaptions; }
  int SelectedRadioGroupIndex() const { return fSelectedRadioGroupIndex; }
  void SetSelectedRadioGroupIndex(int pValue) { fSelectedRadioGroupIndex = pValue; }
  QList<QPointer<QAction>>& AdditionalActions() { return fAdditionalActionsList; }

  // The kind of the file type chosen; FileType when that is all files or none.
  TFileFilter GetSeletedFileType() const;

  // The file types, options, start and the program's controls, as Execute shows them.
  void PrepareWindow();
  // Shows the dialog (PrepareWindow first); true after OK (Files and FileName then hold
  // the choice).
  virtual bool Execute();

protected:
  // The file types offered, the chosen kind first, and the default extension that follows.
  void PrepareFileTypes();
  // The check boxes, radio buttons and action buttons below the dialog's fields.
  void AddCustomControls();
  // The first file chosen becomes pFileName (and the file name with it).
  void ReplaceChosenFile(const QString& pFileName);
  // The kinds of the name filters shown, in their order.
  const QList<TFileFilter>& ShownFileTypes() const { return fShownFileTypes; }

private:
  QStringList fRadioGroupCaptions;
  int fSelectedRadioGroupIndex = 0;
  QStringList fCheckBoxCaptions;
  QList<bool> fCheckBoxCheckStates;
  TFileFilter fFileType = ffUndefined;
  TFileFilters fQIVFileTypes;
  QList<QPointer<QAction>> fAdditionalActionsList;
  QList<TFileFilter> fShownFileTypes;
  QString fDefaultExtension;
  QString fFileName;
  QStringList fFiles;
  TFileDialogOptions fOptions;
  QString fDefaultFolder;
  QWidget* fCustomControls = nullptr;
};

class TQIVCheckBoxSaveDialog : public TQIVCheckBoxOpenDialog
{
  Q_OBJECT

public:
  explicit TQIVCheckBoxSaveDialog(QWidget* pOwner = nullptr);
  TQIVCheckBoxSaveDialog(QWidget* pOwner, const TQivSaveDialogProperties& pProperties, QAction* pCustomAction);

  // As the open dialog's, without the multi-file rule.
  static bool ShowCheckBoxDialog(QWidget* pOwner, TQivSaveDialogProperties& pProperties,
                                 QAction* pCustomAction = nullptr);

  // After OK: the kind chosen (for all files, the typed name's kind when offered, else the
  // first type's), and the kind's default extension appended to a name that lacks it.
  bool Execute() override;
};
