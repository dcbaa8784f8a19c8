// TControlBinder keeps the width or the height of a set of widgets equal to that of a
// source widget, following every resize of the source. Destinations that are destroyed
// drop out; the binder owns neither side. Main thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

enum class TControlBinderMode { ApplyWidth, ApplyHeight };

class TControlBinder : public QObject
{
  Q_OBJECT

public:
  explicit TControlBinder(QObject* pParent = nullptr, TControlBinderMode pMode = TControlBinderMode::ApplyHeight);
  ~TControlBinder() override;

  QWidget* Source() const { return fSource; }
  // Follows pSource from now on (null: none) and applies its size once.
  void SetSource(QWidget* pSource);
  TControlBinderMode Mode() const { return fMode; }
  void SetMode(TControlBinderMode pMode);
  // Adds a widget that follows the source (null keeps a place that is skipped).
  void AddDestination(QWidget* pControl);
  void RemoveDestination(QWidget* pControl);
  // Gives every destination the source's height (or width); nothing without a source.
  void ApplySizeValues();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QPointer<QWidget> fSource;
  QList<QPointer<QWidget>> fDestinationControls;
  TControlBinderMode fMode;
};
