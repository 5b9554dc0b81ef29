#!/usr/bin/env bash
# tikvane-cli table: text to table file and back, and a clean error for a damaged file.
set -euo pipefail
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '代 码\t名 称\t波段值\n600489\t中金黄金\t12.5\n000001\t深发展A\t\n' > "$dir/in.tsv"
"$cli" table build "$dir/in.tsv" "$dir/t.bin"
"$cli" table dump "$dir/t.bin" > "$dir/out.tsv"
cmp "$dir/in.tsv" "$dir/out.tsv"

"$cli" table dump "$dir/t.bin" --csv > "$dir/out.csv"
"$cli" table build --csv "$dir/out.csv" "$dir/t2.bin"
cmp "$dir/t.bin" "$dir/t2.bin"
grep -qx '600489,中金黄金,12.5' "$dir/out.csv"

head -c 45 "$dir/t.bin" > "$dir/cut.bin"
if "$cli" table dump "$dir/cut.bin" > "$dir/none" 2> "$dir/err"; then
  echo "a cut file was accepted"; exit 1
fi
[ "$(wc -l < "$dir/err")" -eq 1 ] && grep -q 'cut.bin: row 1: length' "$dir/err"
if "$cli" table dump "$dir/missing.bin" 2> "$dir/err"; then exit 1; fi
grep -q 'missing.bin' "$dir/err"
# A 40 MB table is dumped in less than 4 × its size + 60 MB of memory, figures and empty
# cells alike (not measured under the sanitizers, whose shadow memory would count).
peak_kib() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
if [ -z "${VEXLORA_SANITIZED:-}" ]; then
  awk 'BEGIN { for (r = 0; r < 32000; r++) { line = sprintf("%06d", r); for (c = 1; c < 136; c++) line = line "\t" sprintf("%.2f", (r * 7 + c) % 10000 / 3 - 1000); print line } }' > "$dir/big.tsv"
  "$cli" table build "$dir/big.tsv" "$dir/big.bin"
  awk 'BEGIN { for (r = 0; r < 150000; r++) { line = ""; for (c = 1; c < 136; c++) line = line "\t"; print line } }' > "$dir/empty.tsv"
  "$cli" table build "$dir/empty.tsv" "$dir/empty.bin"
  for table in big empty; do
    size_kib=$(( $(stat -c %s "$dir/$table.bin") / 1024 ))
    peak=$(peak_kib "$cli" table dump "$dir/$table.bin")
    [ "$peak" -lt $(( 4 * size_kib + 60 * 1024 )) ] || { echo "$table.bin ($size_kib KiB) took $peak KiB"; exit 1; }
    echo "cli table: $table.bin of $size_kib KiB dumped in $peak KiB"
  done
fi
echo "cli table: all checks passed"
