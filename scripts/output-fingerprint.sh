#!/bin/sh
# Fingerprints what a build puts on paper: every template in every window, a shop template,
# shrinking and the cut-text check, and the catalogue, so a change that should not move a
# dot can be shown not to. PDFs are compared without their creation dates and file ids.
# Usage: scripts/output-fingerprint.sh BUILD_DIR OUT_DIR   (then diff two OUT_DIR/sums)
set -eu
build=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out/pdf"
export QT_QPA_PLATFORM=offscreen
# Qt writes a PDF's fonts in its hash order; a fixed seed keeps that order from run to run.
export QT_HASH_SEED=0
book=$out/demo.mdb
"$build/corvane-mkdb" --demo "$book" >/dev/null
corvane() { "$build/corvane" "$@" 2>>"$out/stderr"; }
render() { corvane render "$@" --book "$book" >/dev/null; }
corvane template copy 5 店铺模板 --book "$book" >/dev/null
for window in dd edd pd ped; do
    corvane catalogue --window $window >"$out/catalogue-$window.json"
    for n in $(seq 1 33); do
        render --window $window --template $n --pdf "$out/pdf/$window-$n.pdf"
    done
    render --window $window --template 店铺模板 --pdf "$out/pdf/$window-shop.pdf"
done
for n in 1 12 27; do
    render --window dd --template $n --no-shrink --pdf "$out/pdf/noshrink-$n.pdf"
    render --window dd --template $n --shrink --move-x 7 --move-y -3 --pdf "$out/pdf/shrink-$n.pdf"
    status=0
    corvane render --window edd --template $n --no-shrink --check --book "$book" >"$out/check-$n.txt" || status=$?
    echo "exit $status" >>"$out/check-$n.txt"
done
# Creation dates and file ids differ on every run; nothing else may.
for pdf in "$out"/pdf/*.pdf; do
    sed -E -e 's#/(CreationDate|ModDate) *\([^)]*\)##g' -e 's#/ID *\[<[0-9A-Fa-f]*> *<[0-9A-Fa-f]*>\]##g' \
        "$pdf" >"$pdf.stripped"
done
(cd "$out" && sha256sum pdf/*.stripped catalogue-*.json check-*.txt) >"$out/sums"
wc -l <"$out/sums"
