#pragma once

// Command handlers of the module core.
void cmdHelloQtModalDlg();
void cmdHelloQtPalette();
void cmdAbout();
