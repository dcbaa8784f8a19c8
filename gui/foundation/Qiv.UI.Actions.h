// The base of every action the program defines, and the ready-made actions of the "Help"
// category. An action does its work in ExecuteTarget and UpdateTarget, so it needs no
// handler; a handler set with SetOnExecute or SetOnUpdate runs instead of them. Triggering
// the QAction (menu, tool bar, shortcut) runs Execute. Main thread.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <functional>

// The hint of an action: what its tool tip and the status bar show of it.
void SetActionHint(QAction* pAction, const QString& pHint);

class TQivCustomAction : public QAction
{
  Q_OBJECT
  // The group the action belongs to ("Help"); the action searcher shows it as a heading.
  Q_PROPERTY(QString Category READ Category WRITE SetCategory)

public:
  using TExecuteHandler = std::function<void(TQivCustomAction* pSender)>;

  explicit TQivCustomAction(QObject* pOwner = nullptr);

  // The execute handler when one is set (true), else ExecuteTarget (true: an action of the
  // program handles every target).
  virtual bool Execute();
  // The update handler when one is set, else UpdateTarget.
  void Update();
  // Every target is this action's: the work is in ExecuteTarget and UpdateTarget.
  bool HandlesTarget(const QObject* pTarget) const;

  QString Category() const { return fCategory; }
  void SetCategory(const QString& pCategory) { fCategory = pCategory; }
  // An action that is disabled and left out of the action search while it has no execute
  // handler; false for the program's own actions.
  bool DisableIfNoHandler() const { return fDisableIfNoHandler; }
  void SetDisableIfNoHandler(bool pValue) { fDisableIfNoHandler = pValue; }
  bool HasExecuteHandler() const { return bool(fOnExecute); }
  void SetOnExecute(TExecuteHandler pHandler) { fOnExecute = std::move(pHandler); }
  void SetOnUpdate(TExecuteHandler pHandler) { fOnUpdate = std::move(pHandler); }

protected:
  virtual void ExecuteTarget() {}
  virtual void UpdateTarget() {}

private:
  QString fCategory;
  bool fDisableIfNoHandler = false;
  TExecuteHandler fOnExecute;
  TExecuteHandler fOnUpdate;
};

// The category, for any action: a TQivCustomAction's Category, else the dynamic property
// "Category" of a plain QAction (empty without one).
QString ActionCategory(const QAction* pAction);

// An action that opens a web address through the dialog host's web page opener.
class TQivCustomURLAction : public TQivCustomAction
{
  Q_OBJECT
  Q_PROPERTY(QString Url READ Url WRITE SetUrl)

public:
  explicit TQivCustomURLAction(QObject* pOwner = nullptr);

  QString Url() const { return fUrl; }
  // An address beginning with "www" (any case) gets "http://" in front; an action without
  // a caption is captioned "&Open %s" with the address, once.
  void SetUrl(const QString& pUrl);
  // The execute handler, then opens Url; false when no host opens web pages.
  bool Execute() override;

protected:
  // Enabled exactly when the address is longer than 5 characters.
  void UpdateTarget() override;

private:
  QString fUrl;
};

// An action that carries a value (not owned), with a handler that receives the action
// typed. Value is nullptr after construction.
template <class T>
class TQivAction : public TQivCustomAction
{
public:
  using TQivActionEvent = std::function<void(TQivAction<T>* pSender)>;

  explicit TQivAction(QObject* pOwner = nullptr)
      : TQivCustomAction(pOwner)
  {
  }

  T* Value() const { return fValue; }
  void SetValue(T* pValue) { fValue = pValue; }
  // Kept in the ordinary execute-handler slot, so Execute runs it like any handler.
  void SetOnExecute(TQivActionEvent pHandler)
  {
    TQivCustomAction::SetOnExecute(pHandler ? TExecuteHandler([pHandler](TQivCustomAction* pSender) {
      pHandler(static_cast<TQivAction<T>*>(pSender));
    })
                                            : TExecuteHandler());
  }

private:
  T* fValue = nullptr;
};

// Restarts the program elevated; invisible in a process that already runs as root.
class TRunAsAdminAction : public TQivCustomAction
{
  Q_OBJECT

public:
  explicit TRunAsAdminAction(QObject* pOwner = nullptr);

protected:
  void ExecuteTarget() override;
};

// Opens the product help at the action's help keyword (the online manual's page, through
// the web page opener).
class TShowHelpAction : public TQivCustomAction
{
  Q_OBJECT
  Q_PROPERTY(QString HelpKeyword READ HelpKeyword WRITE SetHelpKeyword)

public:
  explicit TShowHelpAction(QObject* pOwner = nullptr);

  QString HelpKeyword() const { return fHelpKeyword; }
  void SetHelpKeyword(const QString& pKeyword) { fHelpKeyword = pKeyword; }

protected:
  void ExecuteTarget() override;

private:
  QString fHelpKeyword;
};

// Opens the PDF manual beside the executable (its name with the extension ".PDF"); a
// missing manual is one error dialog.
class TShowPDFHelpAction : public TQivCustomAction
{
  Q_OBJECT

public:
  explicit TShowPDFHelpAction(QObject* pOwner = nullptr);

  // The manual's path: the executable's with the extension ".PDF".
  static QString ManualPath();

protected:
  void ExecuteTarget() override;
};

// Opens the knowledge base: one article (ArticleID) or, without one, its start page. The
// address is recomputed when the language changes and before each execution.
class TShowKnowledgeBaseAction : public TQivCustomURLAction
{
  Q_OBJECT
  Q_PROPERTY(QString ArticleID READ ArticleID WRITE SetArticleID)

public:
  explicit TShowKnowledgeBaseAction(QObject* pOwner = nullptr);

  QString ArticleID() const { return fArticleId; }
  void SetArticleID(const QString& pArticleId) { fArticleId = pArticleId; }
  bool Execute() override;

protected:
  // The application's language change (a translator installed or removed).
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void Retranslate();

  QString fArticleId;
};

// Opens the product page's list of changes.
class TShowChangesAction : public TQivCustomURLAction
{
  Q_OBJECT

public:
  explicit TShowChangesAction(QObject* pOwner = nullptr);
};

// Opens the product page's feature voting.
class TGiveFeedbackAction : public TQivCustomURLAction
{
  Q_OBJECT

public:
  explicit TGiveFeedbackAction(QObject* pOwner = nullptr);
};

// Hands pUrl to the dialog host's web page opener (IQivWebPageHost); false when the host
// opens no pages.
bool OpenAddressThroughHost(const QString& pUrl);

// Gives pAction the key pShortCut: as its shortcut when it has none, else as one more
// (secondary) shortcut; the main one stays.
void AddActionShortCut(QAction* pAction, const QKeySequence& pShortCut);
