#include "frontend/job_files.h"
