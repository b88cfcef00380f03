// Setting and clearing environment variables in tests, on POSIX systems and
// on Windows alike.
#pragma once

#include <cstdlib>

// The variable that names the folder for temporary files, the first one that
// std::filesystem::temp_directory_path reads.
#if defined(_WIN32)
inline const char* const kTempFolderVariable = "TMP";
#else
inline const char* const kTempFolderVariable = "TMPDIR";
#endif

inline void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void ClearEnvironment(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");  // an empty value removes the variable
#else
    unsetenv(name);
#endif
}
