#pragma once
// Set-up of the custom-controls library. Every program that shows the GUI calls
// InitCustomControls once, after the application object exists and before the first widget:
// the library is static, so its resources (the pictures of CustomControls.qrc) are registered
// only by this call.

void InitCustomControls();
