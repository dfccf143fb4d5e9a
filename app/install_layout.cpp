/*
 * Picks the data and output folders by comparing the program's folder with the system's bin
 * folders, working the answer out afresh on each call.
 */
#include "install_layout.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "executable.h"

namespace {

// The prefixes whose bin/ is the system's.
constexpr const char* kSystemPrefixes[] = {"/usr", "/usr/local", ""};

std::string HomeFolder() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "/";
}

}  // namespace

InstallLayout LayoutOf(const std::string& programFolder, const std::string& home) {
    for (const char* prefix : kSystemPrefixes) {
        // The whole path must match: "/usr/bin/tools/" is portable, and the empty prefix stands
        // for "/bin/".
        if (programFolder != std::string(prefix) + "/bin/") continue;
        std::string user = home;
        while (user.size() > 1 && user.back() == '/') user.pop_back();
        // Keeps a home of "/" from giving "//dayframes/"; "/home/ann/" is already "/home/ann"
        // here.
        if (user == "/") user.clear();
        return {std::string(prefix) + "/share/dayframes/", user + "/dayframes/", true};
    }
    return {programFolder, programFolder, false};
}

InstallLayout ProgramLayout() { return LayoutOf(ExecutableFolder(), HomeFolder()); }

QString ShownFolder() {
    const InstallLayout layout = ProgramLayout();
    // Drops the closing '/', which outputRoot always has.
    return layout.systemWide ? QString::fromLocal8Bit(layout.outputRoot).chopped(1) : QString();
}

std::string WindowOutputRoot() { return ProgramLayout().outputRoot; }
