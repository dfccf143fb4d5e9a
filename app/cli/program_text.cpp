#include "program_text.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("cli", text); }

}  // namespace

QString VersionText(const QString& program, const QString& version) {
    return program + u' ' + version + u'\n' +
           Tr("Copyright (C) 2026 dayframes developers.\n"
              "License MIT: <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

QString OldVersionNameNote() {
    return Tr("-v is -V now, and will be --verbose in the next release");
}

QString TryHelpText(const QString& program) {
    return Tr("Try '%1 --help' for more information.\n").arg(program);
}
