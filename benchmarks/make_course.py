#!/usr/bin/python3
"""Writes a course list of ROWS trainees in 13 columns, the same rows as the benchmark's xlsx
workbook, as .xls (xlwt) or .ods (odfpy), by the file name's extension:
    make_course.py OUT.xls|OUT.ods ROWS"""
import datetime
import sys

out, rows = sys.argv[1], int(sys.argv[2])


def course_row(i):
    return [
        "Temel İlk Yardım Eğitimi",
        datetime.date(2026, 11, 16),
        datetime.date(2026, 11, 18),
        10000000000 + i,
        "KURSİYER %d ÖZTÜRK" % i,
        "2026-06-%d" % i,
        datetime.date(2026, 11, 20),
        datetime.date(2029, 11, 20),
        "https://dogrula.example/%d" % i,
    ] + ["Ek %d-%d" % (column, i % 50) for column in range(10, 14)]


headers = ["Başlık %d" % column for column in range(1, 14)]

if out.endswith(".xls"):
    import xlwt

    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Liste")
    date_style = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    identity_style = xlwt.easyxf(num_format_str="0")
    for column, header in enumerate(headers):
        sheet.write(0, column, header)
    for i in range(rows):
        for column, value in enumerate(course_row(i)):
            if isinstance(value, datetime.date):
                sheet.write(i + 1, column, value, date_style)
            elif isinstance(value, int):
                sheet.write(i + 1, column, value, identity_style)
            else:
                sheet.write(i + 1, column, value)
    book.save(out)
elif out.endswith(".ods"):
    from odf.number import DateStyle, Day, Month, Text as NumberText, Year
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.style import Style
    from odf.table import Table, TableCell, TableRow
    from odf.text import P

    document = OpenDocumentSpreadsheet()
    date_format = DateStyle(name="Tarih")
    date_format.addElement(Day(style="long"))
    date_format.addElement(NumberText(text="."))
    date_format.addElement(Month(style="long"))
    date_format.addElement(NumberText(text="."))
    date_format.addElement(Year(style="long"))
    document.automaticstyles.addElement(date_format)
    date_cell = Style(name="TarihHucre", family="table-cell", datastylename="Tarih")
    document.automaticstyles.addElement(date_cell)

    table = Table(name="Liste")

    def text_cell(value):
        cell = TableCell(valuetype="string")
        cell.addElement(P(text=value))
        return cell

    header = TableRow()
    for value in headers:
        header.addElement(text_cell(value))
    table.addElement(header)
    for i in range(rows):
        row = TableRow()
        for value in course_row(i):
            if isinstance(value, datetime.date):
                cell = TableCell(valuetype="date", datevalue=value.isoformat(), stylename=date_cell)
                cell.addElement(P(text=value.strftime("%d.%m.%Y")))
            elif isinstance(value, int):
                cell = TableCell(valuetype="float", value=str(value))
                cell.addElement(P(text=str(value)))
            else:
                cell = text_cell(value)
            row.addElement(cell)
        table.addElement(row)
    document.spreadsheet.addElement(table)
    document.save(out)
else:
    sys.exit("make_course.py: the output must end in .xls or .ods: " + out)
