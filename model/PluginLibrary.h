#pragma once
// Plug-ins: shared libraries that export `GetPlugin` (C linkage) and give one processing
// node and its settings widget. Library paths resolve against the program's folder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class ProcessPacketNodeBase;

struct PluginDescriptor {
    std::string version;
    std::string name;
    QWidget* widget = nullptr;  // made without a parent; the host neither shows nor deletes it
    std::shared_ptr<ProcessPacketNodeBase> node;
};

// The entry point every plug-in exports: extern "C" PluginDescriptor GetPlugin(int32_t).
using GetPluginFunction = PluginDescriptor (*)(int32_t);

// "plugins/test" -> "plugins/libtest"; "test" -> "libtest".
std::string AddLibPrefix(const std::string& path);

// The file a plug-in name stands for: <program folder>/<AddLibPrefix(name)>.so
// (an absolute name is kept as it is, with the prefix and suffix added).
std::string PluginFilePath(const std::string& name);

class PluginWrapper {
public:
    PluginWrapper() = default;
    // Destroys the record (releasing the node) but leaves the module loaded.
    ~PluginWrapper() = default;
    PluginWrapper(const PluginWrapper&) = delete;
    PluginWrapper& operator=(const PluginWrapper&) = delete;

    // Loads the library, binds GetPlugin and takes the plug-in's record once; true when the
    // record has a widget. Once a record is taken, its module stays loaded and later calls
    // (whatever the name) only check the library they open. Failures are written to the
    // standard error stream.
    bool Load(const std::string& name, int32_t argument);
    // Releases the module. The caller makes sure nothing of the plug-in is still in use.
    bool Unload();
    PluginDescriptor GetDescriptor() const { return m_descriptor; }
    bool IsLoaded() const { return m_module != nullptr; }

private:
    void* m_module = nullptr;
    GetPluginFunction m_getPlugin = nullptr;
    PluginDescriptor m_descriptor;
};

class PluginLibrary {
public:
    PluginLibrary() = default;
    virtual ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads "plugins/test"; keeps the wrapper on success.
    void LoadPlugins(int32_t argument);
    // Loads one plug-in by name; keeps the wrapper on success.
    bool LoadPlugin(const std::string& name, int32_t argument);
    const std::vector<PluginWrapper*>& GetPlugins() const { return m_plugins; }

private:
    std::vector<PluginWrapper*> m_plugins;
};
