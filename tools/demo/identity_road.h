// The identity service's road as the portal drives it: initialise, restore a user from a
// certificate backup, log in, make a login token and verify it, sign a text, back the
// certificate up, change the password, delete the user, uninitialise.
#pragma once

#include <string>

#include "platform/machine/machine.h"

// files: the host folder with user.p12 (a backup under the login password) and ca.der (the
// issuing CA). Prints each step's code and message; returns the number of failed steps.
int RunIdentityRoad(plat::Machine& machine, const std::string& files,
                    const std::string& login_password);
