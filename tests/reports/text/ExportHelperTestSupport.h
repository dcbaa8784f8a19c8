// Test doubles of the export helper's tests: exporters registered in the container under a
// key that record what they were made with and asked to do, presenters of each kind, a
// dialog host that records the dialogs and answers their default button, and remembered
// answers.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "reports/text/Qiv.DoNotAskAgain.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include <QHash>
#include <QList>
#include <QVariantList>
#include <mutex>

namespace ExportHelperTest {

// What the fake exporters were made with and asked to do, process-wide.
struct TExporterRecord
{
  QString Key;
  QVariantList Arguments;
  int Exports = 0;
  int Disposes = 0;
  TExportSettings Settings;
};

inline std::mutex& RecordLock()
{
  static std::mutex lLock;
  return lLock;
}

inline QList<TExporterRecord>& Records()
{
  static QList<TExporterRecord> lRecords;
  return lRecords;
}

class TFakeExport : public TDisposableObject, public virtual IExportMaster
{
public:
  // The container's default form (the registrations below delegate to the keyed one).
  explicit TFakeExport(const QVariantList& pArguments)
      : TFakeExport(QString(), pArguments)
  {
  }
  TFakeExport(const QString& pKey, const QVariantList& pArguments)
  {
    std::lock_guard lGuard(RecordLock());
    fIndex = Records().size();
    Records().append({pKey, pArguments, 0, 0, {}});
  }
  void PerformExport(const TExportSettings& pExportSettings) override
  {
    std::lock_guard lGuard(RecordLock());
    Records()[fIndex].Exports++;
    Records()[fIndex].Settings = pExportSettings;
  }
  void Dispose() override
  {
    std::lock_guard lGuard(RecordLock());
    Records()[fIndex].Disposes++;
  }

private:
  qsizetype fIndex = 0;
};

// Registers a recording exporter under every key the helper asks for.
inline void RegisterFakeExporters()
{
  {
    std::lock_guard lGuard(RecordLock());
    Records().clear();
  }
  for (const char* lKey :
       {"txt", "html", "csv", "xml.zip", "pdf", "sqlite", "xlsx", "EMAIL", "EMAILHTML", "EMAILTEXT"}) {
    const QString lName = QString::fromLatin1(lKey);
    TQivGlobalContainer::RegisterType<IExportMaster, TFakeExport>(lName).DelegateTo(
        [lName](const QVariantList& pArguments) -> Ref<IInterface> {
          return Ref<IExportMaster>(Make<TFakeExport>(lName, pArguments));
        });
  }
  TQivGlobalContainer::Build();
}

inline TExporterRecord LastRecord()
{
  std::lock_guard lGuard(RecordLock());
  return Records().isEmpty() ? TExporterRecord{} : Records().last();
}

// A presenter of one or more kinds, with a title.
class TFakePresenter : public TDisposableObject,
                       public virtual IPresenter<IHierarchicalElement>,
                       public virtual IHasTitle
{
public:
  explicit TFakePresenter(QString pTitle)
      : fTitle(std::move(pTitle))
  {
  }
  void Dispose() override {}
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel) override {}
  Ref<IPresenterManager<IHierarchicalElement>> GetPresenterManager() override { return nullptr; }
  QString GetTitle() override { return fTitle; }
  QString GetSubTitle() override { return QString(); }

private:
  QString fTitle;
};

class TFakeChart : public TFakePresenter, public virtual IChartPresenter
{
  using TFakePresenter::TFakePresenter;
};
class TFakeList : public TFakePresenter, public virtual IListPresenter
{
  using TFakePresenter::TFakePresenter;
};
class TFakeTree : public TFakePresenter,
                  public virtual IDirectoryTreeBasePresenter,
                  public virtual IFormatterViewStateProvider
{
public:
  using TFakePresenter::TFakePresenter;
  bool HasViewState(const Ref<IMetaDataFormatter>&, TViewState) override { return true; }
};

// Records every dialog and answers the default button of task dialogs.
class TRecordingDialogHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    std::lock_guard lGuard(fLock);
    fErrors.append(pTitle.isEmpty() ? pMessage : pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    std::lock_guard lGuard(fLock);
    fTaskDialogs.append(pProperties);
    return pProperties.DefaultButton;
  }
  QStringList Errors()
  {
    std::lock_guard lGuard(fLock);
    return fErrors;
  }
  QList<TTaskDialogProperties> TaskDialogs()
  {
    std::lock_guard lGuard(fLock);
    return fTaskDialogs;
  }

private:
  std::mutex fLock;
  QStringList fErrors;
  QList<TTaskDialogProperties> fTaskDialogs;
};

// Installs a recording host for the life of the object.
class TInstalledDialogHost
{
public:
  TInstalledDialogHost()
      : fHost(Make<TRecordingDialogHost>())
  {
    TDialog::SetHost(fHost);
  }
  ~TInstalledDialogHost() { TDialog::SetHost(nullptr); }
  TInstalledDialogHost(const TInstalledDialogHost&) = delete;
  TInstalledDialogHost& operator=(const TInstalledDialogHost&) = delete;
  TRecordingDialogHost& operator*() { return *fHost; }
  TRecordingDialogHost* operator->() { return fHost.get(); }

private:
  Ref<TRecordingDialogHost> fHost;
};

// Remembered answers, process-wide.
inline QHash<QString, int32_t>& Answers()
{
  static QHash<QString, int32_t> lAnswers;
  return lAnswers;
}

class TFakeAnswers : public TInterfacedObject, public virtual IDoNotAskAgainList
{
public:
  bool TryGetAnswer(const QString& pKey, int32_t& pAnswer) override
  {
    const auto lIt = Answers().constFind(pKey);
    if (lIt == Answers().constEnd())
      return false;
    pAnswer = lIt.value();
    return true;
  }
};

inline void RegisterAnswers(const QHash<QString, int32_t>& pAnswers)
{
  Answers() = pAnswers;
  TQivGlobalContainer::RegisterType<IDoNotAskAgainList, TFakeAnswers>();
  TQivGlobalContainer::Build();
}

} // namespace ExportHelperTest
