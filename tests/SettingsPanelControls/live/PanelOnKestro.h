// A setting panel bound to the facade core of a real kestro head: the head on 127.0.0.1 (part
// number of the test's choice), a Veduru connected through a connection request, and a second
// command client that reads back what the head took. Panels bind before the connection, so the
// facade's announcement of the new sonar reaches them.
#pragma once

#include "facade/live/BathyFixture.h"
#include "facade/live/HeadQuery.h"

#include "facade/Veduru.h"
#include "services/SettingsStore.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class PanelOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        veduru = std::make_shared<zelk_gui_facade::Veduru>();
    }
    void TearDown() override
    {
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
    }

    // Starts the head with the part number and connects it; bind(veduru) runs first. Returns
    // once the facade reports the head's controls usable and the query client is connected.
    void Connect(const QString& partNumber, const std::function<void()>& bind)
    {
        PrepareHeadSettings(partNumber, KestroHeadInfo()->GetModelKind(), {"1234"});
        ASSERT_TRUE(head.Start("127.0.0.1", "1234", partNumber));
        bind();
        auto info = RequestHead("127.0.0.1", "1234", 0);
        info->SetValue(SonarInfo::PartNumber, partNumber);
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(info);
        veduru->Connect(request);
        bathy = veduru->GetBathyVeduru(veduru->GetCurrentProtege().id);
        ASSERT_TRUE(bathy);
        ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000));
        ASSERT_FALSE(bathy->GetHeads().empty());
        QObject::connect(bathy->GetHeads().front().machine.get(), &SonarDataMachine::SendingCommand, &context,
                         [this](QString c) { commands << c.trimmed(); });
        ASSERT_TRUE(query.Open("127.0.0.1"));
    }

    KestroAt head;  // outlives the facade
    std::shared_ptr<zelk_gui_facade::Veduru> veduru;
    std::shared_ptr<zelk_gui_facade::BathyVeduru> bathy;
    HeadQuery query;
    QObject context;
    QStringList commands;  // what the head's machine sent since the connection
};
