#!/usr/bin/env bash
# The Debian packages and the installed tree of a build: the packages build (into a scratch
# folder) with their files, dependencies and documents, lintian reports no error on them, the
# menu entries and metadata validate, no installed file holds a path of the build or source
# tree, and the installed programs start from the tree (with no display they say so in their
# one line, which they can only do once their libraries have loaded).
# Usage: check-packages.sh <build folder>. Exit 77 (skipped) where a tool is missing.
set -euo pipefail

build="$(cd "$1" && pwd)"
source="$(cd "$(dirname "$0")/../.." && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/check-packages.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

echo "== packages"
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/packages" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack did not build the packages"
fi

# package: the files it must hold (as dpkg-deb lists them, links with their target).
declare -A contents=(
  [tornavel]="./usr/bin/tornavel -> ../libexec/tornavel/tornavel
./usr/libexec/tornavel/tornavel
./usr/libexec/tornavel/libwin32.so
./usr/share/applications/com.example.tornavel.desktop
./usr/share/icons/hicolor/scalable/apps/com.example.tornavel.svg
./usr/share/metainfo/com.example.tornavel.metainfo.xml
./usr/share/man/man1/tornavel.1.gz"
  [mirandol]="./usr/bin/mirandol -> ../libexec/mirandol/mirandol
./usr/libexec/mirandol/mirandol
./usr/libexec/mirandol/libbrom.so
./usr/libexec/mirandol/libengdll.so
./usr/libexec/mirandol/libwin32.so
./usr/share/applications/com.example.mirandol.desktop
./usr/share/icons/hicolor/scalable/apps/com.example.mirandol.svg
./usr/share/metainfo/com.example.mirandol.metainfo.xml
./usr/share/man/man1/mirandol.1.gz"
  [bench-simulators]="./usr/bin/zdu-sim
./usr/bin/sample-image
./usr/share/bench-simulators/run-demo.sh
./usr/share/bench-simulators/prepare-mirandol-demo.sh
./usr/share/man/man1/zdu-sim.1.gz
./usr/share/man/man1/sample-image.1.gz"
)
declare -A recommends=(
  [tornavel]="qt6-translations-l10n, fonts-dejavu-core"
  [mirandol]="qt6-translations-l10n, fonts-dejavu-core, fonts-noto-cjk"
  [bench-simulators]=""
)
for package in tornavel mirandol bench-simulators; do
  debs=("$scratch/packages/${package}_"*.deb)
  deb="${debs[0]}"
  if [[ ! -f "$deb" ]]; then
    fail "no package $package"
    continue
  fi
  listing="$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')"
  while IFS= read -r file; do
    grep -qxF "$file" <<<"$listing" || fail "$package lacks $file"
  done <<<"${contents[$package]}
./usr/share/doc/$package/copyright
./usr/share/doc/$package/changelog.Debian.gz"
  depends="$(dpkg-deb -f "$deb" Depends)"
  [[ "$depends" == *libc6* ]] || fail "$package: dependencies not worked out ($depends)"
  if [[ "$package" != bench-simulators && "$depends" != *libqt6widgets6* ]]; then
    fail "$package does not depend on Qt's widgets ($depends)"
  fi
  [[ "$(dpkg-deb -f "$deb" Recommends)" == "${recommends[$package]}" ]] ||
    fail "$package recommends [$(dpkg-deb -f "$deb" Recommends)]"
  # Without maintainer scripts nothing of a package stays behind its removal.
  scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'pre|post' || true)"
  [[ -z "$scripts" ]] || fail "$package has maintainer scripts: $scripts"
  lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
  sed "s/^/  /" "$scratch/lintian.log"
  grep -q "^E: " "$scratch/lintian.log" && fail "lintian reports errors on $package"
done

echo "== installed tree"
root="$scratch/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
for folder in "$build" "$source"; do
  if held="$(grep -rlF "$folder" "$root")"; then
    fail "installed files hold the path $folder: $held"
  fi
done
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate"

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM
  -u XDG_RUNTIME_DIR -u XDG_SESSION_TYPE -u LD_LIBRARY_PATH)
for program in tornavel mirandol; do
  code=0
  error="$(cd "$scratch" && "${no_display[@]}" "$root/usr/bin/$program" 2>&1 >/dev/null)" || code=$?
  [[ $code -eq 1 && "$error" == "$program: no display available ("* ]] ||
    fail "installed $program did not start (exit $code): $error"
done
for library in libbrom.so libengdll.so libwin32.so; do
  loaded="$("${no_display[@]}" ldd "$root/usr/libexec/mirandol/mirandol" | awk -v l="$library" '$1 == l { print $3 }')"
  [[ "$loaded" == "$root/usr/libexec/mirandol/$library" ]] ||
    fail "installed mirandol loads $library from [$loaded]"
done
"$root/usr/bin/sample-image" "$scratch/sample.bin" && [[ -s "$scratch/sample.bin" ]] ||
  fail "installed sample-image wrote no image"
"$root/usr/bin/zdu-sim" --help >/dev/null || fail "installed zdu-sim does not start"

if [[ $failures -eq 0 ]]; then
  echo "packages and installed tree: all checks passed"
else
  echo "packages and installed tree: $failures check(s) failed"
  exit 1
fi
