/*
 * Builds the task dialogs that ask the user before a file operation goes on, and turns their
 * answers into a button result or a yes or no. All questions but the undo script's pass through
 * AskFileOperationQuestion, which fills the dialog's properties; that one fills them itself,
 * because it needs a title and a note on each button. The system folder warning and the
 * force-delete question first look at the objects or roots and return true without a dialog when
 * nothing calls for one. No state is kept between calls.
 */
#include "fileops/Qiv.FileOperations.Dialogs.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.FileOperations.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "platform/Platform.FileNames.h"

namespace {

// The Id carries the dialog result itself, which lets AskFileOperationQuestion cast the dialog's
// answer straight back to TQivDialogResult.
TQivDialogCustomButton DialogButton(const QString& pCaption, TQivDialogResult pResult)
{
  TQivDialogCustomButton lButton;
  lButton.Caption = pCaption;
  lButton.Id = pResult;
  return lButton;
}

// pDefault is more than the preselected button: a run without a window gets it as its answer, so
// changing it at a call changes what an unattended operation does.
TQivDialogResult AskFileOperationQuestion(const QString& pCaption, const QString& pText, int pIcon,
                                          const QList<TQivDialogCustomButton>& pButtons, TQivDialogResult pDefault)
{
  TTaskDialogProperties lProperties;
  lProperties.Caption = pCaption;
  lProperties.Text = pText;
  lProperties.IconType = pIcon;
  lProperties.CommandButtons = pButtons;
  lProperties.DefaultButton = pDefault;
  return TQivDialogResult(TDialog::ShowTaskDialog(lProperties));
}

QList<TQivDialogCustomButton> YesNoButtons()
{
  return {DialogButton(ResStr("&Yes"), drYes), DialogButton(ResStr("&No"), drNo)};
}

} // namespace

TQivDialogResult TFileOperationDialogs::ConfirmSkip(const QString& pText)
{
  return AskFileOperationQuestion(QString(), pText, diQuestion,
                                  {DialogButton(ResStr("&Cancel"), drCancel), DialogButton(ResStr("&Yes"), drYes),
                                   DialogButton(ResStr("Yes to &all"), drYesToAll)},
                                  drYes);
}

// Three tests decide, from exact names to whole trees. "/var" is a system folder but "/var/log" is
// not, as the top folders match only themselves; "/usr/share/x" is one, as it lies in a system
// tree. With HOME at "/home/user", that folder matches and "/home/user/docs" does not.
bool TFileOperationDialogs::IsSystemFolder(const QString& pPath)
{
  // The lists hold names without a delimiter at the end, so "/etc/" has to become "/etc" to match;
  // "/" is kept as it is, being the delimiter and the name at once.
  const QString lPath = pPath.size() > 1 ? TPathUtils::ExcludeTrailingPathDelimiter(pPath) : pPath;
  // The top folders of the system themselves.
  static const QStringList cTopFolders{QStringLiteral("/"),    QStringLiteral("/dev"),  QStringLiteral("/home"),
                                       QStringLiteral("/opt"), QStringLiteral("/proc"), QStringLiteral("/root"),
                                       QStringLiteral("/run"), QStringLiteral("/srv"),  QStringLiteral("/sys"),
                                       QStringLiteral("/tmp"), QStringLiteral("/var")};
  // The folders of the installed system, with everything in them.
  static const QStringList cSystemTrees{QStringLiteral("/bin"),    QStringLiteral("/boot"),  QStringLiteral("/etc"),
                                        QStringLiteral("/lib"),    QStringLiteral("/lib32"), QStringLiteral("/lib64"),
                                        QStringLiteral("/libx32"), QStringLiteral("/sbin"),  QStringLiteral("/usr")};
  if (cTopFolders.contains(lPath))
    return true;
  // IsSubPathOf takes the upper folder first. Here the tree is the upper one, while the home test
  // below passes lPath first to find the folders above the home folder.
  for (const QString& lTree : cSystemTrees)
    if (lPath == lTree || TPath::IsSubPathOf(lTree, lPath))
      return true;
  // The home folder and every folder above it.
  const QString lHome = TPathUtils::ExcludeTrailingPathDelimiter(EnvironmentPath("HOME"));
  // Without a HOME value there is no home folder to compare with, and only the fixed lists count.
  return !lHome.isEmpty() && (lPath == lHome || TPath::IsSubPathOf(lPath, lHome));
}

