#pragma once

// Whether the privileged helper can be used: the kit's type, which the
// helper client produces.

#include "operations/PrivilegedHelperAvailability.h"
