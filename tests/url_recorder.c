/* Stands in for the web browser in the tests of the link label: appends
   every argument after the first to the file named by the first, one a
   line, and ends. */
#include <stdio.h>

int main(int argc, char** argv) {
  FILE* out;
  int i;
  if (argc < 2) return 2;
  out = fopen(argv[1], "ab");
  if (!out) return 1;
  for (i = 2; i < argc; ++i) fprintf(out, "%s\n", argv[i]);
  return fclose(out) == 0 ? 0 : 1;
}
