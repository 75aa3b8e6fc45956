/*
 * Runs one of the program's subcommands inside the test process and captures what it prints.
 * DivertedDescriptor points a descriptor at a temporary file for as long as it lives.
 * runCommandInProcess diverts standard input, output and error in that order, runs the subcommand,
 * then reads errors and output back. The named wrappers only fix the subcommand's name.
 */
#include "testsupport/RenderCommandRun.h"

#include "app/CommandLine.h"

#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace corvane::test {

namespace {

// Points descriptor `fd` at a file until destroyed, then puts the original back; the file starts
// with `content` (what a command reads from standard input).
class DivertedDescriptor {
public:
    explicit DivertedDescriptor(int fd, const QByteArray& content = {}) : m_fd(fd)
    {
        m_capture.open();
        m_capture.write(content);
        m_capture.flush();
        m_capture.seek(0);
        // Flushing every C stream first sends text the test already buffered to the old target,
        // not into the capture.
        std::fflush(nullptr);
        m_saved = dup(m_fd);
        dup2(m_capture.handle(), m_fd);
    }
    ~DivertedDescriptor() { restore(); }

    QByteArray restoreAndRead()
    {
        restore();
        m_capture.seek(0);
        return m_capture.readAll();
    }

private:
    void restore()
    {
        // A second call does nothing, so restoreAndRead followed by the destructor puts the
        // descriptor back only once.
        if (m_saved < 0)
            return;
        std::fflush(nullptr);
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
    }

    int m_fd;
    int m_saved = -1;
    QTemporaryFile m_capture;
};

}

RenderRun runCommandInProcess(const QString& command, const QStringList& args, const QByteArray& input)
{
    const Subcommand* found = findSubcommand(command);
    // An unknown name gives status -1 with the reason in errors, and nothing is run.
    if (!found)
        return {-1, {}, QStringLiteral("no subcommand %1").arg(command)};
    DivertedDescriptor in(0, input);
    // Clears end-of-file left on stdin by an earlier run, so the command reads the new input.
    clearerr(stdin);
    DivertedDescriptor output(1);
    DivertedDescriptor errors(2);
    RenderRun run;
    run.status = found->run(args);
    run.errors = QString::fromLocal8Bit(errors.restoreAndRead());
    run.output = QString::fromUtf8(output.restoreAndRead());
    return run;
}

RenderRun runRenderInProcess(const QStringList& args)
{
    return runCommandInProcess(QStringLiteral("render"), args);
}

RenderRun runRecognizeInProcess(const QStringList& args, const QByteArray& input)
{
    return runCommandInProcess(QStringLiteral("recognize"), args, input);
}

RenderRun runLogInProcess(const QStringList& args)
{
    return runCommandInProcess(QStringLiteral("log"), args);
}

}
