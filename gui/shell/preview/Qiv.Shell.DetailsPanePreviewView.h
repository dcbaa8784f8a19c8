// TDetailsPanePreviewView: the details pane and its file preview as the preview presenter
// sees them (IPreviewPaneView). The view does not own the pane; a pane that went makes every
// call do nothing. Main thread.
#pragma once

#include "presenters/preview/Qiv.Presenter.Preview.Interfaces.h"

#include <QMetaObject>
#include <QPointer>

class TDetailsPane;

class TDetailsPanePreviewView : public TInterfacedObject, public virtual IPreviewPaneView
{
public:
  explicit TDetailsPanePreviewView(TDetailsPane* pPane);
  ~TDetailsPanePreviewView() override;

  void SetHeaderMetaData(const TShellColumnId& pColumn) override;
  void SetMetaData(const TShellColumnIdArray& pColumns) override;
  void SetCurrentObject(const Ref<IInterface>& pObject) override;
  QString Path() const override;
  int Width() const override;
  void SetWidth(int pWidth) override;
  bool IsDarkStyle() const override;
  void UnselectAll() override;
  int SelectString(const QString& pPhrase, const TPreviewSearchOptions& pOptions) override;
  void ScrollTo(int pPosition) override;
  void AddSnippet(const QString& pSnippet, const QString& pPhrase, bool pCaseSensitive) override;
  void SetPreviewHooks(std::function<void(TPreviewLoadChoice&)> pOnLoad, std::function<void()> pOnLoaded) override;

private:
  QPointer<TDetailsPane> fPane;
  QMetaObject::Connection fLoadedConnection;
};
