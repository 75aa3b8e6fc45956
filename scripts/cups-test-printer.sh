#!/usr/bin/env bash
# Starts cupsd when it is not running and adds the PDF queue "CorvanePDF" as the default printer,
# and "CorvaneA4Only": the same PDF printer with its user-defined paper size taken out of the
# driver, so that it takes only fixed sizes (A4 by default), as many office printers do.
set -euo pipefail
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  as_root /usr/sbin/cupsd
  for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.2; done
fi
ppd=$(dpkg -L printer-driver-cups-pdf | grep 'CUPS-PDF_opt.ppd' | head -n1)
if ! lpstat -p CorvanePDF >/dev/null 2>&1; then
  as_root lpadmin -p CorvanePDF -E -v cups-pdf:/ -P "$ppd"
fi
if ! lpstat -p CorvaneA4Only >/dev/null 2>&1; then
  fixed=$(mktemp --suffix=.ppd)
  sed -e '/^\*VariablePaperSize/d' -e '/^\*MaxMedia/d' -e '/^\*NonUIOrderDependency.*CustomPageSize/d' \
      -e '/^\*ParamCustomPageSize/d' -e '/^\*CustomPageSize/,/^\*End/d' \
      -e 's/^\*DefaultPageSize:.*/*DefaultPageSize: A4/' "$ppd" >"$fixed"
  if grep -q 'CustomPageSize\|VariablePaperSize' "$fixed"; then
    echo "the PPD still offers a user-defined size: $fixed" >&2
    exit 1
  fi
  as_root lpadmin -p CorvaneA4Only -E -v cups-pdf:/ -P "$fixed"
  rm -f "$fixed"
fi
for queue in CorvanePDF CorvaneA4Only; do
  as_root cupsenable "$queue"
  as_root cupsaccept "$queue"
done
as_root lpadmin -d CorvanePDF
lpstat -d
