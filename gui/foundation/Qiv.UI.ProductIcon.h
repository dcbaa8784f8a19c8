// The program's icon as a control (TProductIcon), drawn at exactly the control's size and
// the screen's pixel ratio, so that it stays sharp at every size and after the window moves
// to a screen of another resolution; and the calendar view (TQivCalendarView), the
// platform's calendar in its parent's font. Main thread.
#pragma once

#include <QCalendarWidget>
#include <QLabel>
#include <QString>

class TProductIcon : public QLabel
{
  Q_OBJECT

public:
  explicit TProductIcon(QWidget* pParent = nullptr);

  // The name of the icon resource ("MAINICON" after construction). The program has one
  // icon: the application's window icon when one is set, else its drawn mark.
  const QString& ResourceName() const { return fResourceName; }
  void SetResourceName(const QString& pValue);

protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  bool event(QEvent* pEvent) override;

private:
  // Draws the icon again at the control's size and pixel ratio.
  void LoadIcon();

  QString fResourceName = QStringLiteral("MAINICON");
  qreal fLoadedRatio = 0;
  QSize fLoadedSize;
};

class TQivCalendarView : public QCalendarWidget
{
  Q_OBJECT

public:
  explicit TQivCalendarView(QWidget* pParent = nullptr);
};
