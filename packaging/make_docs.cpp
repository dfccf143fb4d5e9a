// Writes the man page and the bash completion: make_docs <man page> <completion> <date>.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "option_docs.h"
#include "version.h"

namespace {

bool Write(const char* path, const QString& text) {
    QFile file(QFile::decodeName(path));
    // QFile buffers what is written, so flush() brings a full disk to light here, while the result
    // can still be returned; the destructor's own close reports nothing.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: make_docs MAN-PAGE COMPLETION YYYY-MM-DD\n", stderr);
        return 2;
    }
    // A failed man page ends the run before the completion's file is opened and truncated.
    if (!Write(argv[1], ManPage(QString::fromLatin1(kProgramVersion), QString::fromLatin1(argv[3]))) ||
        !Write(argv[2], BashCompletion())) {
        std::perror("make_docs");
        return 1;
    }
    return 0;
}
