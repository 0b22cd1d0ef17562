#!/usr/bin/env bash
# Rewrites the workbook seeds of fuzz_workbook: workbooks from python3-xlwt (through the tests' own
# xls_tool.py) and from our writer. Usage: fuzz/make_workbook_seeds.sh [build folder of fuzz/run.sh]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
out=$root/fuzz/corpus/fuzz_workbook
tool=$root/tests/support/xls_tool.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target workbook_seed_writer
"$build/fuzz/workbook_seed_writer" "$out"

# Sheet1 serves the column catalogue and the inventory, Sheet2 the buttons and the schedule.
cat > "$work/combined.json" <<'JSON'
{"sheets": [
 {"name": "Sheet1", "rows": [
  ["序号", "项目", "oid全", "显示", "显示宽度", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"],
  [2, "亮度", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 10, "127.0.0.2", "2", "二号楼", 3, "大厅", "数显", "SW2"],
  [1, "时间", "1.3.6.1.4.1.12.807.3.1.1.2.1.0", 1, 12.5, "127.0.0.1", 1, "一号楼", "1", "门厅", "指针", null],
  [3, "版本", "", "1.00", " 8 ", "", null, null, null, null, null, null]]},
 {"name": "Sheet2", "rows": [
  ["序号", "项目", "OID", "显示", "时间", "路径"],
  [1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1", 1, "083000", "/tmp/记录"],
  [2, "", "x", 1, 6000, {"date": "2024-03-31"}]]}
]}
JSON
cat > "$work/dates.json" <<'JSON'
{"sheets": [
 {"name": "Sheet1", "rows": [["序号", "项目", "oid全", "显示", "显示宽度", "ip地址"], [{"date": "2023-10-29"}, 1e300, -0.5, null, "1e3", "::1"]]},
 {"name": "Other", "rows": [["a"]]},
 {"name": "Sheet2", "rows": [["序号", "时间", "路径", "项目", "OID"], [1, "23", "C:\\记录", "按钮", ""]]}
]}
JSON
cat > "$work/no-order-column.json" <<'JSON'
{"sheets": [{"name": "Sheet1", "rows": [["项目", "oid全"], ["时间", "1.3.6"]]}, {"name": "Sheet2", "rows": []}]}
JSON
/usr/bin/python3 "$tool" workbook "$out/xlwt-combined.xls" "$work/combined.json"
/usr/bin/python3 "$tool" workbook "$out/xlwt-dates-and-extremes.xls" "$work/dates.json"
/usr/bin/python3 "$tool" workbook "$out/xlwt-no-order-column.xls" "$work/no-order-column.json"
sed 's/"sheets"/"encrypted": true, "sheets"/' "$work/no-order-column.json" > "$work/encrypted.json"
/usr/bin/python3 "$tool" workbook "$out/xlwt-encrypted.xls" "$work/encrypted.json"
/usr/bin/python3 "$tool" zip "$out/zip-archive.xlsx"
ls -l "$out"
