#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; does nothing when all are
# present, so every other script can call it first. The base takes the xfs and btrfs tools, which
# the tests (as root) and tools/power_cut.sh format their images with; `bash tools/setup.sh bench`
# adds ffmpeg, which the benchmark measures the JPEG and PNG runs against, and the independent
# readers of their files (exiftool, PIL, ffprobe); `bash tools/setup.sh package` adds what trying
# the Debian package on a fresh root takes (debootstrap), and man and bash-completion.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libturbojpeg0-dev              # JPEG frames (TurboJPEG)
  libimage-exiftool-perl         # the JPEG test: exiftool -validate
  libspng-dev                    # PNG frames
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n          # Qt's own texts (はい/いいえ on a Japanese desktop)
  qt6-l10n-tools qt6-tools-dev  # lupdate/lrelease and their CMake: the command line in English
  dpkg-dev file                  # cpack -G DEB: dpkg-shlibdeps finds the package's Depends
  lintian                        # the package checked as Debian checks its own
  clang                          # CI builds with Debian's second compiler too
  fonts-monapo                   # the window and caption face: the layout's own advances
  fonts-horai-umefont            # 梅Pゴシック, the next face with those advances
  fonts-ipafont-gothic           # a further Japanese fallback
  fonts-dejavu-core              # stands in for the Western caption face
  fonts-noto-cjk                 # an ordinary desktop's Japanese face, for the label-fit tests
  python3-fonttools              # builds the blank test face
  xfsprogs btrfs-progs           # the frame files' tests on those file systems (as root)
  tzdata                         # the zones the names walker reads its trees back in
  libc-l10n                      # the system's reasons in Japanese, for a Japanese run
  desktop-file-utils             # desktop-file-validate, for the install test
  libcurl4-openssl-dev           # --upload: FTP, FTPS and SFTP through libcurl
  vsftpd openssh-server openssh-client openssl  # the upload tests' own servers and keys
  python3-pyftpdlib              # the upload tests' fault-injecting FTP server
  xvfb xauth openbox             # a real desktop for the desktop test and the screenshots
  imagemagick x11-utils xdotool wmctrl  # screenshots, window geometry, keys, close requests
)
[ "${1:-}" = bench ] && packages+=(ffmpeg libimage-exiftool-perl python3-pil)
[ "${1:-}" = package ] && packages+=(debootstrap man-db bash-completion)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
