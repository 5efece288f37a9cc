// A wedge view bound to the relay of kestro's head through the bathymetric sub-facade, with the
// relay's water-column notifications counted, and a test colour map loaded through the machine.
#pragma once

#include "facade/live/BathyFixture.h"

#include "LiveWedge.h"

#include "facade/DisplayVeduru.h"

#include "imaging/CoordinateConverter.h"
#include "services/FilePath.h"
#include "views/ScalingGraphicsView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextStream>

class WedgeOnKestro : public BathyOnKestro {
protected:
    // Connects the head, binds the wedge to its relay and applies the relay's records.
    void ConnectWedge(LiveWedge& wedge)
    {
        ConnectSingle();
        display = std::make_shared<zelk_gui_facade::DisplayVeduru>();
        display->BindBathy(veduru);
        relay = display->GetWedgeVeduruForSonar("62810-1-b_1234");
        ASSERT_TRUE(relay);
        QObject::connect(relay.get(), &zelk_gui_facade::WedgeVeduru::WCReady, &receiver, [this] { ++wcReady; });
        wedge.SetWedgeVeduru(relay);
        wedge._OnWedgeChanged(zelk_gui_facade::WedgeHint(3));
    }
    // A colour map from dark blue (0, 0, 128) at 0 to yellow at 1, loaded by the head's machine.
    void LoadRampColourMap()
    {
        ASSERT_TRUE(QDir(maps.path()).mkpath("colourmaps"));
        QFile f(maps.filePath("colourmaps/testramp.povray"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&f) << "[0.0 color rgbt <0.0, 0.0, 0.50196, 0.0>]\n[1.0 color rgbt <1.0, 1.0, 0.0, 0.0>]\n";
        f.close();
        OverrideApplicationFolder(maps.path());
        veduru->GetHeads().front().machine->SetColorMap("testramp");
        FlushAll();
        OverrideApplicationFolder(QString());
    }
    // Plays until the wedge has shown `pings` more water-column images.
    bool PlayPings(LiveWedge& wedge, int pings)
    {
        const int until = wcReady + pings;
        veduru->SetDisplayWaterColumn(true);
        veduru->SetPlaying(true);
        const bool shown = WaitUntil([&] { return wcReady >= until && wedge.HasImage(); }, 30000);
        if (!shown)
            ADD_FAILURE() << "water columns " << wcReady << ", image " << wedge.HasImage() << ", pings "
                          << veduru->GetDisplaySettings().imageInfo.pingNumber[0];
        return shown;
    }

    std::shared_ptr<zelk_gui_facade::DisplayVeduru> display;
    std::shared_ptr<zelk_gui_facade::WedgeVeduru> relay;
    QTemporaryDir maps;
    int wcReady = 0;
};
