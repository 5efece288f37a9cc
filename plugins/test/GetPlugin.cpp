// Entry point of the example plug-in.
#include "model/PluginLibrary.h"
#include "plugins/test/TestFilter.h"
#include "plugins/test/TestWidget.h"

#include <QApplication>

extern "C" __attribute__((visibility("default"))) PluginDescriptor GetPlugin(int32_t /*unused*/)
{
    PluginDescriptor d;
    d.version = "v0.1.abcdefg";
    d.name = "test";
    d.node = std::make_shared<TestFilter>();
    // Widgets need the GUI application; without one the host gets no widget and refuses the plug-in.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        auto filter = std::dynamic_pointer_cast<TestFilter>(d.node);
        d.widget = new TestWidget(filter.get(), nullptr);
    }
    return d;
}
