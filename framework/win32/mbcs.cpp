#include "framework/mbcs.h"

#include <windows.h>

bool framework::IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }
