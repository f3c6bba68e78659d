#!/usr/bin/env bash
# Builds the Debian package of ニコリバ (Release) into dist/, after checking
# its desktop entry and AppStream file as the package holds them, and the
# package itself with lintian: an error or a warning fails the build.
# Installs what is missing first. `./package.sh -j4` builds with 4 jobs
# (all processors without).
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
[[ "${1:-}" =~ ^-j([0-9]+)$ ]] && jobs=${BASH_REMATCH[1]}

tools/ensure-packages.sh ca-certificates g++ make cmake qt6-base-dev libicu-dev \
  dpkg-dev file desktop-file-utils appstream lintian

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DNIKORIBA_BUILD_TESTS=OFF -DNIKORIBA_BUILD_BENCH=OFF
cmake --build build-package -j"$jobs"

rm -f build-package/nikoriba_*.deb
(cd build-package && cpack -G DEB)
debs=(build-package/nikoriba_*.deb)
deb=${debs[0]}

# Check the files as installed, not the sources: a wrong install rule shows.
root=build-package/deb-root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
tools/validate-desktop.sh "$root/usr/share/applications/nikoriba.desktop"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "${metainfo[@]}"

# The newest release the metainfo names must be the one being packaged.
version=$(dpkg-deb -f "$deb" Version)
released=$(grep -o -m1 '<release version="[^"]*"' "${metainfo[0]}" | cut -d'"' -f2)
if [[ "$released" != "$version" ]]; then
  echo "The metainfo's newest release is '$released', the package is $version:" \
    "add a <release> to ${metainfo[0]#"$root"/usr/share/metainfo/} in packaging/." >&2
  exit 1
fi

# So must the changelog's newest entry.
changelog=$(dpkg-parsechangelog -l "$root/usr/share/doc/nikoriba/changelog.gz" -S Version)
if [[ "$changelog" != "$version" ]]; then
  echo "The changelog's newest entry is '$changelog', the package is $version:" \
    "add an entry to packaging/changelog." >&2
  exit 1
fi

# Informational tags are allowed; an override needs its reason beside it.
lintian --fail-on error,warning "$deb"

mkdir -p dist
mv "$deb" dist/
echo "Built dist/${deb##*/}:"
dpkg-deb -f "dist/${deb##*/}" Package Version Architecture Depends Recommends
