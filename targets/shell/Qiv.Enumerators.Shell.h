// The enumerator of the "shell:" target (protocol "shell"). An address of a place that is a
// local folder (a user folder, or an item below a virtual place) is handed to the
// enumerator the factory gives for its local path, so such a root is a local root of that
// folder. A virtual place (Trash, Recent, Libraries, QuickAccess, "shell:") is listed by
// TShellEnumerator: its items are the place's local files and folders (their content read
// by the local enumerators) and, at the top, the virtual places themselves.
//
// The items of the Trash carry their original path (vt_Description) and deletion date
// (vt_Annotation); an item whose trash information cannot be used carries the reason as
// its vt_Error, and the level ends with ELeftOutEntries naming every such item, so the
// scan lists the item and reports the error of its folder. A link in the Trash is listed as
// the link it is, never followed.
//
// Threads: an enumerator is moved by one thread at a time; its listing is read once, on the
// first Next, and shared read-only with nothing else.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/shell/Qiv.Shell.Places.h"

#include <memory>

class TShellEnumerator : public TBaseVisualHierarchicalEnumerator
{
public:
  TShellEnumerator(const TShellAddress& pAddress, const THierarchicalEnumeratorOptions& pOptions);

  static QString ProtocolPrefix() { return QStringLiteral("shell"); }
  // For a "shell:" address: the local enumerator of a local place, this class for a virtual
  // one; nil for any other path (the factory asks the next class). An address of an item
  // a place does not hold gives a TPathNotFoundEnumerator (the folder's error, 3).
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QChar GetPathDelimiter() const override { return u'/'; }
  QString GetEnumeratedPath() const override;

  // The first call reads the place; EOSError with the code of a place that cannot be read.
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetLastAccessDate() override;
  // vt_Description: a trash item's original path; vt_Annotation: its deletion date;
  // vt_Error: what is wrong with the item.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  TMetaDataArray GetAdditionalMetaData() override;

  // The item the cursor is on; nil before the first Next and after the last.
  const TShellItem* CurrentItem() const;

private:
  TShellAddress fAddress;
  std::shared_ptr<const TShellLevel> fLevel;
  qsizetype fIndex = -1;
};

// Registers the target: the enumerator with the factory (asked first), TShellRoot as
// "IHierarchicalRoot" + "shell", TShellRootOperations as "IRootOperations" + "shell" and
// TShellRemoteStorageService as "IRemoteStorageService" + "shell".
void RegisterShellTarget();
