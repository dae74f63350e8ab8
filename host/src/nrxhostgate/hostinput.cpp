/*
 * Turns an answer to a command prompt into the status code and value that the prompt returns.
 * Answers come from a HostInputSource, and HostQueueInput is one that plays back a queue in order.
 * hostEvaluateAnswer checks them: text is parsed by the prompt's kind, keywords are matched
 * against the local and global lists, and an unfit answer becomes a refusal with a message. The
 * current source, the waiting prompt and the entity callbacks are shared by the whole process and
 * set through HostInput.
 */
#include "hostinput.h"

#include "edprompts.h"
#include "NcDbDatabase.h"
#include "NcDbHostApplicationServices.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Source and prompt are borrowed, not owned: whoever sets one must reset it before the object goes
// away.
HostInputSource* g_source = nullptr;
const HostPrompt* g_waiting = nullptr;
std::function<bool(std::int64_t)> g_entityValidator;
std::function<std::int64_t(const double*)> g_entityFinder;

HostAnswer make(HostAnswer::Kind kind)
{
    return HostAnswer::of(kind);
}

// Writes the value only on success.
bool parseReal(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers, but no prompt answers with them.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Two or three numbers with commas between them: "10,20" gives (10, 20, 0). The caller's point is
// written only once every part has parsed, so a failure leaves it as it was.
bool parsePoint(const QString& text, double point[3])
{
    const QStringList parts = text.trimmed().split(',');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    double p[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i)
        if (!parseReal(parts[i], &p[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        point[i] = p[i];
    return true;
}

// "HANDLE [x,y[,z]]", the handle in hex (an optional "#" before it).
bool parseEntity(const QString& text, std::int64_t* handle, double point[3])
{
    // At most two parts, so the coordinates may not contain spaces: "2A 10, 20" splits into three
    // and fails.
    const QStringList parts = text.trimmed().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    QString h = parts[0];
    if (h.startsWith('#'))
        h.remove(0, 1);
    bool ok = false;
    // Base 16, so "#2A" gives 42.
    const qlonglong value = h.toLongLong(&ok, 16);
    if (!ok)
        return false;
    // Without coordinates the pick point is the origin.
    double p[3] = {0, 0, 0};
    if (parts.size() == 2 && !parsePoint(parts[1], p))
        return false;
    *handle = value;
    for (int i = 0; i < 3; ++i)
        point[i] = p[i];
    return true;
}

HostPromptResult refuse(const QString& message)
{
    HostPromptResult r;
    r.status = RTERROR;
    // Tells a turned-down answer from the plain RTERROR of an Error answer or of a pick on
    // nothing.
    r.refused = true;
    r.message = message;
    return r;
}

HostPromptResult withStatus(int status)
{
    HostPromptResult r;
    r.status = status;
    return r;
}

// The keywords a user may type, as the prompt shows them (the local ones).
QString keywordChoices(const HostPrompt& prompt)
{
    const QStringList& shown = prompt.localKeywords.isEmpty() ? prompt.globalKeywords : prompt.localKeywords;
    return shown.join(QStringLiteral(", "));
}

// A refusal that names what may be typed instead.
QString withChoices(const HostPrompt& prompt, const QString& message)
{
    const QString choices = keywordChoices(prompt);
    if (choices.isEmpty())
        return message;
    return message + QStringLiteral(" Введите одно из: %1 (или начало слова).").arg(choices);
}

// A keyword answer that was not taken: several keywords begin with it, or none.
HostPromptResult refuseKeyword(const HostPrompt& prompt, const QString& typed)
{
    // The matches come back as global keywords even if the local spelling was typed.
    QStringList fitting = hostKeywordMatches(typed, prompt.localKeywords, prompt.globalKeywords);
    if (fitting.size() > 1) {
        // Named as the prompt shows them.
        for (QString& word : fitting) {
            // The two lists run in parallel, so the global word's index finds its local partner. A
            // global word without a partner is shown as it is.
            const int at = prompt.globalKeywords.indexOf(word);
            if (at >= 0 && at < prompt.localKeywords.size())
                word = prompt.localKeywords[at];
        }
        return refuse(QStringLiteral("«%1» подходит к нескольким вариантам: %2. Введите больше букв.")
                          .arg(typed.trimmed(), fitting.join(QStringLiteral(", "))));
    }
    return refuse(withChoices(prompt, QStringLiteral("Нет такого варианта: «%1».").arg(typed.trimmed())));
}

HostPromptResult keywordOr(const HostPrompt& prompt, const QString& typed, const QString& message)
{
    const QString kw = hostMatchKeyword(typed, prompt.localKeywords, prompt.globalKeywords);
    if (kw.isEmpty())
        return refuse(withChoices(prompt, message));
    // At a prompt for a value a keyword returns RTKWORD, so that the caller can tell it from the
    // RTNORM of a value.
    HostPromptResult r = withStatus(RTKWORD);
    r.keyword = kw;
    return r;
}

HostPromptResult checkedNumber(const HostPrompt& prompt, double value)
{
    // RSG_NONEG alone lets zero through; with RSG_NOZERO as well only values above zero pass.
    if ((prompt.flags & RSG_NOZERO) && value == 0)
        return refuse(QStringLiteral("Значение должно быть ненулевым."));
    if ((prompt.flags & RSG_NONEG) && value < 0)
        return refuse(QStringLiteral("Значение должно быть положительным."));
    HostPromptResult r = withStatus(RTNORM);
    r.real = value;
    r.integer = int(value);
    return r;
}

HostPromptResult pickResult(std::int64_t handle, const double point[3])
{
    if (!HostInput::isValidEntity(handle))
        return withStatus(RTERROR); // a pick on nothing
    HostPromptResult r = withStatus(RTNORM);
    r.handle = handle;
    for (int i = 0; i < 3; ++i)
        r.point[i] = point[i];
    return r;
}

HostPromptResult emptyAnswer(const HostPrompt& prompt)
{
    // An empty string is a valid answer here, whatever the flags say.
    if (prompt.kind == HostPrompt::String)
        return withStatus(RTNORM);
    // Enter takes the keyword the prompt shows as its default.
    const QString shownDefault = hostPromptDefault(prompt.text);
    // Comes before the RSG_NONULL check, so Enter still takes the shown default at a prompt that
    // forbids an empty answer.
    if (!shownDefault.isEmpty()) {
        const QString kw = hostMatchKeyword(shownDefault, prompt.localKeywords, prompt.globalKeywords);
        if (!kw.isEmpty()) {
            // A keyword is the normal answer to a Keyword prompt and a side exit from the others,
            // hence the two codes.
            HostPromptResult r = withStatus(prompt.kind == HostPrompt::Keyword ? RTNORM : RTKWORD);
            r.keyword = kw;
            return r;
        }
    }
    if (prompt.flags & RSG_NONULL)
        return refuse(QStringLiteral("Требуется ответ."));
    return withStatus(RTNONE);
}

HostPromptResult evaluateText(const HostPrompt& prompt, const QString& typed)
{
    // Handled before trimming, so that a whole-line string keeps its spaces. Otherwise the text
    // ends at the first space: "Wall 2" gives "Wall".
    if (prompt.kind == HostPrompt::String) {
        HostPromptResult r = withStatus(RTNORM);
        r.text = prompt.wholeLine ? typed : typed.section(' ', 0, 0);
        return r;
    }
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return emptyAnswer(prompt);
    switch (prompt.kind) {
    case HostPrompt::Keyword: {
        HostPromptResult r = withStatus(RTNORM);
        r.keyword = hostMatchKeyword(text, prompt.localKeywords, prompt.globalKeywords);
        if (r.keyword.isEmpty()) {
            // With RSG_OTHER a text that matches no single keyword is passed on as typed.
            if (!(prompt.flags & RSG_OTHER))
                return refuseKeyword(prompt, text);
            r.keyword = text;
        }
        return r;
    }
    case HostPrompt::Point: {
        double p[3];
        // The value is tried first and the keywords after it, here as for numbers and entities.
        if (parsePoint(text, p)) {
            HostPromptResult r = withStatus(RTNORM);
            for (int i = 0; i < 3; ++i)
                r.point[i] = p[i];
            return r;
        }
        return keywordOr(prompt, text, QStringLiteral("Требуется точка или ключевое слово."));
    }
    case HostPrompt::Real: {
        double v;
        if (parseReal(text, &v))
            return checkedNumber(prompt, v);
        return keywordOr(prompt, text, QStringLiteral("Требуется число или ключевое слово."));
    }
    case HostPrompt::Integer: {
        bool ok = false;
        const int v = text.toInt(&ok);
        // The range of a 16-bit integer. 40000 is a number but too large, so it is refused with
        // the range; "2.5" is no integer and is tried as a keyword.
        if (ok && v >= -32768 && v <= 32767)
            return checkedNumber(prompt, v);
        if (ok)
            return refuse(QStringLiteral("Требуется целое число от -32768 до 32767."));
        return keywordOr(prompt, text, QStringLiteral("Требуется целое число или ключевое слово."));
    }
    case HostPrompt::Entity: {
        std::int64_t handle = 0;
        double p[3];
        // The handle form is tried before the point form. "10,20" fails as hex because of the
        // comma and so goes on to be read as a point.
        if (parseEntity(text, &handle, p)) {
            // A handle typed is the drawing's, as its file shows it; one of an object the file does
            // not have yet is the object's id.
            const NcDbDatabase* db = ncdbHostApplicationServices()->workingDatabase();
            // With no working database the id is null, and the number typed is then used as the
            // handle itself.
            const NcDbObjectId read = db ? db->objectIdOfFileHandle(handle) : NcDbObjectId();
            return pickResult(read.isNull() ? handle : read.handle(), p);
        }
        // A point picks the entity there, as a click does.
        if (parsePoint(text, p))
            return pickResult(HostInput::findEntity(p), p);
        return keywordOr(prompt, text, QStringLiteral("Требуется выбор объекта."));
    }
    // Already answered above the switch.
    case HostPrompt::String:
        break;
    }
    return refuse(QString());
}

} // namespace

// Like the other queueing methods it returns the queue itself, so a script can be one chain:
// point(0, 0, 0).real(5).enter().
HostQueueInput& HostQueueInput::point(double x, double y, double z)
{
    HostAnswer a = make(HostAnswer::Point);
    a.point[0] = x;
    a.point[1] = y;
    a.point[2] = z;
    m_answers.push_back(a);
    return *this;
}

HostQueueInput& HostQueueInput::real(double value)
{
    HostAnswer a = make(HostAnswer::Real);
    a.real = value;
    m_answers.push_back(a);
    return *this;
}

HostQueueInput& HostQueueInput::integer(int value)
{
    HostAnswer a = make(HostAnswer::Integer);
    a.integer = value;
    m_answers.push_back(a);
    return *this;
}

HostQueueInput& HostQueueInput::string(const QString& value)
{
    HostAnswer a = make(HostAnswer::String);
    a.text = value;
    m_answers.push_back(a);
    return *this;
}

HostQueueInput& HostQueueInput::keyword(const QString& localOrGlobal)
{
    // The word is kept as given and matched only when a prompt reads it, so a local word, a global
    // word or an unambiguous beginning will do.
    HostAnswer a = make(HostAnswer::Keyword);
    a.text = localOrGlobal;
    m_answers.push_back(a);
    return *this;
}

HostQueueInput& HostQueueInput::entity(std::int64_t handle, double x, double y, double z)
{
    HostAnswer a = make(HostAnswer::Entity);
    a.handle = handle;
    a.point[0] = x;
    a.point[1] = y;
    a.point[2] = z;
    m_answers.push_back(a);
    return *this;
}

HostQueueInput& HostQueueInput::enter()
{
    m_answers.push_back(make(HostAnswer::Enter));
    return *this;
}

HostQueueInput& HostQueueInput::escape()
{
    m_answers.push_back(make(HostAnswer::Escape));
    return *this;
}

HostQueueInput& HostQueueInput::error()
{
    m_answers.push_back(make(HostAnswer::Error));
    return *this;
}

HostQueueInput& HostQueueInput::text(const QString& typed)
{
    m_answers.push_back(HostAnswer::typed(typed));
    return *this;
}

HostAnswer HostQueueInput::read(const HostPrompt& prompt)
{
    // The prompt is recorded even if no answer is left for it.
    m_prompts << prompt.text;
    if (m_answers.empty()) {
        // A command that asks more than was queued gets Escape, so it sees a cancel instead of
        // waiting; the flag lets the caller find out.
        m_exhausted = true;
        return make(HostAnswer::Escape);
    }
    HostAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

// Resets the record and the flags along with the answers, so the queue can be used again.
void HostQueueInput::clear()
{
    m_answers.clear();
    m_prompts.clear();
    m_exhausted = false;
    m_refused = 0;
}

HostInputSource* HostInput::source()
{
    return g_source;
}

void HostInput::setSource(HostInputSource* source)
{
    g_source = source;
}

const HostPrompt* HostInput::waitingPrompt()
{
    return g_waiting;
}

void HostInput::setWaitingPrompt(const HostPrompt* prompt)
{
    g_waiting = prompt;
}

// The answer reaches the source only while a prompt is waiting; otherwise it is not taken and the
// result is false.
bool HostInput::offer(const HostAnswer& answer)
{
    return g_source && g_waiting && g_source->offer(answer);
}

void HostInput::setEntityValidator(std::function<bool(std::int64_t)> validator)
{
    g_entityValidator = std::move(validator);
}

void HostInput::setEntityFinder(std::function<std::int64_t(const double point[3])> finder)
{
    g_entityFinder = std::move(finder);
}

std::int64_t HostInput::findEntity(const double point[3])
{
    // With no finder set the result is 0, which the default check in isValidEntity turns down.
    return g_entityFinder ? g_entityFinder(point) : 0;
}

bool HostInput::isValidEntity(std::int64_t handle)
{
    // With no validator set any handle but 0 counts as valid.
    return g_entityValidator ? g_entityValidator(handle) : handle != 0;
}

// The old source is saved in the initialiser, before the body replaces it. Nested scopes must end
// in reverse order, or a destructor would put back the wrong source.
HostInputScope::HostInputScope(HostInputSource* source) : m_previous(HostInput::source())
{
    HostInput::setSource(source);
}

HostInputScope::~HostInputScope()
{
    HostInput::setSource(m_previous);
}

// "Да Нет _ Yes No" gives the local words Да, Нет and the global words Yes, No. The separator is
// an underscore standing alone, so "_Yes" does not split the list. Without one both lists get all
// the words.
void hostParseKeywords(const QString& list, QStringList* local, QStringList* global)
{
    local->clear();
    global->clear();
    const QStringList words = list.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const int separator = words.indexOf(QStringLiteral("_"));
    if (separator < 0) {
        *local = words;
        *global = words;
        return;
    }
    *local = words.mid(0, separator);
    *global = words.mid(separator + 1);
}

// Builds a key for comparison, not for display. Both the typed text and the keyword must go
// through it, since a raw word would not match a key.
QString hostKeywordKey(const QString& word)
{
    // Latin letters that look like Cyrillic ones, lower case.
    static const QString latin = QStringLiteral("abcehkmoptxy");
    // Letters pair up by position, so both strings must keep the same length and order.
    static const QString cyrillic = QStringLiteral("авсенкмортху");
    QString key;
    key.reserve(word.size());
    for (QChar c : word.toLower()) {
        if (c == QChar(0x0451)) // ё
            c = QChar(0x0435);
        const int at = latin.indexOf(c);
        if (at >= 0)
            c = cyrillic[at];
        // A doubled letter counts once: "Аттрибуты" is typed "Атрибуты" as often as not.
        if (!key.isEmpty() && key.back() == c)
            continue;
        key += c;
    }
    return key;
}

QString hostPromptDefault(const QString& promptText)
{
    // The default is the last bracketed text, followed by nothing but spaces and colons:
    // "Продолжить? <Да>: " gives "Да". Brackets earlier in the prompt do not count.
    static const QRegularExpression shown(QStringLiteral("[<‹]([^<>‹›]+)[>›][\\s:]*$"));
    const QRegularExpressionMatch m = shown.match(promptText);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Finds the global keywords that the typed text may mean: one for a whole word, all that begin
// with it otherwise, none for empty text.
QStringList hostKeywordMatches(const QString& typed, const QStringList& local, const QStringList& global)
{
    QString t = typed.trimmed();
    // A leading underscore limits the search to the global words, as in "_Yes".
    const bool globalOnly = t.startsWith('_');
    if (globalOnly)
        t.remove(0, 1);
    if (t.isEmpty())
        return {};
    t = hostKeywordKey(t);
    // Translates a position in either list to the global word. If the global list is shorter, the
    // local word stands in for its missing partner.
    auto globalAt = [&](const QStringList& list, int i) -> QString {
        if (&list == &global)
            return global[i];
        return i < global.size() ? global[i] : local[i];
    };
    // A whole keyword first, then every keyword the text begins.
    for (const QStringList* list : {globalOnly ? nullptr : &local, &global}) {
        if (!list)
            continue;
        // A whole word ends the search at once, so a keyword "L" can be chosen although "Line"
        // begins with it too.
        for (int i = 0; i < list->size(); ++i)
            if (hostKeywordKey(list->at(i)) == t)
                return {globalAt(*list, i)};
    }
    QStringList found;
    for (const QStringList* list : {globalOnly ? nullptr : &local, &global}) {
        if (!list)
            continue;
        for (int i = 0; i < list->size(); ++i)
            if (hostKeywordKey(list->at(i)).startsWith(t)) {
                const QString g = globalAt(*list, i);
                // The same keyword may be found through both lists. Counted twice, it would look
                // ambiguous: with "Line" in both, "li" would give two matches.
                if (!found.contains(g))
                    found << g;
            }
    }
    return found;
}

// Empty both for no match and for several; refuseKeyword tells the two apart for the message.
QString hostMatchKeyword(const QString& typed, const QStringList& local, const QStringList& global)
{
    const QStringList found = hostKeywordMatches(typed, local, global);
    return found.size() == 1 ? found.first() : QString();
}

HostPromptResult hostEvaluateAnswer(const HostPrompt& prompt, const HostAnswer& answer)
{
    switch (answer.kind) {
    case HostAnswer::Escape:
        return withStatus(RTCAN);
    case HostAnswer::Error:
        return withStatus(RTERROR);
    case HostAnswer::Enter:
        return emptyAnswer(prompt);
    case HostAnswer::Text:
        return evaluateText(prompt, answer.text);
    // Goes the way of typed text, so the string "5" also answers a Real prompt.
    case HostAnswer::String:
        return evaluateText(prompt, answer.text);
    case HostAnswer::Keyword: {
        const QString kw = hostMatchKeyword(answer.text, prompt.localKeywords, prompt.globalKeywords);
        if (kw.isEmpty())
            return refuseKeyword(prompt, answer.text);
        // The same two codes as for a default taken with Enter.
        HostPromptResult r = withStatus(prompt.kind == HostPrompt::Keyword ? RTNORM : RTKWORD);
        r.keyword = kw;
        return r;
    }
    case HostAnswer::Point:
        if (prompt.kind == HostPrompt::Point) {
            HostPromptResult r = withStatus(RTNORM);
            for (int i = 0; i < 3; ++i)
                r.point[i] = answer.point[i];
            return r;
        }
        break;
    case HostAnswer::Real:
        if (prompt.kind == HostPrompt::Real)
            return checkedNumber(prompt, answer.real);
        // A real answers an Integer prompt only if it is whole: 3.0 passes as 3, while 3.5 is
        // refused.
        if (prompt.kind == HostPrompt::Integer && answer.real == int(answer.real))
            return checkedNumber(prompt, int(answer.real));
        break;
    case HostAnswer::Integer:
        // An integer also answers a Real prompt, with the same zero and sign checks.
        if (prompt.kind == HostPrompt::Integer || prompt.kind == HostPrompt::Real)
            return checkedNumber(prompt, answer.integer);
        break;
    case HostAnswer::Entity:
        if (prompt.kind == HostPrompt::Entity)
            return pickResult(answer.handle, answer.point);
        break;
    }
    // Reached when the kind of answer does not fit the prompt, such as a point given where a
    // number is asked for.
    return refuse(QStringLiteral("Неверный ввод."));
}