bool TFileOperationDialogs::WarnForSystemFolders(const THierarchicalObjects& pObjects, TFileOperationType pOperation)
{
  // Only local objects are tested: an object without a root counts as local, one of another kind
  // of root is passed over whatever its path looks like, and a null entry is ignored.
  QStringList lCritical;
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    if (lObject && (!lObject->GetRoot() || TFileOperation::IsFileSystemRoot(lObject->GetRoot())) &&
        IsSystemFolder(lObject->GetFullPath()))
      lCritical.append(lObject->GetFullPath());
  if (lCritical.isEmpty())
    return true;
  // Limits the paths named in the dialog, so that a large selection does not swell its text. With
  // 7 critical folders, 5 are named and the line below them counts the other 2.
  constexpr qsizetype cShown = 5;
  QString lText = ResStr("You are attempting to {0} files from a system folder. This may affect the stability of "
                         "your system.")
                      .replace(QStringLiteral("{0}"), TFileOperationTypeHelper::GetCaption(pOperation).toLower()) +
                  QStringLiteral("\r\n\r\n") + lCritical.mid(0, cShown).join(QStringLiteral("\r\n"));
  if (lCritical.size() > cShown)
    lText += QStringLiteral("\r\n") + ResStr("and %d more critical file(s)")
                                          .replace(QStringLiteral("%d"), QString::number(lCritical.size() - cShown));
  lText += QStringLiteral("\r\n\r\n") + ResStr("Do you want to proceed?");
  // Without a window nothing of the system is moved.
  return AskFileOperationQuestion(QString(), lText, diWarning, YesNoButtons(), drNo) == drYes;
}

// One root that cannot recycle is enough to raise the question, and the answer then covers the
// whole operation. An empty dictionary asks nothing and returns true.
bool TFileOperationDialogs::ShowForceDeleteConfirmation(const TRootShares& pRootDictionary)
{
  bool lAllRecycle = true;
  for (const TRootShare& lShare : pRootDictionary) {
    if (!lShare.Root || TFileOperation::IsFileSystemRoot(lShare.Root))
      continue; // a local item goes to the desktop's trash
    // A root that offers no IRootOperations counts like one that refuses saDelete: its items
    // cannot go to a recycle bin. The null second argument asks about the root as such, not about
    // certain items.
    const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lShare.Root);
    if (!lOperations || !lOperations->CanInvoke(saDelete, nullptr))
      lAllRecycle = false;
  }
  if (lAllRecycle)
    return true;
  return AskFileOperationQuestion(ResStr("Confirm Delete Operation"),
                                  ResStr("Some of the items can not be moved to the recycle bin.") +
                                      QStringLiteral("\r\n") +
                                      ResStr("Do you want to remove these items from the disk?"),
                                  diWarning, YesNoButtons(), drYes) == drYes;
}

// The verb is filled in before the name or count. In the reverse order, a file named "a{0}.txt"
// would have the verb written into its name. Only a list of exactly one object has its first entry
// read, so an empty list does not fail here; it would ask about 0 items.
bool TFileOperationDialogs::ShowDeleteConfirmation(const THierarchicalObjects& pObjects, bool pNoUndo)
{
  const QString lVerb = pNoUndo ? ResStr("permanently delete") : ResStr("Delete");
  const QString lText = pObjects.size() == 1 ? ResStr("Are you sure you want to {0} \"{1}\"?")
                                                   .replace(QStringLiteral("{0}"), lVerb)
                                                   .replace(QStringLiteral("{1}"),
                                                            TPath::ExtractFileName(pObjects.first()->GetFullPath()))
                                             : ResStr("Are you sure you want to {0} these {1} items?")
                                                   .replace(QStringLiteral("{0}"), lVerb)
                                                   .replace(QStringLiteral("{1}"), QString::number(pObjects.size()));
  return AskFileOperationQuestion(ResStr("Confirm Delete Operation"), lText, diWarning, YesNoButtons(), drYes) == drYes;
}

TQivDialogResult TFileOperationDialogs::AskToContinueAfterError(const QString& pMessageText)
{
  return AskFileOperationQuestion(QString(), pMessageText, diError,
                                  {DialogButton(ResStr("OK"), drOk), DialogButton(ResStr("&Cancel"), drCancel)},
                                  drCancel);
}

TFileOperationDialogs::TUndoScriptAnswer TFileOperationDialogs::AskUndoScriptExists(const QString& pName)
{
  // The answers are the TUndoScriptAnswer values rather than dialog results, so the buttons are
  // built here with a caption, a note and an Id instead of by DialogButton.
  TTaskDialogProperties lProperties;
  lProperties.Title = ResStr("A file named \"%s\" already exists.").replace(QStringLiteral("%s"), pName);
  lProperties.Text = ResStr("Would you like to replace this file or append to it?");
  lProperties.IconType = diWarning;
  lProperties.DefaultButton = usAppend;
  lProperties.CommandButtons = {
      TQivDialogCustomButton{ResStr("Append"), ResStr("Append to this file"), usAppend},
      TQivDialogCustomButton{ResStr("Replace"), ResStr("Replace the existing file"), usReplace},
      TQivDialogCustomButton{ResStr("&Cancel"), ResStr("Cancel the current operation"), usCancel}};
  const int lAnswer = TDialog::ShowTaskDialog(lProperties);
  // Whatever is neither Replace nor Append ends as usCancel, so an unexpected value never leads to
  // a write into the existing script.
  return lAnswer == usReplace || lAnswer == usAppend ? TUndoScriptAnswer(lAnswer) : usCancel;
}
