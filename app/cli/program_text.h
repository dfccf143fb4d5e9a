#pragma once

#include <QString>

// What the program says of itself, in the run's language: GNU's --version lines and where to
// read more after a usage error, each naming the program as it was started.

// "dayframes 1.1.0 (commit …)", the copyright, the licence and the warranty, a line each.
QString VersionText(const QString& program, const QString& version);

// The note -v, kept one release, adds to --version's lines, on standard error.
QString OldVersionNameNote();

// --help: usage, description, the options, notes and exit statuses, in that order.
QString HelpText(const QString& program);

// The line after a usage error.
QString TryHelpText(const QString& program);
