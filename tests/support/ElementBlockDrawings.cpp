/*
 * Builds one small drawing for each kind of element block, plus a template drawing with the
 * layers, and saves them to a folder. buildKinds describes the kinds as data, and
 * elementBlockKinds keeps that table for the whole run. writeElementResources goes through the
 * table, and buildBlockDrawing turns each entry into a block definition: symbol, leader,
 * attributes, then dynamic properties. The code of a kind selects both its symbol and its file
 * name. The first failure ends the run with a message and leaves the files already saved in place.
 */
#include "support/ElementBlockDrawings.h"

#include "NrxDbGate.h"

#include <QDir>

#include <cmath>
#include <functional>

namespace {

using Attr = ElementBlockKind::Attribute;
using Prop = ElementBlockKind::Property;

// The allowed texts of the type 70 property; valueOf turns them into the short integers 0 and 1.
const std::vector<std::wstring> kFlip = {L"0", L"1"};
const std::vector<std::wstring> kLeader = {L"Выноска видна", L"Выноскаа скрыта"};

// Builds the property list that the labelled kinds share, in a fixed order: position X and Y, the
// optional angle, shelf length, flip state, leader visibility. That makes six entries with the
// angle and five without; angleText is ignored when angle is false.
std::vector<Prop> labelProperties(const wchar_t* x, const wchar_t* y, const wchar_t* leaderName, bool angle,
                                  const wchar_t* angleText)
{
    std::vector<Prop> p = {{L"Положение1 X", 40, x, {}}, {L"Положение1 Y", 40, y, {}}};
    if (angle)
        p.push_back({L"Угол1", 40, angleText, {}});
    p.push_back({L"Длина полки", 40, L"12.0461", {}});
    p.push_back({L"Отраженное состояние1", 70, L"0", kFlip});
    p.push_back({leaderName, 1, L"Выноска видна", kLeader});
    return p;
}

std::vector<ElementBlockKind> buildKinds()
{
    // The third member marks an attribute invisible. In these lists only element_id is, and the
    // texts default to a single space.
    const std::vector<Attr> named = {{L"name", L" ", false}, {L"element_id", L" ", true}};
    const std::vector<Attr> tsg = {{L"name", L" ", false}, {L"element_id", L" ", true}, {L"h", L" ", false},
                                   {L"de", L" ", false}, {L"z", L" ", false}};
    const std::vector<Attr> rp = {{L"name", L" ", false}, {L"rp_z", L" ", false}, {L"element_id", L" ", true}};
    const auto dm0 = labelProperties(L"1.39489", L"0.895453", L"Видимость1", true, L"0");
    // Differs from dm0 only in the angle's text, "0.0" against "0". Both become the number 0 in
    // valueOf, so the difference shows only to code that reads the table itself.
    const auto dm11 = labelProperties(L"1.39489", L"0.895453", L"Видимость1", true, L"0.0");
    const auto dm12 = labelProperties(L"1.39489", L"0.895453", L"Видимость1", false, L"");
    const auto ts = labelProperties(L"1.39489", L"0.895453", L"Выноска", false, L"");
    const auto rp8 = labelProperties(L"2.01741", L"1.29509", L"Видимость1", false, L"");
    auto rp10 = rp8;
    // Index 2 is right after X and Y, the place where labelProperties puts the angle too.
    rp10.insert(rp10.begin() + 2, {L"Угол1", 40, L"0.0", {}});
    // The second position goes at the end, so the entries shared with ts keep their places.
    auto tsgG = ts;
    tsgG.push_back({L"Положение2 X", 40, L"0", {}});
    tsgG.push_back({L"Положение2 Y", 40, L"5", {}});
    auto tsgVs = ts;
    tsgVs.push_back({L"Заглубление X", 40, L"0", {}});
    tsgVs.push_back({L"Заглубление Y", 40, L"5", {}});
    const std::vector<Attr> skv = {{L"name", L" ", false}, {L"element_id", L" ", true}, {L"Z", L"0", false}};
    // Each entry gives code, definition name, attributes and properties. pk has attributes but no
    // properties, and sv has neither, so its block holds just the symbol.
    return {
        {L"dm", L"dm_def", named, dm0},
        {L"dm_gl", L"dm_gl_def", named, dm12},
        {L"dm_pv", L"dm_pv_def", named, dm12},
        {L"dm_t", L"dm_t_def", named, dm11},
        {L"ggs", L"ggs_def", named, ts},
        {L"pk", L"pk_def", {{L"Z", L"0", false}, {L"ELEMENT_ID", L"0", true}}, {}},
        {L"rp_gl", L"rp_gl_def", rp, rp8},
        {L"rp_gr", L"rp_gr_def", rp, rp8},
        {L"rp_st", L"rp_st_def", rp, rp10},
        {L"rp_vr", L"rp_vr_def", rp, rp10},
        {L"skv", L"skv_def", skv, ts},
        {L"sv", L"sv_def", {}, {}},
        {L"ts", L"ts_def", named, ts},
        {L"tsg", L"tsg_def", tsg, ts},
        {L"tsg_g", L"tsg_g_def", tsg, tsgG},
        {L"tsg_vs", L"tsg_vs_def", tsg, tsgVs},
        {L"tss_h", L"tss_h_def", named, ts},
        {L"tss_p", L"tss_p_def", named, ts},
        {L"tt", L"tt_def", named, ts},
    };
}

// ------------------------------------------------------------ drawing the symbols

class Sketch {
public:
    // The sketch borrows the block record: it must stay open for writing while shapes are added,
    // and the caller closes it.
    explicit Sketch(NcDbBlockTableRecord* btr) : m_btr(btr) {}
    // Takes over a newly made entity, sets its layer and colour, appends it to the block and
    // closes it. The pointer must not be used after this call, so each shape is completed before
    // it is passed in.
    void add(NcDbEntity* e)
    {
        e->setLayer(L"0");
        e->setColorIndex(0);   // by block: the reference's state colour shows
        m_btr->appendNcDbEntity(e);
        e->close();
    }
    void circle(double x, double y, double r) { add(new NcDbCircle(NcGePoint3d(x, y, 0), NcGeVector3d::kZAxis, r)); }
    void line(double x1, double y1, double x2, double y2)
    {
        add(new NcDbLine(NcGePoint3d(x1, y1, 0), NcGePoint3d(x2, y2, 0)));
    }
    void poly(std::vector<NcGePoint2d> pts, bool closed = true, double width = 0)
    {
        // Vertices are appended at the current count, which keeps the order of pts; a closed
        // outline needs no repeated first point.
        auto* pl = new NcDbPolyline;
        for (const auto& p : pts)
            pl->addVertexAt(pl->numVerts(), p);
        pl->setClosed(closed);
        pl->setConstantWidth(width);
        add(pl);
    }
    void disc(double r)   // a filled dot: a closed polyline of two half circles with width
    {
        // A bulge of 1 makes each segment a half circle. For r = 0.2 the path has radius 0.1 and
        // width 0.2, so it spreads 0.1 to either side and fills everything from the centre out to
        // 0.2.
        auto* pl = new NcDbPolyline;
        pl->addVertexAt(0, NcGePoint2d(-r / 2, 0), 1.0);
        pl->addVertexAt(1, NcGePoint2d(r / 2, 0), 1.0);
        pl->setClosed(true);
        pl->setConstantWidth(r);
        add(pl);
    }
    void text(double x, double y, double h, const wchar_t* s)
    {
        auto* t = new NcDbText(NcGePoint3d(x, y, 0), s, h);
        // With a centred, middle alignment the alignment point places the text, so the point is
        // set as well as the position.
        t->setHorizontalMode(NcDb::kTextCenter);
        t->setVerticalMode(NcDb::kTextVertMid);
        t->setAlignmentPoint(NcGePoint3d(x, y, 0));
        add(t);
    }
    void attribute(const Attr& a, double x, double y, double h)
    {
        auto* d = new NcDbAttributeDefinition(NcGePoint3d(x, y, 0), a.text.c_str(), a.tag.c_str(), a.tag.c_str(), h);
        d->setInvisible(a.invisible);
        // Aligned by its bottom, the text stands on y, which is how the label comes to rest above
        // the shelf.
        d->setVerticalMode(NcDb::kTextBottom);
        d->setAlignmentPoint(NcGePoint3d(x, y, 0));
        add(d);
    }

private:
    NcDbBlockTableRecord* m_btr;
};

// An equilateral triangle around the origin with its corners at distance r; 0.866 is half the
// square root of 3. For r = 0.6 the corners are (0, 0.6) and (±0.5196, -0.3).
void triangle(Sketch& s, double r)
{
    s.poly({{0, r}, {-r * 0.866, -r / 2}, {r * 0.866, -r / 2}});
}

// The symbol of each kind, about one unit across, centred on the origin.
void drawSymbol(const std::wstring& code, Sketch& s)
{
    // A code without a branch draws nothing and raises no error, so a new kind in buildKinds needs
    // its branch here. In the tsg branch, four diameters 45° apart give eight spokes.
    if (code == L"dm") { s.circle(0, 0, 0.5); s.disc(0.2); }
    else if (code == L"dm_gl") { s.circle(0, 0, 0.5); s.circle(0, 0, 0.25); s.disc(0.12); }
    else if (code == L"dm_pv") { s.poly({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}); s.disc(0.2); }
    else if (code == L"dm_t") { s.circle(0, 0, 0.5); triangle(s, 0.35); }
    else if (code == L"ggs") { s.circle(0, 0, 0.5); s.line(-0.35, 0, 0.35, 0); s.line(-0.25, -0.15, 0.25, -0.15); }
    else if (code == L"pk") { s.poly({{-0.7, -0.4}, {0.7, -0.4}, {0.7, 0.4}, {-0.7, 0.4}}); s.text(0, 0, 0.45, L"ПК"); }
    else if (code == L"rp_gl") { triangle(s, 0.6); s.circle(0, 0, 0.15); }
    else if (code == L"rp_gr") { triangle(s, 0.6); s.disc(0.15); }
    else if (code == L"rp_st") { triangle(s, 0.6); s.line(-0.7, -0.45, 0.7, -0.45); }
    else if (code == L"rp_vr") { triangle(s, 0.6); triangle(s, 0.3); }
    else if (code == L"skv") { s.circle(0, 0, 0.5); s.line(0, -0.5, 0, 0.5); s.disc(0.15); }
    else if (code == L"sv") { s.poly({{-0.4, -0.4}, {0.4, -0.4}, {0.4, 0.4}, {-0.4, 0.4}}); s.line(-0.4, -0.4, 0.4, 0.4); s.line(-0.4, 0.4, 0.4, -0.4); }
    else if (code == L"ts") { s.circle(0, 0, 0.5); s.circle(0, 0, 0.35); s.line(-0.2, 0.15, 0.2, 0.15); s.line(0, 0.15, 0, -0.2); }
    else if (code == L"tsg") { s.circle(0, 0, 0.5); for (int i = 0; i < 4; ++i) { const double a = i * M_PI / 4; s.line(-0.5 * std::cos(a), -0.5 * std::sin(a), 0.5 * std::cos(a), 0.5 * std::sin(a)); } }
    else if (code == L"tsg_g") { s.circle(0, 0, 0.5); s.line(-0.5, 0, 0.5, 0); s.line(0, -0.5, 0, 0.5); s.circle(0, 0, 0.2); }
    else if (code == L"tsg_vs") { s.circle(0, 0, 0.5); s.line(0, 0.5, 0, -0.9); s.line(-0.15, -0.75, 0, -0.9); s.line(0.15, -0.75, 0, -0.9); }
    else if (code == L"tss_h") { s.poly({{0, 0.5}, {0.5, 0}, {0, -0.5}, {-0.5, 0}}); s.line(-0.25, 0, 0.25, 0); }
    else if (code == L"tss_p") { s.poly({{0, 0.5}, {0.5, 0}, {0, -0.5}, {-0.5, 0}}); s.disc(0.15); }
    else if (code == L"tt") { s.circle(0, 0, 0.5); s.line(-0.5, 0, 0.5, 0); s.line(0, 0.5, 0, 0.2); s.line(0, -0.5, 0, -0.2); }
}

// Turns a table text into a value of the property's type; an unlisted type stays text. QString
// reads numbers in the C locale, so "12.0461" keeps its decimal point under any system language,
// and a text that is no number gives 0.
NcDbEvalVariant valueOf(short type, const std::wstring& text)
{
    switch (type) {
    case 40: return NcDbEvalVariant(QString::fromStdWString(text).toDouble());
    case 70: return NcDbEvalVariant(short(QString::fromStdWString(text).toShort()));
    case 90: return NcDbEvalVariant(std::int32_t(QString::fromStdWString(text).toInt()));
    default: return NcDbEvalVariant(text.c_str());
    }
}

bool buildBlockDrawing(const ElementBlockKind& kind, NcDbDatabase& db, QString& error)
{
    NcDbBlockTable* table = nullptr;
    db.getBlockTable(table, NcDb::kForWrite);
    auto* btr = new NcDbBlockTableRecord;
    btr->setName(kind.definition.c_str());
    btr->setComments((L"Element symbol, kind " + kind.code).c_str());
    // Until the table accepts the record it belongs to this function, so it is deleted on failure.
    // Afterwards the database owns it and it is only closed.
    if (table->add(btr) != Nc::eOk) {
        error = QStringLiteral("cannot add the block");
        delete btr;
        table->close();
        return false;
    }
    table->close();
    // The table is closed by now, but the record stays open for writing until all shapes,
    // attributes and properties are in.
    Sketch s(btr);
    drawSymbol(kind.code, s);
    if (!kind.attributes.empty() && kind.code != L"pk") {
        // A leader from the symbol to the shelf the label stands on.
        s.line(0.35, 0.35, 1.39489, 0.895453);
        // The shelf begins where the leader ends, at the default label position of the dm and ts
        // lists, and runs level to x = 5.
        s.line(1.39489, 0.895453, 5.0, 0.895453);
    }
    double y = 1.0;
    for (const Attr& a : kind.attributes) {
        // Visible attributes go down in steps of 0.9 while invisible ones sit small at -1.5 and
        // use up no step. For tsg, name is at 1.0, h at 0.1, de at -0.8 and z at -1.7.
        s.attribute(a, 1.5, a.invisible ? -1.5 : y, a.invisible ? 0.3 : 0.6);
        if (!a.invisible)
            y -= 0.9;
    }
    for (const Prop& p : kind.properties) {
        NcDbDynBlockPropertyDefinition def;
        def.name = p.name;
        def.type = p.type;
        // The default and the allowed values go through the same conversion, so they have the same
        // value type.
        def.defaultValue = valueOf(p.type, p.value);
        for (const auto& a : p.allowed)
            def.allowedValues.push_back(valueOf(p.type, a));
        if (btr->addDynamicProperty(def) != Nc::eOk) {
            error = QStringLiteral("bad property ") + QString::fromStdWString(p.name);
            btr->close();
            return false;
        }
    }
    btr->close();
    return true;
}

} // namespace

