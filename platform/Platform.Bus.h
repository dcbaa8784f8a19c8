// D-Bus for the code that talks to the desktop's and the system's services without windows
// (the user's service manager, Avahi). Qt DBus and what it brings (libdbus-1, libsystemd
// with libgcrypt and the compressors; about 1 MB of resident memory) are not linked: a
// module of our own that links them (libkorvalin_dbus.so in lib/korvalin beside the
// executables' folder, never a path from outside) is loaded when a run first connects.
//
// Messages carry Qt's plain values: object paths, signatures and the variants of a reply
// arrive as the QString or the value they hold; a structure or an array of structures
// arrives as an invalid QVariant.
//
// Threads: a connection is used by the thread that made it; its handlers run on a thread
// of the connection's own (made with the first Subscribe or CallWithCallback).
#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

struct TBusMessage
{
  enum TType { bmCall, bmReply, bmError, bmSignal };
  TType Type = bmCall;
  QString Service; // the destination of a call, the sender of a reply or a signal
  QString Path;
  QString Interface;
  QString Member;
  QVariantList Arguments;
  QString ErrorName; // an error's name and text
  QString ErrorMessage;

  static TBusMessage MethodCall(const QString& pService, const QString& pPath, const QString& pInterface,
                                const QString& pMember, const QVariantList& pArguments = {})
  {
    TBusMessage lMessage;
    lMessage.Service = pService;
    lMessage.Path = pPath;
    lMessage.Interface = pInterface;
    lMessage.Member = pMember;
    lMessage.Arguments = pArguments;
    return lMessage;
  }
  bool IsError() const { return Type == bmError; }
};

using TBusHandler = std::function<void(const TBusMessage&)>;

class IBusConnection
{
public:
  virtual ~IBusConnection() = default;

  virtual bool IsConnected() const = 0;
  // The text of the last error the connection had (the failed connect's, a subscription's).
  virtual QString LastErrorMessage() const = 0;
  // Sends pCall and blocks up to pTimeOutMs (-1: the bus's default) for the answer: the
  // reply, or an error message (the time-out's too).
  virtual TBusMessage Call(const TBusMessage& pCall, int pTimeOutMs = -1) = 0;
  // Whether the bus has a name pService; false when it cannot tell.
  virtual bool IsServiceRegistered(const QString& pService) = 0;
  // Hands the signals pMember of pInterface from pService at pPath (empty: any path) to
  // pHandler on the connection's thread; false when the bus refused the match.
  virtual bool Subscribe(const QString& pService, const QString& pPath, const QString& pInterface,
                         const QString& pMember, TBusHandler pHandler) = 0;
  // Sends pCall without waiting; its reply or its error (the time-out's after pTimeOutMs)
  // goes to pHandler on the connection's thread. False when it could not be sent.
  virtual bool CallWithCallback(const TBusMessage& pCall, TBusHandler pHandler, int pTimeOutMs) = 0;
  // Returns once the handlers have run for everything the connection received before now.
  virtual void Flush() = 0;
};

// The session bus of the process (shared with every other user of the module), or a
// connection of its own to the bus at pAddress ("unix:path=..."), which the object closes.
// Null with the reason in pError when the module cannot be loaded; otherwise a connection,
// which may be disconnected (IsConnected, LastErrorMessage).
std::unique_ptr<IBusConnection> ConnectToSessionBus(QString& pError);
std::unique_ptr<IBusConnection> ConnectToBus(const QString& pAddress, QString& pError);
