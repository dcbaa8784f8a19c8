// The boxes that open the action searcher's results popup: the title search box at the end
// of a window's tool bar (the main window and the search window), the same box as a plain
// control (the options dialog's header), and a drop-down field whose popup is the results
// form (the duplicate finder). A box registers the actions and controls of its window
// lazily, when it is first opened. F6 and Ctrl+Q ("Find option") open the box of the
// active window. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPainter;
class QToolBar;

// What the boxes share: the results popup, the "Find option" command with its keys, the
// drawing of the box and the navigation to a found control.
class TSearchBoxHelper
{
public:
  // The popup and the command live as long as pPopupOwner; pOnShortcutTriggered runs on F6
  // and Ctrl+Q while pPopupOwner's window is active.
  TSearchBoxHelper(QWidget* pPopupOwner, std::function<void()> pOnShortcutTriggered);

  TQivActionSearcherResultsForm* PopupForm() const { return fPopupForm; }
  QAction* ShortcutAction() const { return fShortcutAction; }

  // "Find option" and the command's main key in parentheses: "Find option (F6)".
  QString GetActionSearchHint() const;
  // White on a dark fill; the system window-frame colour on exactly white; else black.
  static QColor GetAppropriateBorderColor(const QColor& pFillColor);
  // The box in pBounds: filled, outlined, a magnifier glass at its right end and the hint
  // in the border colour; pScale is the control's resolution over 96 dpi.
  void DrawSearchBox(QPainter& pPainter, const QRect& pBounds, const QColor& pFillColor, double pScale) const;
  // How long a found control is ringed, in ms.
  static constexpr int cFoundControlHighlightMs = 1000;
  // The navigation of found controls: shows the tab pages that hold pControl, shows and
  // focuses it, and rings it for cFoundControlHighlightMs.
  static void SwitchToControl(QWidget* pControl);
  // The empty-list message once a box has registered its window.
  static QString NoMatchMessage();

private:
  QPointer<TQivActionSearcherResultsForm> fPopupForm;
  QPointer<QAction> fShortcutAction;
};

// The box as an ordinary control, 159 × 19 px. Focus or a mouse press opens the popup
// over it, registering the window first when that has not happened yet.
class TActionSearchBox : public QWidget
{
  Q_OBJECT

public:
  explicit TActionSearchBox(QWidget* pParent = nullptr);
  ~TActionSearchBox() override;

  TActionSearcher* ActionSearcher() const;
  TSearchBoxHelper& SearchBoxHelper() const { return *fSearchBoxHelper; }
  bool IsInitialized() const { return fIsInitialized; }
  // Registers the window's actions and controls (once), then OnInitialize.
  void Initialize();
  void ShowPopup();

  QSize sizeHint() const override;

Q_SIGNALS:
  // The box has registered its window: more items can be added now.
  void OnInitialize();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;

private:
  std::unique_ptr<TSearchBoxHelper> fSearchBoxHelper;
  bool fIsInitialized = false;
};

// The box at the right end of a window's tool bar, S(159) × S(19). A click, F6 or Ctrl+Q
// lays the popup exactly over it; the window is registered 300 ms after the first opening
// (until then the popup says "Loading options..."). While the window is narrower than
// FormMinWidth (from 1) the box is neither shown nor clickable.
class TTitleSearchBox : public QWidget
{
  Q_OBJECT

public:
  // Appends itself to pToolBar, pushed to its end; pForm is the window it searches.
  TTitleSearchBox(QWidget* pForm, QToolBar* pToolBar);
  ~TTitleSearchBox() override;

  TActionSearcher* ActionSearcher() const;
  TSearchBoxHelper& SearchBoxHelper() const { return *fSearchBoxHelper; }
  bool IsInitialized() const { return fIsInitialized; }
  int FormMinWidth() const { return fFormMinWidth; }
  void SetFormMinWidth(int pWidth);
  // Opens the popup over the box.
  void StartEdit();
  void Initialize();

  static constexpr int cBoxWidth = 159;
  static constexpr int cBoxHeight = 19;
  static constexpr int cInitializeDelayMs = 300;

  QSize sizeHint() const override;

Q_SIGNALS:
  void OnInitialize();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  bool IsBoxShown() const;
  void UpdateBoxShown();
  double Scale() const;

  QPointer<QWidget> fForm;
  QAction* fBoxAction = nullptr;
  std::unique_ptr<TSearchBoxHelper> fSearchBoxHelper;
  int fFormMinWidth = 0;
  bool fIsInitialized = false;
};

// A field whose drop-down is the results form: choosing a row puts its caption into the
// field and reports the item.
class TActionSearcherComboBox : public QWidget
{
  Q_OBJECT

public:
  explicit TActionSearcherComboBox(QWidget* pParent = nullptr);

  TActionSearcher* ActionSearcher() const { return fPopup->ActionSearcher(); }
  TQivActionSearcherResultsForm* Popup() const { return fPopup; }
  QString Text() const;
  void SetText(const QString& pText);
  void SetOnItemSelected(std::function<void(const Ref<IActionSearcherItem>&)> pHandler)
  {
    fOnItemSelected = std::move(pHandler);
  }
  // Opens the drop-down below the field.
  void DropDown();

private:
  void ItemSelected(const QModelIndex& pIndex);

  QLineEdit* fEdit = nullptr;
  TQivActionSearcherResultsForm* fPopup = nullptr;
  std::function<void(const Ref<IActionSearcherItem>&)> fOnItemSelected;
};
