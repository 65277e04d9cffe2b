/** @file
 * Symbol export for the zelk library, shared by its C and C++ headers.
 *
 * The shared library is built with hidden visibility; only declarations
 * marked ZELK_API are exported. A static build (ZELK_STATIC) marks nothing. */
#ifndef ZELK_EXPORT_H
#define ZELK_EXPORT_H

/** @def ZELK_API
 * Marks a declaration that the shared library exports and a program imports;
 * empty in a static build (ZELK_STATIC).
 *
 * @def ZELK_CALL
 * The calling convention of every C ABI function (zelk.h), named so that a
 * caller built with another default (MSVC's /Gz) and P/Invoke's
 * CallingConvention.Cdecl agree with it. Only 32-bit Windows has a choice. */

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

#if defined(_WIN32)
#define ZELK_CALL __cdecl
#else
#define ZELK_CALL
#endif

#endif /* ZELK_EXPORT_H */
