#pragma once
// A failure the system reported as an errno value, described in the system's own words
// ("No such file or directory", "Read-only file system", …).

#include "EntryActions/actionfailure.h"

ActionFailure systemFailure(int error);
