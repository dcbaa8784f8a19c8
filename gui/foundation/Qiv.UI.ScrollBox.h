// A scroll box that shows a grid of widgets under a column header that stays in view: the
// header scrolls sideways with the content but not up and down. The content lives on a
// background panel; the box sizes the scrollable area from the content and from the total
// width of the header's sections. The include and exclude pattern editor builds its row
// grid on it. Main thread.
#pragma once

#include <QHeaderView>
#include <QScrollArea>

class QStandardItemModel;

class THeaderScrollBox : public QScrollArea
{
  Q_OBJECT

public:
  static constexpr int cHeaderHeight = 20; // not scaled

  // The owner must be a widget: it becomes the parent. Anything else raises
  // EInvalidArgumentValue for "AOwner".
  explicit THeaderScrollBox(QObject* pOwner);
  THeaderScrollBox(QObject* pOwner, QWidget* pParent);

  QHeaderView* HeaderControl() const { return fHeaderControl; }
  QWidget* Panel() const { return fBackgroundPanel; }
  // Appends a section with its caption centred, not clickable and not sized automatically.
  void AddHeaderSection(const QString& pCaption, int pWidth = 100);

  // The sum of the sections' widths.
  int SectionsWidth() const;
  // The greatest right (bottom) edge of the visible widgets on the panel.
  int ContentWidth() const;
  int ContentHeight() const;
  // The width (height) of what can be scrolled: at least the visible area.
  int LogicalWidth() const;
  int LogicalHeight() const;
  // Sizes the panel from the content and the sections again.
  void UpdateScrollRanges();

Q_SIGNALS:
  void HorzScrolled(int pScrollPos);
  void VertScrolled(int pScrollPos);
  void HeaderControlResized();
  void HeaderSectionResized(int pSection);

protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void CreateHeaderControls();
  void UpdateHeaderPosition();
  void NameChildren();

  QHeaderView* fHeaderControl = nullptr;
  QStandardItemModel* fHeaderModel = nullptr;
  QWidget* fBackgroundPanel = nullptr;
  bool fIsUpdatingRanges = false;
};
