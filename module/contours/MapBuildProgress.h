#pragma once

// The progress of one map build on the command line: a build that has run for a second says which
// stage it has reached and how long it has taken, so that a long map does not leave the user before
// a host that shows nothing.

#include <QElapsedTimer>
#include <QString>

class MapBuildProgress
{
public:
    explicit MapBuildProgress(qint64 quietMilliseconds = 1000);
    // Names the stage that begins now (printed once the quiet time has passed).
    void stage(const QString& name);
    // Says the build is over (printed when any stage was).
    void finish();
    bool spoke() const { return m_spoke; }

private:
    QElapsedTimer m_clock;
    qint64 m_quiet;
    bool m_spoke = false;
};
