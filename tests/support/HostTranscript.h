#pragma once

#include "nrxhostgate/hostoutput.h"

#include <QString>

// What the host's command line printed since this object was made.
class HostTranscript
{
public:
    HostTranscript() : m_start(HostOutput::instance().transcript().size()) {}
    QString text() const { return HostOutput::instance().transcript().mid(m_start); }
    void clear() { m_start = HostOutput::instance().transcript().size(); }

private:
    int m_start;
};
