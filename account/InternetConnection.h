#pragma once

#include "ConnectionSettings.h"

// Whether the account database can be reached from this workstation, asked at login before any
// statement is sent. The embedded database is always there. For a server the answer is whether
// it takes a connection on its host and port within the connect time-out: a LAN without a
// default route, or interfaces the desktop's network manager does not manage, still reach a
// server that answers, and a network that is up does not help when the server does not.
bool isInternetConnected(const ConnectionSettings &settings);
