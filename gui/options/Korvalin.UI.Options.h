// The options dialogs on Qt Widgets.
//
// TQivOptionDlg is the frame every settings dialog shares: a grouped navigation list on the
// left (TListViewNavigation), one page at a time on the right (a page control whose tabs
// are never shown; each page's content in a scroll area that is the page's direct child), a
// header with the dialog caption and the selected item's group ("Options - View") and the
// group's description, and the buttons "Help (F1)", "OK", "Cancel" and "Appl&y". OK saves
// and closes, Apply saves and stays, Cancel closes without saving; derived dialogs add the
// pages and implement Save. Ctrl+End and Ctrl+Home scroll the active page to its end and top.
//
// TOptionDlg is the main window's dialog: its pages are made from the bound settings of the
// options core (windows/options/), each control named after its setting's control and
// labelled for assistive technology; every showing loads a new working copy, OK and Apply
// write it into the settings file once, Cancel writes nothing. The Age of Files page holds
// the file-age interval editor (TFileAgesEditor), the File Groups page the file group
// editor (TFileGroupsEditFrame), each over the core's editor of each showing; the Filter
// page the filter editor (TExpressionBuilder) over the core's copy of the scan filter; the Email page
// the e-mail settings frame (Korvalin.UI.MailFrame.h), the General scan page the directory
// sign-in frame (Korvalin.UI.AzureConfigurationFrame.h), the Top Files page the column
// chooser of the top-files list (Korvalin.UI.ColumnsListView.h); each export page the
// frame of its medium (Qiv.UI.MediaOptions.Frame.h), which reads the working copy when the
// page is first shown; the Printer and PDF pages the page set-up (Qiv.UI.PageSetupFrame.h),
// the Printer page also the printer's set-up; the Context Menu page the entries of the file manager's context menu.
//
// TOptionsDialogProvider is the IOptionsUIProvider of the service container: it makes the
// dialog on first use and hands out the same dialog afterwards.
//
// Main thread only. The dialog is counted (Make<T>()), freed with its last reference.
#pragma once

#include "gui/foundation/Qiv.UI.Form.h"
#include "gui/foundation/Qiv.UI.ListViewNavigation.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QHash>
#include <QString>
#include <memory>

class QRadioButton;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class TDialogHeaderFrame;
class TFileAgesEditor;
class TFileGroupsEditFrame;
class TExpressionBuilder;
class TAzureConfigFrame;
class TColumnsListView;
class TEmailFrame;
class TLanguageComboBox;
class TMediaOptionsFrame;
class TPageSetupFrame;
class TListViewNavigation;
class TQivPageControl;

class TQivOptionDlg : public TQivFormRefCounted, public virtual IOptionsUI
{
  Q_OBJECT

public:
  TQivOptionDlg();

  // IOptionsUI: selects the page (a hidden item: the first visible one of its group; an
  // index that names no item: the first visible one), then runs the modal loop.
  void ShowModal() override;
  void ShowModal(int pPageIndex) override;

  // Selects the navigation item pIndex (falling back as ShowModal does).
  virtual void SelectOptionsPage(int pIndex);
  // The collection index of the selected navigation item; -1 with none.
  int SelectedItemIndex() const;
  // The navigation item that shows the page with index pIndex of the page control; 0 when
  // none does. Raises EInvalidArgumentValue for an index outside the pages.
  int PageIndexToItemIndex(int pIndex) const;

  TListViewNavigation* Navigation() const { return fNavigation; }
  TQivPageControl* PageControl() const { return fPageControl; }
  TDialogHeaderFrame* Header() const { return fHeader; }
  QString HeaderTitle() const { return fHeaderTitle; }
  QPushButton* OKButton() const { return fOKBtn; }
  QPushButton* CancelButton() const { return fCancelBtn; }
  QPushButton* ApplyButton() const { return fApplyBtn; }
  QPushButton* HelpButton() const { return fHelpBtn; }
  // The scroll area of the active page; nullptr without one.
  QScrollArea* ActiveScrollArea() const;

  // OK: Save, then close; a dialog that stays open after saving overrides it.
  virtual void OKBtnClick();
  void ApplyBtnClick();
  void CancelBtnClick();

Q_SIGNALS:
  void Closed();

protected:
  // Writes the dialog's settings (OK and Apply).
  virtual void Save() = 0;
  // Before each showing: derived dialogs load their controls.
  virtual void FormShow() {}
  // When the dialog closes (after Save for OK): derived dialogs let go of what a showing held.
  virtual void FormClose() {}
  // The caption, groups and items; pages added with AddPage.
  void SetNavigation(const QString& pCaption, const TNavigationGroups& pGroups, const TNavigationItems& pItems);
  // A page named pName whose content is pContent, inside a scroll area; F1 on it opens the
  // help topic pHelpContext (0: the contents).
  QWidget* AddPage(const QString& pName, QWidget* pContent, int pHelpContext);

