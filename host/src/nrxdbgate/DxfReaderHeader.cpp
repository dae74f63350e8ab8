// The HEADER and CLASSES sections, the code page, and sections the host does not read.

#include "DxfEmitter.h"
#include "DxfReading.h"

namespace dxfread {

void Reader::classes()
{
    m_db.foreignData().classesSection = true;
    Record r;
    readRecord(r);
    while (r.type != "ENDSEC") {
        if (r.type == "EOF" || r.type == "SECTION")
            fail(r.line, QStringLiteral("ожидалось «0 ENDSEC» (конец раздела)"));
        if (r.type == "CLASS") {
            keepCodeStyle(r, dxfkeys::classDeclaration(m_classes.size()));
            m_classes.push_back(foreignRecord(r));
        }
        readRecord(r);
    }
}

void Reader::header()
{
    // The variables first: their texts are decoded once the version and the code page are known.
    std::vector<std::pair<std::string_view, std::vector<Pair>>> variables;
    std::vector<int> lines;   // of their groups 9
    while (true) {
        const Pair p = m_in.take();
        // Some libraries (dxflib) write more variables after the header's end, then end it again.
        if (is(p, 0, "ENDSEC") && !(!m_in.atEnd() && m_in.peek().code == 9))
            break;
        if (is(p, 0, "ENDSEC"))
            continue;
        if (p.code != 9)
            fail(p.line, QStringLiteral("ожидалась переменная заголовка (код группы 9)"));
        variables.emplace_back(trimmed(p.value), std::vector<Pair>());
        lines.push_back(p.line);
        while (m_in.peek().code != 9 && m_in.peek().code != 0) {
            variables.back().second.push_back(m_in.take());
            m_numbers.note(variables.back().second.back().code, variables.back().second.back().value);
            m_numbers.endRecord();   // its text is the stream's only until the next pair
        }
    }
    auto firstOf = [](const std::vector<Pair>& values, int code) -> const Pair* {
        for (const Pair& v : values)
            if (v.code == code)
                return &v;
        return nullptr;
    };
    std::string_view codePage;
    for (const auto& [name, values] : variables) {
        if (name == "$ACADVER" && firstOf(values, 1)) {
            m_version = std::string(trimmed(firstOf(values, 1)->value));
            if (dxfkeys::ofAutoCad2(m_version)) {   // compared as a version before R10's
                m_versionName = m_version;
                m_version = "AC1001";
            }
        }
        else if (name == "$DWGCODEPAGE" && firstOf(values, 3))
            codePage = trimmed(firstOf(values, 3)->value);
    }
    m_versionOfR12 = !m_version.empty() && m_version <= "AC1009";
    if (!m_codecSettled)
        settleCodec(codePage);
    if (m_version.empty())
        for (const auto& variable : variables)
            for (const Pair& v : variable.second)
                m_onlyR12 = m_onlyR12 && !dxfwrite::Emitter::laterThanR12(v.code);

    // Their group codes as written (see Record::codes; right-aligned where no code line was kept),
    // by their place among those read.
    const std::size_t firstPlace = m_db.foreignData().headerVariables.size();
    for (std::size_t k = 0; k < variables.size(); ++k) {
        std::int8_t codes = 0;
        std::vector<NcDbForeignDrawingData::CodeText> texts;
        codeLinesOf(lines[k], 9, variables[k].second, codes, texts);
        const std::int64_t key = dxfkeys::headerVariable(firstPlace + k);
        noteRecordStyle({key, 1, 0, 0, 0, codes != 0 ? codes : std::int8_t(-1)});
        if (!texts.empty())
            m_db.foreignData().codeTexts[key] = std::move(texts);
    }

    std::wstring pendingTag;
    for (const auto& [name, values] : variables) {
        auto first = [&, &values = values](int code) { return firstOf(values, code); };
        auto pointOf = [&]() {
            const Pair *x = first(10), *y = first(20), *z = first(30);
            return NcGePoint3d(x ? toReal(*x) : 0, y ? toReal(*y) : 0, z ? toReal(*z) : 0);
        };
        static const std::set<std::string_view> interpreted = {
            "$ACADVER", "$CLAYER", "$TILEMODE", "$CVPORT", "$UCSORG", "$UCSXDIR", "$UCSYDIR",
            "$CADHOST_CURRENTVIEWPORT", "$CUSTOMPROPERTYTAG", "$CUSTOMPROPERTY", "$CADHOST_TITLE",
            "$CADHOST_SUBJECT", "$CADHOST_AUTHOR", "$CADHOST_KEYWORDS", "$CADHOST_COMMENTS",
            // worked out anew on save
            "$EXTMIN", "$EXTMAX", "$HANDSEED"};
        NcDbForeignRecord kept;
        kept.type = QString::fromUtf8(name.data(), int(name.size())).toStdWString();
        // $CLAYER with its groups too, each time it is given (dxflib writes it twice): the writer
        // writes it back as read while the current layer is the one read; so the extents, while
        // the drawing is as read.
        // A text with escapes ("\U+0421") keeps its bytes (see keepNameAsWritten).
        if (!interpreted.count(name) || name == "$CLAYER" || name == "$EXTMIN" || name == "$EXTMAX")
            for (const Pair& v : values) {
                kept.pairs.push_back(keptPair(v));
                if (escaped(v) && isTextCode(v.code)) {
                    kept.pairs.back().kind = NcDbForeignPair::Value;
                    kept.pairs.back().value = std::string(v.value);
                    kept.pairs.back().text.clear();
                }
            }
        // An interpreted one without them: its place, where the writer puts the drawing's value (see
        // headerVariables).
        m_db.foreignData().headerVariables.push_back(std::move(kept));
        if (!interpreted.count(name))
            continue;
        if (name == "$CLAYER" && first(8)) {
            m_clayer = text(*first(8));
        } else if (name == "$TILEMODE" && first(70)) {
            m_db.setTilemode(toInt(*first(70)) == 0 ? 0 : 1);
        } else if (name == "$CVPORT" && first(70)) {
            m_db.setCvport(int(toInt(*first(70))));
        } else if (name == "$UCSORG") {
            m_ucsOrigin = pointOf();
        } else if (name == "$UCSXDIR") {
            m_ucsX = pointOf().asVector();
        } else if (name == "$UCSYDIR") {
            m_ucsY = pointOf().asVector();
        } else if (name == "$HANDSEED" && first(5)) {
            m_handleSeed = toHandle(*first(5));
            // Every object read is noted by its handle and held by the drawing, and the seed is
            // above them all: room for as many at once rather than grown by copying (a drawing of
            // a million marks reads three million; room not used is never touched).
            m_handles.reserve(objectsExpected());
            m_db.reserveObjectsInternal(objectsExpected());
        } else if (name == "$CADHOST_CURRENTVIEWPORT" && first(5)) {
            m_currentViewport = toHandle(*first(5));
        } else if (name == "$CUSTOMPROPERTYTAG" && first(1)) {
            pendingTag = text(*first(1));
        } else if (name == "$CUSTOMPROPERTY" && first(1)) {
            if (!pendingTag.empty())
                m_db.summaryInfo().addCustomSummaryInfo(pendingTag.c_str(), text(*first(1)).c_str());
            pendingTag.clear();
        } else if (first(1) && name != "$ACADVER") {
            auto& info = m_db.summaryInfo();
            const std::wstring v = text(*first(1));
            if (name == "$CADHOST_TITLE") info.setTitle(v.c_str());
            else if (name == "$CADHOST_SUBJECT") info.setSubject(v.c_str());
            else if (name == "$CADHOST_AUTHOR") info.setAuthor(v.c_str());
            else if (name == "$CADHOST_KEYWORDS") info.setKeywords(v.c_str());
            else if (name == "$CADHOST_COMMENTS") info.setComments(v.c_str());
        }
    }
}

void Reader::settleCodec(std::string_view codePage)
{
    m_codecSettled = true;
    if (m_version >= "AC1021") {
        setCodec(nullptr);
        return;
    }
    QByteArray name;
    if (!codePage.empty()) {
        name = dxfcodepage::codecOf(codePage);
    } else if (!m_codePageOfWhole.isEmpty()) {
        name = m_codePageOfWhole;
    } else if (m_in.startGuess()) {
        // The whole file, not a part of it (a save may move a text into or out of any part), told
        // as it is read: its start for now (see checkGuess).
        name = m_guessedFromStart = m_in.guessSoFar();
    } else {
        dxfcodepage::LikelyCodec likely;
        m_in.eachPiece([&](std::string_view piece) { likely.add(piece); });
        name = likely.codec();
    }
    QTextCodec* codec = name == "UTF-8" ? nullptr : QTextCodec::codecForName(name);
    setCodec(codec);
    if (codec)
        m_db.foreignData().recordHandles[dxfkeys::textCodecPrefix() + name.toStdString()] = 0;
}

void Reader::otherSection(std::string_view name)
{
    NcDbForeignRecord section;
    section.type = recordName(name);
    while (true) {
        const Pair p = m_in.take();
        if (is(p, 0, "ENDSEC"))
            break;
        if (is(p, 0, "SECTION") || is(p, 0, "EOF"))
            fail(p.line, QStringLiteral("ожидалось «0 ENDSEC» (конец раздела)"));
        NcDbForeignPair kept;
        kept.code = short(p.code);
        kept.value = std::string(p.value);
        section.pairs.push_back(std::move(kept));
    }
    m_db.foreignData().sections.push_back(std::move(section));
}

} // namespace dxfread
