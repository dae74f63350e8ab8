/*
 * Puts a command's questions to the user and returns each answer as a status code, with the value
 * copied to the caller's buffer. The prompting functions fill a HostPrompt and hand it to ask,
 * which echoes it, reads from the current input source, lets hostEvaluateAnswer judge the answer
 * and repeats the question where the source allows. Two globals link separate calls: ncedInitGet
 * leaves flags and keywords for the next prompt, and a keyword that ends a prompt with RTKWORD is
 * kept for ncedGetInput to fetch afterwards.
 */
#include "edprompts.h"

#include "hostinput.h"
#include "hostoutput.h"

#include <algorithm>

namespace {

// The set flag tells an ncedInitGet call with zero flags and no keywords from no call at all.
struct PendingInitGet {
    bool set = false;
    int flags = 0;
    QStringList local, global;
};

PendingInitGet g_initGet;
// Replaced only when a prompt ends with RTKWORD; prompts that end otherwise leave the older
// keyword in place.
QString g_lastKeyword;

// An empty result, as for Enter and Error, makes ask echo nothing. The point (1.5, 2, 0) gives
// "1.5,2,0".
QString answerEcho(const HostAnswer& a)
{
    switch (a.kind) {
    case HostAnswer::Text:
    case HostAnswer::String:
    case HostAnswer::Keyword:
        return a.text;
    case HostAnswer::Point:
        return QStringLiteral("%1,%2,%3").arg(a.point[0]).arg(a.point[1]).arg(a.point[2]);
    case HostAnswer::Real:
        return QString::number(a.real);
    case HostAnswer::Integer:
        return QString::number(a.integer);
    case HostAnswer::Entity:
        // The point picked: a handle means nothing to the user.
        return QStringLiteral("%1,%2").arg(a.point[0]).arg(a.point[1]);
    case HostAnswer::Escape:
        // Neutral: a prompt may offer Esc as a choice, and the command then goes on.
        return QStringLiteral("<Esc>");
    case HostAnswer::Enter:
    case HostAnswer::Error:
        break;
    }
    return QString();
}

HostPromptResult ask(HostPrompt& prompt)
{
    if (g_initGet.set) {
        prompt.flags = g_initGet.flags;
        prompt.localKeywords = g_initGet.local;
        prompt.globalKeywords = g_initGet.global;
    }
    // Cleared before the answer is read, so the settings serve one prompt only, even if that
    // prompt is cancelled or refused.
    g_initGet = PendingInitGet();

    HostOutput& out = HostOutput::instance();
    HostInputSource* source = HostInput::source();
    for (;;) {
        out.echo(prompt.text.startsWith('\n') ? prompt.text : '\n' + prompt.text);
        // Without an input source the prompt is answered as if by Esc.
        HostAnswer answer = HostAnswer::of(HostAnswer::Escape);
        if (source) {
            // The prompt belongs to the caller's stack frame, so the pointer is withdrawn once the
            // read returns.
            HostInput::setWaitingPrompt(&prompt);
            answer = source->read(prompt);
            HostInput::setWaitingPrompt(nullptr);
        }
        const QString echo = answerEcho(answer);
        if (!echo.isEmpty())
            out.echo(echo);
        HostPromptResult result = hostEvaluateAnswer(prompt, answer);
        if (result.refused) {
            // A source that can't be asked again ends the prompt with RTERROR instead of looping;
            // a queue is told of the refusal first. With no source the cast below simply gives
            // null.
            if (source && source->asksAgain()) {
                if (!result.message.isEmpty())
                    out.echo('\n' + result.message);
                continue;
            }
            if (auto* queue = dynamic_cast<HostQueueInput*>(source))
                queue->noteRefused();
            result.status = RTERROR;
        }
        if (result.status == RTKWORD)
            g_lastKeyword = result.keyword;
        return result;
    }
}

// Cuts the text to fit and ends it with a null: with length 4, "Circle" becomes "Cir". A null
// buffer or zero length writes nothing.
void copyOut(const QString& text, wchar_t* buffer, std::size_t length)
{
    if (!buffer || length == 0)
        return;
    const std::wstring w = text.toStdWString();
    const std::size_t n = std::min(w.size(), length - 1);
    std::copy(w.begin(), w.begin() + std::ptrdiff_t(n), buffer);
    buffer[n] = L'\0';
}

QString promptText(const wchar_t* prompt)
{
    return prompt ? QString::fromWCharArray(prompt) : QString();
}

} // namespace

