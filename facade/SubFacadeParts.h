#pragma once
// Which sub-facade kinds this build of the facade holds. The forward-looking, playback and
// web-service parts are compiled in once their classes are part of the tree.

#if __has_include("facade/FWDVeduru.h") && __has_include("facade/MultiFWDVeduru.h") && \
    __has_include("facade/SelectedFWDVeduru.h") && __has_include("facade/api/IFWD.h")
#define ZELK_FACADE_HAS_FWD 1
#else
#define ZELK_FACADE_HAS_FWD 0
#endif

#if __has_include("facade/PlaybackVeduru.h") && __has_include("facade/SelectedPlaybackVeduru.h") && \
    __has_include("facade/api/IPlayback.h")
#define ZELK_FACADE_HAS_PLAYBACK 1
#else
#define ZELK_FACADE_HAS_PLAYBACK 0
#endif

#if __has_include("remote/WebService.h") && __has_include("remote/BranchProviderProxy.h") && \
    __has_include("facade/api/LiveVeduruEntries.h")
#define ZELK_FACADE_HAS_WEBSERVICE 1
#else
#define ZELK_FACADE_HAS_WEBSERVICE 0
#endif
