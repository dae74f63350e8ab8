#pragma once

// The numbering commands: each opens the numbering dialog on the project's
// current enumerator of one family.
void cmdInsertDmEnumerator();
void cmdInsertTsEnumerator();
void cmdInsertTssEnumerator();
void cmdInsertGgsEnumerator();
void cmdInsertRpEnumerator();
void cmdInsertIgsEnumerator();
void cmdInsertTsgEnumerator();
