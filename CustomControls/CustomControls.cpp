#include "CustomControls/CustomControls.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitCustomControlsResources() { Q_INIT_RESOURCE(CustomControls); }

void InitCustomControls()
{
    InitCustomControlsResources();
}
