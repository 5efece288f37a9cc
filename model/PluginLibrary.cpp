/*
 * Turns a plug-in name into a library path, opens it, and takes one record from its GetPlugin.
 * PluginLibrary makes one wrapper per name and keeps it only if Load succeeds. A wrapper without a
 * record closes what it opened on failure, while one with a record keeps its module, because the
 * widget and node run that module's code.
 */
#include "model/PluginLibrary.h"

#include "model/ProcessPacketNodeBase.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ProgramFolder()
{
    // applicationDirPath needs a live application object; without one the path comes from /proc.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString();
    char buf[4096];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    std::string path(buf);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string AddLibPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "lib" + path;
    return path.substr(0, slash + 1) + "lib" + path.substr(slash + 1);
}

std::string PluginFilePath(const std::string& name)
{
    const std::string file = AddLibPrefix(name) + ".so";
    if (!file.empty() && file[0] == '/')
        return file;
    return ProgramFolder() + "/" + file;
}

bool PluginWrapper::Load(const std::string& name, int32_t argument)
{
    std::cout << "PluginWrapper::Load" << std::endl;
    const std::string path = PluginFilePath(name);

    struct stat st {};
    // stat follows links, so the target's mode counts. A failed stat passes on to dlopen, which
    // reports the reason.
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWOTH)) {
        std::cerr << "Error loading " << name << ": " << path << " can be written by anyone, refused" << std::endl;
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        std::cerr << "Error loading " << name << " (" << (why ? why : path.c_str()) << ")" << std::endl;
        return false;
    }

    // Clears any old error, so the text read after dlsym belongs to that lookup.
    dlerror();
    auto entry = reinterpret_cast<GetPluginFunction>(dlsym(module, "GetPlugin"));
    if (!entry) {
        const char* why = dlerror();
        std::cerr << "Error loading GetPlugin: " << (why ? why : "symbol not found") << std::endl;
        if (m_module) {
            dlclose(module);  // a record taken before keeps its own module loaded
        } else {
            m_module = module;
            Unload();
        }
        return false;
    }
    if (m_module) {
        // Only a wrapper that holds a record keeps a module. That module stays loaded while the
        // record lives, referenced once; the library just opened is not used.
        dlclose(module);
        return true;
    }
    m_module = module;
    m_getPlugin = entry;
    // A record outlives Unload, so a later Load only rebinds the module and does not ask for a
    // second record.
    if (m_descriptor.widget)
        return true;

    PluginDescriptor d = m_getPlugin(argument);
    m_descriptor.version = std::move(d.version);
    m_descriptor.name = std::move(d.name);
    m_descriptor.widget = d.widget;
    // Moving the node leaves d without a reference that could release it after the module is
    // closed.
    m_descriptor.node = std::move(d.node);
    if (m_descriptor.widget)
        return true;
    // Nothing of the plug-in may outlive its code.
    m_descriptor = PluginDescriptor();
    Unload();
    return false;
}

bool PluginWrapper::Unload()
{
    std::cout << "PluginWrapper::Unload" << std::endl;
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
    m_getPlugin = nullptr;
    return true;
}

PluginLibrary::~PluginLibrary()
{
    // Deleting a wrapper releases its node while the module is still mapped, since the destructor
    // does not call dlclose.
    for (PluginWrapper* w : m_plugins)
        delete w;
}

void PluginLibrary::LoadPlugins(int32_t argument)
{
    // The result is dropped: a failed load leaves the list unchanged.
    LoadPlugin("plugins/test", argument);
}

bool PluginLibrary::LoadPlugin(const std::string& name, int32_t argument)
{
    auto* wrapper = new PluginWrapper();
    if (wrapper->Load(name, argument)) {
        m_plugins.push_back(wrapper);
        return true;
    }
    delete wrapper;
    return false;
}
