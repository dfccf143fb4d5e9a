/*
 * Fills the settings from the environment, leaving fields it finds no value for as they were.
 */
#include "upload_settings.h"

#include <sys/stat.h>

#include <cstdlib>

void ReadUploadEnvironment(UploadSettings& settings) {
    const char* home = std::getenv("HOME");
    const std::string dir = home != nullptr ? std::string(home) : std::string();
    if (!dir.empty()) {
        settings.netrcFile = dir + "/.netrc";
        settings.knownHostsFile = dir + "/.ssh/known_hosts";
        // The order is the preference: the first key file that exists ends the search.
        for (const char* key : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
            const std::string path = dir + "/.ssh/" + key;
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0) {
                settings.privateKeyFile = path;
                break;
            }
        }
    }
    // Outside the home check, so it works without HOME.
    if (const char* login = std::getenv(kUploadLoginVariable)) settings.login = login;
}
