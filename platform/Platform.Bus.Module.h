// The entry point of the D-Bus module (Platform.Bus.Module.cpp), which Platform.Bus.cpp
// loads: a connection to the session bus (pSession) or to the bus at pAddress; the caller
// owns it.
#pragma once

#include "platform/Platform.Bus.h"

using TConnectBusEntry = IBusConnection* (*)(bool pSession, const QString& pAddress);
constexpr char cConnectBusEntryName[] = "KorvalinConnectToBus";
