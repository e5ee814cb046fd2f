#include "cli/console.h"

#include <cstdio>

void PrintErrorLine(const char* line) { std::fprintf(stderr, "%s\n", line); }
