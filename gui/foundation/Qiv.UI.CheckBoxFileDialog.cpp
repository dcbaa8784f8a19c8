/*
 * Shows Qt's file dialog with extra controls and carries the choices between a properties record
 * and the dialog. Settings are first collected in fields; PrepareWindow hands them to Qt just
 * before the dialog runs, and Execute reads the chosen files and kind back into the fields. The
 * check boxes and radio buttons write to their fields as they are clicked, so their states can be
 * read after the dialog closes. The list of shown kinds runs parallel to Qt's name filters, and a
 * chosen filter is turned back into a kind by its position. The save dialog runs the same steps
 * and then settles the kind and completes the name.
 */
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"

#include "classification/Qiv.FileFilters.h"
#include "classification/Qiv.PatternMatching.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Uses the position of ffUndefined as the number of kinds, so a kind declared after it in the
// enumeration would never be listed.
constexpr int cCheckBoxDialogFilterKinds = int(ffUndefined);

// Qt's name filter of a kind: "CSV Files (*.csv)"; all files match every name.
QString NameFilterOfKind(TFileFilter pKind)
{
  QString lMasks = TFileFilterHelper::GetMasks(pKind);
  // Masks come separated by semicolons, while Qt wants blanks inside the brackets: "*.a;*.b"
  // becomes "*.a *.b".
  lMasks.replace(QLatin1Char(';'), QLatin1Char(' '));
  if (pKind == ffAllFiles || pKind == ffSupported)
    lMasks = QStringLiteral("*");
  return QStringLiteral("%1 (%2)").arg(TFileFilterHelper::GetCaption(pKind), lMasks);
}

// The kinds of a set in the order of the enumeration.
QList<TFileFilter> KindsOfFileFilters(TFileFilters pFilters)
{
  QList<TFileFilter> lKinds;
  for (int i = 0; i < cCheckBoxDialogFilterKinds; ++i)
    if (pFilters.Contains(TFileFilter(i)))
      lKinds.append(TFileFilter(i));
  return lKinds;
}

// A mask's kind: "*.*" and "*" all files, any other the kind whose masks take it.
TFileFilter KindOfFileMask(const QString& pMask)
{
  const QString lMask = pMask.trimmed();
  if (lMask == QLatin1String("*.*") || lMask == QLatin1String("*"))
    return ffAllFiles;
  return TFileFilterHelper::GetFileType(lMask);
}

