// TQivControlList: a list of checkable items whose check boxes act on the whole selection:
// with several items selected, clicking the check box of one of them keeps the selection
// and reports the click once. TQivCheckGroup: a check list whose items keep the height
// they were given. Main thread.
#pragma once

#include <QListWidget>

class TQivControlList : public QListWidget
{
  Q_OBJECT

public:
  explicit TQivControlList(QWidget* pParent = nullptr);

  // The first selected row; -1 when none is selected.
  int GetFirstSelectedIndex() const;
  // The check box's rectangle of a row, in the viewport's coordinates.
  QRect CheckBoxRect(int pRow) const;

Q_SIGNALS:
  // A click on a selected item's check box while several are selected.
  void CheckBoxClicked(int pRow);
  // After a vertical scroll, with the new position.
  void Scrolled(int pPosition);

protected:
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
  bool fCheckClickTaken = false;
};

class TQivCheckGroup : public QListWidget
{
  Q_OBJECT

public:
  explicit TQivCheckGroup(QWidget* pParent = nullptr);

  int ItemHeight() const { return fItemHeight; }
  void SetItemHeight(int pHeight);
  QListWidgetItem* AddCheckItem(const QString& pText, bool pChecked);

private:
  int fItemHeight;
};
