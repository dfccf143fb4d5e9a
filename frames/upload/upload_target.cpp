/*
 * Converts between the user's upload URL and an UploadTarget. ParseUploadUrl has libcurl split and
 * decode the text, so the target holds plain names; CurlUrl encodes them again for each request,
 * and Shown gives a readable form for messages. The folder begins and ends with a slash after
 * parsing, which CurlUrl relies on when it joins a file's relative path to it.
 */
#include "upload_target.h"

#include <curl/curl.h>

#include <memory>

#include "failure.h"

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part of the URL, decoded; empty when it has none.
std::string PartOf(CURLU* url, CURLUPart part, unsigned flags = CURLU_URLDECODE) {
    // libcurl allocates the text, so it is copied and then released with curl_free.
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
    std::string value(text);
    curl_free(text);
    return value;
}

Failure UrlFailure(const QString& why) {
    return Failure(QStringLiteral("--upload: %1").arg(why));
}

// Characters that stay as they are in a URL path; the slash is among them because it separates
// folders.
bool IsSafe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

// Leaves the user out, and prints the path decoded, so the result is for reading and not for
// libcurl.
QString UploadTarget::Shown() const {
    const char* scheme = protocol == UploadProtocol::Ftp    ? "ftp"
                         : protocol == UploadProtocol::Ftps ? "ftps"
                                                            : "sftp";
    const bool v6 = host.find(':') != std::string::npos;
    return QStringLiteral("%1://%2:%3%4")
        .arg(QLatin1String(scheme),
             v6 ? QStringLiteral("[%1]").arg(QString::fromStdString(host))
                : QString::fromStdString(host))
        .arg(port)
        .arg(QString::fromStdString(folder));
}

std::string UploadTarget::CurlUrl(std::string_view relative) const {
    std::string url = protocol == UploadProtocol::Sftp ? "sftp://" : "ftp://";
    if (!user.empty()) {
        for (const unsigned char c : user) {
            // A bare slash here would end the host part of the URL, so the user "a/b" becomes
            // "a%2Fb".
            if (IsSafe(c) && c != '/') {
                url += char(c);
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                url += '%';
                url += kHex[c >> 4];
                url += kHex[c & 15];
            }
        }
        url += '@';
    }
    // An IPv6 address needs brackets, or its colons would run into the port's.
    url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    url += ':' + std::to_string(port);
    // An FTP URL's path is relative to the login folder; "/%2F" would make it absolute, which a
    // user asks for by writing "ftp://host//abs".
    const std::string path = folder + std::string(relative);
    // Bytes are unsigned so that those above 127 index kHex correctly: 0xC3 gives "%C3". A literal
    // '%' becomes "%25" and so survives libcurl's decoding.
    for (const unsigned char c : path) {
        if (IsSafe(c)) {
            url += char(c);
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        url += '%';
        url += kHex[c >> 4];
        url += kHex[c & 15];
    }
    return url;
}

UploadTarget ParseUploadUrl(const QString& text) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    const QByteArray bytes = text.toUtf8();
    // No flags are given, so a text without a scheme, such as "host/folder", is refused rather
    // than guessed at.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, bytes.constData(), 0) != CURLUE_OK)
        throw UrlFailure(QStringLiteral("not a URL: give ftp://, ftps:// or sftp://host/folder/"));
    UploadTarget target;
    const std::string scheme = PartOf(url.get(), CURLUPART_SCHEME, 0);
    if (scheme == "ftp") {
        target.protocol = UploadProtocol::Ftp;
    } else if (scheme == "ftps") {
        target.protocol = UploadProtocol::Ftps;
    } else if (scheme == "sftp") {
        target.protocol = UploadProtocol::Sftp;
    } else {
        throw UrlFailure(QStringLiteral("'%1' is not ftp, ftps or sftp")
                             .arg(QString::fromStdString(scheme)));
    }
    if (!PartOf(url.get(), CURLUPART_PASSWORD).empty())
        throw UrlFailure(QStringLiteral(
            "a password in the URL would show in the process list: put it in ~/.netrc or "
            "DAYFRAMES_UPLOAD_LOGIN"));
    if (!PartOf(url.get(), CURLUPART_QUERY).empty() ||
        !PartOf(url.get(), CURLUPART_FRAGMENT).empty())
        throw UrlFailure(QStringLiteral("the URL names a folder: no '?' or '#' part"));
    target.host = PartOf(url.get(), CURLUPART_HOST, 0);
    // Stored without brackets: "[::1]" has size 5, and substr(1, 3) leaves "::1".
    if (target.host.size() > 2 && target.host.front() == '[')
        target.host = target.host.substr(1, target.host.size() - 2);
    target.user = PartOf(url.get(), CURLUPART_USER);
    const std::string port = PartOf(url.get(), CURLUPART_PORT, 0);
    // The port part is empty unless the URL names one; ftps then gets 21, like ftp.
    target.port = !port.empty() ? std::stoi(port)
                                : target.protocol == UploadProtocol::Sftp ? 22 : 21;
    target.folder = PartOf(url.get(), CURLUPART_PATH);
    // "/pics" becomes "/pics/", and a URL without a path gives "/".
    if (target.folder.empty() || target.folder.front() != '/') target.folder.insert(0, 1, '/');
    if (target.folder.back() != '/') target.folder += '/';
    return target;
}
