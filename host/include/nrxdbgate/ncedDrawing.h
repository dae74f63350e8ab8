#pragma once

// Editor calls that answer from the working drawing: entity names, coordinate systems, system
// variables, viewports and selection sets. ads-style calls answer RTNORM (5100) on success.

#include "adsdefs.h"
#include "NcDbObjectId.h"
#include "NcGeMatrix3d.h"
#include "ncdb.h"

#include <string>
#include <vector>

// An entity name carries the object id's handle in its first word.
Nc::ErrorStatus ncdbGetObjectId(NcDbObjectId& id, const ads_name name);
Nc::ErrorStatus ncdbGetAdsName(ads_name name, NcDbObjectId id);

// The current UCS of the working drawing as a matrix (UCS to world); fails without a drawing.
Nc::ErrorStatus ncedGetCurrentUCS(NcGeMatrix3d& matrix);
Nc::ErrorStatus ncedSetCurrentUCS(const NcGeMatrix3d& matrix);
// A UCS point (disp false) or vector (disp true) to world coordinates, and back; RTNORM or RTERROR.
int ncdbUcs2Wcs(const ads_point from, ads_point to, int disp);
int ncdbWcs2Ucs(const ads_point from, ads_point to, int disp);

// System variables of the working drawing: "TILEMODE", "CVPORT", "CLAYER" (RTSHORT / RTSTR items).
int ncedGetVar(const wchar_t* name, resbuf* result);
int ncedSetVar(const wchar_t* name, const resbuf* value);

// The paper-space viewport the user works in; null when none.
NcDbObjectId ncedGetCurViewportObjectId();
// The views of the window into the viewport table ("*ACTIVE") and back.
Nc::ErrorStatus ncedVports2VportTableRecords();
Nc::ErrorStatus ncedVportTableRecords2Vports();

// The entity of the working drawing's model space at a world point (the last drawn, so the one on
// top): curves within the tolerance, other entities by their extents grown by it. Null when none.
NcDbObjectId ncedFindEntityAt(const NcGePoint3d& point, double tolerance);

// Selection sets. "X" takes every entity of the working drawing's model space, filtered by the list
// (group code 8: layer name, exact but ignoring case; 0: entity type such as "INSERT"), in drawing order.
int ncedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int ncedSSLength(const ads_name ss, std::int32_t* length);
int ncedSSName(const ads_name ss, std::int32_t index, ads_name entity);
int ncedSSFree(const ads_name ss);
int ncedSSAdd(const ads_name entity, const ads_name ss, ads_name result);

// The pick-first set of the working drawing (the entities the user selected while no command ran).
// ncedSSGet("_I") gives a new set holding it, or RTERROR when it is empty. ncedSSSetFirst(set, null)
// makes the set's entities the pick-first set (null clears it) and then notifies every editor
// reactor, after ncedSSGet("_I") already sees the new set.
int ncedSSSetFirst(const ads_name pset, const ads_name unused);
// The pick-first set of the working drawing, erased entities left out.
std::vector<NcDbObjectId> pickfirstIds();
// What the user does in the window: the ids become the pick-first set (empty: clears it); the
// reactors are notified as for ncedSSSetFirst.
void setPickfirstIds(const std::vector<NcDbObjectId>& ids);

// Runs a host command with its answers, given as type-coded items ending with RTNONE
// (RTSTR wide text, RTREAL double, RTSHORT int, RTPOINT / RT3DPOINT a point), for example
// ncedCommand(RTSTR, L"_.zoom", RTSTR, L"_Center", RTSTR, L"10,20", RTSTR, L"50", RTNONE).
// The command runs before the call returns; every call is recorded. RTNORM, or RTERROR for an
// item type it does not know or without a current document.
int ncedCommand(int rtype, ...);
// The commands run by ncedCommand, each as its items' texts joined by blanks.
std::vector<std::wstring>& ncedCommandLog();
