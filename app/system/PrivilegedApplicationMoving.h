#pragma once

// What the uninstaller needs of the privileged helper: the kit's interface,
// which the helper client implements.

#include "operations/PrivilegedApplicationMoving.h"
