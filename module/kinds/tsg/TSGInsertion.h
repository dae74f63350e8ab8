#pragma once

// The thermal-stabiliser insertion worker: a catalogue entry, a height and a
// burial depth for the run, then elements placed as the other kinds are.
// kind is 5 (tsg), 18 (tsg_g) or 19 (tsg_vs).
void insertTsgElements(int kind);
