/*
 * Keeps two forward-looking heads on one shared range: a range set on either head goes to both
 * machines, each less its own offset, and is read back with the offset added. A head that connects
 * while its partner is connected starts a resync, which the head with privilege 0 carries out from
 * its last stop range. If no setup copy has arrived by then, the resync waits for a later setup
 * change. ConnectFWDPair builds the two objects and links them through weak pointers, so the
 * caller has to hold the returned pair.
 */
#include "facade/MultiFWDVeduru.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "model/ISonarSetup.h"
#include "machines/SonarDataMachine.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& MultiFWDVeduruLog() { return log4cpp::Category::getInstance("MultiFWDVeduru"); }
}  // namespace

MultiFWDVeduru::MultiFWDVeduru(std::shared_ptr<GUIProtege> protege) : FWDVeduru(std::move(protege)) {}

MultiFWDVeduru::~MultiFWDVeduru() { m_partner.reset(); }

void MultiFWDVeduru::_CreateMachine(const std::shared_ptr<ConnectionRequest>& request)
{
    if (!request)
        return;
    FWDVeduru::_CreateMachine(request);
    if (!m_machine)
        return;
    connect(m_machine.get(), &SonarDataMachine::MachineConnected, this,
            [this](std::shared_ptr<SonarDataMachine>) { _OnMachineConnected(); });
    // After the sub-facade's own handler, which keeps the setup copy.
    connect(m_machine->GetSonarStateManager(), &StateManager::SonarSetupChanged, this,
            [this](std::shared_ptr<ISonarSetup>, SonarSetupHint::EnumType) {
                // Runs only for a resync put off by _ResyncRange; the flag is cleared first, so
                // one postponed request leads to one resync and later setup changes pass by.
                if (!m_resyncPending || !_HasSetupCopy())
                    return;
                m_resyncPending = false;
                _Guard("_ResyncRange", [&] { _ResyncRange(); });
            });
}

void MultiFWDVeduru::_OnMachineConnected()
{
    _Guard("_OnMachineConnected", [&] {
        const std::shared_ptr<MultiFWDVeduru> partner = m_partner.lock();
        // The head that connects first finds its partner unconnected and sends nothing; the
        // connection of the second one starts the resync for both.
        if (partner && partner->m_machine && partner->m_machine->IsConnected())
            _ResyncRange();
    });
}

void MultiFWDVeduru::_ResyncRange()
{
    if (!m_machine || !m_machine->GetSonarInfo())
        return;
    if (m_machine->GetSonarInfo()->GetPrivilege() == 0) {
        if (!_HasSetupCopy()) {
            // The stop range is not known yet: 0 would go to both heads.
            MultiFWDVeduruLog().info("MultiFWDVeduru::_ResyncRange: waiting for the first setup");
            m_resyncPending = true;
            return;
        }
        const double range = _LastStopRange();
        MultiFWDVeduruLog().info("MultiFWDVeduru::_ResyncRange: %g to both heads", range);
        ChangeLowerFilter(range);
        return;
    }
    // A head without privilege 0 leaves the work to its partner; if that has gone, nothing is
    // sent.
    if (const std::shared_ptr<MultiFWDVeduru> partner = m_partner.lock())
        partner->_ResyncRange();
}

void MultiFWDVeduru::ChangeLowerFilter(double range)
{
    // With offsets 0 and 1.0 a shared range of 50 sends 50 to the first head and 49 to the second;
    // GetFWDState turns the second's 49 back into 50.
    _Machine("ChangeLowerFilter", [&](SonarDataMachine& m) { m.ChangeLowerFilter(range - m_rangeOffset); });
    const std::shared_ptr<MultiFWDVeduru> partner = m_partner.lock();
    if (!partner || !partner->m_machine)
        return;
    const double offset = partner->m_rangeOffset;
    _Guard("ChangeLowerFilter", [&] { partner->m_machine->ChangeLowerFilter(range - offset); });
}

FWDState MultiFWDVeduru::GetFWDState()
{
    FWDState state = FWDVeduru::GetFWDState();
    state.stopRange += m_rangeOffset;
    return state;
}

FWDPair ConnectFWDPair(const std::shared_ptr<GUIProtege>& primaryProtege,
                       const std::shared_ptr<GUIProtege>& secondaryProtege,
                       const std::shared_ptr<ConnectionRequest>& request)
{
    FWDPair pair;
    if (!request)
        return pair;
    pair.primary = std::make_shared<MultiFWDVeduru>(primaryProtege);
    pair.secondary = std::make_shared<MultiFWDVeduru>(secondaryProtege);
    pair.primary->_CreateMachine(request->PrimaryOnly());
    pair.secondary->_CreateMachine(request->SecondaryOnly());
    pair.primary->SetPartner(pair.secondary);
    pair.secondary->SetPartner(pair.primary);
    pair.secondary->SetRangeOffset(1.0);
    return pair;
}

}  // namespace zelk_gui_facade

#include "moc_MultiFWDVeduru.cpp"
