#pragma once

// Enumerations of the chart facade. The module passes the numeric values its
// charts are described with; the names below are the stand-in's own and only
// cover the values the module uses.

// Marker drawn at each data point.
enum JKQTPGraphSymbols : int {
    JKQTPNoSymbol = 0,
    JKQTPSymbolCross = 5,
    JKQTPSymbolRect = 7,
    JKQTPSymbolTriangle = 11,
    JKQTPSymbolFilledCircle = 55,
};

// Where the key sits: a set of position flags. 0x1000 puts it outside the
// plot area, 0x4000 inside; then 0x0400 top, 0x0200 bottom; 0x0010 left,
// 0x0001 right.
enum JKQTPKeyPositions : int {
    JKQTPKeyInsideTopLeftFlags = 0x4410,
    JKQTPKeyInsideTopRightFlags = 0x4401,
    JKQTPKeyInsideBottomLeftFlags = 0x4210,
    JKQTPKeyOutsideRightFlags = 0x1401,
    JKQTPKeyOutsideBottomFlags = 0x1210,
};

// How the tick labels of an axis are written.
enum JKQTPCALabelType : int {
    JKQTPCALabelDefault = 0,
    JKQTPCALabelDateTime = 7,
};

// Where a value label sits relative to its point.
enum JKQTPGraphLabelPosition : int {
    JKQTPGraphLabelCentred = 0,
    JKQTPGraphLabelAbove = 3,
};

// How a value becomes a label's text.
enum JKQTPGraphLabelConverterType : int {
    JKQTPGraphLabelDefaultConverter = 0,
};

// What a value label shows.
enum LabelContentsDefaultType : int {
    LabelContentsXValue = 0,
    LabelContentsYValue = 1,
};
