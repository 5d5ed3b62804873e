#include "platform/MachineInfo.h"

#include <QFile>
#include <QSysInfo>

namespace quorvanta::MachineInfo {

QString productName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is one short line; never read more than a little of it.
    const QByteArray bytes = file.read(256);
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes).trimmed();
}

QString osName()
{
    return QSysInfo::prettyProductName();
}

} // namespace quorvanta::MachineInfo
