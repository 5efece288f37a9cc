#pragma once
// Registers with the side panel's item factory the creators of the panels that live in libraries
// above the settings panels (tags, peripheral controls). Called once, before the first page.

namespace zelk_gui_facade {

void RegisterGuiCreators();

}  // namespace zelk_gui_facade
