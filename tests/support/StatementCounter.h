#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Counts the statements a connection sends, from libpq's protocol trace.
class StatementCounter
{
public:
    explicit StatementCounter(PGconn* conn) : m_conn(conn), m_file(std::tmpfile())
    {
        PQtrace(m_conn, m_file);
        PQsetTraceFlags(m_conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    ~StatementCounter()
    {
        PQuntrace(m_conn);
        std::fclose(m_file);
    }
    // The trace lines of the statements sent so far (each holds the text of
    // its statement), in order.
    std::vector<std::string> statements()
    {
        std::fflush(m_file);
        std::rewind(m_file);
        std::vector<std::string> found;
        std::string line;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, m_file)) {
            line += chunk;
            if (line.back() != '\n')
                continue;
            if (line[0] == 'F' && (line.find("\tQuery\t") != std::string::npos || line.find("\tParse\t") != std::string::npos))
                found.push_back(line);
            line.clear();
        }
        std::fseek(m_file, 0, SEEK_END);
        return found;
    }

    long count() { return countMessages('F', {"\tQuery\t", "\tParse\t"}); }

    // The rows the server sent back so far, whatever the statements.
    long rowsReceived() { return countMessages('B', {"\tDataRow\t"}); }

private:
    // The trace's messages going `way` ('F' to the server, 'B' back) of one of the `kinds`.
    long countMessages(char way, std::initializer_list<const char*> kinds)
    {
        std::fflush(m_file);
        std::rewind(m_file);
        long n = 0;
        char line[256];
        bool lineStart = true;
        while (std::fgets(line, sizeof line, m_file)) {
            if (lineStart && line[0] == way)
                for (const char* kind : kinds)
                    if (std::strstr(line, kind)) {
                        ++n;
                        break;
                    }
            lineStart = std::strchr(line, '\n') != nullptr;
        }
        std::fseek(m_file, 0, SEEK_END);
        return n;
    }

    PGconn* m_conn;
    FILE* m_file;
};
