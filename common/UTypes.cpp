/*
 * Defines the shared run state: no destination folder, no product selected.
 */
#include "common/UTypes.h"

std::string RootPath;
int32_t CurrentProduct = 0;
