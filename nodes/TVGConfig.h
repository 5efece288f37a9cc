#pragma once

// What the data machines and the head pair's sidescan box offer to set the display and 7k
// chains' time-varied gain.
class TVGConfig {
public:
    virtual ~TVGConfig() = default;
    // dispTVG: the display chains; dataTVG: the live 7k chain.
    virtual void SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) = 0;
};
