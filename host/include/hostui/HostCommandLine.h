#pragma once

// The window's command line: the output log, the prompt and the input line
// with a history (Up/Down). Enter submits the line: to the prompt waiting
// for it, else as a command (an empty line repeats the last command); the
// line is empty again and the completion list closed. Tab completes a
// command name (setCompletion); ESC cancels the waiting prompt.

#include "nrxhostgate/hostinput.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class HostCommandLine : public QWidget {
    Q_OBJECT
public:
    explicit HostCommandLine(QWidget* parent = nullptr);
    ~HostCommandLine() override;

    // The log, with the text written so far laid out.
    QPlainTextEdit* logView() const
    {
        flushLog();
        return m_log;
    }
    QLabel* promptLabel() const { return m_prompt; }
    QLineEdit* input() const { return m_input; }
    const QStringList& history() const { return m_history; }

    // As if typed and Enter pressed / ESC pressed.
    void submit(const QString& text);
    void cancel();
    // The prompt text shown before the input line ("Команда:" when idle).
    void setPromptText(const QString& text);
    // What Tab makes of the typed text while no prompt waits (empty: leave it).
    void setCompletion(std::function<QString(const QString&)> complete);

    // Waits (nested event loop) for the next line, an offered answer or ESC;
    // used by prompts. A typed line comes as a Text answer, ESC as Escape.
    HostAnswer waitForAnswer(const QString& prompt);
    bool isWaiting() const { return m_loop != nullptr; }
    // Answers the waiting prompt (a pick in the drawing view); false when
    // nothing waits.
    bool offerAnswer(const HostAnswer& answer);

signals:
    // A prompt starts waiting: what the command has drawn so far is to be shown.
    void waitingStarted();
    // A line is about to be shown at once, with no event loop running (see appendLog), and has
    // been: painting the log paints its whole window, whose drawing view keeps its picture meanwhile.
    void showingLineAtOnce();
    void lineShownAtOnce();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendLog(const QString& text);
    void flushLog() const;
    // Drops from the text not yet laid out all but the lines the log keeps.
    void keepLastPendingLines() const;
    void completeInput();
    void closeCompletion();

    QPlainTextEdit* m_log;
    QLabel* m_prompt;
    QLineEdit* m_input;
    QStringList m_history;
    int m_historyPos = 0;
    QString m_lastCommand;
    class QEventLoop* m_loop = nullptr;
    HostAnswer m_answer;
    int m_listener = 0;
    mutable QString m_pending;   // written, not yet laid out
    mutable int m_pendingKept = 0;  // its characters after the lines the log would drop were last cut
    mutable QElapsedTimer m_laidOut;  // since the log was last laid out
    std::function<QString(const QString&)> m_complete;
};

// PROMPT as the command line shows it: a bracketed option list ("[Да/Нет]") wraps as a whole.
QString promptWithWholeOptionGroups(const QString& prompt);

// The input source that reads the window's command line.
class HostCommandLineInput : public HostInputSource {
public:
    explicit HostCommandLineInput(HostCommandLine* commandLine) : m_commandLine(commandLine) {}
    HostAnswer read(const HostPrompt& prompt) override;
    bool offer(const HostAnswer& answer) override;

private:
    HostCommandLine* m_commandLine;
};
