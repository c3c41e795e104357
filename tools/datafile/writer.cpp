#include "datafile/writer.h"
