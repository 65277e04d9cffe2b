// Symbol export for the zelk library.
//
// The shared library is built with hidden visibility; only declarations marked
// ZELK_API are exported. A static build (ZELK_STATIC) marks nothing.
#pragma once

#if defined(ZELK_STATIC)
#define ZELK_API
#elif defined(_WIN32)
#if defined(ZELK_BUILDING)
#define ZELK_API __declspec(dllexport)
#else
#define ZELK_API __declspec(dllimport)
#endif
#else
#define ZELK_API __attribute__((visibility("default")))
#endif
