#pragma once

#include "ConnectionSettings.h"

#include <optional>

// Whether the workstation has a usable network for reaching the account database. Asked
// before any database work at login. The embedded database needs none and always answers true.
// A server connection asks the system's network information and, where that gives no answer,
// looks for an interface that is up, not a loopback and has an address.
bool isInternetConnected(const ConnectionSettings &settings);

// Tests force the answer for server connections; an empty value asks the system again.
void setInternetConnectedOverride(std::optional<bool> answer);
