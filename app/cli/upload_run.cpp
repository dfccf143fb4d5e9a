/*
 * Adapts the run's confirmation to an upload by swapping the summary's disk paragraph for a server
 * line, and tries the login beforehand.
 */
#include "upload_run.h"

#include <QCoreApplication>

#include "upload_connection.h"

UploadShownBoxes::UploadShownBoxes(EstimateBoxes& boxes, const UploadTarget& target)
    : m_boxes(boxes),
      m_line(QCoreApplication::translate("cli", "Upload to %1: the server's free space is not known").arg(target.Shown())) {}

QString UploadShownBoxes::Shown(const QString& summary) const {
    // The summary's last paragraph is the local disk's free space.
    const qsizetype gap = summary.lastIndexOf(QLatin1String("\n\n"));
    // Without a blank line the whole summary stays and the line follows it.
    return (gap < 0 ? summary : summary.left(gap)) + QStringLiteral("\n\n") + m_line;
}

// Free always exceeds need by twice the margin.
RunRoom ServerRoom(std::int64_t neededKB) { return RunRoom{neededKB + 2 * kFreeMarginKB, neededKB}; }

void CheckUploadServer(const UploadSettings& settings) {
    UploadConnection connection(settings);
    connection.Check();
}
