#pragma once

// Opens a document or page with the program the desktop associates with it
// (a finished report, the user manual). Every request is recorded. Under a
// script or without a display nothing is started: the URL is only recorded
// and, when an opened-URL file is set (cadhost --opened-urls FILE), appended
// to that file as one line.

#include <QStringList>
#include <QUrl>

// False when a document was to be shown and no program took it (no browser).
bool hostOpenUrl(const QUrl& url);

// Why the last request that was refused was: no opener program at all (no
// xdg-open, nor any other the desktop services try), or an opener that found
// no program for the document.
enum class HostOpenFailure { None, NoOpener, NoProgram };
HostOpenFailure hostLastOpenFailure();

// The URLs asked for since the start (or the last clear), in order.
QStringList hostOpenedUrls();
void clearHostOpenedUrls();

// The file the URLs are appended to; empty: none.
void setHostOpenedUrlsFile(const QString& path);
// True while URLs are recorded only (scripts, tests, the offscreen platform).
void setHostOpenUrlRecordOnly(bool recordOnly);
// True while every request is recorded and refused, as on a computer with no
// program for the document (for tests of what the user is told then).
void setHostOpenUrlRefused(bool refused);
// True while every request is recorded and refused as on a computer without
// the opener program (xdg-open).
void setHostOpenerMissing(bool missing);
