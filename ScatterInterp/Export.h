#pragma once

// Symbols of libScatterInterp that form its interface; everything else stays hidden.
#if defined(_WIN32)
#  if defined(SCATTERINTERP_BUILD)
#    define SI_API __declspec(dllexport)
#  else
#    define SI_API __declspec(dllimport)
#  endif
#else
#  define SI_API __attribute__((visibility("default")))
#endif
