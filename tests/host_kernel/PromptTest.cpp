/*
 * Checks how the prompt calls turn answers from an input source into a status and a value. A
 * HostQueueInput is filled with answers, a HostInputScope makes it the current source, and the
 * prompt functions then read one answer each; when the queue runs dry they report a cancel.
 * ncedInitGet sets flags and keywords for the next prompt only, so it is called right before the
 * prompt it is meant for. Other tests call the parsing, matching and evaluation functions
 * directly, without a source.
 */
#include "nrxhostgate/edprompts.h"
#include "nrxhostgate/hostinput.h"
#include "nrxhostgate/hostoutput.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One prompt call of each kind, reporting its status and its value as text.
struct Asked {
    int status;
    QString value;
};

Asked askPoint()
{
    // The -1 values are markers: a prompt that gives no point must leave them as they are, which
    // the table checks as "-1,-1,-1".
    ads_point p = {-1, -1, -1};
    const int rc = ncedGetPoint(nullptr, L"Точка:", p);
    return {rc, QStringLiteral("%1,%2,%3").arg(p[0]).arg(p[1]).arg(p[2])};
}

Asked askReal()
{
    ads_real r = 7.5;
    const int rc = ncedGetReal(L"Число:", &r);
    return {rc, QString::number(r)};
}

Asked askInt()
{
    int i = 9;
    const int rc = ncedGetInt(L"Целое:", &i);
    return {rc, QString::number(i)};
}

// With cronly 0 a blank ends the answer, so "ТСГ 12" gives "ТСГ"; with 1 the whole line is taken.
Asked askString(int cronly)
{
    wchar_t s[NCED_MAX_INPUT] = L"unchanged";
    const int rc = ncedGetString(cronly, L"Имя:", s);
    return {rc, QString::fromWCharArray(s)};
}

Asked askKword(int flags, const wchar_t* keywords)
{
    wchar_t s[NCED_MAX_INPUT] = L"unchanged";
    ncedInitGet(flags, keywords);
    const int rc = ncedGetKword(L"Выбор:", s);
    return {rc, QString::fromWCharArray(s)};
}

// The handle is reported in decimal, so a pick of 0x2A reads 42, and a typed "#1F 1,2" reads as
// handle 31 at 1,2.
Asked askEntity()
{
    ads_name e = {-1, -1};
    ads_point p = {-1, -1, -1};
    const int rc = ncedEntSel(L"Объект:", e, p);
    return {rc, QStringLiteral("%1 %2,%3").arg(e[0]).arg(p[0]).arg(p[1])};
}

struct Case {
    const char* name;
    std::function<void(HostQueueInput&)> queue;
    std::function<Asked()> ask;
    int status;
    QString value;
};

class PromptStatus : public ::testing::TestWithParam<Case> {};

TEST_P(PromptStatus, FromTheQueue)
{
    const Case& c = GetParam();
    // Declared before the scope so that it is destroyed after it; the scope is given only a
    // pointer to it.
    HostQueueInput queue;
    c.queue(queue);
    HostInputScope scope(&queue);
    const Asked asked = c.ask();
    EXPECT_EQ(asked.status, c.status);
    EXPECT_EQ(asked.value, c.value);
}

// Words before the lone underscore are local, those after it global, and they pair by position: Да
// answers Yes, Нет answers No.
const wchar_t* const kYesNo = L"Да Нет _ Yes No";

