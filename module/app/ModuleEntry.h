#pragma once

class QWidget;

// The module's exports, with C linkage.
extern "C" {
// 1 loads (initialises the application), 2 unloads; other messages are ignored.
int ncrxEntryPoint(int message, void* appHandle);
bool HelloUIDialogcmd();
bool showDialog(void* parentWindow);
// Its address identifies the module's own file.
bool _velka_module_id();
}

// The load and unload sequences behind the entry point.
void loadModule(void* appHandle);
void unloadModule();
