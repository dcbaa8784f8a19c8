// The search window's options dialog on Qt Widgets, on the options dialog frame
// (TQivOptionDlg) over its core (windows/search/Search.UI.Options.Core.h).
//
// - TSearchOptionsForm: the eight pages; the bound settings of each page as check boxes,
//   radio buttons, combo boxes, spin boxes and a path edit, each named after its control and
//   labelled for assistive technology. The Exclude Filter page holds one check box per
//   search type (made anew at each showing) and the filter editor of the global exclude
//   filter; the File Groups page the file group editor over the main settings' copy; the
//   Templates page the list of templates with Delete, Rename, Move up, Move down and Reset.
//   Each showing loads new working copies; OK and Apply save them, Cancel drops them.
// - TSearchOptionsDialogProvider: the IOptionsUIProvider through which the search window
//   opens it: the dialog is made on first use and handed out again afterwards.
//
// Main thread only. The dialog is counted (Make<T>()), freed with its last reference.
#pragma once

#include "gui/options/Korvalin.UI.LanguageComboBox.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "windows/search/Search.UI.Options.Core.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QListWidget;
class QVBoxLayout;
class QWidget;
class TExpressionBuilder;
class TAzureConfigFrame;
class TAzureConfigFrameCore;
class TEmailFrame;
class TEmailFrameCore;
class TFileGroupsEditCore;
class TFileGroupsEditFrame;

// The index of the page the dialog showed when it last closed; the Options command opens it
// there.
int LastSearchOptionsPageIndex();

class TSearchOptionsForm : public TQivOptionDlg
{
  Q_OBJECT

public:
  // The live objects (borrowed; they outlive the dialog); pWriteSearchSettings writes the
  // search settings file (see TSearchOptionsDialogCore).
  TSearchOptionsForm(TGlobalOptions* pMain, TGlobalSearchOptions* pWindow, TFileSearchOptions* pFiles,
                     TSearchOptionsDialogCore::TSearchSettingsWriter pWriteSearchSettings = {});
  ~TSearchOptionsForm() override;

  TSearchOptionsDialogCore& Core() { return *fCore; }
  // The control named pName.
  QWidget* Control(const QString& pName) const { return fControls.value(pName); }
  // Loads new working copies into the controls (what each showing does).
  void LoadControls();
  // The check boxes of the Exclude Filter page, in order.
  const QList<QWidget*>& ExcludeFilterCheckBoxes() const { return fExcludeBoxes; }
  TExpressionBuilder* ExcludeEditor() const { return fExcludeEditor; }
  TFileGroupsEditFrame* FileGroupsEditFrame() const { return fFileGroupsEditFrame; }
  QListWidget* TemplatesList() const { return fTemplatesList; }
  // The e-mail frame of the Email page and the directory sign-in frame of the Search Engine
  // page, the main dialog's frames over the main settings' copy (taken back by OK and Apply).
  TEmailFrame* EmailFrame() const { return fEmailFrame; }
  TEmailFrameCore& EmailFrameCore() { return *fEmailFrameCore; }
  TAzureConfigFrame* SignInFrame() const { return fSignInFrame; }
  TAzureConfigFrameCore& SignInFrameCore() { return *fSignInFrameCore; }
  // The View page's language list: the native name of each available language, the current
  // one chosen; OK and Apply switch to the language chosen.
  TLanguageComboBox* LanguageComboBox() const { return fLanguageComboBox; }
  QAction* TemplateAction(const QString& pName) const;
  // Whether a search has run in the window: then OK and Apply ask whether to run it again
  // when a changed setting changes what it finds (a task dialog unless pAsk is given).
  void SetSearchWasExecuted(std::function<bool()> pSearchWasExecuted, std::function<bool()> pAsk = {});
  // The rename asks through this (the input query unless replaced).
  std::function<bool(const QString& pCaption, const QString& pPrompt, QString& pValue)> AskName;

protected:
  void Save() override;
  void FormShow() override;
  void FormClose() override;

private:
  QWidget* MakePage(TSearchOptionsPage pPage);
  void AddExcludeFilterPage(QVBoxLayout* pLayout, QWidget* pPage);
  void AddTemplatesPage(QVBoxLayout* pLayout, QWidget* pPage);
  void ShowValues();
  void FillExcludeFilterBoxes();
  void FillTemplatesList(const QList<int>& pSelected = {});
  QList<int> SelectedTemplateRows() const;
  void UpdateTemplateActions();
  void UpdateThreadControls();
  // Shows what the application mode shows (the expert-only groups, the groups, controls and
  // pages above the simple mode).
  void ApplyUILevelToControls();
  // The frames of the Email and Search Engine pages, the language list of the View page.
  void AddFrames(TSearchOptionsPage pPage, QVBoxLayout* pLayout, QWidget* pContent);
  // The frames' and the language list's edits into the main settings' copy (before Save).
  void ApplyFramesToSettings();

  std::unique_ptr<TSearchOptionsDialogCore> fCore;
  std::unique_ptr<TEmailFrameCore> fEmailFrameCore;
  std::unique_ptr<TAzureConfigFrameCore> fSignInFrameCore;
  TEmailFrame* fEmailFrame = nullptr;
  TAzureConfigFrame* fSignInFrame = nullptr;
  TLanguageComboBox* fLanguageComboBox = nullptr;
  QHash<QString, QWidget*> fControls;
  QWidget* fExcludeBoxesPanel = nullptr;
  QList<QWidget*> fExcludeBoxes;
  TExpressionBuilder* fExcludeEditor = nullptr;
  TFileGroupsEditFrame* fFileGroupsEditFrame = nullptr;
  std::unique_ptr<TFileGroupsEditCore> fFileGroupsEditor;
  QListWidget* fTemplatesList = nullptr;
  QHash<QString, QAction*> fTemplateActions;
  bool fLoading = false;
};

class TSearchOptionsDialogProvider : public TInterfacedObject, public virtual IOptionsUIProvider
{
public:
  // How the dialog it makes writes the search settings file.
  explicit TSearchOptionsDialogProvider(TSearchOptionsDialogCore::TSearchSettingsWriter pWriteSearchSettings = {},
                                        std::function<bool()> pSearchWasExecuted = {});
  Ref<IOptionsUI> GetOptionsUI() override;

private:
  TSearchOptionsDialogCore::TSearchSettingsWriter fWriteSearchSettings;
  std::function<bool()> fSearchWasExecuted;
  Ref<IOptionsUI> fOptionsDialog;
};
