// SPDX-License-Identifier: GPL-3.0-or-later

#include "trwrun.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

TrwRun runTrw(const QString& home, const QStringList& arguments)
{
    QProcess trw;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Leaves `--home` as the only thing that names the folder, whatever the caller's environment
    // holds.
    env.remove(QStringLiteral("TRW_HOME"));
    // The windowless forms, help and argument errors must all work without a display.
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(display));
    trw.setProcessEnvironment(env);
    trw.start(qEnvironmentVariable("TRW_BIN"),
              QStringList{QStringLiteral("--home"), home} + arguments);
    TrwRun run;
    // A program that could not be started ends here too, with the exit code still at -1.
    if (!trw.waitForFinished(60000)) {
        trw.kill();
        // Lets the killed process end before `trw` is destroyed.
        trw.waitForFinished(3000);
        run.err = "trw did not finish: " + trw.readAllStandardError();
        return run;
    }
    // After a crash exitCode() means nothing, so -2 takes its place.
    run.exitCode = trw.exitStatus() == QProcess::NormalExit ? trw.exitCode() : -2;
    run.out = trw.readAllStandardOutput();
    run.err = trw.readAllStandardError();
    return run;
}

QByteArrayList outputLines(const QByteArray& text)
{
    // "a\n\n" splits into "a" and two empty parts; only the last is dropped, so a real empty line
    // stays.
    QByteArrayList out = text.split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}
