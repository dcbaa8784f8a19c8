// TQivPageControl: a tab widget that draws highlighted pages' captions in bold and tells of
// page changes made by code as of a user's click (only when the page really changes).
// TQivCardPanel: a stack of cards with a plain or rounded border, working with a separate
// row of tab buttons: the button of the shown card is checked and the border under it is
// open, so that the tab leads into the card. TQivCardTabRow and TQivCardTabButton: that row
// and its buttons as a keyboard and an assistive program meet them, a page tab list of page
// tabs. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.h" // TPanelStyle

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

class QAbstractButton;

enum TTextDirection { ttHorizontal, ttVertical };

// The tab row of TQivPageControl: bold captions for highlighted tabs.
class TQivTabBar : public QTabBar
{
  Q_OBJECT

public:
  explicit TQivTabBar(QWidget* pParent = nullptr);

  bool IsTabHighlighted(int pIndex) const;
  void SetTabHighlighted(int pIndex, bool pHighlighted);

protected:
  QSize tabSizeHint(int pIndex) const override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QFont CaptionFont(int pIndex) const;
};

class TQivPageControl : public QTabWidget
{
  Q_OBJECT

public:
  explicit TQivPageControl(QWidget* pParent = nullptr);

  TTextDirection TextOrientation() const { return fTextOrientation; }
  void SetTextOrientation(TTextDirection pOrientation);
  // Switches the page; Changed follows only when it is another page.
  void SetActivePageIndex(int pIndex) { setCurrentIndex(pIndex); }
  void SetActivePage(QWidget* pPage) { setCurrentWidget(pPage); }
  bool IsPageHighlighted(int pIndex) const;
  void SetPageHighlighted(int pIndex, bool pHighlighted);
  // A tab's picture: the style's selected or normal tab of that size.
  QPixmap GetTabAsBitmap(int pWidth, int pHeight, bool pActive) const;

Q_SIGNALS:
  void Changed();

private:
  TQivTabBar* fTabBar;
  TTextDirection fTextOrientation = ttHorizontal;
};

// The row that holds a card panel's tab buttons: a page tab list to assistive programs.
class TQivCardTabRow : public QWidget
{
  Q_OBJECT

public:
  explicit TQivCardTabRow(QWidget* pParent = nullptr);
};

// A tab button of a card panel: Tab and Shift+Tab reach it (a click does not move the
// focus), Space shows its card, and assistive programs read it as a page tab, selected while
// its card is shown.
class TQivCardTabButton : public QToolButton
{
  Q_OBJECT

public:
  explicit TQivCardTabButton(QWidget* pParent = nullptr);
};

class TQivCardPanel : public QStackedWidget
{
  Q_OBJECT

public:
  explicit TQivCardPanel(QWidget* pParent = nullptr);

  // The border: a rounded rectangle (Rounded) or a plain one (Normal).
  TPanelStyle Style() const { return fStyle; }
  void SetStyle(TPanelStyle pStyle);
  // The tab button that shows pCard (checkable; clicking it shows the card). The buttons
  // live in the row of tabs; the panel does not own them.
  void AddTab(QAbstractButton* pTab, QWidget* pCard);
  // The first checked tab; null when none.
  QAbstractButton* SelectedTab() const;

Q_SIGNALS:
  void CardChanged(QWidget* pPreviousCard, QWidget* pNextCard);

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void OnCurrentChanged(int pIndex);

  TPanelStyle fStyle = TPanelStyle::Normal;
  QList<QPair<QPointer<QAbstractButton>, QPointer<QWidget>>> fTabs;
  QPointer<QWidget> fShownCard;
};
