#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a fresh machine
# root under out/: installs the sample driver, adds a sample printer on a USB
# port and one on a network port, initialises both as the spooler does and
# shows what the print-core host reports about them; opens the plug-in's
# document and device sheets and writes a snapshot of each page to out/
# (sheet-*.png); then prints the bundled
# sample document through the printer's filter pipeline (preprocess,
# finishing and rotation) and draws the first
# pages that come out to PNG files under out/, and prints it once more with
# the sample watermark ticket (red CONFIDENTIAL across every page).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
root=$PWD/out/machine
rm -rf "$root"
mkdir -p "$root"
build/bin/machine_info --machine-root "$root"
printcore=(build/bin/printcore --machine-root "$root")
printer="BRNT Sample Printer"
office="BRNT Office Printer"
"${printcore[@]}" install-driver
"${printcore[@]}" installer-options
"${printcore[@]}" add-printer "$printer" --port USB001
"${printcore[@]}" add-printer "$office" --port IP_192.168.10.20
echo "== printers"
"${printcore[@]}" printers
echo "== printer"
"${printcore[@]}" printer "$printer"
echo "== driver"
"${printcore[@]}" driver "$printer"
echo "== printer data"
"${printcore[@]}" printer-data "$printer"
echo "== forms (first rows)"
"${printcore[@]}" forms "$printer" | sed -n '1,10p'
echo "== printer initialisation"
"${printcore[@]}" init-printer "$printer"
echo "== printer initialisation, again: the once-per-printer values stay"
"${printcore[@]}" init-printer "$printer"
echo "== printer initialisation of the network printer"
"${printcore[@]}" init-printer "$office"
echo "== installed-option detection through the USB extension library"
"${printcore[@]}" detect-options "$printer"
echo "== printer data after detection"
"${printcore[@]}" printer-data "$printer"
echo "== the plug-in"
"${printcore[@]}" plugin-info "$printer"
echo "== default DEVMODE (first fields)"
"${printcore[@]}" devmode-defaults "$printer" | sed -n '1,24p'
echo "== device capabilities"
"${printcore[@]}" device-caps "$printer" BINS BINNAMES DUPLEX PAPERNAMES COLORDEVICE STAPLE
echo "== the printing-preferences sheet and the printer-properties sheet, each page to PNG"
printf 'snapshot sheet-setup\ntab 1\nsnapshot sheet-job-options\ntab 2\nsnapshot sheet-colour\ntab 3\nsnapshot sheet-info\ncancel\n' \
  >out/sheet-document.txt
printf 'snapshot sheet-device\ncancel\n' >out/sheet-device.txt
rm -f out/sheet-*.png
"${printcore[@]}" properties "$printer" --script out/sheet-document.txt --snapshot out
"${printcore[@]}" properties "$printer" --device --script out/sheet-device.txt --snapshot out
echo "(snapshots of the document sheet's four pages and the device sheet's page:)"
ls out/sheet-*.png
echo "== print the sample document"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=xpswrite -o out/sample.xps data/samples/sample.ps
build/bin/xpspipeline --machine-root "$root" --printer "$printer" out/sample.xps out/printed.xps
rm -f out/printed-*.png
mutool draw -q -r 72 -o 'out/printed-%d.png' out/printed.xps 1-2
ls out/printed.xps out/printed-*.png
echo "(the sample printer prints on both sides: printed-2.png, the back side, is turned by half a turn for the paper path)"
echo "== print the sample document with a watermark"
build/bin/xpspipeline --machine-root "$root" --printer "$printer" \
  --ticket data/tickets/watermark-confidential.xml out/sample.xps out/watermarked.xps
rm -f out/watermarked-*.png
mutool draw -q -r 72 -o 'out/watermarked-%d.png' out/watermarked.xps 1-2
ls out/watermarked.xps out/watermarked-*.png
