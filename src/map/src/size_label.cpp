#include "plotmere/map/layout.h"
