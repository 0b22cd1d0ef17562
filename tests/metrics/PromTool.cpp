/*
 * Runs a program to its end through QProcess, without a time limit, and builds the promtool check
 * of a scrape on that.
 */
#include "PromTool.h"

#include <QProcess>
#include <QStringList>

ToolRun RunTool(const std::string &program, const std::vector<std::string> &arguments, const std::string &input)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), list);
    ToolRun run;
    if (!process.waitForStarted(-1)) {
        run.Output = "cannot start " + program + ": " + process.errorString().toStdString();
        return run;
    }
    process.write(input.data(), static_cast<qint64>(input.size()));
    // The end of input tells a program that reads all of it, as promtool does, to begin its work.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    run.Output = process.readAll().toStdString();
    // After a crash there is no valid exit code, so Status stays -1.
    if (process.exitStatus() == QProcess::NormalExit)
        run.Status = process.exitCode();
    return run;
}

ToolRun CheckMetrics(const std::string &scrape)
{
    return RunTool("promtool", {"check", "metrics"}, scrape);
}
