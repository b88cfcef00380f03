// The system's own integer and handle types that the host interface uses.
// On Windows they come from windows.h, so that the host's declarations and
// any Windows code in one translation unit agree; elsewhere they are
// declared here with the same sizes.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
typedef unsigned int DWORD;
typedef unsigned int UINT;
typedef unsigned short WORD;
typedef void* HINSTANCE;
#endif
