// The table of embedded resources, generated at build time from resources/*.png.
#pragma once

#include "resources/embedded_resources.h"

extern const EmbeddedResource kEmbeddedResources[];
extern const int kEmbeddedResourceCount;
