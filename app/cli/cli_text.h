#pragma once

#include <QCoreApplication>

// The texts only the command line says, written in English: Cli::tr("...") gives them in the
// run's language (context "cli"; dayframes_ja.ts holds their Japanese).
class Cli {
    Q_DECLARE_TR_FUNCTIONS(cli)
};
