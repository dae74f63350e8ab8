/*
 * Maps each command to a single call. An insertion command pairs a family, which supplies the
 * prompts, default height and name counter, with a kind number, which selects the element table
 * and block. Commands sharing a family therefore number their elements from the same counter, as
 * cmdInsertDm and cmdInsertDmt do. Alignment and masking commands pass straight through to their
 * functions without arguments.
 */
#include "elements/ElementCommands.h"

#include "elements/ElementAlignment.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementInsertion.h"

void cmdInsertDm() { insertElementsCommand(InsertionFamily::dm(), 0); }
void cmdInsertDmt() { insertElementsCommand(InsertionFamily::dm(), 11); }
void cmdInsertDmgl() { insertElementsCommand(InsertionFamily::dm(), 12); }
void cmdInsertDmpv() { insertElementsCommand(InsertionFamily::dm(), 13); }
void cmdInsertTs() { insertElementsCommand(InsertionFamily::ts(), 2); }
void cmdInsertTt() { insertElementsCommand(InsertionFamily::ts(), 14); }
void cmdInsertTss() { insertElementsCommand(InsertionFamily::tss(), 20); }
void cmdInsertGgs() { insertElementsCommand(InsertionFamily::ggs(), 3); }
void cmdInsertRpgl() { insertElementsCommand(InsertionFamily::rp(), 8); }
void cmdInsertRpgr() { insertElementsCommand(InsertionFamily::rp(), 9); }
void cmdInsertRpst() { insertElementsCommand(InsertionFamily::rp(), 10); }
void cmdInsertRpvr() { insertElementsCommand(InsertionFamily::rp(), 21); }
void cmdInsertIgs() { insertElementsCommand(InsertionFamily::igs(), 17); }

void cmdAlignByUcs() { alignByUcs(); }
void cmdAlignLabelsByUcs() { alignLabelsByUcs(); }
void cmdAlignByVp() { alignByViewport(); }

void cmdMaskAttributes() { maskAttributes(); }
