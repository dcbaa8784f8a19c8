// The column chooser on Qt Widgets: a check list of column captions (TColumnsListModel over
// TColumnsListCore, windows/options/) with up and down buttons beside it. A click on a check
// mark or the space key toggles the selection as the core does; a refused change (the last
// visible column) is reported in an error dialog.
//
// Main thread only.
#pragma once

#include "windows/options/Korvalin.UI.ColumnsListView.Core.h"

#include <QAbstractListModel>
#include <QWidget>

class QListView;
class QPushButton;

class TColumnsListModel : public QAbstractListModel
{
  Q_OBJECT

public:
  // pCore: the list shown (borrowed; outlives the model).
  TColumnsListModel(TColumnsListCore* pCore, QObject* pParent);

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;

  // After the core changed as a whole (filled, moved).
  void Reload();

Q_SIGNALS:
  // A change the core refused, with its message.
  void Refused(const QString& pMessage);

private:
  TColumnsListCore* fCore;
};

class TColumnsListView : public QWidget
{
  Q_OBJECT

public:
  TColumnsListView(TColumnsListCore* pCore, QWidget* pParent);

  // Shows what the core holds now (after the owner has filled it).
  void ShowValues();

  QListView* ColumnList() const { return fList; }
  TColumnsListModel* Model() const { return fModel; }
  QPushButton* UpButton() const { return fUp; }
  QPushButton* DownButton() const { return fDown; }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void SelectionToCore();
  void SelectionFromCore();
  void UpdateButtons();
  void Move(bool pUp);

  TColumnsListCore* fCore;
  TColumnsListModel* fModel = nullptr;
  QListView* fList = nullptr;
  QPushButton* fUp = nullptr;
  QPushButton* fDown = nullptr;
};
