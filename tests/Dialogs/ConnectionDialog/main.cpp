// GoogleTest main of the connection GUI tests: a QApplication on the offscreen platform inside a
// private network namespace whose loopback carries the limited broadcast.
#include "CustomControls/CustomControls.h"
#include "Dialogs/ConnectionDialog/ConnectionId.h"
#include "Engine/SonarInfo.h"
#include "support/PrivateNetwork.h"

#include "Support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Sets up the process step by step, from the network namespace to the Qt application and its meta
// types, before the tests run. ChildProcesses finds this process's direct children by reading the
// parent pid in /proc.
std::vector<int> ChildProcesses()
{
    std::vector<int> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric) continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // A process may end between the listing and this open; it is skipped.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(stat.readAll());
        // The command name may hold spaces and brackets itself, so the split starts behind the
        // last bracket: "7 (a b) S 42" leaves S and 42, the parent's pid.
        const int close = text.lastIndexOf(QLatin1Char(')'));
        const QStringList fields = text.mid(close + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields.at(1) == self) children.push_back(pid);
    }
    return children;
}

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv, "ip link set lo up && ip route add broadcast 255.255.255.255 dev lo table local");
    // Qt reads this while QApplication is built, so it has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterSonarInfoMetaTypes();
    zelk_gui_facade::CD::RegisterIdMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
