#pragma once

#include <QByteArray>

// Pictures as a file holds them, for tests of what reads stored pictures.

// A blue picture of the size in the format ("PNG", "JPG", "BMP").
QByteArray pictureBytes(int width, int height, const char* format = "PNG");

// A PNG whose header says it is width × height while it is a few hundred
// bytes: what a decoder would allocate for it is the header's size.
QByteArray pngClaiming(int width, int height);

// A JPEG stored width × height whose header asks to show it turned a quarter
// clockwise (as a camera held upright writes it): it shows height × width.
QByteArray jpegTurnedByHeader(int width, int height);
