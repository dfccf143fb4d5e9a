#pragma once

#include <QString>

// The man page and the bash completion of the program, written from its option table and its
// --help, so that neither says anything --help does not.

// roff for man(1), section 1, dated `date` ("2026-12-26": the release's, so a rebuild gives the
// same page).
QString ManPage(const QString& version, const QString& date);

// A bash completion script: the long options, and the values of each that takes a few names,
// a folder or a file, after "--name=" or "--name ".
QString BashCompletion();
