// Forwards to this header's new place for the files that still include it here (control/,
// dialogs/ and the settings); goes once they name the new place.
#pragma once

#include "identity/core/command_records.h"
