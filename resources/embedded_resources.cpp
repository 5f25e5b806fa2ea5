/*
 * Finds resources by a linear scan of the generated table, telling bitmaps (pixelSize 0) from icon
 * variants (any other pixelSize).
 */
#include "resources/embedded_resources.h"

#include <cstdlib>

#include "resources/embedded_resource_table.h"

const EmbeddedResource* findBitmapResource(int id) {
    for (int i = 0; i < kEmbeddedResourceCount; ++i) {
        const EmbeddedResource& resource = kEmbeddedResources[i];
        if (resource.id == id && resource.pixelSize == 0) return &resource;
    }
    return nullptr;
}

const EmbeddedResource* findIconResource(int id, int pixelSize) {
    const EmbeddedResource* best = nullptr;
    for (int i = 0; i < kEmbeddedResourceCount; ++i) {
        const EmbeddedResource& resource = kEmbeddedResources[i];
        if (resource.id != id || resource.pixelSize == 0) continue;
        if (best == nullptr) {
            best = &resource;
            continue;
        }
        int distance = std::abs(resource.pixelSize - pixelSize);
        int bestDistance = std::abs(best->pixelSize - pixelSize);
        // For example, with variants 16 and 32 and a request for 24, both are 8 away, so 32 wins.
        // The first variant seen becomes best without any distance check.
        if (distance < bestDistance || (distance == bestDistance && resource.pixelSize > best->pixelSize)) {
            best = &resource;
        }
    }
    return best;
}
