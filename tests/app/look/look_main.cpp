// GoogleTest main of the look program: inside a private network namespace (loopback, broadcast
// routed to it) the program runs itself again under xvfb-run on a 1600 x 1000 screen and uses the
// xcb platform, with the style sheet zelkgui sets at start-up.
#include "CustomControls/CustomControls.h"
#include "CustomControls/StyleSheets.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"
#include "support/VirtualDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv,
                        "ip link set lo up && ip route add broadcast 255.255.255.255 dev lo table local");
    // ZELK_LOOK_SCREEN: another screen (app_look_fit_tests: the 1280 x 720 laptop).
    const char* screen = std::getenv("ZELK_LOOK_SCREEN");
    EnterVirtualDisplay(argc, argv, screen && *screen ? screen : "1600x1000x24");
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    app.setStyleSheet(StyleSheets::LoadMainStyleSheet());
    // A run writes its tables afresh.
    const QString dir = qEnvironmentVariable("ZELK_LOOK_DIR");
    if (!dir.isEmpty()) {
        QFile::remove(QDir(dir).filePath("texts.tsv"));
        QFile::remove(QDir(dir).filePath("findings.tsv"));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