  void UpdateHeaderLabels();
  void keyPressEvent(QKeyEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;

private:
  int RunModalLoop();

  TDialogHeaderFrame* fHeader = nullptr;
  TListViewNavigation* fNavigation = nullptr;
  TQivPageControl* fPageControl = nullptr;
  QPushButton* fHelpBtn = nullptr;
  QPushButton* fOKBtn = nullptr;
  QPushButton* fCancelBtn = nullptr;
  QPushButton* fApplyBtn = nullptr;
  QString fHeaderTitle;
  QString fCaption;
  QHash<QWidget*, int> fHelpContexts;
};

class TOptionDlg : public TQivOptionDlg
{
  Q_OBJECT

public:
  // pMainSettings: the settings in force (borrowed; outlives the dialog).
  explicit TOptionDlg(TGlobalOptions* pMainSettings);
  ~TOptionDlg() override;

  TOptionsDialogCore& Core() { return *fCore; }
  // The control named pName (a check box, spin box, combo box, radio button or edit).
  QWidget* Control(const QString& pName) const;
  // The Email page's e-mail settings frame.
  TEmailFrame* EmailFrame() const { return fEmailFrame; }
  // The General scan page's directory sign-in frame.
  TAzureConfigFrame* SignInFrame() const { return fSignInFrame; }
  TLanguageComboBox* LanguageComboBox() const { return fLanguageComboBox; }
  // The Top Files page's column chooser.
  TColumnsListView* TopFilesColumns() const { return fTopFilesColumns; }
  // The medium frame of an export page; nil for the other pages.
  TMediaOptionsFrame* MediaFrame(TOptDlgMenuPage pPage) const { return fMediaFrames.value(pPage); }
  // The page-setup frame of the Printer and PDF pages; nil for the other pages.
  TPageSetupFrame* PageSetupFrame(TOptDlgMenuPage pPage) const { return fPageSetupFrames.value(pPage); }
  // Loads a new working copy into the controls (what each showing does).
  void LoadControls();
  // The interval editor of the Age of Files page.
  TFileAgesEditor* FileAgesEditor() const { return fFileAgesEditor; }
  // The file group editor of the File Groups page.
  TFileGroupsEditFrame* FileGroupsEditFrame() const { return fFileGroupsEditFrame; }
  // The filter editor of the Filter page.
  TExpressionBuilder* ExpressionBuilder() const { return fExpressionBuilder; }

protected:
  void Save() override;
  void FormShow() override;
  // Drops the working copy (nothing is written).
  void FormClose() override;

private:
  QWidget* MakePage(const QList<TOptionBinding>& pBindings);
  // The "Interval Definition" group at the top of the Age of Files page.
  void AddFileAgesEditor(QWidget* pPage);
  // The "Application mode" group at the end of the Display page.
  // The "Language" group of the Display page, between the date/time format and the appearance.
  void AddLanguageList(QWidget* pPage);
  void AddApplicationModeButtons(QWidget* pPage);
  void ShowValues();
  // Shows the expert-only groups, the directory sign-in frame and the export frames' expert
  // groups in expert mode only.
  void ApplyExpertMode();

  std::unique_ptr<TOptionsDialogCore> fCore;
  QHash<QString, QWidget*> fControls;
  TFileAgesEditor* fFileAgesEditor = nullptr;
  TFileGroupsEditFrame* fFileGroupsEditFrame = nullptr;
  TExpressionBuilder* fExpressionBuilder = nullptr;
  Ref<IExpression> fShownFilter; // the filter editor's tree as the last load showed it
  TEmailFrame* fEmailFrame = nullptr;
  TAzureConfigFrame* fSignInFrame = nullptr;
  TLanguageComboBox* fLanguageComboBox = nullptr;
  TColumnsListView* fTopFilesColumns = nullptr;
  QHash<int, TMediaOptionsFrame*> fMediaFrames;  // by page
  QHash<int, TPageSetupFrame*> fPageSetupFrames; // by page
  QHash<int, QRadioButton*> fModeButtons;        // by TUILevel: Simple, Normal, Expert
  bool fLoading = false;
};

class TOptionsDialogProvider : public TInterfacedObject, public virtual IOptionsUIProvider
{
public:
  Ref<IOptionsUI> GetOptionsUI() override;

private:
  Ref<IOptionsUI> fOptionsDialog;
};

// Registers TOptionsDialogProvider as the container's IOptionsUIProvider (one for the run).
void RegisterOptionsDialogProvider();