int ncedInitGet(int flags, const wchar_t* keywordList)
{
    g_initGet.set = true;
    g_initGet.flags = flags;
    hostParseKeywords(promptText(keywordList), &g_initGet.local, &g_initGet.global);
    return RTNORM;
}

// The buffer must hold NCED_MAX_INPUT characters, as its real size isn't known here.
int ncedGetKword(const wchar_t* prompt, wchar_t* result)
{
    return ncedGetKword(prompt, result, NCED_MAX_INPUT);
}

int ncedGetKword(const wchar_t* prompt, wchar_t* result, std::size_t resultLength)
{
    HostPrompt p;
    p.kind = HostPrompt::Keyword;
    p.text = promptText(prompt);
    const HostPromptResult r = ask(p);
    if (r.status == RTNORM)
        copyOut(r.keyword, result, resultLength);
    return r.status;
}

// Asks nothing: it returns the keyword that interrupted an earlier prompt, or RTERROR and an empty
// string if there was none.
int ncedGetInput(wchar_t* result)
{
    copyOut(g_lastKeyword, result, NCED_MAX_INPUT);
    return g_lastKeyword.isEmpty() ? RTERROR : RTNORM;
}

// The result is written only on RTNORM, so after a keyword or a cancel the caller's point keeps
// its old value.
int ncedGetPoint(const ads_point base, const wchar_t* prompt, ads_point result)
{
    HostPrompt p;
    p.kind = HostPrompt::Point;
    p.text = promptText(prompt);
    if (base) {
        p.hasBase = true;
        std::copy(base, base + 3, p.base);
    }
    const HostPromptResult r = ask(p);
    if (r.status == RTNORM && result)
        std::copy(r.point, r.point + 3, result);
    return r.status;
}

int ncedGetReal(const wchar_t* prompt, ads_real* result)
{
    HostPrompt p;
    p.kind = HostPrompt::Real;
    p.text = promptText(prompt);
    const HostPromptResult r = ask(p);
    if (r.status == RTNORM && result)
        *result = r.real;
    return r.status;
}

int ncedGetInt(const wchar_t* prompt, int* result)
{
    HostPrompt p;
    p.kind = HostPrompt::Integer;
    p.text = promptText(prompt);
    const HostPromptResult r = ask(p);
    if (r.status == RTNORM && result)
        *result = r.integer;
    return r.status;
}

int ncedGetString(int cronly, const wchar_t* prompt, wchar_t* result)
{
    return ncedGetString(cronly, prompt, result, NCED_MAX_INPUT);
}

int ncedGetString(int cronly, const wchar_t* prompt, wchar_t* result, std::size_t resultLength)
{
    HostPrompt p;
    p.kind = HostPrompt::String;
    p.text = promptText(prompt);
    p.wholeLine = cronly != 0;
    const HostPromptResult r = ask(p);
    if (r.status == RTNORM)
        copyOut(r.text, result, resultLength);
    return r.status;
}

int ncedEntSel(const wchar_t* prompt, ads_name entity, ads_point pickPoint)
{
    HostPrompt p;
    p.kind = HostPrompt::Entity;
    p.text = promptText(prompt);
    const HostPromptResult r = ask(p);
    if (r.status == RTNORM) {
        if (entity) {
            // The entity's name is its handle in the first element; the second is always zero.
            entity[0] = r.handle;
            entity[1] = 0;
        }
        if (pickPoint)
            std::copy(r.point, r.point + 3, pickPoint);
    }
    return r.status;
}
