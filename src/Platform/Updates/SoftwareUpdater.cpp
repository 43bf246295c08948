#include "SoftwareUpdater.h"
