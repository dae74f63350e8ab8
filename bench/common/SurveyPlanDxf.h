#pragma once

// A surveyor's plan as older programs write it: a DXF R12 file in the Windows-1251 code page that
// does not say so (no $DWGCODEPAGE), with a circle, a label and a leader line at each mark, on
// layers of Cyrillic names. Written here byte by byte, as such a program writes it: handles on
// every record ($HANDLING 1), no subclass markers, coordinates of a plan in metres with three
// decimals.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <string>

namespace surveyplan {

// The layers' names and the label's prefix in Windows-1251 ("Пункты ГГС", "Подписи", "Выноски",
// "Рп.").
inline const char* pointsLayer() { return "\xCF\xF3\xED\xEA\xF2\xFB \xC3\xC3\xD1"; }
inline const char* labelsLayer() { return "\xCF\xEE\xE4\xEF\xE8\xF1\xE8"; }
inline const char* leadersLayer() { return "\xC2\xFB\xED\xEE\xF1\xEA\xE8"; }
inline const char* labelPrefix() { return "\xD0\xEF."; }

class Writer {
public:
    void pair(int code, const char* value)
    {
        char head[8];
        std::snprintf(head, sizeof head, "%3d\r\n", code);
        m_text.append(head);
        m_text.append(value);
        m_text.append("\r\n");
    }
    void pair(int code, const std::string& value) { pair(code, value.c_str()); }
    void real(int code, double v)
    {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.3f", v);
        pair(code, buf);
    }
    void integer(int code, long long v) { pair(code, std::to_string(v)); }
    void handle() { pair(5, hex(++m_handle)); }
    static std::string hex(long long h)
    {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%llX", h);
        return buf;
    }
    long long lastHandle() const { return m_handle; }
    QByteArray& text() { return m_text; }

private:
    QByteArray m_text;
    long long m_handle = 0x20;
};

inline void layer(Writer& w, const char* name, int colour)
{
    w.pair(0, "LAYER");
    w.handle();
    w.pair(2, name);
    w.integer(70, 0);
    w.integer(62, colour);
    w.pair(6, "CONTINUOUS");
}

// The plan's text.
inline QByteArray text(int marks)
{
    Writer w;
    w.text().reserve(marks * 330 + 4096);
    w.pair(0, "SECTION");
    w.pair(2, "HEADER");
    w.pair(9, "$ACADVER");
    w.pair(1, "AC1009");
    w.pair(9, "$INSBASE");
    w.real(10, 0);
    w.real(20, 0);
    w.real(30, 0);
    w.pair(9, "$EXTMIN");
    w.real(10, 412000);
    w.real(20, 6210000);
    w.pair(9, "$EXTMAX");
    w.real(10, 412000 + 1000 * 25.0);
    w.real(20, 6210000 + (marks / 1000 + 1) * 25.0);
    w.pair(9, "$HANDLING");
    w.integer(70, 1);
    w.pair(9, "$HANDSEED");
    w.pair(5, Writer::hex(0x20 + 10 + 3 * (long long)marks + 100));
    w.pair(0, "ENDSEC");

    w.pair(0, "SECTION");
    w.pair(2, "TABLES");
    w.pair(0, "TABLE");
    w.pair(2, "LTYPE");
    w.handle();
    w.integer(70, 1);
    w.pair(0, "LTYPE");
    w.handle();
    w.pair(2, "CONTINUOUS");
    w.integer(70, 0);
    w.pair(3, "Solid line");
    w.integer(72, 65);
    w.integer(73, 0);
    w.real(40, 0);
    w.pair(0, "ENDTAB");
    w.pair(0, "TABLE");
    w.pair(2, "LAYER");
    w.handle();
    w.integer(70, 4);
    layer(w, "0", 7);
    layer(w, pointsLayer(), 1);
    layer(w, labelsLayer(), 7);
    layer(w, leadersLayer(), 8);
    w.pair(0, "ENDTAB");
    w.pair(0, "TABLE");
    w.pair(2, "STYLE");
    w.handle();
    w.integer(70, 1);
    w.pair(0, "STYLE");
    w.handle();
    w.pair(2, "STANDARD");
    w.integer(70, 0);
    w.real(40, 0);
    w.real(41, 1);
    w.real(50, 0);
    w.integer(71, 0);
    w.real(42, 2.5);
    w.pair(3, "txt");
    w.pair(4, "");
    w.pair(0, "ENDTAB");
    w.pair(0, "ENDSEC");

    w.pair(0, "SECTION");
    w.pair(2, "BLOCKS");
    w.pair(0, "ENDSEC");

    w.pair(0, "SECTION");
    w.pair(2, "ENTITIES");
    for (int i = 0; i < marks; ++i) {
        // A grid of 25 m with the marks off its nodes by up to half a metre, as set out in the field.
        const double x = 412000 + (i % 1000) * 25.0 + (i * 7919 % 1000) * 0.000487;
        const double y = 6210000 + (i / 1000) * 25.0 + (i * 104729 % 1000) * 0.000503;
        w.pair(0, "CIRCLE");
        w.handle();
        w.pair(8, pointsLayer());
        w.real(10, x);
        w.real(20, y);
        w.real(30, 0);
        w.real(40, 0.5);
        w.pair(0, "TEXT");
        w.handle();
        w.pair(8, labelsLayer());
        w.real(10, x + 3);
        w.real(20, y + 3);
        w.real(30, 0);
        w.real(40, 1.8);
        char label[24];
        std::snprintf(label, sizeof label, "%s%d", labelPrefix(), i + 1);
        w.pair(1, label);
        w.pair(0, "LINE");
        w.handle();
        w.pair(8, leadersLayer());
        w.real(10, x + 0.354);
        w.real(20, y + 0.354);
        w.real(30, 0);
        w.real(11, x + 2.8);
        w.real(21, y + 2.8);
        w.real(31, 0);
    }
    w.pair(0, "ENDSEC");
    w.pair(0, "EOF");
    return std::move(w.text());
}

inline bool write(const QString& path, int marks)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text(marks)) >= 0 && f.flush();
}

} // namespace surveyplan
