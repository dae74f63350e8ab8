#pragma once

// Where the editor prompts get their answers. One source serves a session:
// - HostQueueInput: typed answers queued by a test;
// - the script runner of the host program (a script file, one line per answer);
// - the window's command line (the prompt waits in a nested event loop).
// Typed text is parsed by the prompt that reads it (see HostPrompt).

#include "adsdefs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

struct HostPrompt {
    enum Kind { Point, Real, Integer, String, Keyword, Entity };
    Kind kind = String;
    QString text;              // the prompt as given by the caller
    int flags = 0;             // ncedInitGet flags
    QStringList localKeywords; // ncedInitGet keywords
    QStringList globalKeywords;
    bool wholeLine = false;    // ncedGetString with cronly != 0
    bool hasBase = false;      // ncedGetPoint with a base point
    double base[3] = {0, 0, 0};
};

struct HostAnswer {
    enum Kind { Text, Point, Real, Integer, String, Keyword, Entity, Enter, Escape, Error };
    Kind kind = Escape;
    QString text;              // Text, String, Keyword
    double point[3] = {0, 0, 0}; // Point, and the pick point of Entity
    double real = 0;
    int integer = 0;
    std::int64_t handle = 0;   // Entity

    static HostAnswer typed(const QString& t) { HostAnswer a; a.kind = Text; a.text = t; return a; }
    static HostAnswer of(Kind k) { HostAnswer a; a.kind = k; return a; }
};

class HostInputSource {
public:
    virtual ~HostInputSource() = default;
    // The next answer to the prompt. Escape when there is nothing more to read.
    virtual HostAnswer read(const HostPrompt& prompt) = 0;
    // Whether a refused answer asks again (interactive sources) or ends the
    // prompt with RTERROR (the test queue).
    virtual bool asksAgain() const { return true; }
    // An answer given outside the typed input (a pick in the drawing view)
    // while a prompt waits; false when the source takes none.
    virtual bool offer(const HostAnswer& answer) { return false; }
};

// A test's queue of answers, consumed in order. A prompt that finds it empty
// gets RTCAN and sets exhausted(). A queued answer of the wrong kind for the
// prompt (or refused by its flags) gives RTERROR and counts in refused().
class HostQueueInput : public HostInputSource {
public:
    HostQueueInput& point(double x, double y, double z = 0);
    HostQueueInput& real(double value);
    HostQueueInput& integer(int value);
    HostQueueInput& string(const QString& value);
    HostQueueInput& keyword(const QString& localOrGlobal);
    HostQueueInput& entity(std::int64_t handle, double x = 0, double y = 0, double z = 0);
    HostQueueInput& enter();
    HostQueueInput& escape();
    HostQueueInput& error();
    // Text as typed on the command line, parsed by the prompt.
    HostQueueInput& text(const QString& typed);

    HostAnswer read(const HostPrompt& prompt) override;
    bool asksAgain() const override { return false; }

    bool exhausted() const { return m_exhausted; }
    int remaining() const { return int(m_answers.size()); }
    int refused() const { return m_refused; }
    void noteRefused() { ++m_refused; }
    // The prompt texts asked so far, in order.
    const QStringList& prompts() const { return m_prompts; }
    void clear();

private:
    std::deque<HostAnswer> m_answers;
    QStringList m_prompts;
    bool m_exhausted = false;
    int m_refused = 0;
};

class HostInput {
public:
    // The session's source; null means every prompt is cancelled.
    static HostInputSource* source();
    static void setSource(HostInputSource* source);

    // The prompt waiting for an answer now (interactive sources), or null.
    static const HostPrompt* waitingPrompt();
    static void setWaitingPrompt(const HostPrompt* prompt);
    // Gives the waiting prompt an answer from elsewhere: the drawing view
    // offers a Point answer for a click, an Entity answer (handle and pick
    // point) for a pick. False when nothing waits or the source takes none.
    static bool offer(const HostAnswer& answer);

    // A pick validator for entity answers: false makes the pick an empty pick
    // (RTERROR). The drawing side installs one that knows the objects.
    static void setEntityValidator(std::function<bool(std::int64_t handle)> validator);
    static bool isValidEntity(std::int64_t handle);
    // What a point typed at an entity prompt picks: the handle of the entity
    // there (0: nothing). Without a finder a typed point is no pick.
    static void setEntityFinder(std::function<std::int64_t(const double point[3])> finder);
    static std::int64_t findEntity(const double point[3]);
};

// Makes a source the session's source for its lifetime and restores the old one.
class HostInputScope {
public:
    explicit HostInputScope(HostInputSource* source);
    ~HostInputScope();
    HostInputScope(const HostInputScope&) = delete;
    HostInputScope& operator=(const HostInputScope&) = delete;

private:
    HostInputSource* m_previous;
};

// How a prompt reads an answer: the status and the parsed value. Used by the
// prompt functions; public for the sources' own checks.
struct HostPromptResult {
    int status = RTCAN;
    bool refused = false;      // invalid for the prompt: ask again or RTERROR
    QString message;           // why it was refused, in the host's words
    QString keyword;           // global keyword (Keyword prompts and RTKWORD)
    QString text;              // String prompts
    double point[3] = {0, 0, 0};
    double real = 0;
    int integer = 0;
    std::int64_t handle = 0;
};
HostPromptResult hostEvaluateAnswer(const HostPrompt& prompt, const HostAnswer& answer);

// Splits "local ... _ global ..." into the two lists.
void hostParseKeywords(const QString& list, QStringList* local, QStringList* global);
// The global keyword matching the typed text, or empty: a whole keyword, else
// the only one the text begins, compared by hostKeywordKey.
QString hostMatchKeyword(const QString& typed, const QStringList& local, const QStringList& global);
// Every global keyword the typed text fits: the whole keyword alone, else each
// one it begins.
QStringList hostKeywordMatches(const QString& typed, const QStringList& local, const QStringList& global);
// How keywords are compared: case ignored, Latin letters that look like
// Cyrillic ones taken as those, a doubled letter as one.
QString hostKeywordKey(const QString& word);
// The default a prompt shows at its end, "<Да>" or "‹Да›" ("Да"), or empty.
QString hostPromptDefault(const QString& promptText);
