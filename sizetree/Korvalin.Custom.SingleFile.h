// The file nodes of the main module's size tree (TCustomFileData / TFileData). File nodes
// are not made during a scan: a folder fills them when a view asks for its files. A file
// node answers the folder contract too, so that code walking the tree treats files and
// folders alike; the folder-only operations are empty or refuse.
//
// Sizes are relaxed atomics (no lock); dates are raised with a compare-and-swap; sizes
// pass parent-first, and a node never holds a lock while it calls another node.
#pragma once

#include "core/files/Qiv.Streams.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "sizetree/Korvalin.Custom.Node.h"

class TCustomFileData : public TKorvalinNode<TBaseHierarchicalElement>
{
public:
  // Assigned from pAssignFrom when given; pParentFolder is stored but the node is not put
  // in its child list (the creator does that).
  TCustomFileData(const Ref<IHierarchicalElement>& pParentFolder, IKorvalinRoot* pRoot,
                  const Ref<IHierarchicalBase>& pAssignFrom);
  // A copy of pSource's values without parent, attributes or cached values.
  explicit TCustomFileData(TCustomFileData& pSource);

  Ref<IFolderData> Clone();

  // ---- IFolderData ----
  bool HasNameBytes(std::string_view pNameBytes) override { return NameField().EqualsBytes(pNameBytes); }
  void AddSubFolder(const Ref<IFolderData>&) override {}
  void RemoveSubFolder(const Ref<IFolderData>&) override {}
  QString GetPathName() override { return GetFullPath(); }
  TCompressionStates SetAttributes(TAttributes pAttributes) override;
  Ref<ICustomAssocSizeArray> GetExtensionSizeArray() override { return nullptr; }
  Ref<ICustomAssocSizeArray> GetUserSizeArray() override { return nullptr; }
  Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>&, TDateType) override { return nullptr; }
  Ref<IFolderDataList> GetSubFolders() override { return nullptr; }
  void AssignFrom(const Ref<IHierarchicalBase>& pSource) override;
  void AssignDistributions(const Ref<IDistributionProvider>&) override {}
  void Remove(bool pUpdateParent) override;
  void AddSizesRecursive(const Ref<IFolderData>& pSource) override;
  void SubSizesRecursive(const Ref<IFolderData>& pSource, bool pNotify) override;
  Ref<IFolderData> GetFilesNode() override { return nullptr; }
  // Raises EInvalidOperation: a file has no children.
  Ref<IFolderData> CreateSubItem(const Ref<IHierarchicalBase>& pItem) override;
  // A new measurement of the file: the difference reaches every ancestor.
  void SetNewSize(const Ref<IFolderData>& pSizes) override;
  void InvalidateColumn(const TShellColumnId& pColumn, bool pRecursive) override;
  int64_t IncrementFolderCount() override { return 0; }
  Ref<IFolderDataFuture> CheckFillFiles(const TRecursionLevel&, const Ref<IHierarchicalElement>&) override
  {
    return nullptr;
  }
  void Unload(bool pForce) override;
  Ref<IHierarchicalElementEnumerator> KeptFileRows(const TRecursionLevel&) override { return nullptr; }

  // ---- node operations ----
  void Dispose() override;
  // Raises EInvalidOperation: a file has no sub-folders.
  Ref<IHierarchicalElement> GetSubFolder(const QString& pSubFolderName, bool pCreate,
                                         THierarchicalObjectTypes pHierarchicalObjectType) override;
  bool ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude) override;

  // The file's content: the root's file operations' stream (fetching offline content);
  // nil when the root has no file operations or no stream for the file.
  Ref<IStream> GetStream();

  // Answers IStream with a view on GetStream's stream (nil without one), and
  // IViewTypeSetter (SetValue) with a view.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // The owner's user id that the folder's fill read with the entry, so that the owner is
  // named without asking the file system again; false when the node keeps none (made
  // otherwise, below a root that is no local path, a link, assigned again, or its owner
  // column invalidated): the root's supplier then reads the owner. Any thread.
  bool GetFilledOwnerId(uint32_t& pUser) const noexcept;
  // Keeps the owner of pRaw's current entry (this node's) when pRaw tells it of an entry
  // that is no link: the status is not followed, while the owner of a link is its target's.
  // For the fill of a folder below a local root only (see IsLocalOwnerPath).
  void KeepFilledOwner(IRawEntrySource& pRaw) noexcept;
  // The owner column's text from the kept user id (the user's cached name, else its SID
  // text); false when the node keeps none or has no root.
  bool GetFilledOwnerText(QString& pText);
  // Whether the items below a root of path pRootPath are local files whose owners the file
  // system tells: a path that begins with one "/".
  static bool IsLocalOwnerPath(const QString& pRootPath)
  {
    return pRootPath.startsWith(QLatin1Char('/')) && !pRootPath.startsWith(QStringLiteral("//"));
  }

  // ---- column values ----
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // The number behind a display text: percentages as fractions, sizes in pSizeFormat's unit.
  double GetFormattedValue(const TShellColumnId& pViewType, const TSizeFormat& pSizeFormat);
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override;

protected:
  void BeforeDestruction() override;

private:
  int64_t StatisticValue(const TShellColumnId& pViewType);
  void ApplySizes(const Ref<IFolderData>& pSource, int pSign);

  // In the tail padding of the element base: a file node grows by nothing.
  std::atomic<uint32_t> fFilledOwnerId{cNoKeptOwnerId};
};

class TFileData : public TCustomFileData
{
public:
  using TCustomFileData::TCustomFileData;
  explicit TFileData(TCustomFileData& pSource)
      : TCustomFileData(pSource)
  {
  }
};
