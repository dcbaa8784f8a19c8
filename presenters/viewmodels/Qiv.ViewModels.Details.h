// The view model of the details list (and of the folder content preview): the rows are the
// folders and then the files below the current folder: its direct children, or, while
// small folders are hidden (setting HideSmallFolders), the elements the setting's final
// expand level admits. Placeholder items of a comparison (items only the compared scan
// has) are rows only while their root is compared and size changes are shown; elements
// without a root never are. The list presenter sorts the rows afterwards.
//
// On the main thread the rows of one object type come only when the element has already
// computed its filtered enumeration (a list never waits there); on any other thread (an
// export working on a clone) the enumeration is waited for. The rows are the model's
// elements themselves, taken from snapshots; every ComputeViewModel builds them afresh.
#pragma once

#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

#include <QList>

class TDetailsViewModelProvider : public TBaseViewModelProvider<IHierarchicalElement>
{
public:
  using TBaseViewModelProvider::TBaseViewModelProvider;

  // The folders, then the files; nil gives no rows.
  Ref<IViewModelRows> ComputeViewModel(const Ref<IHierarchicalElement>& pObject) override;
  // The overlay of a placeholder item of a comparison is image 100 of the program's image
  // list (the list itself comes with the user interface: pImages is left as it came);
  // everything else as the base answers.
  void GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize, TImageIndex& pImageIndex,
                     Ref<IInterface>& pImages) override;
  // The child item count of pObject; pIncludesSubItems := false.
  int64_t GetExportItemCount(const Ref<IHierarchicalElement>& pObject, const TRecursionLevel& pRecursionLevel,
                             bool& pIncludesSubItems) override;
  // A new details view model with this one's plain title; the sort column and direction
  // start as the base's (the list presenter sets them on a clone for an export).
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override;

  // The overlay index of a placeholder item of a comparison.
  static constexpr TImageIndex ComparisonPlaceholderOverlay = 100;

protected:
  // Appends the elements of pObjectType below pFolder that this list shows.
  virtual void AddChildren(const Ref<IHierarchicalElement>& pFolder, THierarchicalObjectType pObjectType,
                           QList<Ref<IMetaDataFormatter>>& pList);
};
