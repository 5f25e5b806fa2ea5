/*
 * Holds the registered MediaHost, falling back to a do-nothing default when none is registered.
 */
#include "media/media_host.h"

namespace {

MediaHost silentHost;
MediaHost* registered = nullptr;

}  // namespace

void setMediaHost(MediaHost* host) {
    registered = host;
}

MediaHost& mediaHost() {
    return registered ? *registered : silentHost;
}