// One name of a delimited list: quoted when it holds a blank, the delimiter or a quote.
QString DelimitedFileName(const QString& pName)
{
  if (!pName.contains(QLatin1Char(' ')) && !pName.contains(QLatin1Char(';')) && !pName.contains(QLatin1Char('"')))
    return pName;
  // Quotes inside the name are doubled so that they can be told from the closing one: a"b becomes
  // "a""b".
  return QLatin1Char('"') + QString(pName).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// --- TQIVCheckBoxOpenDialog -------------------------------------------------------------------

TQIVCheckBoxOpenDialog::TQIVCheckBoxOpenDialog(QWidget* pOwner)
    : QFileDialog(pOwner)
{
  // The program's controls live inside the dialog: Qt's own dialog, not the desktop's.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
}

void TQIVCheckBoxOpenDialog::AssignProperties(const TQivSaveDialogProperties& pProperties)
{
  InitCheckBoxes(pProperties.CheckBoxCaption1, pProperties.CheckState1, pProperties.CheckBoxCaption2,
                 pProperties.CheckState2);
  // Options are added to those already set; a record cannot switch one off.
  fOptions = TFileDialogOptions::FromMask(fOptions.ToMask() | pProperties.Options.ToMask());
  // The set comes before the selected kind. SetFileType adds its kind to the set, and a later
  // SetFileFilters would replace the set and could reset the kind.
  SetFileFilters(pProperties.FileFilters);
  if (pProperties.FileFilterSelected != ffUndefined)
    SetFileType(pProperties.FileFilterSelected);
  setWindowTitle(pProperties.Title);
  // The selected kind supplies the extension only when the record names none.
  fDefaultExtension = pProperties.DefaultExtension.isEmpty() && pProperties.FileFilterSelected != ffUndefined
                          ? TFileFilterHelper::GetDefaultExtension(pProperties.FileFilterSelected)
                          : pProperties.DefaultExtension;
  fFileName = pProperties.FileName.trimmed();
  fDefaultFolder = pProperties.DefaultFolder;
}

void TQIVCheckBoxOpenDialog::Initialize(const QString& pDefaultExt, TFileFilters pFilters,
                                        const QString& pCheckBoxCaption1, bool pCheckState1,
                                        const QString& pCheckBoxCaption2, bool pCheckState2)
{
  if (pDefaultExt != fDefaultExtension) {
    fDefaultExtension = pDefaultExt;
    fFileName.clear();
  }
  SetFileFilters(pFilters);
  InitCheckBoxes(pCheckBoxCaption1, pCheckState1, pCheckBoxCaption2, pCheckState2);
}

void TQIVCheckBoxOpenDialog::InitCheckBoxes(const QString& pCheckBoxCaption1, bool pCheckState1,
                                            const QString& pCheckBoxCaption2, bool pCheckState2)
{
  SetCheckBoxCaption(pCheckBoxCaption1, 0);
  SetCheckBoxCheckState(pCheckState1, 0);
  SetCheckBoxCaption(pCheckBoxCaption2, 1);
  SetCheckBoxCheckState(pCheckState2, 1);
}

// Appends to both lists at once. A box's caption and state share an index, so the lists must keep
// the same length.
void TQIVCheckBoxOpenDialog::AddCheckBox(const QString& pCaption, bool pChecked)
{
  fCheckBoxCaptions.append(pCaption);
  fCheckBoxCheckStates.append(pChecked);
}

QString TQIVCheckBoxOpenDialog::GetCheckBoxCaption(int pIndex) const
{
  return pIndex >= 0 && pIndex < fCheckBoxCaptions.size() ? fCheckBoxCaptions[pIndex] : QString();
}

bool TQIVCheckBoxOpenDialog::GetCheckBoxCheckState(int pIndex) const
{
  return pIndex >= 0 && pIndex < fCheckBoxCheckStates.size() && fCheckBoxCheckStates[pIndex];
}

void TQIVCheckBoxOpenDialog::SetCheckBoxCaption(const QString& pCaption, int pIndex)
{
  // Grows through AddCheckBox so that both lists stay equally long: index 3 with one box present
  // adds boxes 1, 2 and 3. The index must not be negative.
  while (fCheckBoxCaptions.size() <= pIndex)
    AddCheckBox(QString(), false);
  fCheckBoxCaptions[pIndex] = pCaption;
}

void TQIVCheckBoxOpenDialog::SetCheckBoxCheckState(bool pChecked, int pIndex)
{
  while (fCheckBoxCheckStates.size() <= pIndex)
    AddCheckBox(QString(), false);
  fCheckBoxCheckStates[pIndex] = pChecked;
}

// Keeps FileName and the first entry of Files the same; further entries are left alone.
void TQIVCheckBoxOpenDialog::ReplaceChosenFile(const QString& pFileName)
{
  fFileName = pFileName;
  if (fFiles.isEmpty())
    fFiles.append(pFileName);
  else
    fFiles.front() = pFileName;
}

void TQIVCheckBoxOpenDialog::SetFileFilters(TFileFilters pValue)
{
  fQIVFileTypes = pValue;
  if (!fQIVFileTypes.Contains(fFileType))
    fFileType = ffUndefined;
}

void TQIVCheckBoxOpenDialog::SetFileType(TFileFilter pValue)
{
  fFileType = pValue;
  // ffUndefined means no kind and is therefore kept out of the set.
  if (pValue != ffUndefined)
    fQIVFileTypes.Include(pValue);
}

// Lists the kinds in the order of the enumeration; the running dialog puts the selected kind first
// instead.
QString TQIVCheckBoxOpenDialog::FileFilterString() const
{
  QStringList lFilters;
  for (const TFileFilter lKind : KindsOfFileFilters(fQIVFileTypes))
    lFilters.append(NameFilterOfKind(lKind));
  return lFilters.join(QStringLiteral(";;"));
}

void TQIVCheckBoxOpenDialog::SetFileFilterString(const QString& pMasks)
{
  TFileFilters lFilters;
  // Masks that belong to no known kind are dropped. If none is left the set is empty, and
  // PrepareFileTypes then offers all files.
  for (const QString& lMask : pMasks.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (const TFileFilter lKind = KindOfFileMask(lMask); lKind != ffUndefined)
      lFilters.Include(lKind);
  SetFileFilters(lFilters);
}

TFileFilter TQIVCheckBoxOpenDialog::GetSeletedFileType() const
{
  // Filter i in Qt's list was made from fShownFileTypes[i], so the position gives the kind. Before
  // PrepareFileTypes has run, the bounds check yields ffUndefined.
  const qsizetype lIndex = nameFilters().indexOf(selectedNameFilter());
  const TFileFilter lChosen = lIndex >= 0 && lIndex < fShownFileTypes.size() ? fShownFileTypes[lIndex] : ffUndefined;
  return lChosen == ffAllFiles || lChosen == ffUndefined ? fFileType : lChosen;
}

void TQIVCheckBoxOpenDialog::PrepareFileTypes()
{
  // selectNameFilter below takes the first filter, so the list must not be empty.
  if (fQIVFileTypes.IsEmpty())
    fQIVFileTypes = {ffAllFiles};
  fShownFileTypes = KindsOfFileFilters(fQIVFileTypes);
  if (fFileType != ffUndefined) {
    // Moves the selected kind to the front without listing it twice: kinds A, B, C with C selected
    // are shown as C, A, B.
    fShownFileTypes.removeAll(fFileType);
    fShownFileTypes.prepend(fFileType);
  }
  QStringList lFilters;
  for (const TFileFilter lKind : std::as_const(fShownFileTypes))
    lFilters.append(NameFilterOfKind(lKind));
  setNameFilters(lFilters);
  selectNameFilter(lFilters.front());
  // An extension that is already set wins, even if the selected kind has changed since.
  if (fDefaultExtension.isEmpty() && fFileType != ffAllFiles && fFileType != ffUndefined)
    fDefaultExtension = TFileFilterHelper::GetDefaultExtension(fFileType);
}

// Builds the controls anew from the fields in one container widget, so they can be removed
// together.
void TQIVCheckBoxOpenDialog::AddCustomControls()
{
  // A second Execute would otherwise stack another set of controls under the first. Deleting the
  // container also deletes its children and their connections.
  delete fCustomControls;
  fCustomControls = new QWidget(this);
  fCustomControls->setObjectName(QStringLiteral("CustomControls"));
  auto* lLayout = new QVBoxLayout(fCustomControls);
  lLayout->setContentsMargins(0, 0, 0, 0);

  if (!fRadioGroupCaptions.isEmpty()) {
    auto* lGroup = new QGroupBox(fCustomControls);
    lGroup->setObjectName(QStringLiteral("RadioGroup%1").arg(cRadioGroupId));
    auto* lGroupLayout = new QHBoxLayout(lGroup);
    auto* lButtons = new QButtonGroup(lGroup);
    for (int i = 0; i < fRadioGroupCaptions.size(); ++i) {
      auto* lRadio = new QRadioButton(fRadioGroupCaptions[i], lGroup);
      lRadio->setObjectName(QStringLiteral("RadioButton%1").arg(cRadioGroupId + 1 + i));
      // An index outside the captions leaves no button checked.
      lRadio->setChecked(i == fSelectedRadioGroupIndex);
      // The button's id is its index, so idClicked delivers the value to store.
      lButtons->addButton(lRadio, i);
      lGroupLayout->addWidget(lRadio);
    }
    connect(lButtons, &QButtonGroup::idClicked, this, [this](int pIndex) { fSelectedRadioGroupIndex = pIndex; });
    lLayout->addWidget(lGroup);
  }

  for (int i = 0; i < fCheckBoxCaptions.size(); ++i) {
    // A box without a caption gets no widget but keeps its place, so the second box is still index
    // 1 when only the first caption is empty.
    if (fCheckBoxCaptions[i].isEmpty())
      continue;
    auto* lBox = new QCheckBox(fCheckBoxCaptions[i], fCustomControls);
    lBox->setObjectName(QStringLiteral("CheckBox%1").arg(cCheckBoxId + i));
    // The stored state is set before the signal is connected, so only later changes are written
    // back.
    lBox->setChecked(GetCheckBoxCheckState(i));
    connect(lBox, &QCheckBox::toggled, this, [this, i](bool pChecked) { SetCheckBoxCheckState(pChecked, i); });
    lLayout->addWidget(lBox);
  }

  if (!fAdditionalActionsList.isEmpty()) {
    auto* lRow = new QHBoxLayout;
    for (int i = 0; i < fAdditionalActionsList.size(); ++i) {
      QAction* lAction = fAdditionalActionsList[i];
      // The list holds guarded pointers, which turn null when an action is destroyed; such an
      // entry is passed over.
      if (!lAction)
        continue;
      auto* lButton = new QPushButton(lAction->text(), fCustomControls);
      lButton->setObjectName(QStringLiteral("Action%1").arg(cActionId + i));
      // Push buttons in a dialog are auto-default, and Enter could then run the action instead of
      // accepting the file.
      lButton->setAutoDefault(false);
      connect(lButton, &QPushButton::clicked, lAction, &QAction::trigger);
      lRow->addWidget(lButton);
    }
    lRow->addStretch();
    lLayout->addLayout(lRow);
  }

  // Qt's own dialog lays its fields out on a grid: the controls go below, across it.
  if (auto* lGrid = qobject_cast<QGridLayout*>(layout()))
    lGrid->addWidget(fCustomControls, lGrid->rowCount(), 0, 1, lGrid->columnCount());
  else if (layout())
    layout()->addWidget(fCustomControls);
}

// Run on every Execute, so changes made to the fields between two runs take effect.
void TQIVCheckBoxOpenDialog::PrepareWindow()
{
  PrepareFileTypes();
  setOption(QFileDialog::DontResolveSymlinks, fOptions.Contains(fdoNoDereferenceLinks));
  setOption(QFileDialog::DontConfirmOverwrite, !fOptions.Contains(fdoOverWritePrompt));
  // The save dialog skips this and keeps AnyFile, which it needs to accept names that do not exist
  // yet.
  if (acceptMode() == QFileDialog::AcceptOpen)
    setFileMode(fOptions.Contains(fdoAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // The folder is set before the file: a bare name is then looked up in it, while a name with a
  // full path moves the dialog to its own folder. The other way round, the default folder would
  // override that path.
  if (!fDefaultFolder.isEmpty())
    setDirectory(fDefaultFolder);
  if (!fFileName.isEmpty())
    selectFile(fFileName);
  AddCustomControls();
}

bool TQIVCheckBoxOpenDialog::Execute()
{
  PrepareWindow();
  // After Cancel, Files is empty, but FileName keeps the value it had before.
  fFiles.clear();
  if (exec() != QDialog::Accepted)
    return false;
  fFiles = selectedFiles();
  fFileName = fFiles.isEmpty() ? QString() : fFiles.front();
  // The kind chosen from the list, for the record.
  const TFileFilter lChosen = GetSeletedFileType();
  // With all files chosen, GetSeletedFileType returns the earlier kind, so that kind stays. It is
  // undefined when none was set, and then there is nothing to store.
  if (lChosen != ffUndefined)
    fFileType = lChosen;
  return true;
}

bool TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(QWidget* pOwner, TQivSaveDialogProperties& pProperties,
                                                QAction* pCustomAction)
{
  TQIVCheckBoxOpenDialog lDialog(pOwner);
  lDialog.AssignProperties(pProperties);
  if (pCustomAction)
    lDialog.AdditionalActions().append(pCustomAction);
  // The record is written only below this point.
  if (!lDialog.Execute())
    return false;
  pProperties.FileName = lDialog.FileName();
  // Replaces the single name set above. Files /a/b.txt and /a/c d.txt give /a/b.txt;"/a/c d.txt",
  // and with this option even a single name with a blank comes back quoted.
  if (pProperties.Options.Contains(fdoAllowMultiSelect)) {
    QStringList lNames;
    for (const QString& lFile : lDialog.Files())
      lNames.append(DelimitedFileName(lFile));
    pProperties.FileName = lNames.join(QLatin1Char(';'));
  }
  pProperties.FileFilterSelected = lDialog.FileType();
  pProperties.CheckState1 = lDialog.GetCheckBoxCheckState(0);
  pProperties.CheckState2 = lDialog.GetCheckBoxCheckState(1);
  return true;
}

// --- TQIVCheckBoxSaveDialog -------------------------------------------------------------------

TQIVCheckBoxSaveDialog::TQIVCheckBoxSaveDialog(QWidget* pOwner)
    : TQIVCheckBoxOpenDialog(pOwner)
{
  // Overrides the open mode set by the base constructor; PrepareWindow tests the accept mode to
  // tell the two dialogs apart.
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
}

TQIVCheckBoxSaveDialog::TQIVCheckBoxSaveDialog(QWidget* pOwner, const TQivSaveDialogProperties& pProperties,
                                               QAction* pCustomAction)
    : TQIVCheckBoxSaveDialog(pOwner)
{
  AssignProperties(pProperties);
  if (pCustomAction)
    AdditionalActions().append(pCustomAction);
}

// Settles the kind in two steps: the chosen filter decides, and if it takes all files, the name
// does. The name is then checked against the masks of that kind.
bool TQIVCheckBoxSaveDialog::Execute()
{
  // The name is completed here, from the type chosen (the dialog has no suffix of its own).
  if (!TQIVCheckBoxOpenDialog::Execute())
    return false;
  const QString lName = FileName();
  const qsizetype lIndex = nameFilters().indexOf(selectedNameFilter());
  const QList<TFileFilter>& lShown = ShownFileTypes();
  // The filter is looked up again because GetSeletedFileType would hide a choice of all files
  // behind the earlier kind.
  const TFileFilter lChosen = lIndex >= 0 && lIndex < lShown.size() ? lShown[lIndex] : ffAllFiles;
  const TFileFilter lFirst = lShown.isEmpty() ? ffAllFiles : lShown.front();
  TFileFilter lType = lChosen;
  // Compares masks, not kinds, so a kind with the same masks as all files is treated like it.
  if (TFileFilterHelper::GetMasks(lChosen) == TFileFilterHelper::GetMasks(ffAllFiles)) {
    const TFileFilter lOfName = TFileFilterHelper::GetFileType(lName);
    // The kind of the typed name counts only if it is among those offered; otherwise the first one
    // shown is used, which is the selected kind if there was one.
    lType = lOfName != ffUndefined && FileFilters().Contains(lOfName) ? lOfName : lFirst;
  }
  // Replaces the kind that the inherited Execute stored.
  SetFileType(lType);
  // The first kind shown can itself be all files, which asks for no extension. For a CSV kind with
  // mask *.csv, "report" gets the default extension and "report.csv" stays as typed.
  if (lType != ffAllFiles && lType != ffSupported && !MatchesWildcardList(lName, TFileFilterHelper::GetMasks(lType))) {
    ReplaceChosenFile(TPath::EnsureFileExtension(lName, TFileFilterHelper::GetDefaultExtension(lType)));
  }
  return true;
}

// Builds a save dialog, so the call below runs the Execute that completes the name. The name goes
// back as it is, without quoting.
bool TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(QWidget* pOwner, TQivSaveDialogProperties& pProperties,
                                                QAction* pCustomAction)
{
  TQIVCheckBoxSaveDialog lDialog(pOwner, pProperties, pCustomAction);
  if (!lDialog.Execute())
    return false;
  pProperties.FileName = lDialog.FileName();
  pProperties.FileFilterSelected = lDialog.FileType();
  pProperties.CheckState1 = lDialog.GetCheckBoxCheckState(0);
  pProperties.CheckState2 = lDialog.GetCheckBoxCheckState(1);
  return true;
}
