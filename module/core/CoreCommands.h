#pragma once

// Command handlers of the module core.
void helloQtModalDlg();
void helloQtPalette();
void velkaAbout();
