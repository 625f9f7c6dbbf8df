// The exports of the stage module.
#include "pelorixexports.h"
