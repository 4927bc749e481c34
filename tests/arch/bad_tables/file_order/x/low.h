#include "x/high.h"
