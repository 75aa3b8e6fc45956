#!/usr/bin/env bash
# Installs what is missing, builds, starts CUPS with a PDF test printer and runs every test,
# then builds, installs and tries the Debian package.
source "$(dirname "$0")/common.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
"$ROOT/scripts/cups-test-printer.sh"
build -DCORVANE_WERROR=ON   # warnings are errors in the build the tests run on
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
# The Debian package, installed and run as a user would (needs root: CI's throwaway machine).
as_root env CORVANE_BUILD="$BUILD" "$ROOT/scripts/package-test.sh"
