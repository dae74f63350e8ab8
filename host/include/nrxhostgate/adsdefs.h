#pragma once

// Basic types and status values shared by the host's editor, command and
// drawing interfaces: prompt results, result buffers, points and entity names.

#include <cstdint>

// Prompt and result-buffer codes.
enum : int {
    RTNONE = 5000,   // empty answer (Enter)
    RTREAL = 5001,
    RTPOINT = 5002,  // 2D point
    RTSHORT = 5003,
    RTANG = 5004,
    RTSTR = 5005,
    RTENAME = 5006,
    RTPICKS = 5007,  // selection set
    RTORINT = 5008,
    RT3DPOINT = 5009,
    RTLONG = 5010,
    RTVOID = 5014,
    RTLB = 5016,     // list begin
    RTLE = 5017,     // list end
    RTDOTE = 5018,
    RTNIL = 5019,
    RTDXF0 = 5020,
    RTT = 5021,
    RTRESBUF = 5023,
    RTNORM = 5100,   // an answer
    RTERROR = -5001,
    RTCAN = -5002,   // cancelled
    RTREJ = -5003,
    RTFAIL = -5004,
    RTKWORD = -5005,
    RTINPUTTRUNCATED = -5008,
};

enum { X = 0, Y = 1, Z = 2 };

typedef double ads_real;
typedef ads_real ads_point[3];
typedef std::int64_t ads_name[2];   // [0] carries the object id's handle
typedef ads_real ads_matrix[4][4];

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    wchar_t* rstring;
    std::int32_t rlong;
    std::int64_t rlname[2];
    std::int64_t mnLongPtr;
    ads_binary rbinary;
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

// A new result buffer of the given type (strings and binaries start null).
resbuf* ncutNewRb(int type);
// Releases a whole list, its strings and binary chunks included.
int ncutRelRb(resbuf* rb);
