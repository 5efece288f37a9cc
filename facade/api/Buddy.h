#pragma once
// How a panel or dialog binds itself to a position sub-facade and hears about its changes: the
// buddy holds the sub-facade weakly, listens through a relay object, fills itself once on
// binding, and hands the records it re-reads to hooks the panel overrides.

#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IApplanixVeduru.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/IVeduruSignals.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <vector>

namespace zelk_gui_facade {

class IVeduruChangeHandler {
public:
    virtual ~IVeduruChangeHandler() = default;
    virtual void OnVeduruChanged(VeduruHint hint) = 0;
    virtual void OnINSChanged(INSHint hint) = 0;
    virtual void OnApplanixChanged(ApplanixHint hint) = 0;
};

// The QObject end of a buddy's connections: passes each hint to its handler.
class VeduruChangeReceiver : public QObject {
    Q_OBJECT
public:
    explicit VeduruChangeReceiver(IVeduruChangeHandler* handler) : m_handler(handler) {}
    ~VeduruChangeReceiver() override = default;

    void OnVeduruChanged(VeduruHint hint) { m_handler->OnVeduruChanged(hint); }
    void OnINSChanged(INSHint hint) { m_handler->OnINSChanged(hint); }
    void OnApplanixChanged(ApplanixHint hint) { m_handler->OnApplanixChanged(hint); }

private:
    IVeduruChangeHandler* m_handler;
};

template <class I>
class Buddy : public IVeduruChangeHandler {
public:
    Buddy() : receiver(std::make_unique<VeduruChangeReceiver>(this)) {}
    ~Buddy() override { _Disconnect(); }

    void OnVeduruChanged(VeduruHint hint) override { OnVeduruHint(hint); }
    void OnINSChanged(INSHint hint) override { OnINSHint(hint); }
    void OnApplanixChanged(ApplanixHint hint) override { OnApplanixHint(hint); }

    // Binds to m (an empty pointer only unbinds) and fills the buddy at once.
    virtual void SetVeduru(std::shared_ptr<I> m)
    {
        // The held connections go whether or not the old sub-facade still lives: its emitter may
        // outlive it.
        _Disconnect();
        veduru = m;
        if (!m || !m->signalEmitter)
            return;
        IVeduruSignals* e = m->signalEmitter;
        VeduruChangeReceiver* r = receiver.get();
        connections.push_back(
            QObject::connect(e, &IVeduruSignals::VeduruChanged, r, &VeduruChangeReceiver::OnVeduruChanged));
        connections.push_back(QObject::connect(e, &IVeduruSignals::INSChanged, r, &VeduruChangeReceiver::OnINSChanged));
        connections.push_back(
            QObject::connect(e, &IVeduruSignals::ApplanixChanged, r, &VeduruChangeReceiver::OnApplanixChanged));
        OnVeduruHint(VeduruHint(VeduruHint::AllChanged));
        OnINSHint(INSHint(~uint64_t(0)));
        OnApplanixHint(ApplanixHint(~uint64_t(0)));
    }
    virtual void OnVeduruHint(VeduruHint) {}
    virtual void OnINSHint(INSHint) {}
    virtual void OnApplanixHint(ApplanixHint) {}

    std::shared_ptr<I> GetVeduru() const { return veduru.lock(); }

protected:
    std::weak_ptr<I> veduru;
    std::unique_ptr<VeduruChangeReceiver> receiver;

private:
    void _Disconnect()
    {
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
        connections.clear();
    }
    std::vector<QMetaObject::Connection> connections;
};

class ApplanixBuddy : public Buddy<IApplanixVeduru> {
public:
    void OnApplanixHint(ApplanixHint hint) override
    {
        if (!hint.Has(ApplanixHint::GuiChanged))
            return;
        const auto v = GetVeduru();
        OnApplanixGUIChanged(v ? v->GetApplanixGUI() : ApplanixGUI());
    }
    virtual void OnApplanixGUIChanged(const ApplanixGUI&) {}
};

class ApplanixStatusBuddy : public Buddy<IApplanixStatusVeduru> {
public:
    void OnApplanixHint(ApplanixHint hint) override
    {
        if (!hint.Has(ApplanixHint::StatusChanged))
            return;
        const auto v = GetVeduru();
        OnApplanixStatusChanged(v ? v->GetApplanixStatus() : ApplanixStatusInfo());
    }
    virtual void OnApplanixStatusChanged(const ApplanixStatusInfo&) {}
};

// Refreshes on the hint values 1 and 2 only, so not on the all-bits call of SetVeduru.
class INSBuddy : public Buddy<IINSVeduru> {
public:
    void OnINSHint(INSHint hint) override
    {
        const auto v = GetVeduru();
        if (hint.bits == INSHint::ConnectionChanged)
            OnINSConnectionChanged(v ? v->GetConnectionInfo() : INSConnectionInfo());
        else if (hint.bits == INSHint::StatusInfoChanged)
            OnINSStatusInfoChanged(v ? v->GetStatusInfo() : INSStatusInfo());
    }
    virtual void OnINSConnectionChanged(const INSConnectionInfo&) {}
    virtual void OnINSStatusInfoChanged(const INSStatusInfo&) {}
};

}  // namespace zelk_gui_facade
