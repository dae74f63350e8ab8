/*
 * Holds one shared library at a time and talks to it through its entry point: load sends code 1,
 * unload sends code 2, and sendMessage passes other codes on. Unloading and closing are separate
 * steps, so a caller can end the module's work while its code stays mapped until close.
 */
#include "hostui/HostModule.h"

#include <dlfcn.h>

HostModule::~HostModule()
{
    unload();
    close();
}

bool HostModule::load(const QString& path, QString* error)
{
    if (m_handle) {
        *error = QStringLiteral("a module is loaded already");
        return false;
    }
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    auto entry = reinterpret_cast<int (*)(int, void*)>(dlsym(handle, "ncrxEntryPoint"));
    if (!entry) {
        *error = QStringLiteral("%1 has no entry point ncrxEntryPoint").arg(path);
        dlclose(handle);
        return false;
    }
    m_handle = handle;
    m_entry = entry;
    m_unloaded = false;
    m_entry(1, m_handle);
    return true;
}

void HostModule::unload()
{
    if (m_handle && !m_unloaded) {
        // Set before the call, so code 2 goes out once per load although close and the destructor
        // come through here again.
        m_unloaded = true;
        m_entry(2, m_handle);
    }
}

void HostModule::close()
{
    if (!m_handle)
        return;
    unload();
    dlclose(m_handle);
    m_handle = nullptr;
    m_entry = nullptr;
}

int HostModule::sendMessage(int message)
{
    return m_handle && !m_unloaded ? m_entry(message, m_handle) : -1;
}
