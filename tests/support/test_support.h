#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "bmp_file.h"

// Little-endian fields of a file's bytes, for exact header checks.
inline std::uint32_t U32At(const QByteArray& bytes, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

inline std::uint16_t U16At(const QByteArray& bytes, int at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes as the whole of a file; false when that fails.
inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below root, as sorted paths relative to it.
inline QStringList FilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A whole frame file's bytes, as the writer stores them.
inline QByteArray FrameFileBytes(const BmpHeader& header, const FrameRaster& raster) {
    QByteArray bytes;
    for (const iovec& part : FrameFilePartsOf(header, raster))
        bytes.append(static_cast<const char*>(part.iov_base), qsizetype(part.iov_len));
    return bytes;
}

// A PNG's tIME chunk as "yyyy-MM-ddTHH:mm:ss"; empty when it has none.
inline QString PngTime(const QByteArray& png) {
    for (int at = 8; at + 12 <= png.size();) {
        const int length = (quint8(png[at]) << 24) | (quint8(png[at + 1]) << 16) |
                           (quint8(png[at + 2]) << 8) | quint8(png[at + 3]);
        if (png.mid(at + 4, 4) == "tIME") {
            const QByteArray d = png.mid(at + 8, 7);
            return QStringLiteral("%1-%2-%3T%4:%5:%6")
                .arg((quint8(d[0]) << 8) | quint8(d[1]), 4, 10, QChar('0'))
                .arg(quint8(d[2]), 2, 10, QChar('0'))
                .arg(quint8(d[3]), 2, 10, QChar('0'))
                .arg(quint8(d[4]), 2, 10, QChar('0'))
                .arg(quint8(d[5]), 2, 10, QChar('0'))
                .arg(quint8(d[6]), 2, 10, QChar('0'));
        }
        at += 12 + length;
    }
    return {};
}
