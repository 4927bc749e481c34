// "PTemp.tmp" named in a comment is no fault.
#include "other/ptemp.h"
const char* const kName = "ptemp.TMP";
