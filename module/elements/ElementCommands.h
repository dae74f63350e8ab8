#pragma once

// Command handlers of the element insertion, alignment and masking commands.

void cmdInsertDm();
void cmdInsertDmt();
void cmdInsertDmgl();
void cmdInsertDmpv();
void cmdInsertTs();
void cmdInsertTt();
void cmdInsertTss();
void cmdInsertGgs();
void cmdInsertRpgl();
void cmdInsertRpgr();
void cmdInsertRpst();
void cmdInsertRpvr();
void cmdInsertIgs();

void cmdAlignByUcs();
void cmdAlignLabelsByUcs();
void cmdAlignByVp();

void cmdMaskAttributes();
