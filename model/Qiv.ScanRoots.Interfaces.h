// The contracts of the list of scan roots and of the roots' grouping, as the layers below
// the roots see them: the list of roots of a window (IScanRoots), the aggregate "ALL SCANS"
// root (IVirtualRoot, IRootEnumerable), a root's title (IHasTitle) and the parent of a
// grouped root (IHasParent). Header only; the scanning library implements them.
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>

// The scan roots of a window, oldest first. Walking it works on a snapshot; roots may be
// added or removed meanwhile. Any thread.
class IScanRoots : public virtual IEnumerable<Ref<IHierarchicalRoot>>
{
public:
  // Closes the root (it gains rsDisposed and loses rsAutoUpdate) and takes it out of the list.
  virtual void RemoveRoot(const Ref<IHierarchicalRoot>& pRoot) = 0;
  // The root of pPath: one of the list when it already holds the path, else a new root
  // (added to the list when pAddToList). Raises EInvalidArgumentValue for an empty path and
  // ENotSupportedException for a path no root class handles.
  virtual Ref<IHierarchicalRoot> CreateRootIfNotExists(const QString& pPath, bool pAddToList) = 0;
  // The first root of the path (one trailing delimiter ignored, letter case kept), or nil.
  virtual Ref<IHierarchicalRoot> FindRootByPath(const QString& pPath) = 0;
  virtual int GetCount() = 0;
  // The first root; nil for an empty list.
  virtual Ref<IHierarchicalRoot> GetOldestRoot() = 0;
};

// The aggregate "ALL SCANS" root, which groups the other roots of a list.
class IVirtualRoot : public virtual IInterface
{
public:
  virtual void AddChildRoot(const Ref<IHierarchicalRoot>& pRoot) = 0;
  virtual void RemoveChildRoot(const Ref<IHierarchicalRoot>& pRoot) = 0;
};

// The roots grouped under a virtual root, walked on a snapshot.
class IRootEnumerable : public virtual IEnumerable<Ref<IHierarchicalRoot>>
{
};

// Something shown with a title.
class IHasTitle : public virtual IInterface
{
public:
  virtual QString GetTitle() = 0;
  // A second line under the title; empty when there is none.
  virtual QString GetSubTitle() = 0;
  // The title for the items of one mark state (a list's checked or selected items);
  // ms_UnSpecified asks for the plain title. Without marks: the plain title.
  virtual QString GetTitle(TMarkState pMarkState)
  {
    (void)pMarkState;
    return GetTitle();
  }
  // The description for one mark state. Without marks: the second line.
  virtual QString GetDescription(TMarkState pMarkState)
  {
    (void)pMarkState;
    return GetSubTitle();
  }
};

// Something that may hang below a parent (a root grouped under the virtual root).
template <class T>
class IHasParent : public virtual IInterface
{
public:
  // Nil when there is none.
  virtual T GetParent() = 0;
  virtual void SetParent(const T& pParent) = 0;
};

// The columns a root answers about itself (RootColumnsFormatId), by property id.
inline constexpr TShellColumnId RootClusterSizeColumn{RootColumnsFormatId, 1};
inline constexpr TShellColumnId RootFileSystemColumn{RootColumnsFormatId, 4};
// The time the shown state was taken (a file time); 0 = none.
inline constexpr TShellColumnId RootScanTimeColumn{RootColumnsFormatId, 5};
// Percent × 10000; -1 = none.
inline constexpr TShellColumnId RootProgressColumn{RootColumnsFormatId, 6};
inline constexpr TShellColumnId RootFilesSeenColumn{RootColumnsFormatId, 7};
inline constexpr TShellColumnId RootErrorCountColumn{RootColumnsFormatId, 22};
inline constexpr TShellColumnId RootVolumeNameColumn{RootColumnsFormatId, 53};
inline constexpr TShellColumnId RootDriveInfoColumn{RootColumnsFormatId, 100};
inline constexpr TShellColumnId RootDisplayTitleColumn{RootColumnsFormatId, 101};
inline constexpr TShellColumnId RootExcludedObjectsColumn{RootColumnsFormatId, 102};
inline constexpr TShellColumnId RootExpressionTextColumn{RootColumnsFormatId, 103};
inline constexpr TShellColumnId RootFileAgesDateTypeColumn{RootColumnsFormatId, 104};
inline constexpr TShellColumnId RootExpressionXmlColumn{RootColumnsFormatId, 105};
inline constexpr TShellColumnId RootStateColumn{RootColumnsFormatId, 106};
