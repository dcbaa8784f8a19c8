/*
 * Builds three shell dialogs with sample content and returns each one unshown, owned by the
 * caller. The folder browser and the column chooser take their settings from function-local
 * statics, so a later call sets up the same object again; the connection form is made anew and
 * filled directly.
 */
#include "tests/gui/shell/ShellDialogsSample.h"

#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/dialogs/QIVDialogs.BrowseForFolder.h"
#include "gui/shell/dialogs/QIVDialogs.ColumnSelection.h"
#include "gui/shell/dialogs/QIVDialogs.NetConnection.h"
#include "shellitems/QivItemIdList.h"

#include <QDir>
#include <QLineEdit>

std::unique_ptr<QDialog> SampleBrowseForFolder(const QString& pFolder)
{
  // mkpath makes the missing parents and accepts folders that are already there, so a repeated
  // call with the same pFolder works.
  const QString lHome = pFolder + QStringLiteral("/home");
  for (const char* lFolder : {"Documents/Letters", "Documents/Taxes/2025", "Music", "Pictures/2025",
                              "Projects/korvalin", "Projects/notes", "Videos"})
    QDir().mkpath(lHome + QLatin1Char('/') + QLatin1String(lFolder));
  // the window's owner lives as long as the program, which shows one window
  static TQivBrowseForFolder sBrowser;
  sBrowser.SetRootedAtFileSystemFolder(lHome);
  sBrowser.SetTitle(QStringLiteral("Choose the folder to scan:"));
  sBrowser.SetWindowTitle(QStringLiteral("Browse for Folder"));
  sBrowser.SetPath(lHome + QStringLiteral("/Documents/Taxes"));
  return std::make_unique<TQivBrowseForFolderForm>(sBrowser, nullptr);
}

std::unique_ptr<QDialog> SampleConnectToServer(bool pWithGio)
{
  // nothing is run: the window is only shown
  auto lForm = std::make_unique<TQivConnectToServerForm>(pWithGio ? QStringLiteral("gio") : QString());
  // The address supplies domain, user, host and share; it holds no password, which is why that
  // field is filled separately below.
  lForm->SetRequest(TQivMountRequest::FromAddress(QStringLiteral("smb://OFFICE;anna@files.example.org/Projects")));
  lForm->PasswordEdit()->setText(QStringLiteral("sample"));
  return lForm;
}

std::unique_ptr<QDialog> SampleShellColumnSelection(const QString& pFolder)
{
  // Static, so that it outlives the form it creates.
  static TQivShellColumnSelectionDialog sDialog;
  sDialog.SetFolderIdList(TQivItemIdList::Parse(pFolder));
  sDialog.SetSelectedColumns({TShellColumns::Size(), TShellColumns::WriteTime()});
  return sDialog.CreateForm(nullptr);
}
