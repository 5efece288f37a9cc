#pragma once
// Which sub-facade kinds this build of the facade holds. The forward-looking, playback and
// web-service parts are compiled in once their classes are part of the tree; the build sets the
// flags (facade/CMakeLists.txt), so that every user is rebuilt when one arrives.

#ifndef ZELK_FACADE_HAS_FWD
#define ZELK_FACADE_HAS_FWD 0
#endif
#ifndef ZELK_FACADE_HAS_PLAYBACK
#define ZELK_FACADE_HAS_PLAYBACK 0
#endif
#ifndef ZELK_FACADE_HAS_WEBSERVICE
#define ZELK_FACADE_HAS_WEBSERVICE 0
#endif
