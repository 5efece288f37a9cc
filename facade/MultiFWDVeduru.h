#pragma once
// One head of a forward-looking head pair: an FWDVeduru that shares one range setting with the
// other head's sub-facade, which it knows only weakly. The secondary's range is the shared range
// less its offset, and its record shows the shared range again.

#include "facade/FWDVeduru.h"

#include <memory>

namespace zelk_gui_facade {

class MultiFWDVeduru : public FWDVeduru {
    Q_OBJECT
public:
    explicit MultiFWDVeduru(std::shared_ptr<GUIProtege> protege);
    ~MultiFWDVeduru() override;

    // The FWDVeduru machine; each new connection of this head re-sends the shared range once the
    // partner is in sync.
    void _CreateMachine(const std::shared_ptr<ConnectionRequest>& request) override;
    void SetPartner(std::weak_ptr<MultiFWDVeduru> partner) { m_partner = std::move(partner); }
    void SetRangeOffset(double offset) { m_rangeOffset = offset; }
    double GetRangeOffset() const { return m_rangeOffset; }

    // The range less each head's offset, to both heads.
    void ChangeLowerFilter(double range) override;
    // The record with the stop range shown as the shared range.
    FWDState GetFWDState() override;

protected:
    // The primary re-sends its stop range to both heads; the secondary lets the primary do it.
    void _ResyncRange();
    void _OnMachineConnected();

private:
    std::weak_ptr<MultiFWDVeduru> m_partner;
    double m_rangeOffset = 0.0;
    bool m_resyncPending = false;  // asked before the first setup copy: runs on its arrival
};

// The two sub-facades of a forward-looking pair, primary first.
struct FWDPair {
    std::shared_ptr<MultiFWDVeduru> primary;
    std::shared_ptr<MultiFWDVeduru> secondary;
};

// Creates the pair's sub-facades under their proteges, connects the first to the request's primary
// head and the second to its secondary head (sharing the request's 7k port counter), links them to
// each other and gives the second the range offset 1.0. Empty for an empty request.
FWDPair ConnectFWDPair(const std::shared_ptr<GUIProtege>& primaryProtege,
                       const std::shared_ptr<GUIProtege>& secondaryProtege,
                       const std::shared_ptr<ConnectionRequest>& request);

}  // namespace zelk_gui_facade
