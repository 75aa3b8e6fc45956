#!/usr/bin/env bash
# Installs what is missing, checks the code's style, builds, starts CUPS with a PDF test printer and runs every test; then
# the readers of outside files under AddressSanitizer and UBSan, a bounded fuzz run of each, and
# the Debian package built, installed and tried.
source "$(dirname "$0")/common.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_chinese_locale
# The code's style first: a file that drifts from .clang-format is named and fails the run.
"$ROOT/scripts/format.sh" --check
"$ROOT/scripts/cups-test-printer.sh"
build -DCORVANE_WERROR=ON   # warnings are errors in the build the tests run on
# The PostgreSQL server the tests of a shared book use: a cluster of their own in a temporary
# folder, its socket there, stopped when the script ends however it ends.
PG_DIR=$(mktemp -d /tmp/corvane-pg.XXXXXX)
trap '"$ROOT/scripts/test-postgres.sh" stop "$PG_DIR"; rm -rf "$PG_DIR"' EXIT
CORVANE_TEST_PG=$("$ROOT/scripts/test-postgres.sh" start "$PG_DIR")
export CORVANE_TEST_PG
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

# The address book's tests (readers, import, export, backup, restore) and the page engine's (a
# font's layout tables) in a build with ASan and UBSan; only these, what they link and corvane-mkdb
# (which the backup tests run) are built.
# A finding aborts the test and fails the script.
ASAN_BUILD=${CORVANE_ASAN_BUILD:-$ROOT/build-asan}
ASAN_TESTS=(tst_import_workbooks tst_hostile_workbooks tst_export_xls tst_export_menu tst_backup_restore
  tst_backup_menu tst_import_page tst_address_recognition tst_template_file tst_output_engine tst_order_reports)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$ROOT" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON >/dev/null
cmake --build "$ASAN_BUILD" -j"$(nproc)" --target "${ASAN_TESTS[@]}" fuzz_replay corvane-mkdb
(cd "$ASAN_BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 \
  -R "^($(IFS='|'; echo "${ASAN_TESTS[*]}")|fuzz_replay_.*)\$")

# The print log's and the server book's tests (the log's writer thread, the connector and the
# watcher) in a build with ThreadSanitizer; only these and corvane-mkdb are built. A race or a
# lock taken in two orders fails the test and the script. The tests start programs (QProcess forks
# the threaded test), which the sanitizer allows with die_after_fork=0.
TSAN_BUILD=${CORVANE_TSAN_BUILD:-$ROOT/build-tsan}
TSAN_TESTS=(tst_print_log tst_print_log_window tst_server_book)
cmake -S "$ROOT" -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON >/dev/null
cmake --build "$TSAN_BUILD" -j"$(nproc)" --target "${TSAN_TESTS[@]}" corvane-mkdb
(cd "$TSAN_BUILD" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$ROOT/tests/tsan.supp" \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 -R "^($(IFS='|'; echo "${TSAN_TESTS[*]}"))\$")

# libFuzzer over each reader, CORVANE_FUZZ_SECONDS a format (clang; a build of the address book
# only). Leaks count as findings here; a finding's input is kept in the build folder.
FUZZ_BUILD=${CORVANE_FUZZ_BUILD:-$ROOT/build-fuzz}
FUZZ_SECONDS=${CORVANE_FUZZ_SECONDS:-60}
cmake -S "$ROOT" -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON >/dev/null
cmake --build "$FUZZ_BUILD" -j"$(nproc)" --target fuzz_xls fuzz_xlsx fuzz_csv fuzz_recognize fuzz_template \
  fuzz_fonttables fuzz_parcel fuzz_orders
# Each run's output goes to its log (libgsf reports every bad block of a mutated file); a finding
# prints the log's end and fails the script.
for format in xls xlsx csv recognize template fonttables parcel orders; do
  found=$(mktemp -d)
  log="$FUZZ_BUILD/fuzz-$format.log"
  # Whole stacks on every allocation, so that the suppressions can name libgsf's own leaks.
  if ! ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 LSAN_OPTIONS="suppressions=$ROOT/tests/fuzz/leaks.supp" \
      "$FUZZ_BUILD/tests/fuzz/fuzz_$format" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/finding-$format-" \
      "$found" "$ROOT/tests/fuzz/corpus/$format" "$ROOT/tests/fixtures" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$format: FINDING (input kept as $FUZZ_BUILD/finding-$format-*)"
    exit 1
  fi
  echo "fuzz_$format: $(grep -m1 '^Done ' "$log"), no finding"
  rm -rf "$found"
done

# The Debian package, installed and run as a user would (needs root: CI's throwaway machine).
as_root env CORVANE_BUILD="$BUILD" "$ROOT/scripts/package-test.sh"
