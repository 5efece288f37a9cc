/*
 * Connects a GUI consumer to one object of type T and turns that object's change signals into
 * calls of virtual hooks. Two compile-time traits decide whether the INS and Applanix connections
 * are compiled in, so T may lack those getters. The object is held weakly: each lambda locks it,
 * tests the hint's bits, reads the current record through a getter and passes it to the matching
 * hook. SetVeduru drives the whole cycle, from the detach hook to the new connections.
 */
#pragma once
// Binds a panel or dialog to the selected bathymetric sub-facade: it hears the sub-facade's
// signals directly, re-reads the record a hint names and hands it to the hook the panel
// overrides; rebinding detaches from the old sub-facade first. GUI thread.

#include "facade/api/BathyRecords.h"
#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IApplanixVeduru.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <type_traits>
#include <utility>

namespace zelk_gui_facade {

namespace buddy_detail {
// The primary template answers false and is the fallback. The specialisation below wins when both
// getters compile on an lvalue T; a type with just one of the two still counts as having none.
template <class T, class = void>
struct HasINS : std::false_type {};
template <class T>
struct HasINS<T, std::void_t<decltype(std::declval<T&>().GetConnectionInfo()),
                             decltype(std::declval<T&>().GetStatusInfo())>> : std::true_type {};
template <class T, class = void>
struct HasApplanix : std::false_type {};
template <class T>
struct HasApplanix<T, std::void_t<decltype(std::declval<T&>().GetApplanixGUI()),
                                  decltype(std::declval<T&>().GetApplanixStatus())>> : std::true_type {};
}  // namespace buddy_detail

template <class T>
class BathyBuddy {
public:
    BathyBuddy() = default;
    BathyBuddy(const BathyBuddy&) = delete;
    BathyBuddy& operator=(const BathyBuddy&) = delete;
    // Cuts the connections because their lambdas capture this. OnVeduruDetached is not called
    // here: by now the derived part, with its overrides, is already destroyed.
    virtual ~BathyBuddy() { _Disconnect(); }

    virtual void OnVeduruAttached(std::shared_ptr<T>) {}
    virtual void OnVeduruDetached(std::shared_ptr<T>) {}
    virtual void OnINSConnectionChanged(INSConnectionInfo) {}
    virtual void OnINSStatusInfoChanged(INSStatusInfo) {}
    virtual void OnApplanixGUIChanged(ApplanixGUI) {}
    virtual void OnApplanixStatusChanged(ApplanixStatusInfo) {}
    virtual void OnBathyStateChanged(BathyState) {}
    virtual void OnOptionsChanged(OptionsSettings) {}
    virtual void OnSonarStatusInfoChanged(SonarStatusInfo) {}

    void SetVeduru(std::shared_ptr<T> m)
    {
        // The detach hook runs while the old connections still stand. If the old object has
        // already been destroyed, the lock gives null and the hook is skipped.
        if (auto old = veduru.lock())
            OnVeduruDetached(old);
        _Disconnect();
        veduru = m;
        if (!m)
            return;
        // Connecting replays no earlier signal, so this hook is where a panel can read its first
        // values. It runs before the connections below exist.
        OnVeduruAttached(m);
        T* target = m.get();
        // The sub-facade itself is the context: the connections end with it.
        if constexpr (buddy_detail::HasINS<T>::value) {
            connections[0] = QObject::connect(target, &IVeduruSignals::INSChanged, target, [this](INSHint h) {
                if (auto v = veduru.lock()) {
                    if (h.Has(INSHint::ConnectionChanged))
                        OnINSConnectionChanged(v->GetConnectionInfo());
                    if (h.Has(INSHint::StatusInfoChanged))
                        OnINSStatusInfoChanged(v->GetStatusInfo());
                }
            }, Qt::DirectConnection);
        }
        if constexpr (buddy_detail::HasApplanix<T>::value) {
            connections[1] = QObject::connect(target, &IVeduruSignals::ApplanixChanged, target, [this](ApplanixHint h) {
                if (auto v = veduru.lock()) {
                    if (h.Has(ApplanixHint::GuiChanged))
                        OnApplanixGUIChanged(v->GetApplanixGUI());
                    if (h.Has(ApplanixHint::StatusChanged))
                        OnApplanixStatusChanged(v->GetApplanixStatus());
                }
            }, Qt::DirectConnection);
        }
        connections[2] = QObject::connect(target, &IVeduruSignals::BathyChanged, target, [this](BathyHint h) {
            if (auto v = veduru.lock()) {
                if (h.Has(BathyHint::AllChanged))
                    OnBathyStateChanged(v->GetBathyState());
                if (h.Has(BathyHint::StatusChanged))
                    OnSonarStatusInfoChanged(v->GetSonarStatusInfo());
            }
        }, Qt::DirectConnection);
        connections[3] = QObject::connect(target, &IVeduruSignals::OptionsChanged, target, [this](OptionsHint h) {
            if (auto v = veduru.lock())
                if (h.Has(OptionsHint::AllChanged))
                    OnOptionsChanged(v->GetOptions());
        }, Qt::DirectConnection);
    }
    std::shared_ptr<T> GetVeduru() const { return veduru.lock(); }

protected:
    std::weak_ptr<T> veduru;

private:
    // Resets each handle after disconnecting, so a second call, as from SetVeduru and later the
    // destructor, finds empty handles and has no effect.
    void _Disconnect()
    {
        for (QMetaObject::Connection& c : connections) {
            QObject::disconnect(c);
            c = QMetaObject::Connection();
        }
    }
    // Slot 0 is INS, 1 Applanix, 2 bathy and 3 options; a slot whose trait is false stays empty.
    QMetaObject::Connection connections[4];
};

}  // namespace zelk_gui_facade