const std::vector<ElementBlockKind>& elementBlockKinds()
{
    // Built on the first call and kept until the program ends, so references to the table stay
    // valid.
    static const std::vector<ElementBlockKind> kinds = buildKinds();
    return kinds;
}

const std::vector<std::wstring>& templateLayers()
{
    static const std::vector<std::wstring> layers = {L"0",      L"KVZ_DM",  L"KVZ_TS",  L"KVZ_TSS",
                                                     L"KVZ_RP", L"KVZ_GGS", L"KVZ_TSG", L"KVZ_GEO"};
    return layers;
}

bool writeElementResources(const QString& folder, QString& error)
{
    QDir dir(folder);
    // mkpath also makes missing parent folders and succeeds when the folder exists, so the
    // resources can be written again in place.
    if (!dir.mkpath(QStringLiteral("blocks"))) {
        error = QStringLiteral("cannot make ") + dir.filePath(QStringLiteral("blocks"));
        return false;
    }
    for (const ElementBlockKind& kind : elementBlockKinds()) {
        // A new database for each kind, so a file holds no other kind's block. For dm the file is
        // blocks/dm.dwg and the block in it is dm_def.
        NcDbDatabase db;
        if (!buildBlockDrawing(kind, db, error))
            return false;
        const QString path = dir.filePath(QStringLiteral("blocks/%1.dwg").arg(QString::fromStdWString(kind.code)));
        if (db.saveAs(path.toStdWString().c_str()) != Nc::eOk) {
            error = QString::fromStdWString(db.lastFileError());
            return false;
        }
    }
    NcDbDatabase dwt;
    NcDbLayerTable* layers = nullptr;
    dwt.getLayerTable(layers, NcDb::kForWrite);
    for (const std::wstring& name : templateLayers()) {
        // Skips names the table already has, such as layer 0, which every drawing has from the
        // start.
        if (layers->has(name.c_str()))
            continue;
        auto* layer = new NcDbLayerTableRecord;
        layer->setName(name.c_str());
        layer->setColorIndex(7);
        // The linetype id must come from the same database that the layer is added to.
        layer->setLinetypeObjectId(dwt.continuousLinetype());
        layers->add(layer);
        layer->close();
    }
    layers->close();
    dwt.summaryInfo().setTitle(L"Velka position drawing");
    // The template is saved last, so it is written only when all block drawings succeeded.
    if (dwt.saveAs(dir.filePath(QStringLiteral("Default.dwt")).toStdWString().c_str()) != Nc::eOk) {
        error = QString::fromStdWString(dwt.lastFileError());
        return false;
    }
    return true;
}
