#pragma once
// The static-gain, spreading and absorption sliders shared by the TVG and backscatter panels.

class EditableDoubleSlider;

constexpr double kMaximumAbsorption = 200;  // dB/km

// Names, units, ranges and steps of the three sliders (absorption in dB/km).
void ConfigureTVGSliders(EditableDoubleSlider* gain, EditableDoubleSlider* spreading,
                         EditableDoubleSlider* absorption);
