// The file system of an ISO image's volume below a "vdisk:" address
// ("vdisk:/home/ann/cd.iso/Volume 1/docs/"): one folder of the image's tree
// (Qiv.IsoImage.h), which the image reads once and all levels of a scan share. Names, sizes
// (allocated: whole 2 KiB blocks), the times the image records and, with Rock Ridge, the
// permissions (vt_Permissions, "rwxr-xr-x") and the symbolic links (the reparse-point
// attribute, vt_LinkTarget; a link is listed, never followed). A folder the image's tree
// could not read fails its level's first Next with EOSError 13 naming the image.
//
// Threads: an enumerator is moved by one thread at a time; the tree is read-only.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/vdisk/Qiv.IsoImage.h"

#include <memory>

class TIsoFolderEnumerator : public TBaseVisualHierarchicalEnumerator
{
public:
  // pFolder: the index of a folder entry of pTree; pPath: its address, ending in "/".
  TIsoFolderEnumerator(std::shared_ptr<const TIsoTree> pTree, int pFolder, const QString& pImagePath,
                       const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  // The entry of pTree at pInside (folder names below the root, "/"-separated; empty for
  // the root); -1 when there is none.
  static int FindEntry(const TIsoTree& pTree, const QString& pInside);

  static QString ProtocolPrefix() { return QStringLiteral("vdisk:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QChar GetPathDelimiter() const override { return u'/'; }
  QString IncludeTrailingPathDelimiter(const QString& pText) const override;
  QString GetEnumeratedPath() const override { return fPath; }
  TEnumeratorCapabilities GetCapabilities() const override;

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  // The level of a folder; nil for files and links.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  TMetaDataArray GetAdditionalMetaData() override;
  QVariant GetVariantValue(const TShellColumnId& pMetaData) override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;

  // The permission text of a mode ("rwxr-x---").
  static QString PermissionText(uint32_t pMode);

private:
  const TIsoEntry& Current() const;

  std::shared_ptr<const TIsoTree> fTree;
  int fFolder;
  QString fImagePath;
  QString fPath;
  qsizetype fCurrent = -1; // the position in the folder's children; -1 before the first Next
};
