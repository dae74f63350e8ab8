#pragma once

// The seven findings at the head of a well that the sheets of the
// hydrogeological and the thermometric wells share (0 or 1).
struct WellHeadChecks
{
    int namemarked = 0;
    int protectcase = 0;
    int casecover = 0;
    int ttcover = 0;
    int insulation = 0;
    int iceinpipe = 0;
    int waterinpipe = 0;
};
