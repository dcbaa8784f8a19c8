// TQivSplitter: a splitter whose handles come in four looks (a single line, filled, empty,
// a gradient) with an optional grip of ten dots, and which reports the end of a drag.
// TQivSplitView: a side pane that collapses to a narrow strip and opens again by a click on
// its chevron strip; an attached splitter sets the width it has when opened, and a closed
// pane may show a short text. Main thread.
#pragma once

#include <QColor>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

enum class TSplitterStyle { SingleLine, Filled, Empty, Gradient };

// From then on every splitter handle of the program, a TQivSplitter's or a plain
// QSplitter's, reads to assistive programs as a separator between the panes of its split
// pane (Qt's own role for it is one that AT-SPI calls unknown). Main thread.
void InstallSplitterHandleAccessibleFactory();

class TQivSplitter : public QSplitter
{
  Q_OBJECT

public:
  explicit TQivSplitter(Qt::Orientation pOrientation, QWidget* pParent = nullptr);

  TSplitterStyle Style() const { return fStyle; }
  void SetStyle(TSplitterStyle pStyle);
  bool ShowGrip() const { return fShowGrip; }
  void SetShowGrip(bool pShowGrip);
  // The gradient's other end; invalid: the window colour.
  QColor GradientColor() const { return fGradientColor; }
  void SetGradientColor(const QColor& pColor);
  // The handles' colour: the palette's mid tone.
  QColor Color() const;

Q_SIGNALS:
  // The user let go of a handle after dragging it.
  void StopSizing();

protected:
  QSplitterHandle* createHandle() override;

private:
  QColor fGradientColor;
  bool fShowGrip = false;
  TSplitterStyle fStyle = TSplitterStyle::SingleLine;
};

class TQivSplitterHandle : public QSplitterHandle
{
  Q_OBJECT

public:
  TQivSplitterHandle(Qt::Orientation pOrientation, TQivSplitter* pParent);

  // The centres of the grip's ten dots, in the handle's coordinates.
  QList<QPoint> GripDots() const;

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
  TQivSplitter* fSplitter;
};

class TQivSplitView : public QWidget
{
  Q_OBJECT

public:
  static constexpr int cCompactWidth = 22; // not scaled

  explicit TQivSplitView(QWidget* pParent = nullptr);

  bool IsOpened() const { return fOpened; }
  void Open();
  void Close();
  // The width the view has when opened.
  int OpenedWidth() const { return fOpenedWidth; }
  void SetOpenedWidth(int pWidth) { fOpenedWidth = pWidth; }
  // The splitter the view sits in: dragging it sets the opened width; it is disabled while
  // the view is closed.
  void SetSplitter(QSplitter* pSplitter);
  QString CollapsedText() const { return fCollapsedText; }
  void SetCollapsedText(const QString& pText);
  // The text's size in pixels: the font's, 2 more for a text of at most 3 characters.
  int CollapsedTextPixelSize() const;

  // Open: the strip at the right edge; closed: the whole view.
  QRect ToggleStrip() const;
  bool IsHot() const { return fMouseOver; }

Q_SIGNALS:
  void Opened();
  void Closed();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;

private:
  void SetHot(bool pHot);
  void EnableSplitterHandle(bool pEnabled);

  bool fOpened = true;
  bool fMouseOver = false;
  int fOpenedWidth = 200;
  QPointer<QSplitter> fSplitter;
  QString fCollapsedText;
};
