"""Writes test workbooks with xlwt and reads workbooks with xlrd, openpyxl and LibreOffice: a writer
and readers that are not ours.

    xls_tool.py workbook OUT LAYOUT.json
    xls_tool.py zip OUT
    xls_tool.py read IN RESULT.json
    xls_tool.py read-xlsx IN RESULT.json
    xls_tool.py read-calc IN RESULT.json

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
"read-xlsx" does the same for an .xlsx with openpyxl. "read-calc" has LibreOffice (soffice, headless,
in a profile of its own that goes afterwards) convert every sheet of a workbook to CSV with every text
quoted, so that a text and a number stay apart ("12" is a text, 12 a number; numbers to 15 significant
digits); its sheets come in the order of their names. Without soffice it fails.
"""

import datetime
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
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


def write_result(result, sheets):
    with open(result, "w", encoding="utf-8") as f:
        json.dump({"sheets": sheets}, f, ensure_ascii=False)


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
    write_result(result, sheets)


def read_xlsx(path, result):
    import openpyxl
    # Opened as a file, so that openpyxl takes it whatever its name ends in.
    with open(path, "rb") as f:
        book = openpyxl.load_workbook(f, data_only=True)
    sheets = []
    for sheet in book.worksheets:
        rows = []
        # openpyxl gives an empty sheet one empty cell.
        empty = sheet.max_row == 1 and sheet.max_column == 1 and sheet.cell(1, 1).value is None
        for row in ([] if empty else sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column)):
            cells = []
            for cell in row:
                if cell.value is None:
                    cells.append(None)
                elif cell.data_type == "n" and not isinstance(cell.value, bool):
                    cells.append(float(cell.value))
                elif cell.data_type == "s":
                    cells.append(cell.value)
                else:
                    sys.exit("unexpected cell type %s at %s!%s" % (cell.data_type, sheet.title, cell.coordinate))
            rows.append(cells)
        sheets.append({"name": sheet.title, "rows": rows})
    write_result(result, sheets)


def csv_rows(text):
    """Rows of CSV text; a quoted field is a text, an unquoted one a number, or null when empty."""
    rows, row, field, quoted, in_quotes, i = [], [], "", False, False, 0
    def end_field():
        if quoted:
            row.append(field)
        elif field == "":
            row.append(None)
        else:
            row.append(float(field))
    while i < len(text):
        c = text[i]
        if in_quotes:
            if c == '"' and text[i + 1:i + 2] == '"':
                field += '"'
                i += 1
            elif c == '"':
                in_quotes = False
            else:
                field += c
        elif c == '"':
            in_quotes, quoted = True, True
        elif c == ",":
            end_field()
            field, quoted = "", False
        elif c in "\r\n":
            if c == "\r" and text[i + 1:i + 2] == "\n":
                i += 1
            end_field()
            rows.append(row)
            row, field, quoted = [], "", False
        else:
            field += c
        i += 1
    if field or quoted or row:
        end_field()
        rows.append(row)
    return rows


def read_calc(path, result):
    soffice = shutil.which("soffice")
    if not soffice:
        sys.exit("soffice not found: LibreOffice (libreoffice-calc-nogui) is needed to read " + path)
    work = tempfile.mkdtemp(prefix="calc-read-")
    try:
        # Every text quoted, every sheet into a file of its own. Numbers go as shown in their General
        # format (whole numbers of up to 15 digits whole, others to 15 significant digits): LibreOffice
        # quotes them too when they go as stored.
        options = "44,34,76,1,,0,true,true,true,false,false,-1"
        done = subprocess.run([soffice, "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                               "--headless", "--norestore", "--convert-to",
                               "csv:Text - txt - csv (StarCalc):" + options, "--outdir", os.path.join(work, "out"),
                               path], capture_output=True, text=True)
        stem = os.path.splitext(os.path.basename(path))[0]
        files = sorted(glob.glob(os.path.join(work, "out", glob.escape(stem) + "-*.csv")))
        if done.returncode != 0 or not files:
            sys.exit("LibreOffice could not convert %s (status %d): %s %s"
                     % (path, done.returncode, done.stdout, done.stderr))
        sheets = []
        for name in files:
            with open(name, encoding="utf-8", newline="") as f:
                rows = csv_rows(f.read())
            sheets.append({"name": os.path.basename(name)[len(stem) + 1:-4], "rows": rows})
        write_result(result, sheets)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "workbook":
        with open(sys.argv[3], encoding="utf-8") as f:
            write_workbook(path, json.load(f))
    elif mode == "zip":
        write_zip(path)
    elif mode == "read":
        read_workbook(path, sys.argv[3])
    elif mode == "read-xlsx":
        read_xlsx(path, sys.argv[3])
    elif mode == "read-calc":
        read_calc(path, sys.argv[3])
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