// Typed text is read by the kind of prompt: "10,20" becomes a point with z 0, " -0.5 " loses its
// blanks, and "nan" or "inf" is refused. An integer prompt takes the real 3 but not 3.5, and
// refuses 40000. Keyword answers come back as the global word: "Н" is enough for Нет and gives No,
// while "_" limits the match to global words, so "_Да" is refused. Enter gives RTNONE, except for
// strings, where it is an empty answer, and under RSG_NONULL, where it is refused. Row names
// become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Prompts, PromptStatus,
    ::testing::Values(
        Case{"point", [](HostQueueInput& q) { q.point(1.5, 2, 3); }, askPoint, RTNORM, "1.5,2,3"},
        Case{"pointTyped", [](HostQueueInput& q) { q.text("10,20"); }, askPoint, RTNORM, "10,20,0"},
        Case{"pointEnter", [](HostQueueInput& q) { q.enter(); }, askPoint, RTNONE, "-1,-1,-1"},
        Case{"pointEscape", [](HostQueueInput& q) { q.escape(); }, askPoint, RTCAN, "-1,-1,-1"},
        Case{"pointError", [](HostQueueInput& q) { q.error(); }, askPoint, RTERROR, "-1,-1,-1"},
        Case{"pointWrongKind", [](HostQueueInput& q) { q.real(3); }, askPoint, RTERROR, "-1,-1,-1"},
        Case{"pointBadText", [](HostQueueInput& q) { q.text("abc"); }, askPoint, RTERROR, "-1,-1,-1"},
        Case{"pointQueueEmpty", [](HostQueueInput&) {}, askPoint, RTCAN, "-1,-1,-1"},
        Case{"real", [](HostQueueInput& q) { q.real(2.25); }, askReal, RTNORM, "2.25"},
        Case{"realFromInt", [](HostQueueInput& q) { q.integer(4); }, askReal, RTNORM, "4"},
        Case{"realTyped", [](HostQueueInput& q) { q.text(" -0.5 "); }, askReal, RTNORM, "-0.5"},
        Case{"realTypedNotANumber", [](HostQueueInput& q) { q.text("nan"); }, askReal, RTERROR, "7.5"},
        Case{"realTypedInfinity", [](HostQueueInput& q) { q.text("-inf"); }, askReal, RTERROR, "7.5"},
        Case{"pointTypedInfinity", [](HostQueueInput& q) { q.text("inf,1"); }, askPoint, RTERROR, "-1,-1,-1"},
        Case{"realEnterKeeps", [](HostQueueInput& q) { q.enter(); }, askReal, RTNONE, "7.5"},
        Case{"realEscapeKeeps", [](HostQueueInput& q) { q.escape(); }, askReal, RTCAN, "7.5"},
        Case{"int", [](HostQueueInput& q) { q.integer(-12); }, askInt, RTNORM, "-12"},
        Case{"intFromWholeReal", [](HostQueueInput& q) { q.real(3); }, askInt, RTNORM, "3"},
        Case{"intFromFraction", [](HostQueueInput& q) { q.real(3.5); }, askInt, RTERROR, "9"},
        Case{"intTypedTooBig", [](HostQueueInput& q) { q.text("40000"); }, askInt, RTERROR, "9"},
        Case{"intEnter", [](HostQueueInput& q) { q.enter(); }, askInt, RTNONE, "9"},
        Case{"stringBlankEnds", [](HostQueueInput& q) { q.string("ТСГ 12"); }, [] { return askString(0); },
             RTNORM, "ТСГ"},
        Case{"stringWholeLine", [](HostQueueInput& q) { q.string("ТСГ 12"); }, [] { return askString(1); },
             RTNORM, "ТСГ 12"},
        Case{"stringEnterIsEmptyAnswer", [](HostQueueInput& q) { q.enter(); }, [] { return askString(0); },
             RTNORM, ""},
        Case{"stringEscape", [](HostQueueInput& q) { q.escape(); }, [] { return askString(0); }, RTCAN,
             "unchanged"},
        Case{"kwordLocal", [](HostQueueInput& q) { q.keyword("Да"); }, [] { return askKword(0, kYesNo); },
             RTNORM, "Yes"},
        Case{"kwordGlobal", [](HostQueueInput& q) { q.keyword("No"); }, [] { return askKword(0, kYesNo); },
             RTNORM, "No"},
        Case{"kwordTypedAnyCase", [](HostQueueInput& q) { q.text("нет"); },
             [] { return askKword(0, kYesNo); }, RTNORM, "No"},
        Case{"kwordUnderscoreGlobal", [](HostQueueInput& q) { q.text("_yes"); },
             [] { return askKword(0, kYesNo); }, RTNORM, "Yes"},
        Case{"kwordUnderscoreRefusesLocal", [](HostQueueInput& q) { q.text("_Да"); },
             [] { return askKword(0, kYesNo); }, RTERROR, "unchanged"},
        Case{"kwordAbbreviation", [](HostQueueInput& q) { q.text("Н"); },
             [] { return askKword(0, kYesNo); }, RTNORM, "No"},
        Case{"kwordEnter", [](HostQueueInput& q) { q.enter(); }, [] { return askKword(0, kYesNo); }, RTNONE,
             "unchanged"},
        Case{"kwordEnterRefusedByNoNull", [](HostQueueInput& q) { q.enter(); },
             [] { return askKword(RSG_NONULL, kYesNo); }, RTERROR, "unchanged"},
        Case{"kwordUnknown", [](HostQueueInput& q) { q.keyword("Может"); },
             [] { return askKword(0, kYesNo); }, RTERROR, "unchanged"},
        Case{"kwordOther", [](HostQueueInput& q) { q.text("Может"); },
             [] { return askKword(RSG_OTHER, kYesNo); }, RTNORM, "Может"},
        Case{"kwordLeadingBlankList", [](HostQueueInput& q) { q.keyword("Чертежу"); },
             [] { return askKword(0, L" Позиции Чертежу _ Position Drawing"); }, RTNORM, "Drawing"},
        Case{"kwordThreeWords", [](HostQueueInput& q) { q.text("Аттрибуты-по-чертежу"); },
             [] { return askKword(0, L"Чертеж aттрибуты-по-Позиции Аттрибуты-по-чертежу _ Dwg Position Drawing"); },
             RTNORM, "Drawing"},
        Case{"kwordNoSeparator", [](HostQueueInput& q) { q.text("select"); },
             [] { return askKword(0, L"Current Select"); }, RTNORM, "Select"},
        Case{"entity", [](HostQueueInput& q) { q.entity(0x2A, 5, 6); }, askEntity, RTNORM, "42 5,6"},
        Case{"entityTyped", [](HostQueueInput& q) { q.text("#1F 1,2"); }, askEntity, RTNORM, "31 1,2"},
        Case{"entityEmptyPick", [](HostQueueInput& q) { q.entity(0); }, askEntity, RTERROR, "-1 -1,-1"},
        Case{"entityEnter", [](HostQueueInput& q) { q.enter(); }, askEntity, RTNONE, "-1 -1,-1"},
        Case{"entityEscape", [](HostQueueInput& q) { q.escape(); }, askEntity, RTCAN, "-1 -1,-1"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Prompts, KeywordsApplyToTheNextPromptOnly)
{
    HostQueueInput queue;
    queue.keyword("Да").keyword("Да");
    HostInputScope scope(&queue);
    wchar_t s[NCED_MAX_INPUT];
    ncedInitGet(0, L"Да Нет _ Yes No");
    EXPECT_EQ(ncedGetKword(L"1", s), RTNORM);
    EXPECT_EQ(ncedGetKword(L"2", s), RTERROR); // no keywords any more
}

TEST(Prompts, KeywordAnswersAPointPromptWithRtkword)
{
    HostQueueInput queue;
    queue.text("Выбор");
    HostInputScope scope(&queue);
    ncedInitGet(0, L"Текущая Выбор _ Current Select");
    ads_point p;
    // The text is no coordinate but matches a keyword, so the prompt reports RTKWORD and the word
    // itself waits for ncedGetInput, in its global form.
    EXPECT_EQ(ncedGetPoint(nullptr, L"Точка или [Текущая/Выбор]:", p), RTKWORD);
    wchar_t kw[NCED_MAX_INPUT];
    EXPECT_EQ(ncedGetInput(kw), RTNORM);
    EXPECT_EQ(QString::fromWCharArray(kw), "Select");
}

TEST(Prompts, NoZeroAndNoNegativeRefuseValues)
{
    HostQueueInput queue;
    queue.real(0).real(-1).real(2);
    HostInputScope scope(&queue);
    ads_real r = 0;
    // Repeated before each prompt because the flags last for one prompt only; 0 breaks RSG_NOZERO,
    // -1 breaks RSG_NONEG and 2 passes both.
    ncedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    EXPECT_EQ(ncedGetReal(L"", &r), RTERROR);
    ncedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    EXPECT_EQ(ncedGetReal(L"", &r), RTERROR);
    ncedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    EXPECT_EQ(ncedGetReal(L"", &r), RTNORM);
    EXPECT_EQ(r, 2);
    // A refused answer from the queue is used up and reported to the caller at once, not asked
    // again, and is counted here.
    EXPECT_EQ(queue.refused(), 2);
}

TEST(Prompts, ExhaustedQueueCancelsAndIsFlagged)
{
    HostQueueInput queue;
    queue.point(1, 1);
    HostInputScope scope(&queue);
    ads_point p;
    EXPECT_EQ(ncedGetPoint(nullptr, L"Первая:", p), RTNORM);
    // Using the last answer does not count as exhausted; the flag goes up only when a prompt finds
    // nothing left.
    EXPECT_FALSE(queue.exhausted());
    EXPECT_EQ(ncedGetPoint(nullptr, L"Вторая:", p), RTCAN);
    EXPECT_TRUE(queue.exhausted());
    EXPECT_EQ(queue.prompts(), QStringList({"Первая:", "Вторая:"}));
}

TEST(Prompts, WithoutASourceEveryPromptIsCancelled)
{
    HostInputScope scope(nullptr);
    ads_real r = 1;
    EXPECT_EQ(ncedGetReal(L"Число:", &r), RTCAN);
}

TEST(Prompts, LongAnswersAreCutToTheBuffer)
{
    HostQueueInput queue;
    queue.string(QString(40, 'x'));
    HostInputScope scope(&queue);
    // Room for seven characters and the terminating zero, so 40 typed letters come back as 7.
    wchar_t s[8];
    EXPECT_EQ(ncedGetString(1, L"", s, 8), RTNORM);
    EXPECT_EQ(QString::fromWCharArray(s), "xxxxxxx");
}

TEST(Prompts, PromptsAndAnswersGoToTheLogNotTheTranscript)
{
    HostOutput::instance().clearLog();
    ncutClearTranscript();
    HostQueueInput queue;
    queue.text("3,4");
    HostInputScope scope(&queue);
    ads_point p;
    ncedGetPoint(nullptr, L"\nТочка вставки:", p);
    EXPECT_EQ(HostOutput::instance().log(), "\nТочка вставки:3,4");
    EXPECT_TRUE(ncutTranscript().isEmpty());
}

TEST(Prompts, EntityValidatorTurnsUnknownHandlesIntoEmptyPicks)
{
    // The validator is set for HostInput as a whole, not for this queue, so the test must take it
    // out at its end or later picks would be checked by it too.
    HostInput::setEntityValidator([](std::int64_t h) { return h == 7; });
    HostQueueInput queue;
    queue.entity(8).entity(7, 1, 2);
    HostInputScope scope(&queue);
    ads_name e;
    ads_point p;
    // Handle 8 fails the check and is treated as a pick of nothing, the same RTERROR that
    // entity(0) gives in the table.
    EXPECT_EQ(ncedEntSel(L"", e, p), RTERROR);
    EXPECT_EQ(ncedEntSel(L"", e, p), RTNORM);
    EXPECT_EQ(e[0], 7);
    HostInput::setEntityValidator(nullptr);
}

// Interactive sources ask again after a refused answer.
class TypingSource : public HostInputSource {
public:
    explicit TypingSource(QStringList lines) : m_lines(std::move(lines)) {}
    HostAnswer read(const HostPrompt&) override
    {
        // Escape once the lines are used up ends the prompt; without it a prompt that keeps
        // refusing would ask for ever.
        return m_lines.isEmpty() ? HostAnswer::of(HostAnswer::Escape) : HostAnswer::typed(m_lines.takeFirst());
    }

private:
    QStringList m_lines;
};

TEST(Prompts, InteractiveSourcesAskAgainAfterARefusedAnswer)
{
    // One ncedGetInt call uses all three: "abc" is no number, the empty line is refused under
    // RSG_NONULL, and "5" is accepted.
    TypingSource typing({"abc", "", "5"});
    HostInputScope scope(&typing);
    int i = 0;
    ncedInitGet(RSG_NONULL, nullptr);
    EXPECT_EQ(ncedGetInt(L"Целое:", &i), RTNORM);
    EXPECT_EQ(i, 5);
}

TEST(Keywords, ParsingAndMatching)
{
    QStringList local, global;
    // The blank at the start must not yield an empty keyword, which would shift the pairing of
    // local and global words.
    hostParseKeywords(" Позиции Чертежу _ Position Drawing", &local, &global);
    EXPECT_EQ(local, QStringList({"Позиции", "Чертежу"}));
    EXPECT_EQ(global, QStringList({"Position", "Drawing"}));
    EXPECT_EQ(hostMatchKeyword("позиции", local, global), "Position");
    // A beginning in any letter case is enough when it fits one keyword only; the result is the
    // global word in its own spelling.
    EXPECT_EQ(hostMatchKeyword("DRAW", local, global), "Drawing");
    EXPECT_EQ(hostMatchKeyword("P", local, global), "Position"); // local "П…" is Cyrillic, global "P…" unique
    // Empty text begins every keyword, yet it must match none, so that Enter is not taken for a
    // choice.
    EXPECT_EQ(hostMatchKeyword("", local, global), "");
    hostParseKeywords("Да Дальше _ Yes Next", &local, &global);
    EXPECT_EQ(hostMatchKeyword("Д", local, global), ""); // ambiguous
    // A full match wins over a longer word with the same beginning, otherwise Да could never be
    // chosen beside Дальше.
    EXPECT_EQ(hostMatchKeyword("Да", local, global), "Yes");
}

TEST(Keywords, LookAlikeLettersCaseAndDoubledLettersAreOne)
{
    QStringList local, global;
    // The two long keywords agree up to "по-", so an abbreviation picks one only when it goes past
    // that point, as the one ending in "Ч" does for Drawing.
    hostParseKeywords("Чертеж aттрибуты-по-Позиции Аттрибуты-по-чертежу _ Dwg Position Drawing", &local, &global);
    struct Case {
        const char* typed;
        const char* global;
    };
    for (const Case& c : {Case{"атрибуты-по-позиции", "Position"}, // Cyrillic "а", one "т"
                          Case{"aттрибуты-по-Позиции", "Position"}, // as printed
                          Case{"ATTPИБУTЫ-ПO-Ч", "Drawing"},        // Latin capitals that look Cyrillic
                          Case{"а", ""},                             // both begin so
                          Case{"Чер", "Dwg"},
                          Case{"ЧЕРТЕЖ", "Dwg"}})
        EXPECT_EQ(hostMatchKeyword(QString::fromUtf8(c.typed), local, global), QString::fromUtf8(c.global)) << c.typed;
    EXPECT_EQ(hostKeywordKey("Аттрибуты"), hostKeywordKey("атрибуты"));
    EXPECT_NE(hostKeywordKey("Да"), hostKeywordKey("Дальше"));
}

TEST(Keywords, TheDefaultAPromptShows)
{
    // The default is the text in angle brackets at the very end, where trailing blanks and a colon
    // may follow; brackets with more words after them do not count.
    EXPECT_EQ(hostPromptDefault("Выполнять циклическую вставку [Да/Нет] <Да>"), "Да");
    EXPECT_EQ(hostPromptDefault("Позиция [Текущая/Выбор]  <Текущая>: "), "Текущая");
    EXPECT_EQ(hostPromptDefault("Масштаб [Границы/Центр] ‹Границы›:"), "Границы");
    EXPECT_EQ(hostPromptDefault("Высота марки <1>"), "1");
    EXPECT_EQ(hostPromptDefault("Выбор:"), "");
    EXPECT_EQ(hostPromptDefault("<Да> в середине, не в конце"), "");
}

TEST(Prompts, EnterTakesTheDefaultKeywordAndAWrongAnswerNamesTheChoices)
{
    HostQueueInput queue;
    queue.enter().text("может");
    HostInputScope scope(&queue);
    wchar_t answer[NCED_MAX_INPUT] = L"";
    ncedInitGet(0, L"Да Нет _ Yes No");
    // Enter finds Да in the prompt text, matches it as a local keyword and gives Yes. A keyword
    // prompt without such a default gives RTNONE, as the table shows.
    EXPECT_EQ(ncedGetKword(L"Выполнять циклическую вставку [Да/Нет] <Да>", answer), RTNORM);
    EXPECT_EQ(QString::fromWCharArray(answer), "Yes");
    // A number prompt whose default is no keyword keeps RTNONE for Enter.
    HostPrompt number;
    number.kind = HostPrompt::Real;
    number.text = "Высота <1>";
    EXPECT_EQ(hostEvaluateAnswer(number, HostAnswer::of(HostAnswer::Enter)).status, RTNONE);
    // A point prompt with a default keyword gives that keyword.
    HostPrompt point;
    point.kind = HostPrompt::Point;
    point.text = "Точка или [Выход] <Выход>: ";
    hostParseKeywords("Выход _ Exit", &point.localKeywords, &point.globalKeywords);
    // The status is RTKWORD rather than RTNORM, since a keyword and not a point was given; the
    // caller has to look at the keyword, here in its global form.
    const HostPromptResult r = hostEvaluateAnswer(point, HostAnswer::of(HostAnswer::Enter));
    EXPECT_EQ(r.status, RTKWORD);
    EXPECT_EQ(r.keyword, "Exit");
    HostPrompt kw;
    kw.kind = HostPrompt::Keyword;
    hostParseKeywords("Да Нет _ Yes No", &kw.localKeywords, &kw.globalKeywords);
    const HostPromptResult wrong = hostEvaluateAnswer(kw, HostAnswer::typed("может"));
    EXPECT_TRUE(wrong.refused);
    EXPECT_EQ(wrong.message, "Нет такого варианта: «может». Введите одно из: Да, Нет (или начало слова).");
}

} // namespace
