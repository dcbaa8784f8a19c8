// The drives folder ("This PC"): one item per drive, each leading into the enumerator the
// factory chooses for its root folder.
//
// On Linux the drives are the mounted file systems minus the pseudo ones
// (platform/Platform.Volumes ListDrives); an item is a mount point ("/", "/home", ...),
// its full path the mount point with a trailing "/". The list is read when the first item
// is asked for after a Reset, so a later pass sees volumes mounted meanwhile.
//
// One thread per enumerator.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Qiv.VolumeInformation.Interfaces.h"

#include <QString>
#include <QStringList>

class TDriveEnumerator : public TBaseVisualHierarchicalEnumerator
{
public:
  // No drive-type filter: every drive that has a root folder.
  TDriveEnumerator();
  explicit TDriveEnumerator(const THierarchicalEnumeratorOptions& pOptions);
  // Only the drives whose type is in pDriveTypes (empty: every drive that has a root
  // folder).
  explicit TDriveEnumerator(TDriveTypes pDriveTypes,
                            const THierarchicalEnumeratorOptions& pOptions = THierarchicalEnumeratorOptions::Empty());

  // The name the drives folder is addressed by.
  static QString DrivesFolderName() { return QStringLiteral("This PC"); }
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  // A drive enumerator without filter when pPath is the drives folder's name (any letter
  // case); else nil.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // Appends the class to the factory's list (low priority: after the folder enumerators,
  // which decline the name because it is no path).
  static void Register();

  QString GetEnumeratedPath() const override { return QString(); }
  QChar GetPathDelimiter() const override { return QLatin1Char('/'); }
  // The mount point; empty without a current drive.
  QString GetObjectName() override;
  // The mount point with a trailing "/"; empty without a current drive.
  QString GetFullPath() override;
  // Every drive is a folder.
  TAttributes GetAttributes() override;
  // The volume label (root column 53) from the volume cache; the rest as inherited.
  QString GetFormattedString(const TShellColumnId& pViewType) override;

  // After the last drive the enumerator goes back before the first (flags kept) and
  // answers false.
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  // The enumerator the factory picks for the current drive's root folder (wildcards
  // handled), with this enumerator's options; nil without a current drive.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;

  TDriveTypes AllowedDriveTypes() const noexcept { return fAllowedDriveTypes; }

private:
  TDriveTypes fAllowedDriveTypes;
  QStringList fDrives; // the mount points of this pass, read by the first Next
  bool fListed = false;
  int fIndex = -1; // the current drive in fDrives; -1 before the first
};
