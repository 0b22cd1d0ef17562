"""Prints every sheet of an .xls workbook as JSON, read with xlrd: a list of
{"name": ..., "rows": [[cell, ...], ...]} where a cell is null (empty), a number, a text,
or {"error": code} for an error cell."""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheets = []
for sheet in book.sheets():
    rows = []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append(None)
            elif cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                row.append(cell.value)
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                row.append({"error": cell.value})
            else:
                raise SystemExit("unexpected cell type %d at %s!%d,%d" % (cell.ctype, sheet.name, r, c))
        rows.append(row)
    sheets.append({"name": sheet.name, "rows": rows})
json.dump(sheets, sys.stdout)
