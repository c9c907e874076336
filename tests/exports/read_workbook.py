#!/usr/bin/env python3
"""Prints what a spreadsheet program would find in a workbook: the number of
sheets, column A's width, then one line per cell that holds something:
cell, type (s text, n number), value, number format, separated by tabs.
Numbers are printed with 16 significant digits, as the file holds them,
texts with escapes."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
print("sheets", len(book.worksheets))
print("width A", sheet.column_dimensions["A"].width)
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        if cell.data_type == "n":
            value = "%.16g" % cell.value
        else:
            value = str(cell.value).encode("unicode_escape").decode("ascii")
        print("\t".join([cell.coordinate, cell.data_type, value, cell.number_format]))
