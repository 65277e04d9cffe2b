/* The C compiler's layout of the C ABI's structs that the record declaration
 * (zelk_record_layout) does not cover, written as C# into the file that
 * argv[1] names: the .NET tests compare their blittable mirrors with it. */
#include <stddef.h>
#include <stdio.h>

#include "zelk/zelk.h"

static FILE* out;

static void entry(const char* type, const char* member, size_t offset, size_t size) {
  fprintf(out, "            new NativeLayoutEntry(\"%s\", \"%s\", %zu, %zu),\n", type, member, offset, size);
}

#define STRUCT(type) entry(#type, "", 0, sizeof(type))
#define MEMBER(type, member) entry(#type, #member, offsetof(type, member), sizeof(((type*)0)->member))

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT.cs\n", argv[0]);
    return 2;
  }
  out = fopen(argv[1], "w");
  if (out == NULL) {
    perror(argv[1]);
    return 1;
  }
  fputs(
      "// Made by the build (bindings/dotnet/tests/native_layout.c) from zelk.h; do not edit.\n"
      "namespace ZelkLib.Tests\n{\n    internal static class NativeLayout\n    {\n"
      "        internal static readonly NativeLayoutEntry[] Entries =\n        {\n",
      out);
  STRUCT(zelk_finding);
  MEMBER(zelk_finding, rule);
  MEMBER(zelk_finding, severity);
  MEMBER(zelk_finding, image);
  MEMBER(zelk_finding, field);
  MEMBER(zelk_finding, entry);
  MEMBER(zelk_finding, hasId);
  MEMBER(zelk_finding, id);
  MEMBER(zelk_finding, message);
  STRUCT(zelk_skipped_check);
  MEMBER(zelk_skipped_check, rule);
  MEMBER(zelk_skipped_check, image);
  MEMBER(zelk_skipped_check, reason);
  fputs("        };\n    }\n}\n", out);
  return fclose(out) == 0 ? 0 : 1;
}
