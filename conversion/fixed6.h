// Fixed-point printing of coordinates, exactly as printf's "%f" in the "C" locale.
#pragma once

// Writes value with exactly six decimals, rounded as printf("%f") rounds the
// exact binary value (ties to even), a full stop as separator, no sign and no
// padding, whatever the process's locale. value must be in [0, 1e9).
// Writes at most kMaxFixed6Length characters, no NUL; returns the end.
char* FormatFixed6(double value, char* out);

constexpr int kMaxFixed6Length = 16;
