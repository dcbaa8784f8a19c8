/*
 * Ties a presenter to the scan root of the object it shows and filters what reaches it.
 * SetCurrentHierarchicalObject swaps the shown object and moves the observer registration when
 * that swap leads to another root. DoUpdateElement later reads the shown object and its root's
 * state to decide which notifications go on to TPresenter<T>. The free functions judge whether an
 * object is going away and pick the number displayed for an element.
 */
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"

#include "core/logging/Qiv.Debug.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"

namespace {

// Null stands both for an object that is no IHierarchicalObject and for one without a root, so
// callers need a single test.
Ref<IHierarchicalRoot> RootOf(const Ref<IInterface>& pObject)
{
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject);
  return lObject ? lObject->GetRoot() : nullptr;
}

} // namespace

bool IsBeingRemoved(const Ref<IInterface>& pObject)
{
  // The element's own mark is tested first, so it counts as removed even while its root is still
  // in use. An object that is no element is judged by its root alone.
  if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject))
    if (lElement->GetFolderState().Contains(fsRemoving))
      return true;
  const Ref<IHierarchicalRoot> lRoot = RootOf(pObject);
  return lRoot && (lRoot->GetState() & RootStateStopped) != 0;
}

template <class T>
QString TVizoZorerEvorizizuzPresenter<T>::GetTitle(TMarkState pMarkState)
{
  (void)pMarkState;
  return TPresenterIDHelper::ToDisplayName(this->GetPresenterID());
}

template <class T>
QString TVizoZorerEvorizizuzPresenter<T>::GetDescription(TMarkState pMarkState)
{
  (void)pMarkState;
  return QString();
}

template <class T>
QString TVizoZorerEvorizizuzPresenter<T>::GetFilteredFormattedString(const Ref<IMetaDataFormatter>& pObject,
                                                                     const TShellColumnId& pViewType,
                                                                     const TShellColumnId& pFilterViewType)
{
  // The settings snapshot is a temporary that lives until the end of this full expression, so
  // SizeFormat stays valid throughout the call.
  return THierarchicalComparer::GetFilteredFormattedString(pObject, pViewType, pFilterViewType,
                                                           TModelSettings::Current()->SizeFormat);
}

template <class T>
void TVizoZorerEvorizizuzPresenter<T>::SetCurrentHierarchicalObject(const Ref<T>& pObject)
{
  Ref<T> lNew = pObject;
  // The destruction test comes first, so a dying object is not asked for further interfaces by the
  // tests after it.
  if (lNew && (IsInterfaceObjectDestroying(lNew.get()) ||
               (Supports<IHierarchicalObject>(lNew) && IsBeingRemoved(Ref<IInterface>(lNew.get())))))
    lNew = nullptr;
  // The exchange hands back the object this call replaced, and the old root below is taken from
  // that one.
  const Ref<T> lOld = this->ExchangeCurrentHierarchicalObject(lNew);
  if (ObjectIdentity(lOld.get()) == ObjectIdentity(lNew.get()))
    return;
  const Ref<IHierarchicalRoot> lOldRoot = RootOf(Ref<IInterface>(lOld.get()));
  const Ref<IHierarchicalRoot> lNewRoot = RootOf(Ref<IInterface>(lNew.get()));
  // Moving between two folders of one tree ends here and leaves the existing subscription
  // untouched.
  if (ObjectIdentity(lOldRoot.get()) == ObjectIdentity(lNewRoot.get()))
    return;
  const Ref<IElementObserver> lSelf(this);
  if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
          Supports<IObservable<Ref<IHierarchicalObject>>>(lOldRoot))
    lObservable->Unsubscribe(lSelf);
  if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
          Supports<IObservable<Ref<IHierarchicalObject>>>(lNewRoot)) {
    lObservable->Subscribe(lSelf);
    if (TDebug::Active())
      TDebug::Log(this->ClassName() + QStringLiteral(" registered as observer for: ") + lNewRoot->GetPath());
  }
}

template <class T>
void TVizoZorerEvorizizuzPresenter<T>::DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation)
{
  // tvoFinished skips the state tests, so it gets through even when nothing is shown or the root
  // still carries its scan bit.
  if (pOperation != tvoFinished) {
    const Ref<T> lCurrent = this->GetCurrentHierarchicalObject();
    if (!lCurrent)
      return;
    if (const Ref<IHierarchicalObject> lShown = Supports<IHierarchicalObject>(lCurrent)) {
      const Ref<IHierarchicalRoot> lRoot = lShown->GetRoot();
      if (!lRoot || (lRoot->GetState() & RootStateScanRunning) != 0)
        return;
    }
  }
  TPresenter<T>::DoUpdateElement(pElement, pOperation);
}

int64_t GetDisplayedValue(const Ref<IHierarchicalElement>& pObject, bool& pIsSizeChange)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const Ref<IHierarchicalRoot> lRoot = pObject ? pObject->GetRoot() : nullptr;
  // The single snapshot above supplies this flag, the view column and the filter column, so a
  // settings change during the call cannot mix old and new values.
  pIsSizeChange = lRoot && (lRoot->GetState() & RootStateCompared) != 0 && lSettings->ShowSizeChangesIfCompared;
  TShellColumnId lValueColumn = lSettings->ViewMode;
  // With vt_Percent as the view mode a compared root gives vt_SizeChangePercent; another mode
  // gives vt_SizeChange.
  if (pIsSizeChange)
    lValueColumn = TViewTypeHelper::ToMetaData(
        lSettings->ViewMode == TViewTypeHelper::ToMetaData(vt_Percent) ? vt_SizeChangePercent : vt_SizeChange);
  // A null pObject also gets here, with pIsSizeChange false and the view's own column.
  return THierarchicalComparer::GetFilteredValue(lSettings.operator*(), pObject.get(), lValueColumn,
                                                 lSettings->FilteredViewType);
}

// The member bodies live in this .cpp and the header declares these two instantiations extern, so
// a further T needs a line in both places to link.
template class TVizoZorerEvorizizuzPresenter<IHierarchicalElement>;
template class TVizoZorerEvorizizuzPresenter<IHierarchicalObject>;
