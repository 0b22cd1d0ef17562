"""Writes test workbooks with xlwt and reads workbooks with xlrd: a writer and a reader that are
not ours.

    xls_tool.py workbook OUT LAYOUT.json
    xls_tool.py zip OUT
    xls_tool.py read IN RESULT.json

The layout is {"sheets": [{"name": ..., "rows": [[cell, ...], ...], "fill": ...}], "encrypted": false}.
A cell is a string (a text cell), a number (a numeric cell), null (no cell at all),
{"date": "YYYY-MM-DD"} (a number formatted as a date) or {"error": code} (an error cell, 36 for #NUM!).
"fill", when present, is {"rows": R, "columns": C, "value": cell}: R more rows of C cells that all
hold that text or number, a text being stored once in the shared string table whatever its count.
"encrypted" puts a FILEPASS record into the workbook globals, which is how a workbook saved with a
password announces itself to a reader.
"zip" writes what an .xlsx file is: a zip archive with a content-types part.
"read" writes the workbook's sheets in the same form (numbers as numbers, texts as strings, error
cells as {"error": code}, empty cells as null), every row as long as the sheet is wide. A cell of
another kind fails the read, and so does a workbook xlrd cannot read, with the reason on stderr.
"""

import datetime
import json
import struct
import sys
import zipfile

import xlrd
import xlwt
from xlwt import CompoundDoc

BOF, FILEPASS, BOUNDSHEET = 0x0809, 0x002F, 0x0085


def build(layout):
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for sheet in layout["sheets"]:
        ws = book.add_sheet(sheet["name"])
        for r, row in enumerate(sheet["rows"]):
            for c, cell in enumerate(row):
                if cell is None:
                    continue
                if isinstance(cell, dict) and "error" in cell:
                    ws.row(r).set_cell_error(c, cell["error"])
                elif isinstance(cell, dict):
                    ws.write(r, c, datetime.datetime.strptime(cell["date"], "%Y-%m-%d"), date_style)
                else:
                    ws.write(r, c, cell)
        fill = sheet.get("fill")
        if fill:
            first = len(sheet["rows"])
            for r in range(first, first + fill["rows"]):
                row = ws.row(r)
                for c in range(fill["columns"]):
                    row.write(c, fill["value"])
    return book


def records(stream):
    offset = 0
    while offset + 4 <= len(stream):
        kind, size = struct.unpack_from("<HH", stream, offset)
        yield offset, kind, size
        offset += 4 + size


def with_filepass(stream):
    # XOR obfuscation header: type 0, key, verifier. The record goes right after the globals BOF,
    # and every sheet offset in a BOUNDSHEET moves by the record's length.
    filepass = struct.pack("<HHHHH", FILEPASS, 6, 0, 0x1234, 0x5678)
    out = bytearray()
    inserted = False
    for offset, kind, size in records(stream):
        record = bytearray(stream[offset:offset + 4 + size])
        if kind == BOUNDSHEET:
            position = struct.unpack_from("<I", record, 4)[0]
            struct.pack_into("<I", record, 4, position + len(filepass))
        out += record
        if kind == BOF and not inserted:
            out += filepass
            inserted = True
    return bytes(out)


def write_workbook(path, layout):
    book = build(layout)
    if not layout.get("encrypted"):
        book.save(path)
        return
    with open(path, "wb") as f:
        CompoundDoc.XlsDoc().save(f, with_filepass(book.get_biff_data()))


def write_zip(path):
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("[Content_Types].xml",
                         '<?xml version="1.0" encoding="UTF-8"?>'
                         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        archive.writestr("xl/workbook.xml", "<workbook/>")


def read_workbook(path, result):
    book = xlrd.open_workbook(path)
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
                    sys.exit("unexpected cell type %d at %s!%d,%d" % (cell.ctype, sheet.name, r, c))
            rows.append(row)
        sheets.append({"name": sheet.name, "rows": rows})
    with open(result, "w", encoding="utf-8") as f:
        json.dump({"sheets": sheets}, f, ensure_ascii=False)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "workbook":
        with open(sys.argv[3], encoding="utf-8") as f:
            write_workbook(path, json.load(f))
    elif mode == "zip":
        write_zip(path)
    elif mode == "read":
        read_workbook(path, sys.argv[3])
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
