#pragma once

// A module loaded by the host: dlopen, then ncrxEntryPoint(1, handle);
// unload() calls ncrxEntryPoint(2, handle) and dlclose.

#include <QString>

class HostModule {
public:
    HostModule() = default;
    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    // False with *error set when the file cannot be loaded or has no entry point.
    bool load(const QString& path, QString* error);
    // Sends the unload message; close() releases the library afterwards.
    void unload();
    void close();
    bool isLoaded() const { return m_handle != nullptr; }
    void* handle() const { return m_handle; }
    // Sends any other message (the module ignores unknown ones).
    int sendMessage(int message);

private:
    void* m_handle = nullptr;
    int (*m_entry)(int, void*) = nullptr;
    bool m_unloaded = false;
};
