#pragma once

// The host's command-line output. Two records are kept:
// - the transcript: exactly what ncutPrintf printed (tests compare it);
// - the command-line log: the transcript interleaved with echoed commands,
//   prompts and answers, as the user sees it; there every printed message
//   starts on a new line. The window's command line and
//   the script mode's standard output listen to the log.
// Both keep their last part only, as a CAD command line's history does: once
// a record passes twice kKeptCharacters, its oldest lines are dropped down to
// about kKeptCharacters (a command printing a line for each of 300,000 rows
// would otherwise hold every line twice for the whole session). Listeners
// still receive every piece of text as it is written.

#include <QString>

#include <functional>
#include <vector>

class HostOutput {
public:
    static HostOutput& instance();

    // About the characters each record keeps (see above): far more than a
    // command line window shows or a user scrolls back through.
    static constexpr int kKeptCharacters = 1 << 20;

    // Text from ncutPrintf: goes to the transcript and the log.
    void print(const QString& text);
    // Echoes (commands, prompts, answers, host messages): the log only.
    void echo(const QString& text);

    QString transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }
    QString log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // Listeners receive every piece of log text as it is written. Returns an
    // id for removeListener.
    int addListener(std::function<void(const QString&)> listener);
    void removeListener(int id);

private:
    void toListeners(const QString& text);

    QString m_transcript;
    QString m_log;
    struct Listener {
        int id;
        std::function<void(const QString&)> fn;
    };
    std::vector<Listener> m_listeners;
    int m_nextId = 1;
};

// Shorthands for tests.
inline QString ncutTranscript() { return HostOutput::instance().transcript(); }
inline void ncutClearTranscript() { HostOutput::instance().clearTranscript(); }
