// setenv/unsetenv for the test seams on Windows, where the C runtime names
// them _putenv_s; _putenv_s also updates the environment block that the
// Win32 backend reads with GetEnvironmentVariableW.
#pragma once

#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "") == 0 ? 0 : -1;
}
