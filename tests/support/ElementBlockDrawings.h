#pragma once

// The element block drawings shipped in resources/blocks and the template drawing: what each holds,
// and how to make them (bench/write_element_resources writes them again).

#include <QString>

#include <string>
#include <vector>

struct ElementBlockKind {
    std::wstring code;
    std::wstring definition;
    // Tag, default text, invisible.
    struct Attribute {
        std::wstring tag, text;
        bool invisible;
    };
    std::vector<Attribute> attributes;
    // Name, type (40 real, 70 int16, 1 text), default text, allowed texts.
    struct Property {
        std::wstring name;
        short type;
        std::wstring value;
        std::vector<std::wstring> allowed;
    };
    std::vector<Property> properties;
};

const std::vector<ElementBlockKind>& elementBlockKinds();
const std::vector<std::wstring>& templateLayers();

// Writes blocks/<code>.dwg for every kind and Default.dwt into the folder; false with a message on failure.
bool writeElementResources(const QString& folder, QString& error);
