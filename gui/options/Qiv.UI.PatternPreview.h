// The pattern preview window (TPatternPreviewForm): the user tries one pattern against real
// files and folders before taking it over. The pattern is shown in a one-row pattern editor
// and, below it, on two pages: "&File Manager View", a folder tree of the computer beside the
// contents of the selected folder, and "&List of Paths", paths the user collects with "Add
// to List". Items the pattern matches are drawn green, all others red, following each edit
// of the pattern; a regular expression stopped by its match limit is told under the editor.
// A pattern row opens it (TPatternManagerEx::ShowPreview) and takes the pattern back after
// OK. The rules are the core's (windows/options/Qiv.UI.PatternPreview.Core.h).
//
// While the window is shown, double-clicking a pattern row opens no preview; the folder
// selected in the tree is restored at show and stored at close.
//
// Threads: main thread only.
#pragma once

#include "windows/options/Qiv.UI.PatternPreview.Core.h"

#include <QDialog>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class TPatternManagerEx;
class TQivFileList;
class TQivPathEdit;
class TQivShellLink;
class TQivShellList;
class TQivShellTree;

class TPatternPreviewForm : public QDialog
{
  Q_OBJECT

public:
  explicit TPatternPreviewForm(QWidget* pParent = nullptr);
  ~TPatternPreviewForm() override;

  // Shows the pattern in the editor (one row); a pattern that reports itself invalid is
  // refused with its error, and a path pattern opens the tree at its folder.
  void AddPattern(const Ref<IPattern>& pPattern);
  // The pattern of the editor's first row; none when the row stands for no pattern.
  Ref<IPattern> GetPattern();

  // The text colour shown for an item's colour, before it is made readable on the list.
  static QColor ItemColour(TPatternPreviewFormCore::TColour pColour);

  const TPatternPreviewFormCore& Core() const { return fCore; }
  TPatternManagerEx* PatternManager() const { return fPatternManager; }
  QLabel* LimitLabel() const { return fLimitLabel; }
  QTabWidget* PageControl() const { return fPageControl; }
  TQivShellTree* ShellTree() const { return fShellTree; }
  TQivShellList* ShellList() const { return fShellList; }
  TQivFileList* FileList() const { return fFileList; }
  TQivPathEdit* PathEdit() const { return fPathEdit; }
  QPushButton* AddButton() const { return fAddButton; }
  QMenu* FileListPopupMenu() const { return fFileListPopupMenu; }
  QPushButton* OKButton() const { return fOKButton; }
  QPushButton* CancelButton() const { return fCancelButton; }
  QPushButton* HelpButton() const { return fHelpButton; }

  // "Add to List": the path of the path edit into the list of paths.
  void AddButtonClick();
  // The selected paths of the list go; "Clear" takes every path off.
  void DeleteSelectedPaths();
  void ClearPaths();

  // Closing with OK is refused while the pattern reports itself invalid.
  void done(int pResult) override;

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  void PatternManagerChange();
  void ColourFileList(int pFirst, int pLast);
  void ColourShellList(int pFirst, int pLast);
  QColor NodeColour(const QString& pPath);
  void NoteLimitError();
  void ShowLimitError();
  void FormClose();

  TPatternPreviewFormCore fCore;
  std::unique_ptr<TQivShellLink> fShellLink;
  TPatternManagerEx* fPatternManager;
  QLabel* fLimitLabel;
  QTabWidget* fPageControl;
  TQivShellTree* fShellTree;
  TQivShellList* fShellList;
  TQivFileList* fFileList;
  TQivPathEdit* fPathEdit;
  QPushButton* fAddButton;
  QMenu* fFileListPopupMenu;
  QPushButton* fHelpButton;
  QPushButton* fOKButton;
  QPushButton* fCancelButton;
  QString fPatternFolder; // the folder of the pattern handed in, opened at show
  bool fShown = false;
  bool fClosed = false;
  bool fLimitNoticeQueued = false;
};
