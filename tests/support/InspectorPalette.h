#pragma once

#include <QVBoxLayout>
#include <QWidget>

// The module's object inspector palette set with one palette whose layout
// holds the pages a test adds, as the inspector command makes it; removed
// (pages included) when the object goes.
class InspectorPalette
{
public:
    InspectorPalette();
    ~InspectorPalette();
    InspectorPalette(const InspectorPalette&) = delete;
    InspectorPalette& operator=(const InspectorPalette&) = delete;

    // Puts `page` into the palette, which owns it from then on.
    void add(QWidget* page) { m_layout->addWidget(page); }

private:
    QVBoxLayout* m_layout = nullptr;
};
