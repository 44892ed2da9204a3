#include "DesktopTool.h"

#include <QProcess>

namespace Platform {

void startDesktopTool(const QString& program, const QStringList& arguments, std::function<void()> failed) {
    // Deletes itself when it ends. No parent: a helper that runs the application it starts (xdg-open
    // outside a desktop environment does) must not take that application down when we quit.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // a crash is also reported as finished
                         failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                         process->deleteLater();
                     });
    process->start(program, arguments);
}

} // namespace Platform
