#pragma once

#include <QString>

#include "confirm.h"
#include "upload_settings.h"

// What the command line does about an upload around the run: the summary that names the server
// in place of the local disk's free space, and the login tried before the question.

// `boxes` with the summary's free space line replaced by the server, whose free space is not
// known: a full server ends the run as a full disk would (exit 3).
class UploadShownBoxes : public EstimateBoxes {
public:
    UploadShownBoxes(EstimateBoxes& boxes, const UploadTarget& target);

    void ShowHourBox(const QString& text) override { m_boxes.ShowHourBox(text); }
    void ShowRefusal(const QString& caption, const QString& summary) override {
        m_boxes.ShowRefusal(caption, Shown(summary));
    }
    RunOutcome AskConfirmation(const QString& caption, const QString& summary) override {
        return m_boxes.AskConfirmation(caption, Shown(summary));
    }

private:
    QString Shown(const QString& summary) const;

    EstimateBoxes& m_boxes;
    QString m_line;
};

// The room a run to a server is held to: none, as far as anyone can tell here.
RunRoom ServerRoom(std::int64_t neededKB);

// Connects and logs in as the run will, storing nothing: a server that cannot be reached or
// refuses the login fails here, with its own reply, before anything is asked or written.
void CheckUploadServer(const UploadSettings& settings);
